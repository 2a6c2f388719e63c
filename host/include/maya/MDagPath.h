#pragma once
// Host stand-in: a path from the world to a DAG node ("|socket|joint"). A path stays valid
// while every node on it is in the scene and keeps its parent. Matrices and visibility are
// read from the scene when asked, evaluating what is dirty.
#include <maya/MDAGDrawOverrideInfo.h>
#include <maya/MFn.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <vector>

class MDagPath {
public:
    MDagPath() = default;

    static MStatus getAPathTo(const MObject& node, MDagPath& path);
    static MDagPath getAPathTo(const MObject& node, MStatus* ReturnStatus = nullptr);

    bool isValid(MStatus* ReturnStatus = nullptr) const;
    // The last node of the path.
    MObject node(MStatus* ReturnStatus = nullptr) const;
    // The last transform of the path (the node itself when it is a transform).
    MObject transform(MStatus* ReturnStatus = nullptr) const;
    // The number of nodes on the path below the world.
    unsigned int length(MStatus* ReturnStatus = nullptr) const;
    MStatus pop(unsigned int num = 1);
    MStatus push(const MObject& child);
    unsigned int childCount(MStatus* ReturnStatus = nullptr) const;
    MObject child(unsigned int i, MStatus* ReturnStatus = nullptr) const;
    // Moves to the one shape directly below the path's transform.
    MStatus extendToShape();
    MStatus numberOfShapesDirectlyBelow(unsigned int& num) const;
    unsigned int instanceNumber(MStatus* ReturnStatus = nullptr) const;

    MFn::Type apiType(MStatus* ReturnStatus = nullptr) const;
    bool hasFn(MFn::Type type, MStatus* ReturnStatus = nullptr) const;

    // The world matrix of the path (a shape's is its transform's).
    MMatrix inclusiveMatrix(MStatus* ReturnStatus = nullptr) const;
    // Without the last node when it is a transform.
    MMatrix exclusiveMatrix(MStatus* ReturnStatus = nullptr) const;
    MMatrix inclusiveMatrixInverse(MStatus* ReturnStatus = nullptr) const;
    MMatrix exclusiveMatrixInverse(MStatus* ReturnStatus = nullptr) const;

    MString fullPathName(MStatus* ReturnStatus = nullptr) const;
    MString partialPathName(MStatus* ReturnStatus = nullptr) const;

    // Every node on the path is visible, is no intermediate object, and is not hidden by an
    // enabled drawing override.
    bool isVisible(MStatus* ReturnStatus = nullptr) const;
    bool isTemplated(MStatus* ReturnStatus = nullptr) const;
    MDAGDrawOverrideInfo getDrawOverrideInfo() const;

    bool operator==(const MDagPath& other) const;
    bool operator!=(const MDagPath& other) const { return !(*this == other); }

private:
    friend struct MDagPathAccess;
    std::vector<MObject> nodes_;  // root first
};

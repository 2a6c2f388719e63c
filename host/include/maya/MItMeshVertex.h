#pragma once
// Host stand-in: an iterator over the vertices of a mesh (a mesh shape or mesh data), in
// vertex order, with each vertex's position, normal and neighbours.
#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

#include <vector>

class MItMeshVertex {
public:
    MItMeshVertex(const MObject& meshOrData, MStatus* ReturnStatus = nullptr);
    MItMeshVertex(const MDagPath& path, MStatus* ReturnStatus = nullptr);

    bool isDone(MStatus* ReturnStatus = nullptr) const;
    MStatus next();
    MStatus reset();
    int count(MStatus* ReturnStatus = nullptr) const;
    int index(MStatus* ReturnStatus = nullptr) const;
    // Moves to the vertex; `prevIndex` receives the vertex it left.
    MStatus setIndex(int index, int& prevIndex);

    MPoint position(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr) const;
    MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject) const;
    // The vertices that share an edge with the current one, ascending.
    MStatus getConnectedVertices(MIntArray& vertexList) const;
    // The polygons that use the current vertex, ascending.
    MStatus getConnectedFaces(MIntArray& faceList) const;

private:
    MObject mesh_;
    MDagPath path_;
    int count_ = 0;
    int current_ = 0;
};

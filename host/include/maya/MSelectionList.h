#pragma once
// Host stand-in: a list of nodes, added by name ("joint1", or a DAG path "|socket|joint1"),
// and of plugs, added by their name in the command language ("joint1.cvs[3].cvRadius").
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <vector>

class MSelectionList {
public:
    MSelectionList() = default;

    // Fails (and adds nothing) when no node or plug has the name.
    MStatus add(const MString& name);
    MStatus add(const MObject& node);
    MStatus add(const MDagPath& path);
    unsigned int length(MStatus* ReturnStatus = nullptr) const;
    bool isEmpty(MStatus* ReturnStatus = nullptr) const { return length(ReturnStatus) == 0; }
    MStatus clear();
    // The node of an item; for a plug, the plug's node.
    MStatus getDependNode(unsigned int index, MObject& node) const;
    // Fails for an item that is a node.
    MStatus getPlug(unsigned int index, MPlug& plug) const;
    // Fails for a node that is not in the DAG.
    MStatus getDagPath(unsigned int index, MDagPath& path) const;

private:
    std::vector<MObject> nodes_;
    std::vector<MPlug> plugs_;  // null for the items that are nodes
};

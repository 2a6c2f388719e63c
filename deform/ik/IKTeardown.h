#pragma once
// The host callbacks a TendrixIKSolver holds while it watches the scene, and their release
// when the node goes. Every callback that refers to the solver must be gone before the
// solver's memory is.
#include <maya/MCallbackId.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

struct MObjectHashByHandle {
    std::size_t operator()(const MObject& object) const { return MObjectHandle(object).hashCode(); }
};

struct IKSolverWatch {
    MCallbackId attributeChangedCallbackId = 0;  // on the solver itself
    MCallbackId aboutToDeleteCallbackId = 0;     // on the solver itself
    MCallbackId childRemovedCallbackId = 0;      // scene-wide, from the first connection on
    MCallbackId idleCallbackId = 0;              // pending hierarchy warning
    // Node-about-to-delete callbacks on the sources of the handle and pole-vector matrices.
    std::unordered_map<MObject, MCallbackId, MObjectHashByHandle> deletionCallbacks;
    // The nodes that drive the hierarchy attributes, without duplicates.
    std::vector<MObject> watchedHierarchyNodes;
};

// Removes every callback the watch still holds, the deletion callbacks included, and empties
// it.
void tearDownIKSolverWatch(IKSolverWatch& watch);

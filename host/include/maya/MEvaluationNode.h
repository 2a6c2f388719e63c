#pragma once
// Host stand-in: what the host tells a node before it evaluates it: which of its plugs
// were dirtied since its last evaluation.
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <string>
#include <vector>

class MPlug;

class MEvaluationNode {
public:
    MEvaluationNode(const MObject& node, std::vector<MObject> dirtyAttributes)
        : node_(node), dirty_(std::move(dirtyAttributes))
    {
    }

    // Whether the attribute (or one of its elements or children) was dirtied.
    bool dirtyPlugExists(const MObject& attribute, MStatus* status = nullptr) const;
    MObject dependencyNode(MStatus* status = nullptr) const { if (status) *status = MS::kSuccess; return node_; }

private:
    MObject node_;
    std::vector<MObject> dirty_;
};

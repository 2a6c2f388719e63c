#pragma once
// Host stand-in: base class of plug-in node types. The kinds of node a plug-in registers.
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

class MPxNode {
public:
    enum Type {
        kDependNode,
        kLocatorNode,
        kDeformerNode,
        kManipContainer,
        kTransformNode,
        kConstraintNode,
        kLast
    };

    MPxNode();
    virtual ~MPxNode();

    MPxNode(const MPxNode&) = delete;
    MPxNode& operator=(const MPxNode&) = delete;
};

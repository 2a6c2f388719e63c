#pragma once
// Host stand-in: a modifier that also creates DAG nodes below a parent and reparents them,
// done and undone with the rest of its changes.
#include <maya/MDGModifier.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MDagModifier : public MDGModifier {
public:
    MDagModifier() = default;

    // A DAG node below `parent` (null: the world). A shape without a parent gets a new
    // transform, which is then what is returned. Fails for a type that is not a DAG type.
    MObject createNode(const MString& typeName, const MObject& parent = MObject::kNullObj,
                       MStatus* ReturnStatus = nullptr);
    MObject createNode(const MTypeId& typeId, const MObject& parent = MObject::kNullObj,
                       MStatus* ReturnStatus = nullptr);
    // Moves the node below `newParent` (null: the world).
    MStatus reparentNode(const MObject& node, const MObject& newParent = MObject::kNullObj);
};

#pragma once
// Host stand-in: a list of graph changes done together by doIt and undone together, in
// reverse, by undoIt. Nodes deleted through a modifier leave the scene at once; their
// objects are destroyed with the modifier (for commands: when the command leaves the undo
// queue), so an undo can bring them back.
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <memory>
#include <vector>

class MPlug;

namespace host {
struct ModifierOp;
}

class MDGModifier {
public:
    MDGModifier();
    virtual ~MDGModifier();

    MDGModifier(const MDGModifier&) = delete;
    MDGModifier& operator=(const MDGModifier&) = delete;

    MObject createNode(const MString& typeName, MStatus* status = nullptr);
    MObject createNode(const MTypeId& typeId, MStatus* status = nullptr);
    MStatus deleteNode(const MObject& node);
    MStatus renameNode(const MObject& node, const MString& newName);
    MStatus connect(const MPlug& source, const MPlug& destination);
    MStatus connect(const MObject& sourceNode, const MObject& sourceAttribute, const MObject& destinationNode,
                    const MObject& destinationAttribute);
    MStatus disconnect(const MPlug& source, const MPlug& destination);
    MStatus disconnect(const MObject& sourceNode, const MObject& sourceAttribute, const MObject& destinationNode,
                       const MObject& destinationAttribute);
    MStatus removeMultiInstance(const MPlug& plug, bool breakConnections);
    MStatus newPlugValue(const MPlug& plug, const MObject& value);
    MStatus newPlugValueDouble(const MPlug& plug, double value);
    MStatus newPlugValueFloat(const MPlug& plug, float value);
    MStatus newPlugValueInt(const MPlug& plug, int value);
    MStatus newPlugValueShort(const MPlug& plug, short value);
    MStatus newPlugValueBool(const MPlug& plug, bool value);
    MStatus newPlugValueString(const MPlug& plug, const MString& value);

    // Runs the operations not run yet, in order; a failing one stops the run.
    MStatus doIt();
    // Reverts the operations run so far, last first.
    MStatus undoIt();

private:
    friend struct MDGModifierAccess;
    std::vector<std::unique_ptr<host::ModifierOp>> ops_;
    size_t done_ = 0;
};

#pragma once
// Host stand-in, internal: the aimConstraint command (see ConstraintCommand.h), with the
// aim and up flags: -aim/-aimVector, -u/-upVector, -wu/-worldUpVector,
// -wut/-worldUpType ("scene", "object", "objectrotation", "vector", "none") and
// -wuo/-worldUpObject.
#include "commands/ConstraintCommand.h"

namespace host {

class AimConstraintCommand : public ConstraintCommand {
public:
    static MPxCommand* creator();
    static MSyntax newSyntax();

    AimConstraintCommand();

protected:
    bool checkFlags(const MArgDatabase& flags) override;
    MStatus applyFlags(const MArgDatabase& flags, const MObject& constraint, MDagModifier& modifier) override;
    bool queryFlag(const MArgDatabase& flags, const MObject& constraint, MStatus& status) override;
    void connectTarget(const MObject& target, const MPlug& element, MDagModifier& modifier) override;
    void connectConstrained(const MObject& constrained, const MObject& constraint, MDagModifier& modifier) override;

private:
    std::shared_ptr<NodeImpl> upObject_;
};

}  // namespace host

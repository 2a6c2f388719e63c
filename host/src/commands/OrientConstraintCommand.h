#pragma once
// Host stand-in, internal: the orientConstraint command (see ConstraintCommand.h).
#include "commands/ConstraintCommand.h"

namespace host {

class OrientConstraintCommand : public ConstraintCommand {
public:
    static MPxCommand* creator();
    static MSyntax newSyntax();

    OrientConstraintCommand();

protected:
    void connectTarget(const MObject& target, const MPlug& element, MDagModifier& modifier) override;
};

}  // namespace host

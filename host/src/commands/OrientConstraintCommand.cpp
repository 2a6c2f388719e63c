// The orientConstraint command: each target brings its rotate, rotate order, rotate axis
// and joint orient (when it has one).
#include "commands/OrientConstraintCommand.h"

#include "dag/OrientConstraint.h"

#include <maya/MPlug.h>

namespace host {

MPxCommand* OrientConstraintCommand::creator() { return new OrientConstraintCommand(); }

// Shares the syntax of the other constraint commands.
MSyntax OrientConstraintCommand::newSyntax() { return sharedSyntax(); }

OrientConstraintCommand::OrientConstraintCommand()
    : ConstraintCommand("orientConstraint", OrientConstraint::typeName, OrientConstraint::attrs)
{
}

// The connections are only queued on the modifier; they take effect when the modifier runs.
void OrientConstraintCommand::connectTarget(const MObject& target, const MPlug& element, MDagModifier& modifier)
{
    const TransformAttributes& t = transformAttributes();
    const OrientConstraintAttributes& a = OrientConstraint::attrs;
    modifier.connect(MPlug(target, t.rotate), element.child(a.targetRotate));
    modifier.connect(MPlug(target, t.rotateOrder), element.child(a.targetRotateOrder));
    modifier.connect(MPlug(target, t.rotateAxis), element.child(a.targetRotateAxis));
    std::shared_ptr<NodeImpl> node = nodeOf(target);
    // jointOrient is connected only when the target's class has that attribute; other targets
    // bring just the three rotate plugs.
    if (std::shared_ptr<AttributeImpl> jointOrient = node->cls->findAttribute("jointOrient")) {
        modifier.connect(MPlug(target, MObject(jointOrient)), element.child(a.targetJointOrient));
    }
}

}  // namespace host

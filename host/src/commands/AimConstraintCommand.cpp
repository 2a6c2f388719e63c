// The aimConstraint command: each target brings its translate, rotate pivot and rotate
// pivot translation; the constrained node its own, so that the aim starts at its pivot.
#include "commands/AimConstraintCommand.h"
#include "commands/Command.h"

#include "dag/AimConstraint.h"

#include <maya/MDoubleArray.h>
#include <maya/MPlug.h>

namespace host {

namespace {

// A name's index in this array is the value written to and read from the worldUpType plug, so the
// order cannot change without changing stored values.
const char* const kWorldUpTypes[] = {"scene", "object", "objectrotation", "vector", "none"};

// Exact, case-sensitive match: "object" is found, "Object" gives -1.
int worldUpTypeNamed(const std::string& name)
{
    for (int i = 0; i < 5; ++i) {
        if (name == kWorldUpTypes[i]) return i;
    }
    return -1;
}

}  // namespace

MPxCommand* AimConstraintCommand::creator() { return new AimConstraintCommand(); }

MSyntax AimConstraintCommand::newSyntax()
{
    // Starts from the syntax every constraint command shares and adds the aim flags; each vector
    // flag takes three doubles, the type and object flags one string each.
    MSyntax syntax = sharedSyntax();
    syntax.addFlag("-aim", "-aimVector", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    syntax.addFlag("-u", "-upVector", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    syntax.addFlag("-wu", "-worldUpVector", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    syntax.addFlag("-wut", "-worldUpType", MSyntax::kString);
    syntax.addFlag("-wuo", "-worldUpObject", MSyntax::kString);
    return syntax;
}

AimConstraintCommand::AimConstraintCommand()
    : ConstraintCommand("aimConstraint", AimConstraint::typeName, AimConstraint::attrs)
{
}

// Runs before anything is changed: every given vector must read as three numbers, the aim vector
// must not be zero, the up type must be a known name and the up object must exist and be a DAG
// node. The object found is kept in upObject_ for applyFlags.
bool AimConstraintCommand::checkFlags(const MArgDatabase& flags)
{
    MVector v;
    for (const char* flag : {"aimVector", "upVector", "worldUpVector"}) {
        if (flags.isFlagSet(flag) && !vectorFlag(flags, flag, v)) return false;
    }
    if (flags.isFlagSet("aimVector")) {
        // The loop above already returned on a bad vector, so this read succeeds; for -aim 0 0 0
        // the length is 0.0 and the command stops here.
        vectorFlag(flags, "aimVector", v);
        if (v.length() == 0.0) {
            error("Invalid value for -aimVector: the aim vector must not be zero");
            return false;
        }
    }
    if (flags.isFlagSet("worldUpType")) {
        const std::string type = flags.flagArgumentString("worldUpType", 0).str();
        if (worldUpTypeNamed(type) < 0) {
            error("Invalid value for -worldUpType: " + type +
                  " (scene, object, objectrotation, vector or none)");
            return false;
        }
    }
    if (flags.isFlagSet("worldUpObject")) {
        upObject_ = findNamed(flags.flagArgumentString("worldUpObject", 0).str());
        // A name that cannot be found ends the check with false; any message comes from findNamed.
        if (!upObject_) return false;
        if (!isDagNode(*upObject_)) {
            error(upObject_->name + " is not a DAG node and cannot be the world up object");
            return false;
        }
    }
    return true;
}

MStatus AimConstraintCommand::applyFlags(const MArgDatabase& flags, const MObject& constraint,
                                         MDagModifier& modifier)
{
    // Every change goes onto the modifier rather than the node, so the whole edit is done and
    // undone as one.
    const AimConstraintAttributes& a = AimConstraint::attrs;
    const std::pair<const char*, const MObject*> vectors[] = {
        {"aimVector", &a.aimVector}, {"upVector", &a.upVector}, {"worldUpVector", &a.worldUpVector}};
    for (const auto& entry : vectors) {
        MVector v;
        if (flags.isFlagSet(entry.first) && vectorFlag(flags, entry.first, v)) {
            setVector(modifier, MPlug(constraint, *entry.second), v);
        }
    }
    MPlug upMatrix(constraint, a.worldUpMatrix);
    // Without -worldUpType the value already on the constraint is used, so the object check below
    // still applies to a constraint set to "object" earlier.
    const int type = flags.isFlagSet("worldUpType")
                         ? worldUpTypeNamed(flags.flagArgumentString("worldUpType", 0).str())
                         : MPlug(constraint, a.worldUpType).asShort();
    if (flags.isFlagSet("worldUpType")) modifier.newPlugValueShort(MPlug(constraint, a.worldUpType), static_cast<short>(type));
    // A new up object replaces whatever fed worldUpMatrix: the old source is disconnected first,
    // then the object's first worldMatrix element is connected.
    if (upObject_) {
        MPlug previous = upMatrix.source();
        if (!previous.isNull()) modifier.disconnect(previous, upMatrix);
        modifier.connect(MPlug(upObject_->object(), dagAttributes().worldMatrix).elementByLogicalIndex(0), upMatrix);
    } else if ((type == AimConstraint::kObject || type == AimConstraint::kObjectRotation) &&
               upMatrix.source().isNull()) {
        error(std::string("-worldUpType ") + kWorldUpTypes[type] + " needs a -worldUpObject");
        return MS::kInvalidParameter;
    }
    return MS::kSuccess;
}

// Answers only the first flag found, in this order: the vectors, then the up type, then the up
// object; false means none of them was asked, so the caller can look at its other flags.
bool AimConstraintCommand::queryFlag(const MArgDatabase& flags, const MObject& constraint, MStatus& status)
{
    const AimConstraintAttributes& a = AimConstraint::attrs;
    status = MS::kSuccess;
    const std::pair<const char*, const MObject*> vectors[] = {
        {"aimVector", &a.aimVector}, {"upVector", &a.upVector}, {"worldUpVector", &a.worldUpVector}};
    for (const auto& entry : vectors) {
        if (!flags.isFlagSet(entry.first)) continue;
        MPlug plug(constraint, *entry.second);
        MDoubleArray values;
        // The three children are read in order as x, y and z, giving a result such as 0 1 0.
        for (unsigned int i = 0; i < 3; ++i) values.append(plug.child(i).asDouble());
        setResult(values);
        return true;
    }
    if (flags.isFlagSet("worldUpType")) {
        const short type = MPlug(constraint, a.worldUpType).asShort();
        // A stored value outside the five names gives an empty string rather than an index past
        // the array.
        setResult(MString(type >= 0 && type < 5 ? kWorldUpTypes[type] : ""));
        return true;
    }
    if (flags.isFlagSet("worldUpObject")) {
        MPlug source = MPlug(constraint, a.worldUpMatrix).source();
        // The up object is found through the connection into worldUpMatrix; with nothing connected
        // the answer is empty.
        std::shared_ptr<NodeImpl> node = source.isNull() ? nullptr : nodeOf(source.node());
        setResult(MString(node ? commandNodeName(*node, false).c_str() : ""));
        return true;
    }
    return false;
}

// Each target's element of the constraint gets the target's translate, rotate pivot and rotate
// pivot translation, one connection per child.
void AimConstraintCommand::connectTarget(const MObject& target, const MPlug& element, MDagModifier& modifier)
{
    const TransformAttributes& t = transformAttributes();
    const AimConstraintAttributes& a = AimConstraint::attrs;
    modifier.connect(MPlug(target, t.translate), element.child(a.targetTranslate));
    modifier.connect(MPlug(target, t.rotatePivot), element.child(a.targetRotatePivot));
    modifier.connect(MPlug(target, t.rotatePivotTranslate), element.child(a.targetRotateTranslate));
}

// The constrained node feeds its own translate and pivots into the constraint's inputs; its
// outputs are connected elsewhere.
void AimConstraintCommand::connectConstrained(const MObject& constrained, const MObject& constraint,
                                              MDagModifier& modifier)
{
    const TransformAttributes& t = transformAttributes();
    const AimConstraintAttributes& a = AimConstraint::attrs;
    modifier.connect(MPlug(constrained, t.translate), MPlug(constraint, a.constraintTranslate));
    modifier.connect(MPlug(constrained, t.rotatePivot), MPlug(constraint, a.constraintRotatePivot));
    modifier.connect(MPlug(constrained, t.rotatePivotTranslate), MPlug(constraint, a.constraintRotateTranslate));
}

}  // namespace host

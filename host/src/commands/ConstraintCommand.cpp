// The orientConstraint and aimConstraint commands: creation, edit and query.
#include "commands/ConstraintCommand.h"

#include "commands/AimConstraintCommand.h"
#include "commands/Command.h"
#include "commands/OrientConstraintCommand.h"
#include "dag/DagCommand.h"

#include <maya/MAngle.h>
#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace host {

namespace {

// Looks the attribute up by name on the node's class; a class without it yields a null MObject,
// which callers test with isNull instead of treating it as an error.
MObject attributeNamed(const NodeImpl& node, const char* name)
{
    std::shared_ptr<AttributeImpl> attribute = node.cls->findAttribute(name);
    return attribute ? MObject(attribute) : MObject();
}

// Reads children 0, 1 and 2 of a compound plug as doubles, so the plug must be a three-child
// numeric compound such as rotate, rotateAxis or the constraint's offset.
MVector readVector(const MPlug& compound)
{
    return MVector(compound.child(0).asDouble(), compound.child(1).asDouble(), compound.child(2).asDouble());
}

MMatrix readMatrix(const MPlug& plug)
{
    MMatrix m;
    plug.getValue(m);
    return m;
}

// Converts an internal radian value to the current UI angle unit, so with degrees as the UI unit
// pi/2 becomes 90; fromUi below is its inverse and turns -offset arguments into radians before
// they are stored.
double toUi(double radians) { return MAngle(radians).as(MAngle::uiUnit()); }

double fromUi(double value) { return MAngle(value, MAngle::uiUnit()).asRadians(); }

// The joint orient of a joint-like transform; zero for the host's plain transforms.
MVector jointOrientOf(const std::shared_ptr<NodeImpl>& node)
{
    // Only node classes that declare a jointOrient attribute contribute one; for any other class
    // the default-constructed MVector, all zeros, is passed on.
    MObject attribute = attributeNamed(*node, "jointOrient");
    return attribute.isNull() ? MVector() : readVector(MPlug(node->object(), attribute));
}

// The world rotation a transform's channels give it now.
MQuaternion currentWorldRotation(const std::shared_ptr<NodeImpl>& node)
{
    const TransformAttributes& t = transformAttributes();
    const MObject object = node->object();
    // order starts as kXYZ and is handed to rotateOrderOf to be filled from the short value of the
    // rotateOrder plug.
    MEulerRotation::RotationOrder order = MEulerRotation::kXYZ;
    rotateOrderOf(MPlug(object, t.rotateOrder).asShort(), order);
    // Combines the current rotate, rotateAxis and joint orient with element 0 of parentMatrix, the
    // parent matrix of the first instance.
    return worldRotation(MEulerRotation(readVector(MPlug(object, t.rotate)), order),
                         readVector(MPlug(object, t.rotateAxis)), jointOrientOf(node),
                         readMatrix(MPlug(object, dagAttributes().parentMatrix).elementByLogicalIndex(0)));
}

// Gives a plug of the node another name, or takes it away, with the modifier's other changes.
struct AliasOp : ModifierOp {
    // The node whose alias list is changed; held as a shared_ptr so the op can still reach it when
    // undone or redone.
    std::shared_ptr<NodeImpl> node;
    std::string name;
    // The plug is stored as a PlugPath, the same form aliasOf compares against.
    PlugPath path;
    // Chooses the direction: true adds on doIt and removes on undo, false does the opposite.
    bool adding = true;

    // doIt and undoIt mirror each other, so an alias removed during an -remove edit comes back
    // when the modifier is undone, in step with the removed target element.
    MStatus doIt(MDGModifier&) override { return adding ? add() : remove(); }
    MStatus undoIt() override { return adding ? remove() : add(); }
    MStatus add()
    {
        // Appends without checking for an existing entry, so adding the same name twice leaves two
        // entries.
        node->aliases.emplace_back(name, path);
        return MS::kSuccess;
    }
    MStatus remove()
    {
        auto& aliases = node->aliases;
        // Erases every entry with this name, whatever plug it points at, so both copies of a name
        // added twice are removed together.
        aliases.erase(std::remove_if(aliases.begin(), aliases.end(), [this](const auto& a) { return a.first == name; }),
                      aliases.end());
        return MS::kSuccess;
    }
};

// The alias naming a plug of the node; empty when it has none.
std::string aliasOf(const NodeImpl& node, const MPlug& plug)
{
    // Matching is by PlugPath, so any MPlug naming the same plug finds the alias; when several
    // aliases share a path the first in the list wins.
    const PlugPath path = pathOf(plug);
    for (const auto& alias : node.aliases) {
        if (alias.second == path) return alias.first;
    }
    return std::string();
}

// Queues the alias change in the modifier instead of applying it, so it runs at the modifier's
// doIt in order with the connects and removals queued around it, and its undoIt reverses it with
// them.
void queueAlias(MDGModifier& modifier, const std::shared_ptr<NodeImpl>& node, const std::string& name,
                const MPlug& plug, bool adding)
{
    auto op = std::make_unique<AliasOp>();
    op->node = node;
    op->name = name;
    op->path = pathOf(plug);
    op->adding = adding;
    addModifierOp(modifier, std::move(op));
}

bool validNodeName(const std::string& name)
{
    // Accepts letters, digits and underscores with no leading digit: "arm_orient2" passes, while
    // "", "2arm" and "arm-1" fail. The unsigned char casts keep negative char values out of
    // isdigit and isalnum.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

// Walks only the logical indices that exist in the sparse target array and keeps an element only
// if its targetParentMatrix child has an incoming connection from a node nodeOf knows. Indices
// keep their gaps: after removing target 0 of two, the result is {(1, B)}.
std::vector<std::pair<unsigned int, std::shared_ptr<NodeImpl>>> constraintTargets(
    const MObject& constraint, const RotationConstraintAttributes& attributes)
{
    std::vector<std::pair<unsigned int, std::shared_ptr<NodeImpl>>> targets;
    MPlug array(constraint, attributes.target);
    MIntArray indices;
    array.getExistingArrayAttributeIndices(indices);
    for (unsigned int i = 0; i < indices.length(); ++i) {
        const unsigned int index = static_cast<unsigned int>(indices[i]);
        MPlug source = array.elementByLogicalIndex(index).child(attributes.targetParentMatrix).source();
        std::shared_ptr<NodeImpl> node = source.isNull() ? nullptr : nodeOf(source.node());
        if (node) targets.emplace_back(index, node);
    }
    return targets;
}

ConstraintCommand::ConstraintCommand(const char* command, const char* typeName,
                                     const RotationConstraintAttributes& attributes)
    : command_(command), typeName_(typeName), attributes_(attributes)
{
}

// -offset takes three angles in the UI unit and -weight one number; at least one object name is
// required, which doIt relies on when it takes the last one.
MSyntax ConstraintCommand::sharedSyntax()
{
    MSyntax syntax;
    syntax.addFlag("-mo", "-maintainOffset");
    syntax.addFlag("-o", "-offset", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    syntax.addFlag("-w", "-weight", MSyntax::kDouble);
    syntax.addFlag("-n", "-name", MSyntax::kString);
    syntax.addFlag("-rm", "-remove");
    syntax.addFlag("-tl", "-targetList");
    syntax.addFlag("-wal", "-weightAliasList");
    syntax.setObjectType(MSyntax::kStringObjects, 1);
    syntax.enableQuery();
    syntax.enableEdit();
    return syntax;
}

// Every message is prefixed with the command name, for example "aimConstraint: Invalid name:
// 2arm".
void ConstraintCommand::error(const std::string& text) const
{
    MGlobal::displayError(MString((std::string(command_) + ": " + text).c_str()));
}

std::shared_ptr<NodeImpl> ConstraintCommand::findNamed(const std::string& name) const
{
    MSelectionList list;
    MObject node;
    // The name must resolve to exactly one dependency node that nodeOf knows; a pattern matching
    // two objects, or none, is reported through unmatchedName with the match count.
    if (!list.add(MString(name.c_str())) || list.length() != 1 || !list.getDependNode(0, node) || !nodeOf(node)) {
        error(unmatchedName(name, list.length()));
        return nullptr;
    }
    return nodeOf(node);
}

// Each of the three components must be finite; with angles set they are converted from the UI unit
// to radians. On failure earlier components may already have been written to value.
bool ConstraintCommand::vectorFlag(const MArgDatabase& flags, const char* flag, MVector& value, bool angles) const
{
    for (unsigned int i = 0; i < 3; ++i) {
        const double v = flags.flagArgumentDouble(flag, i);
        if (!std::isfinite(v)) {
            error(std::string("Invalid value for -") + flag);
            return false;
        }
        value[i] = angles ? fromUi(v) : v;
    }
    return true;
}

void ConstraintCommand::setVector(MDagModifier& modifier, const MPlug& compound, const MVector& value)
{
    // Only queues the three child values; the plug changes when the modifier's doIt runs.
    for (unsigned int i = 0; i < 3; ++i) modifier.newPlugValueDouble(compound.child(i), value[i]);
}

// Default hooks for the constraint types: checkFlags accepts everything, applyFlags and
// connectConstrained add nothing, and queryFlag handles no flag, which makes query report the flag
// as not queryable.
bool ConstraintCommand::checkFlags(const MArgDatabase&) { return true; }

MStatus ConstraintCommand::applyFlags(const MArgDatabase&, const MObject&, MDagModifier&) { return MS::kSuccess; }

bool ConstraintCommand::queryFlag(const MArgDatabase&, const MObject&, MStatus&) { return false; }

void ConstraintCommand::connectConstrained(const MObject&, const MObject&, MDagModifier&) {}

std::shared_ptr<NodeImpl> ConstraintCommand::constraintOf(const std::shared_ptr<NodeImpl>& node) const
{
    // Accepts either the constraint node itself or the constrained transform, whose first DAG
    // child of this type is returned, so both the constraint's name and the transform's name can
    // be given in edit and query mode.
    if (node->cls->typeName == typeName_) return node;
    for (const auto& child : dagChildren(*node)) {
        if (child->cls->typeName == typeName_) return child;
    }
    return nullptr;
}

MStatus ConstraintCommand::doIt(const MArgList& args)
{
    MStatus status;
    MArgDatabase flags(syntax(), args, &status);
    if (!status) {
        error(status.errorString().str());
        return status;
    }
    const bool querying = flags.isQuery();
    const bool editing = flags.isEdit();
    if (querying && editing) {
        error("-query and -edit cannot be used together");
        return MS::kInvalidParameter;
    }
    // In create and edit mode every flag value is checked before any node is looked up or any
    // change queued, so a bad -weight, -offset or -name leaves the scene untouched.
    if (!querying) {
        if (flags.isFlagSet("weight")) {
            const double weight = flags.flagArgumentDouble("weight", 0);
            // Zero is allowed and negative or non-finite values are not: -w 0 passes, -w -1 fails.
            if (!std::isfinite(weight) || weight < 0.0) {
                error("Invalid value for -weight: a weight is a number of 0 or more");
                return MS::kInvalidParameter;
            }
        }
        MVector offset;
        if (flags.isFlagSet("offset") && !vectorFlag(flags, "offset", offset, true)) return MS::kInvalidParameter;
        if (flags.isFlagSet("name") && !validNodeName(flags.flagArgumentString("name", 0).str())) {
            error("Invalid name: " + flags.flagArgumentString("name", 0).str());
            return MS::kInvalidParameter;
        }
        if (!checkFlags(flags)) return MS::kInvalidParameter;
    }

    MStringArray objects;
    flags.getObjects(objects);
    std::vector<std::shared_ptr<NodeImpl>> nodes;
    for (unsigned int i = 0; i < objects.length(); ++i) {
        std::shared_ptr<NodeImpl> node = findNamed(objects[i].str());
        if (!node) return MS::kInvalidParameter;
        nodes.push_back(node);
    }
    // The last object is the node to constrain, or whose constraint to edit or query; all earlier
    // ones are targets.
    std::shared_ptr<NodeImpl> last = nodes.back();
    nodes.pop_back();
    if (!querying && !editing) return create(flags, nodes, last);
    if (querying && flags.numberOfFlagsUsed() != 1) {
        error("Query one flag at a time");
        return MS::kInvalidParameter;
    }

    // Edit and query go through constraintOf, so they fail when neither the named node nor any of
    // its DAG children is of this constraint type.
    std::shared_ptr<NodeImpl> constraint = constraintOf(last);
    if (!constraint) {
        error(std::string("No ") + typeName_ + " found for " + last->name);
        return MS::kInvalidParameter;
    }
    return querying ? query(flags, nodes, constraint) : edit(flags, nodes, constraint);
}

MStatus ConstraintCommand::create(const MArgDatabase& flags, const std::vector<std::shared_ptr<NodeImpl>>& targets,
                                  const std::shared_ptr<NodeImpl>& constrained)
{
    // At least two objects are needed: with only one, it becomes the constrained node and the
    // target list is empty.
    if (targets.empty()) {
        error("A target and the object to constrain are needed");
        return MS::kInvalidParameter;
    }
    if (!isTransformNode(*constrained)) {
        error(constrained->name + " is not a transform and cannot be constrained");
        return MS::kInvalidParameter;
    }
    for (const auto& target : targets) {
        if (!isTransformNode(*target)) {
            error(target->name + " is not a transform and cannot be a target");
            return MS::kInvalidParameter;
        }
        if (target == constrained) {
            error(target->name + " cannot be a target of its own constraint");
            return MS::kInvalidParameter;
        }
    }

    const TransformAttributes& t = transformAttributes();
    const RotationConstraintAttributes& a = attributes_;
    const MObject object = constrained->object();
    MObject constraint;
    // A constraint of this type already under the constrained node is reused: the rotate checks,
    // node creation and connections are skipped and only targets, weight and offset are added to
    // it.
    if (std::shared_ptr<NodeImpl> existing = constraintOf(constrained)) {
        constraint = existing->object();
    } else {
        // The rotate compound and each child are checked, because the constraint's outputs are
        // connected into rotateX, rotateY and rotateZ and an existing input on any of them would
        // clash.
        const MObject* rotates[] = {&t.rotate, &t.rotateX, &t.rotateY, &t.rotateZ};
        for (const MObject* rotate : rotates) {
            MPlug plug(object, *rotate);
            if (plug.isDestination()) {
                error(constrained->name + "." + attributeOf(*rotate)->longName +
                      " is already connected and cannot be constrained");
                return MS::kInvalidParameter;
            }
        }
        MStatus status;
        // The constrained transform is given as the parent, which makes the constraint the DAG
        // child that constraintOf and edit's dagParent calls look for.
        constraint = modifier_.createNode(MString(typeName_), object, &status);
        if (!status) {
            error(status.errorString().str());
            return status;
        }
        // Without -name the constraint is named after the transform and type, for example
        // "arm_orientConstraint1".
        const std::string name = flags.isFlagSet("name") ? flags.flagArgumentString("name", 0).str()
                                                         : constrained->name + "_" + typeName_ + "1";
        modifier_.renameNode(constraint, MString(name.c_str()));
        const DagAttributes& d = dagAttributes();
        // Wires the inputs the constraint reads from the constrained node: parent inverse matrix
        // element 0, rotate order, rotate axis and, only when its class has one, joint orient.
        modifier_.connect(MPlug(object, d.parentInverseMatrix).elementByLogicalIndex(0),
                          MPlug(constraint, a.constraintParentInverseMatrix));
        modifier_.connect(MPlug(object, t.rotateOrder), MPlug(constraint, a.constraintRotateOrder));
        modifier_.connect(MPlug(object, t.rotateAxis), MPlug(constraint, a.constraintRotateAxis));
        MObject jointOrient = attributeNamed(*constrained, "jointOrient");
        if (!jointOrient.isNull()) {
            modifier_.connect(MPlug(object, jointOrient), MPlug(constraint, a.constraintJointOrient));
        }
        connectConstrained(object, constraint, modifier_);
        // Undo gives the rotate back the values it has now, not the constrained ones. They are
        // the constraint's rest rotation too, which it holds while no target has weight.
        const MPlug rest(constraint, a.restRotate);
        // axis walks the rest rotation's children 0 to 2 in step with rotateX, rotateY and
        // rotateZ.
        unsigned int axis = 0;
        for (const MObject* rotate : {&t.rotateX, &t.rotateY, &t.rotateZ}) {
            MPlug plug(object, *rotate);
            modifier_.newPlugValueDouble(plug, plug.asDouble());
            modifier_.newPlugValueDouble(rest.child(axis++), plug.asDouble());
        }
        modifier_.newPlugValueBool(MPlug(constraint, a.enableRestPosition), true);
        // The output connections are queued after the current values are recorded, so the values
        // saved for undo are the unconstrained ones.
        modifier_.connect(MPlug(constraint, a.constraintRotateX), MPlug(object, t.rotateX));
        modifier_.connect(MPlug(constraint, a.constraintRotateY), MPlug(object, t.rotateY));
        modifier_.connect(MPlug(constraint, a.constraintRotateZ), MPlug(object, t.rotateZ));
    }
    // Targets get weight 1.0 unless -weight is given.
    addTargets(constraint, targets, flags.isFlagSet("weight") ? flags.flagArgumentDouble("weight", 0) : 1.0);
    if (flags.isFlagSet("offset")) {
        MVector offset;
        // The return value can be ignored because doIt has already checked the -offset values.
        vectorFlag(flags, "offset", offset, true);
        setVector(modifier_, MPlug(constraint, a.offset), offset);
    }
    // The type's flags report their own errors.
    MStatus status = applyFlags(flags, constraint, modifier_);
    // On a failed type flag nothing has been executed; the queued changes stay unrun and undoable_
    // stays false.
    if (!status) return status;
    // run executes all queued changes and, with -maintainOffset, rewrites the offset afterwards.
    status = run(constraint, object, flags.isFlagSet("maintainOffset"));
    if (!status) {
        // Reverts whatever the modifier had applied before the failure.
        modifier_.undoIt();
        error(status.errorString().str());
        return status;
    }
    MStringArray result;
    // The result is a one-element string array holding the constraint's name.
    result.append(MString(commandNodeName(*nodeOf(constraint), false).c_str()));
    setResult(result);
    // Set only after success, so a failed command is not offered for undo.
    undoable_ = true;
    return MS::kSuccess;
}

MStatus ConstraintCommand::edit(const MArgDatabase& flags, const std::vector<std::shared_ptr<NodeImpl>>& targets,
                                const std::shared_ptr<NodeImpl>& constraint)
{
    const RotationConstraintAttributes& a = attributes_;
    const MObject object = constraint->object();
    const auto existing = constraintTargets(object, a);
    // Returns the target's logical index, or -1 when the node is not a connected target.
    auto indexOf = [&existing](const std::shared_ptr<NodeImpl>& node) {
        for (const auto& entry : existing) {
            if (entry.second == node) return static_cast<int>(entry.first);
        }
        return -1;
    };
    MPlug array(object, a.target);
    // -remove takes priority over -weight; each target's weight alias is queued for removal before
    // its element, and the true argument also breaks the element's connections.
    if (flags.isFlagSet("remove")) {
        if (targets.empty()) {
            error("-remove needs the targets to remove");
            return MS::kInvalidParameter;
        }
        for (const auto& target : targets) {
            const int index = indexOf(target);
            if (index < 0) {
                error(target->name + " is not a target of " + constraint->name);
                return MS::kInvalidParameter;
            }
            MPlug element = array.elementByLogicalIndex(static_cast<unsigned int>(index));
            const std::string alias = aliasOf(*constraint, element.child(a.targetWeight));
            if (!alias.empty()) queueAlias(modifier_, constraint, alias, element.child(a.targetWeight), false);
            modifier_.removeMultiInstance(element, true);
        }
    } else if (flags.isFlagSet("weight")) {
        const double weight = flags.flagArgumentDouble("weight", 0);
        for (const auto& target : targets) {
            // A target must be a transform and not the constrained node, which is the constraint's
            // DAG parent.
            if (!isTransformNode(*target) || target == dagParent(*constraint)) {
                error(target->name + " cannot be a target of " + constraint->name);
                return MS::kInvalidParameter;
            }
        }
        // With no targets named, -weight sets every existing target's weight; otherwise addTargets
        // connects any new targets and sets the weight on new and existing ones alike.
        if (targets.empty()) {
            for (const auto& entry : existing) {
                modifier_.newPlugValueDouble(array.elementByLogicalIndex(entry.first).child(a.targetWeight), weight);
            }
        } else {
            addTargets(object, targets, weight);
        }
    }
    if (flags.isFlagSet("offset")) {
        MVector offset;
        vectorFlag(flags, "offset", offset, true);
        setVector(modifier_, MPlug(object, a.offset), offset);
    }
    MStatus status = applyFlags(flags, object, modifier_);
    if (!status) return status;
    // A constraint with no DAG parent gets a null MObject for the constrained node here.
    std::shared_ptr<NodeImpl> constrained = dagParent(*constraint);
    status = run(object, constrained ? constrained->object() : MObject(), flags.isFlagSet("maintainOffset"));
    if (!status) {
        modifier_.undoIt();
        error(status.errorString().str());
        return status;
    }
    undoable_ = true;
    return MS::kSuccess;
}

MStatus ConstraintCommand::query(const MArgDatabase& flags, const std::vector<std::shared_ptr<NodeImpl>>& targets,
                                 const std::shared_ptr<NodeImpl>& constraint)
{
    const RotationConstraintAttributes& a = attributes_;
    const MObject object = constraint->object();
    const auto existing = constraintTargets(object, a);
    MPlug array(object, a.target);
    if (flags.isFlagSet("weight")) {
        MDoubleArray weights;
        // With no targets named, all weights are returned in logical index order as an array.
        if (targets.empty()) {
            for (const auto& entry : existing) {
                weights.append(array.elementByLogicalIndex(entry.first).child(a.targetWeight).asDouble());
            }
            setResult(weights);
            return MS::kSuccess;
        }
        for (const auto& target : targets) {
            auto found = std::find_if(existing.begin(), existing.end(),
                                      [&target](const auto& entry) { return entry.second == target; });
            if (found == existing.end()) {
                error(target->name + " is not a target of " + constraint->name);
                return MS::kInvalidParameter;
            }
            weights.append(array.elementByLogicalIndex(found->first).child(a.targetWeight).asDouble());
        }
        // One named target gives a plain double; several give an array, so -q -w A B might return
        // [1.0, 0.5].
        if (weights.length() == 1) {
            setResult(weights[0]);
        } else {
            setResult(weights);
        }
        return MS::kSuccess;
    }
    // Both lists come from the same loop; empty names are skipped, so the alias list is shorter
    // than the target list when a weight has no alias.
    if (flags.isFlagSet("targetList") || flags.isFlagSet("weightAliasList")) {
        const bool aliases = flags.isFlagSet("weightAliasList");
        MStringArray names;
        for (const auto& entry : existing) {
            const std::string name =
                aliases ? aliasOf(*constraint, array.elementByLogicalIndex(entry.first).child(a.targetWeight))
                        : commandNodeName(*entry.second, false);
            if (!name.empty()) names.append(MString(name.c_str()));
        }
        setResult(names);
        return MS::kSuccess;
    }
    if (flags.isFlagSet("offset")) {
        const MVector offset = readVector(MPlug(object, a.offset));
        MDoubleArray values;
        // The offset is stored in radians and reported in the UI unit, matching what -offset
        // accepts.
        for (unsigned int i = 0; i < 3; ++i) values.append(toUi(offset[i]));
        setResult(values);
        return MS::kSuccess;
    }
    if (flags.isFlagSet("name")) {
        setResult(MString(commandNodeName(*constraint, false).c_str()));
        return MS::kSuccess;
    }
    MStatus status;
    // The type-specific hook returns true when it handled the flag and leaves its result in
    // status.
    if (queryFlag(flags, object, status)) return status;
    error("This flag cannot be queried");
    return MS::kInvalidParameter;
}

void ConstraintCommand::addTargets(const MObject& constraint, const std::vector<std::shared_ptr<NodeImpl>>& targets,
                                   double weight)
{
    const RotationConstraintAttributes& a = attributes_;
    auto existing = constraintTargets(constraint, a);
    // next is one past the highest existing logical index, so new targets never fill a gap: with
    // indices {0, 2}, the next target gets 3.
    unsigned int next = 0;
    for (const auto& entry : existing) next = std::max(next, entry.first + 1);
    MPlug array(constraint, a.target);
    for (const auto& target : targets) {
        auto found = std::find_if(existing.begin(), existing.end(),
                                  [&target](const auto& entry) { return entry.second == target; });
        // A target that is already connected keeps its index and only has its weight set;
        // appending new ones to existing makes a target named twice in one call reuse the first
        // index.
        const unsigned int index = found == existing.end() ? next++ : found->first;
        MPlug element = array.elementByLogicalIndex(index);
        if (found == existing.end()) {
            // After connectTarget, parentMatrix element 0 is wired to targetParentMatrix, the
            // connection constraintTargets reads to recognise a target.
            connectTarget(target->object(), element, modifier_);
            modifier_.connect(MPlug(target->object(), dagAttributes().parentMatrix).elementByLogicalIndex(0),
                              element.child(a.targetParentMatrix));
            existing.emplace_back(index, target);
            // "<target>W<index>" names the weight, so that scripts set it by name.
            queueAlias(modifier_, nodeOf(constraint), target->name + "W" + std::to_string(index),
                       element.child(a.targetWeight), true);
        }
        // Runs for both new and existing targets, so calling again with an existing target only
        // changes its weight.
        modifier_.newPlugValueDouble(element.child(a.targetWeight), weight);
    }
}

MStatus ConstraintCommand::run(const MObject& constraint, const MObject& constrained, bool maintainOffset)
{
    std::shared_ptr<NodeImpl> node = nodeOf(constrained);
    // Maintaining the offset needs a constrained node that nodeOf knows; without one the flag is
    // dropped.
    maintainOffset = maintainOffset && node;
    // Captured before doIt, so it is the rotation the node has without this call's changes.
    const MQuaternion before = maintainOffset ? currentWorldRotation(node) : MQuaternion();
    MStatus status = modifier_.doIt();
    if (!status || !maintainOffset) return status;
    // The constraint gives offset * targets; the new offset makes that the rotation before.
    MPlug offsetPlug(constraint, attributes_.offset);
    // The offset is read after doIt, so it includes any -offset value just applied, taken as an
    // XYZ Euler rotation in radians.
    const MQuaternion offset = MEulerRotation(readVector(offsetPlug)).asQuaternion();
    const MQuaternion reached = currentWorldRotation(node);
    // Example: before is identity, reached is 90 degrees about Z and the offset is zero, so kept
    // is identity * inverse(90 about Z) * identity, -90 degrees about Z.
    const MEulerRotation kept = (before * reached.inverse() * offset).asEulerRotation();
    setVector(modifier_, offsetPlug, MVector(kept.x, kept.y, kept.z));
    // Runs the modifier again to apply the queued offset values.
    return modifier_.doIt();
}

// Undo and redo both use the single modifier that holds every queued change, including the
// maintained offset.
MStatus ConstraintCommand::undoIt() { return modifier_.undoIt(); }

MStatus ConstraintCommand::redoIt() { return modifier_.doIt(); }

// Registers both command names, each with its type's creator and syntax functions.
void registerConstraintCommands()
{
    registerBuiltinCommand("orientConstraint", {&OrientConstraintCommand::creator, &OrientConstraintCommand::newSyntax});
    registerBuiltinCommand("aimConstraint", {&AimConstraintCommand::creator, &AimConstraintCommand::newSyntax});
}

}  // namespace host

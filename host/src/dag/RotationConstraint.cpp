// The part of the orient and aim constraints they share: attributes, the blend into the
// constrained node's rotate, and the DAG matrices of the constraint node itself.
#include "dag/RotationConstraint.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>

namespace host {

namespace {

// Supplies the machinery the rotation constraints share. makeClass builds a constraint-kind node
// class on top of the transform class, and its created hook marks the affected outputs.
// addAttributes creates target[] and the constrained-node inputs and makes every one of them
// affect constraintRotate. compute reads those inputs, asks the subclass's targetRotation for a
// world quaternion, applies the offset and turns the result into local Euler angles. worldRotation
// and localRotation walk the same chain of rotate axis, rotate, joint orient and parent rotation
// in opposite directions. parentRotation takes a matrix's rotation by assigning it to a
// quaternion.
MQuaternion parentRotation(const MMatrix& parentMatrix)
{
    MQuaternion q;
    q = parentMatrix;
    return q;
}

// Constraint outputs are computed on first read like every other output.
void constraintCreated(NodeImpl& node)
{
    // Only top-level attributes are looked up, because their roots hold the child plugs; pure
    // inputs that nothing affects are left untouched.
    dagCreated(node);
    for (const auto& attribute : node.cls->attributes) {
        if (attribute->parent || !node.cls->isAffected(attribute.get())) continue;
        auto root = node.normal.roots.find(attribute.get());
        if (root != node.normal.roots.end()) root->second->markSubtree(true);
    }
}

}  // namespace

MQuaternion worldRotation(const MEulerRotation& rotate, const MVector& rotateAxis, const MVector& jointOrient,
                          const MMatrix& parentMatrix)
{
    // With row vectors the leftmost factor applies first: rotate axis, then rotate, then joint
    // orient, then the parent's rotation.
    return MEulerRotation(rotateAxis).asQuaternion() * rotate.asQuaternion() *
           MEulerRotation(jointOrient).asQuaternion() * parentRotation(parentMatrix);
}

MEulerRotation localRotation(const MQuaternion& world, MEulerRotation::RotationOrder order, const MVector& rotateAxis,
                             const MVector& jointOrient, const MMatrix& parentMatrix)
{
    // This undoes world = ra*r*jo*P. Multiplying by ra⁻¹ on the left, then by P⁻¹ and jo⁻¹ on the
    // right, in that order because jo sits left of P, leaves r.
    const MQuaternion local = MEulerRotation(rotateAxis).asQuaternion().inverse() * world *
                              parentRotation(parentMatrix).inverse() *
                              MEulerRotation(jointOrient).asQuaternion().inverse();
    // A rotation has more than one set of angles; decompose returns one set in the requested
    // order.
    return MEulerRotation::decompose(local.asMatrix(), order);
}

bool rotateOrderOf(short value, MEulerRotation::RotationOrder& order)
{
    // Relies on kXYZ..kZYX being the contiguous values 0..5, matching the enum lists, so -1 or 6
    // gives false.
    if (value < MEulerRotation::kXYZ || value > MEulerRotation::kZYX) return false;
    order = static_cast<MEulerRotation::RotationOrder>(value);
    return true;
}

MStatus RotationConstraint::compute(const MPlug& plug, MDataBlock& block)
{
    const RotationConstraintAttributes& a = attributes();
    // A request for one component such as constraintRotateX is served through its parent, so all
    // three are written together.
    const MPlug top = plug.isChild() ? plug.parent() : plug;
    if (top != a.constraintRotate) return MS::kUnknownParameter;

    MEulerRotation::RotationOrder order;
    // An unknown order fails without writing the output.
    if (!rotateOrderOf(block.inputValue(a.constraintRotateOrder).asShort(), order)) return MS::kInvalidParameter;
    // Without a target rotation the rest rotation holds, or no turn at all while it is off.
    MEulerRotation rotate(block.inputValue(a.enableRestPosition).asBool() ? block.inputValue(a.restRotate).asVector()
                                                                           : MVector(),
                          order);
    MQuaternion world;
    if (targetRotation(block, world)) {
        // The offset sits left of world, so in row-vector order it turns first, in the constrained
        // node's own frame.
        const MQuaternion offset = MEulerRotation(block.inputValue(a.offset).asVector()).asQuaternion();
        // The parent's world matrix is recovered by inverting the inverse matrix that is supplied.
        const MMatrix parent = block.inputValue(a.constraintParentInverseMatrix).asMatrix().inverse();
        rotate = localRotation(offset * world, order, block.inputValue(a.constraintRotateAxis).asVector(),
                               block.inputValue(a.constraintJointOrient).asVector(), parent);
    }
    MDataHandle out = block.outputValue(a.constraintRotate);
    out.set3Double(rotate.x, rotate.y, rotate.z);
    // Marks the output as up to date so that reads do not run compute again.
    out.setClean();
    return MS::kSuccess;
}

const MObject RotationConstraint::weightAttribute() const { return attributes().targetWeight; }

const MObject RotationConstraint::targetAttribute() const { return attributes().target; }

const MObject RotationConstraint::constraintRotateOrderAttribute() const { return attributes().constraintRotateOrder; }

void RotationConstraint::addAttributes(RotationConstraintAttributes& a, const std::vector<MObject>& targetChildren,
                                       const std::vector<MObject>& extraInputs)
{
    MObject c[3];
    a.targetParentMatrix = addMatrix("targetParentMatrix", "tpm", Access::Input);
    a.targetWeight = addNumber("targetWeight", "tw", MFnNumericData::kDouble, 1.0, Access::Input, true);
    // The attribute minimum keeps weights non-negative; targetRotation still skips non-positive
    // ones.
    MFnNumericAttribute(a.targetWeight).setMin(0.0);
    MFnCompoundAttribute target;
    a.target = target.create("target", "tg");
    for (const MObject& child : targetChildren) target.addChild(child);
    target.addChild(a.targetParentMatrix);
    target.addChild(a.targetWeight);
    // An array, so any number of targets can feed one constraint.
    target.setArray(true);
    MPxNode::addAttribute(a.target);

    a.constraintParentInverseMatrix = addMatrix("constraintParentInverseMatrix", "cpim", Access::Input);
    a.constraintRotateOrder =
        addEnum("constraintRotateOrder", "cro", {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"}, 0, Access::Input);
    a.constraintRotateAxis = addTriple("constraintRotateAxis", "cra", Component::Angle, 0.0, c, Access::Input);
    a.constraintJointOrient = addTriple("constraintJointOrient", "cjo", Component::Angle, 0.0, c, Access::Input);
    a.offset = addTriple("offset", "o", Component::Angle, 0.0, c, Access::Input, true);
    // The children are kept here, before the next addTriple overwrites c.
    a.offsetX = c[0], a.offsetY = c[1], a.offsetZ = c[2];
    static const char* const restRotateChildren[] = {"rrx", "rry", "rrz"};
    a.restRotate = addTriple("restRotate", "rsrr", Component::Angle, 0.0, c, Access::Input, false, nullptr,
                             restRotateChildren);
    a.enableRestPosition = addNumber("enableRestPosition", "erp", MFnNumericData::kBoolean, 0.0);
    a.constraintRotate = addTriple("constraintRotate", "cr", Component::Angle, 0.0, c, Access::Output);
    a.constraintRotateX = c[0], a.constraintRotateY = c[1], a.constraintRotateZ = c[2];

    std::vector<const MObject*> inputs = {&a.target,       &a.constraintParentInverseMatrix, &a.constraintRotateOrder,
                                          &a.constraintRotateAxis, &a.constraintJointOrient, &a.offset,
                                          &a.restRotate, &a.enableRestPosition};
    // Holds pointers into extraInputs, which are used only within this call.
    for (const MObject& extra : extraInputs) inputs.push_back(&extra);
    for (const MObject* input : inputs) MPxNode::attributeAffects(*input, a.constraintRotate);
}

std::shared_ptr<NodeClass> RotationConstraint::makeClass(const char* typeName, MFn::Type apiType,
                                                         const std::shared_ptr<NodeClass>& transform,
                                                         MPxNode* (*create)())
{
    auto cls = std::make_shared<NodeClass>();
    cls->typeName = typeName;
    cls->apiType = apiType;
    cls->kind = MPxNode::kConstraintNode;
    // Adapts the plain creator to the class's void*-returning factory.
    cls->create = [create]() -> void* { return create(); };
    cls->inheritFrom(*transform);
    // Assigned after inheritFrom, so this hook takes precedence over any created hook brought in
    // by the transform class; constraintCreated still starts with dagCreated.
    cls->hooks.created = constraintCreated;
    return cls;
}

}  // namespace host

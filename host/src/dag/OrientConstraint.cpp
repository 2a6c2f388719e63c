// The orientConstraint node: the weighted blend of its targets' world rotations.
#include "dag/OrientConstraint.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>

namespace host {

// Defines the orientConstraint node type. registerOrientConstraintClass builds its class through
// the shared RotationConstraint::makeClass and then runs initialize while a HostClassScope for
// that class is open. initialize adds the per-target rotation inputs and passes them to
// addAttributes as children of target[]. At compute time, the shared RotationConstraint::compute
// calls targetRotation, which blends the weighted targets' world quaternions.
const char* const OrientConstraint::typeName = "orientConstraint";
OrientConstraintAttributes OrientConstraint::attrs;

MPxNode* OrientConstraint::creator() { return new OrientConstraint(); }

void OrientConstraint::initialize()
{
    OrientConstraintAttributes& a = attrs;
    // c receives the three child attributes of each triple, but none are kept, so one array is
    // reused for all of them.
    MObject c[3];
    a.targetRotate = addTriple("targetRotate", "tr", Component::Angle, 0.0, c, Access::Input);
    a.targetRotateOrder =
        addEnum("targetRotateOrder", "tro", {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"}, 0, Access::Input);
    a.targetRotateAxis = addTriple("targetRotateAxis", "tra", Component::Angle, 0.0, c, Access::Input);
    a.targetJointOrient = addTriple("targetJointOrient", "tjo", Component::Angle, 0.0, c, Access::Input);
    // These four become the first children of target[], ahead of targetParentMatrix and
    // targetWeight; no extra inputs are needed.
    addAttributes(a, {a.targetRotate, a.targetRotateOrder, a.targetRotateAxis, a.targetJointOrient}, {});
}

// A normalised weighted sum of the targets' quaternions, each taken on the side of the
// first target's, so that blending never turns the long way round.
bool OrientConstraint::targetRotation(MDataBlock& block, MQuaternion& world) const
{
    const OrientConstraintAttributes& a = attrs;
    MArrayDataHandle targets = block.inputArrayValue(a.target);
    MQuaternion sum(0.0, 0.0, 0.0, 0.0);
    MQuaternion first;
    double total = 0.0;
    const unsigned int count = targets.elementCount();
    for (unsigned int i = 0; i < count; ++i) {
        targets.jumpToArrayElement(i);
        MDataHandle target = targets.inputValue();
        const double weight = target.child(a.targetWeight).asDouble();
        MEulerRotation::RotationOrder order;
        // The negated comparison skips zero, negative and NaN weights, and an enum value outside
        // the six orders also skips the target; skipped targets add nothing to total.
        if (!(weight > 0.0) || !rotateOrderOf(target.child(a.targetRotateOrder).asShort(), order)) continue;
        MQuaternion q = worldRotation(MEulerRotation(target.child(a.targetRotate).asVector(), order),
                                      target.child(a.targetRotateAxis).asVector(),
                                      target.child(a.targetJointOrient).asVector(),
                                      target.child(a.targetParentMatrix).asMatrix());
        // total is still zero only for the first contributing target, so first is the first target
        // used, not necessarily target[0].
        if (total == 0.0) first = q;
        // q and -q are the same rotation. For example, with first=(0,0,0,1) and q=(0,0,0,-1), the
        // dot product is -1, so q becomes (0,0,0,1) and the sum does not cancel.
        if (q.x * first.x + q.y * first.y + q.z * first.z + q.w * first.w < 0.0) q = -q;
        sum = sum + weight * q;
        total += weight;
    }
    // With no contributing target, compute keeps its rest or zero rotation.
    if (total <= 0.0) return false;
    // normal() does the division by total. For example, weights 1 and 3 on the same q sum to 4q,
    // which normalises back to q.
    world = sum.normal();
    return true;
}

void registerOrientConstraintClass(const std::shared_ptr<NodeClass>& transform)
{
    std::shared_ptr<NodeClass> cls = RotationConstraint::makeClass(OrientConstraint::typeName, MFn::kOrientConstraint,
                                                                   transform, &OrientConstraint::creator);
    {
        HostClassScope scope(cls.get());
        OrientConstraint::initialize();
    }
    registerHostClass(cls);
}

}  // namespace host

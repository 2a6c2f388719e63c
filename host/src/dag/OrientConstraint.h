#pragma once
// Host stand-in, internal: the orientConstraint node. Each target[i] brings its rotate,
// rotate order, rotate axis, joint orient and parent matrix; the constrained node takes the
// weighted blend of the targets' world rotations.
#include "dag/RotationConstraint.h"

namespace host {

struct OrientConstraintAttributes : RotationConstraintAttributes {
    MObject targetRotate, targetRotateOrder, targetRotateAxis, targetJointOrient;
};

class OrientConstraint : public RotationConstraint {
public:
    static const char* const typeName;
    static OrientConstraintAttributes attrs;

    static MPxNode* creator();
    static void initialize();

    const RotationConstraintAttributes& attributes() const override { return attrs; }

protected:
    bool targetRotation(MDataBlock& block, MQuaternion& world) const override;
};

}  // namespace host

#pragma once
// Host stand-in, internal: the aimConstraint node. Each target[i] brings its translate,
// rotate pivot, rotate pivot translation and parent matrix; the constrained node turns its
// aimVector towards the weighted mean of the targets' pivots and its upVector towards the
// world up that worldUpType names.
#include "dag/RotationConstraint.h"

namespace host {

struct AimConstraintAttributes : RotationConstraintAttributes {
    MObject targetTranslate, targetRotatePivot, targetRotateTranslate;
    MObject constraintTranslate, constraintRotatePivot, constraintRotateTranslate;
    MObject aimVector, upVector, worldUpVector, worldUpMatrix, worldUpType;
};

class AimConstraint : public RotationConstraint {
public:
    // worldUpType values.
    enum WorldUpType { kScene = 0, kObject = 1, kObjectRotation = 2, kVector = 3, kNone = 4 };

    static const char* const typeName;
    static AimConstraintAttributes attrs;

    static MPxNode* creator();
    static void initialize();

    const RotationConstraintAttributes& attributes() const override { return attrs; }

    // The world rotation that turns `aim` onto `direction` and `up` towards `worldUp` (a
    // zero worldUp: the shortest turn of `aim` onto `direction`); false when `aim` or
    // `direction` is zero.
    static bool aimRotation(const MVector& aim, const MVector& up, const MVector& direction, const MVector& worldUp,
                            MQuaternion& world);

protected:
    bool targetRotation(MDataBlock& block, MQuaternion& world) const override;
};

}  // namespace host

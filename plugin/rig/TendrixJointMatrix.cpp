/*
 * Replaces each of the host's matrix queries for the joint. gatherOverride fetches the blend, the
 * override angles and the rotate order from the chosen value source. When the blend is positive,
 * blendOverrideRotation decomposes the host's own matrix and swaps in a blended rotation;
 * otherwise the host's plain result is returned.
 */
#include "plugin/rig/TendrixJointMatrix.h"

#include "plugin/rig/TendrixJoint.h"

#include <maya/MPxTransform.h>
#include <maya/MQuaternion.h>
#include <maya/MSpace.h>

const MTypeId TendrixJointMatrix::id(0x111B61, 1);

MPxTransformationMatrix* TendrixJointMatrix::creator() { return new TendrixJointMatrix(); }

MMatrix TendrixJointMatrix::asMatrix(double percent) const
{
    double blend;
    MEulerRotation rotation;
    // The override is only gathered at query time, so a blend of 0 costs nothing beyond the host's
    // matrix.
    if (!gatherOverride(blend, rotation)) return MPxTransformationMatrix::asMatrix(percent);
    // The percentage applies to the overridden transformation, not to the plain one.
    return blendOverrideRotation(MPxTransformationMatrix::asMatrix(), blend, rotation).asMatrix(percent);
}

MMatrix TendrixJointMatrix::asMatrix() const
{
    double blend;
    MEulerRotation rotation;
    if (!gatherOverride(blend, rotation)) return MPxTransformationMatrix::asMatrix();
    return blendOverrideRotation(MPxTransformationMatrix::asMatrix(), blend, rotation).asMatrix();
}

MMatrix TendrixJointMatrix::asRotateMatrix() const
{
    double blend;
    MEulerRotation rotation;
    if (!gatherOverride(blend, rotation)) return MPxTransformationMatrix::asRotateMatrix();
    // Only the rotate matrix is decomposed, so the override changes rotation and nothing else.
    return blendOverrideRotation(MPxTransformationMatrix::asRotateMatrix(), blend, rotation).asRotateMatrix();
}

bool TendrixJointMatrix::gatherOverride(double& blend, MEulerRotation& rotation) const
{
    // Starts from the copied fields, which the Copied source uses as they are.
    double x = overrideRotationX, y = overrideRotationY, z = overrideRotationZ;
    short order = rotateOrder;
    blend = overrideBlend;
    switch (valueSource()) {
    // Without an owner to read from, there is no override at all.
    case RigValueSource::Fallback: return false;
    case RigValueSource::Copied: break;
    case RigValueSource::Live: {
        // Reads the owner's current plug values, including the rotate order.
        const MObject node = owner->thisMObject();
        blend = liveDouble(node, TendrixJoint::overrideBlend);
        x = liveDouble(node, TendrixJoint::overrideRotationX);
        y = liveDouble(node, TendrixJoint::overrideRotationY);
        z = liveDouble(node, TendrixJoint::overrideRotationZ);
        order = liveShort(node, MPxTransform::rotateOrder);
        break;
    }
    }
    // Written as a negated test so that a NaN blend, like 0 or a negative blend, falls back to the
    // plain matrix.
    if (!(blend > 0.0)) return false;
    rotation = MEulerRotation(x, y, z, eulerOrder(order));
    return true;
}

MTransformationMatrix TendrixJointMatrix::blendOverrideRotation(const MMatrix& full, double blend,
                                                                const MEulerRotation& rotation) const
{
    MTransformationMatrix t(full);
    // Example: a blend of 0.25 slerps a quarter of the way from the joint's own rotation
    // quaternion toward the override.
    if (blend < 1.0) {
        // From the joint's own rotation channel, not from the rotation of the decomposed matrix.
        t.rotateTo(slerp(this->rotation(), rotation.asQuaternion(), blend), MSpace::kTransform);
    } else {
        // At 1 or above the override replaces the rotation outright, so a blend above 1 does not
        // go past it.
        t.rotateTo(rotation, MSpace::kTransform);
    }
    return t;
}

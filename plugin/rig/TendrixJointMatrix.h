#pragma once
// The matrix class of TendrixJoint: the host's transformation with its rotation blended
// toward the override rotation by the override blend.
#include "plugin/rig/TendrixTransformMechanism.h"

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MTypeId.h>

class TendrixJoint;

class TendrixJointMatrix : public RigTransformationMatrix<TendrixJoint> {
public:
    static const MTypeId id;
    static MPxTransformationMatrix* creator();

    MMatrix asMatrix(double percent) const override;
    MMatrix asMatrix() const override;
    MMatrix asRotateMatrix() const override;

    // Copies of the node's inputs; angles in radians.
    double overrideBlend = 0.0;
    double overrideRotationX = 0.0;
    double overrideRotationY = 0.0;
    double overrideRotationZ = 0.0;
    short rotateOrder = 0;

private:
    // The blend and the override rotation of a query; false when the query is the host's
    // plain one (no owner yet in the normal context, or a blend of 0 or less).
    bool gatherOverride(double& blend, MEulerRotation& rotation) const;
    // `full` decomposed, with its rotation blended from the joint's own rotation to `rotation`.
    MTransformationMatrix blendOverrideRotation(const MMatrix& full, double blend,
                                                const MEulerRotation& rotation) const;
};

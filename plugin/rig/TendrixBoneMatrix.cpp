/*
 * Builds the bone's local matrix from its own inputs rather than from the host's channels. The
 * translation runs along the bone axis by the length times a stretch blended from the bone's own
 * stretch toward the override stretch, and the rotation is the next joint's orientation.
 * buildBoneTransformation takes these values from one of three sources chosen by valueSource():
 * fixed defaults, the fields copied into this object, or the owning node's plugs read live. The
 * percent variant then scales each part of that transformation toward identity.
 */
#include "plugin/rig/TendrixBoneMatrix.h"

#include "core/vecmath.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/rig/TendrixBone.h"

#include <maya/MPoint.h>
#include <maya/MPxTransform.h>
#include <maya/MSpace.h>

const MTypeId TendrixBoneMatrix::id(0x111B66, 1);

MPxTransformationMatrix* TendrixBoneMatrix::creator() { return new TendrixBoneMatrix(); }

MMatrix TendrixBoneMatrix::asMatrix(double percent) const
{
    // Percent 0 gives identity, because translation, pivots and angles go to zero and scale to 1;
    // percent 1 gives the full bone matrix.
    MTransformationMatrix t = buildBoneTransformation();
    t.setTranslation(t.translation(MSpace::kTransform) * percent, MSpace::kTransform);
    t.setRotatePivot(t.rotatePivot(MSpace::kTransform) * percent, MSpace::kTransform, true);
    t.setScalePivotTranslation(t.scalePivotTranslation(MSpace::kTransform) * percent, MSpace::kTransform);
    // The Euler angles are scaled one by one in their stored order, so a partial matrix follows
    // the Euler path, not the shortest rotation.
    const MEulerRotation rotation = t.eulerRotation();
    t.rotateTo(MEulerRotation(rotation.x * percent, rotation.y * percent, rotation.z * percent, rotation.order));
    double scale[3];
    t.getScale(scale, MSpace::kTransform);
    // Each scale factor is blended from 1 toward its full value; for example a scale of 3 at
    // percent 0.5 becomes 2.
    for (double& s : scale) s = lerp(1.0, s, percent);
    t.setScale(scale, MSpace::kTransform);
    return t.asMatrix();
}

MMatrix TendrixBoneMatrix::asMatrix() const { return buildBoneTransformation().asMatrix(); }

MMatrix TendrixBoneMatrix::asRotateMatrix() const { return buildBoneTransformation().asRotateMatrix(); }

MTransformationMatrix TendrixBoneMatrix::buildBoneTransformation() const
{
    // Starts from the copied fields, which the Copied source keeps unchanged.
    double blend = overrideBlend;
    double stretchTarget = overrideStretch;
    double ownStretch = stretch;
    double boneLength = length;
    MVector boneAxis = axis;
    MEulerRotation rotation = nextJointRotation;
    switch (valueSource()) {
    // With no owner to read from, the bone becomes a unit step along X with no rotation, since
    // blend 0, stretch 1 and length 1 give translation (1, 0, 0).
    case RigValueSource::Fallback:
        blend = 0.0;
        stretchTarget = ownStretch = boneLength = 1.0;
        boneAxis = MVector(1.0, 0.0, 0.0);
        rotation = MEulerRotation();
        break;
    case RigValueSource::Copied: break;
    case RigValueSource::Live: {
        // Reads the owner node's current plug values, including the rotate order that the Euler
        // rotation is built with.
        const MObject node = owner->thisMObject();
        blend = liveDouble(node, TendrixBone::overrideBlend);
        stretchTarget = liveDouble(node, TendrixBone::overrideStretch);
        ownStretch = liveDouble(node, TendrixBone::stretch);
        boneLength = liveDouble(node, TendrixBone::length);
        boneAxis = axisToMVector(liveShort(node, TendrixBone::boneAxis));
        rotation = MEulerRotation(liveVector(node, TendrixBone::nextJointOrient),
                                  eulerOrder(liveShort(node, MPxTransform::rotateOrder)));
        break;
    }
    }
    MTransformationMatrix t;
    // Effective stretch example: length 2, stretch 1, override stretch 1.5 and blend 0.5 give lerp
    // 1.25, so the translation is 2.5 along the axis.
    t.setTranslation(boneAxis * boneLength * lerp(ownStretch, stretchTarget, blend), MSpace::kTransform);
    t.rotateTo(rotation);
    return t;
}

#pragma once
// The matrix class of TendrixBone: a translation along the bone axis by the length times the
// effective stretch, and the rotation of the next joint's orientation. None of the standard
// channels enters it.
#include "plugin/rig/TendrixTransformMechanism.h"

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

class TendrixBone;

class TendrixBoneMatrix : public RigTransformationMatrix<TendrixBone> {
public:
    static const MTypeId id;
    static MPxTransformationMatrix* creator();

    MMatrix asMatrix(double percent) const override;
    MMatrix asMatrix() const override;
    MMatrix asRotateMatrix() const override;

    // Copies of the node's inputs; nextJointRotation carries the node's rotate order.
    double overrideBlend = 0.0;
    double overrideStretch = 1.0;
    double stretch = 1.0;
    double length = 1.0;
    MVector axis = MVector(1.0, 0.0, 0.0);
    MEulerRotation nextJointRotation;

private:
    MTransformationMatrix buildBoneTransformation() const;
};

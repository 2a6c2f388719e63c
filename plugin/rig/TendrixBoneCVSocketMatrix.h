#pragma once
// The matrix class of TendrixBoneCVSocket: a translation by the rest position whose
// component along the bone axis is scaled by the bone's stretch. It uses none of the
// standard channels.
#include "plugin/rig/TendrixTransformMechanism.h"

#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

class TendrixBoneCVSocket;

class TendrixBoneCVSocketMatrix : public RigTransformationMatrix<TendrixBoneCVSocket> {
public:
    static MPxTransformationMatrix* creator();

    MMatrix asMatrix(double percent) const override;
    MMatrix asMatrix() const override;
    MMatrix asRotateMatrix() const override;
    MTransformationMatrix asTransformationMatrix() const override;

    // Copies of the node's inputs.
    MVector axis = MVector(1.0, 0.0, 0.0);
    MVector restPosition;
    double boneStretch = 1.0;
};

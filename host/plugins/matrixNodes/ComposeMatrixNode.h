#pragma once
// composeMatrix: builds outputMatrix from translation, rotation (Euler angles in
// inputRotateOrder, or inputQuat when useEulerRotation is off), scale and shear, composed
// as scale * shear * rotation * translation.
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

class ComposeMatrixNode : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject inputTranslate, inputTranslateX, inputTranslateY, inputTranslateZ;
    static MObject inputRotate, inputRotateX, inputRotateY, inputRotateZ;
    static MObject inputScale, inputScaleX, inputScaleY, inputScaleZ;
    static MObject inputShear, inputShearX, inputShearY, inputShearZ;
    static MObject inputQuat, inputQuatX, inputQuatY, inputQuatZ, inputQuatW;
    static MObject useEulerRotation;
    static MObject inputRotateOrder;
    static MObject outputMatrix;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

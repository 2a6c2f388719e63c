/*
 * Declares the decomposeMatrix node type: the id and name used to register it, and attribute
 * objects shared by every instance, which initialize fills once before any compute.
 */
#pragma once
// decomposeMatrix: splits inputMatrix into translation, rotation (in inputRotateOrder and as
// a quaternion), scale and shear.
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

class DecomposeMatrixNode : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject inputMatrix;
    static MObject inputRotateOrder;
    // Each output compound is listed with its children; compute maps a child plug back to its
    // compound and writes the quaternion's children one by one.
    static MObject outputTranslate, outputTranslateX, outputTranslateY, outputTranslateZ;
    static MObject outputRotate, outputRotateX, outputRotateY, outputRotateZ;
    static MObject outputScale, outputScaleX, outputScaleY, outputScaleZ;
    static MObject outputShear, outputShearX, outputShearY, outputShearZ;
    static MObject outputQuat, outputQuatX, outputQuatY, outputQuatZ, outputQuatW;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

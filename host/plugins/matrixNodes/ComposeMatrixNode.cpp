/*
 * Builds a 4x4 matrix from translate, rotate, scale and shear inputs, where the rotation comes
 * either from Euler angles in a chosen order or from a quaternion. initialize() creates the
 * attributes and makes every input affect outputMatrix; compute() reads those inputs into a
 * default MTransformationMatrix and writes its composed matrix to outputMatrix.
 */
#include "ComposeMatrixNode.h"

#include "MatrixNodeAttributes.h"
#include "MatrixNodesStatus.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>

// The (prefix, id) constructor packs this as (0x7f100 << 8) | 2, giving 0x7f10002.
const MTypeId ComposeMatrixNode::id(0x7f100, 2);
const MString ComposeMatrixNode::typeName("composeMatrix");

MObject ComposeMatrixNode::inputTranslate, ComposeMatrixNode::inputTranslateX, ComposeMatrixNode::inputTranslateY,
    ComposeMatrixNode::inputTranslateZ;
MObject ComposeMatrixNode::inputRotate, ComposeMatrixNode::inputRotateX, ComposeMatrixNode::inputRotateY,
    ComposeMatrixNode::inputRotateZ;
MObject ComposeMatrixNode::inputScale, ComposeMatrixNode::inputScaleX, ComposeMatrixNode::inputScaleY,
    ComposeMatrixNode::inputScaleZ;
MObject ComposeMatrixNode::inputShear, ComposeMatrixNode::inputShearX, ComposeMatrixNode::inputShearY,
    ComposeMatrixNode::inputShearZ;
MObject ComposeMatrixNode::inputQuat, ComposeMatrixNode::inputQuatX, ComposeMatrixNode::inputQuatY,
    ComposeMatrixNode::inputQuatZ, ComposeMatrixNode::inputQuatW;
MObject ComposeMatrixNode::useEulerRotation;
MObject ComposeMatrixNode::inputRotateOrder;
MObject ComposeMatrixNode::outputMatrix;

void* ComposeMatrixNode::creator() { return new ComposeMatrixNode(); }

MStatus ComposeMatrixNode::initialize()
{
    using matrixnodes::Access;
    // Receives the child attributes of each compound as it is created and is overwritten by the
    // next call, so the children are copied out right after each create; the quaternion fills all
    // four slots.
    MObject c[4];
    inputTranslate = matrixnodes::createVector("inputTranslate", "it", 0.0, Access::Input, c);
    inputTranslateX = c[0], inputTranslateY = c[1], inputTranslateZ = c[2];
    MATRIX_NODES_CHECK(addAttribute(inputTranslate));
    inputRotate = matrixnodes::createVector("inputRotate", "ir", 0.0, Access::Input, c, true);
    inputRotateX = c[0], inputRotateY = c[1], inputRotateZ = c[2];
    MATRIX_NODES_CHECK(addAttribute(inputRotate));
    inputScale = matrixnodes::createVector("inputScale", "is", 1.0, Access::Input, c);
    inputScaleX = c[0], inputScaleY = c[1], inputScaleZ = c[2];
    MATRIX_NODES_CHECK(addAttribute(inputScale));
    inputShear = matrixnodes::createVector("inputShear", "ish", 0.0, Access::Input, c);
    inputShearX = c[0], inputShearY = c[1], inputShearZ = c[2];
    MATRIX_NODES_CHECK(addAttribute(inputShear));
    inputQuat = matrixnodes::createQuaternion("inputQuat", "iq", Access::Input, c);
    inputQuatX = c[0], inputQuatY = c[1], inputQuatZ = c[2], inputQuatW = c[3];
    MATRIX_NODES_CHECK(addAttribute(inputQuat));

    MFnNumericAttribute fn;
    // The default of 1.0 makes the Euler inputs drive rotation unless the user switches to the
    // quaternion.
    useEulerRotation = fn.create("useEulerRotation", "uer", MFnNumericData::kBoolean, 1.0);
    fn.setKeyable(true);
    MATRIX_NODES_CHECK(addAttribute(useEulerRotation));
    inputRotateOrder = matrixnodes::createRotateOrder("inputRotateOrder", "iro");
    MATRIX_NODES_CHECK(addAttribute(inputRotateOrder));
    outputMatrix = matrixnodes::createMatrix("outputMatrix", "omat", Access::Output);
    MATRIX_NODES_CHECK(addAttribute(outputMatrix));

    // Every input, including the switch and the order, dirties outputMatrix, so changing any of
    // them triggers recompute.
    for (const MObject* in :
         {&inputTranslate, &inputRotate, &inputScale, &inputShear, &inputQuat, &useEulerRotation, &inputRotateOrder}) {
        MATRIX_NODES_CHECK(attributeAffects(*in, outputMatrix));
    }
    return MS::kSuccess;
}

MStatus ComposeMatrixNode::compute(const MPlug& plug, MDataBlock& block)
{
    // Any other plug is refused so the host handles it.
    if (plug != outputMatrix) return MS::kUnknownParameter;
    const short order = block.inputValue(inputRotateOrder).asShort();
    // The range check guards the cast below; an order outside kXYZ..kZYX fails with
    // kInvalidParameter before anything is written.
    if (order < MEulerRotation::kXYZ || order > MEulerRotation::kZYX) return MS::kInvalidParameter;

    MQuaternion rotation;
    if (block.inputValue(useEulerRotation).asBool()) {
        rotation = MEulerRotation(block.inputValue(inputRotate).asVector(),
                                  static_cast<MEulerRotation::RotationOrder>(order))
                       .asQuaternion();
    } else {
        // Children are read in x, y, z, w order into the matching quaternion indices.
        MDataHandle quat = block.inputValue(inputQuat);
        const MObject* children[] = {&inputQuatX, &inputQuatY, &inputQuatZ, &inputQuatW};
        for (unsigned int i = 0; i < 4; ++i) rotation[i] = quat.child(*children[i]).asDouble();
        // A quaternion that is not of unit length still stands for its rotation; a zero one
        // for none.
        rotation.normalizeIt();
    }
    const MVector scaleValue = block.inputValue(inputScale).asVector();
    const MVector shearValue = block.inputValue(inputShear).asVector();
    const double scale[3] = {scaleValue.x, scaleValue.y, scaleValue.z};
    const double shear[3] = {shearValue.x, shearValue.y, shearValue.z};

    // A fresh transformation has no pivots and an identity orientation; since asMatrix composes
    // the components in a fixed order, the order of these setters does not matter. A quaternion
    // keeps the current rotate order, so inputRotateOrder only affects the Euler-to-quaternion
    // conversion above.
    MTransformationMatrix transformation;
    transformation.setScale(scale, MSpace::kTransform);
    transformation.setShear(shear, MSpace::kTransform);
    transformation.rotateTo(rotation);
    transformation.setTranslation(block.inputValue(inputTranslate).asVector(), MSpace::kTransform);

    MDataHandle out = block.outputValue(outputMatrix);
    out.set(transformation.asMatrix());
    // Marks the output clean so the host does not ask for it again until an input changes.
    out.setClean();
    return MS::kSuccess;
}

/*
 * Implements the decomposeMatrix node: initialize builds its attributes with the shared
 * matrixnodes builders and makes inputMatrix affect every output, while inputRotateOrder affects
 * only outputRotate. compute accepts a request for any output compound or one of its children,
 * splits the matrix once through MTransformationMatrix and writes translation, Euler rotation,
 * scale, shear and quaternion together. The Euler angles come from decomposing the quaternion's
 * matrix in the chosen order, so the order changes only outputRotate. Any failing Maya call
 * returns its status at once through MATRIX_NODES_CHECK.
 */
#include "DecomposeMatrixNode.h"

#include "MatrixNodeAttributes.h"
#include "MatrixNodesStatus.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEulerRotation.h>
#include <maya/MPlug.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>

const MTypeId DecomposeMatrixNode::id(0x7f100, 1);
const MString DecomposeMatrixNode::typeName("decomposeMatrix");

MObject DecomposeMatrixNode::inputMatrix;
MObject DecomposeMatrixNode::inputRotateOrder;
MObject DecomposeMatrixNode::outputTranslate, DecomposeMatrixNode::outputTranslateX,
    DecomposeMatrixNode::outputTranslateY, DecomposeMatrixNode::outputTranslateZ;
MObject DecomposeMatrixNode::outputRotate, DecomposeMatrixNode::outputRotateX, DecomposeMatrixNode::outputRotateY,
    DecomposeMatrixNode::outputRotateZ;
MObject DecomposeMatrixNode::outputScale, DecomposeMatrixNode::outputScaleX, DecomposeMatrixNode::outputScaleY,
    DecomposeMatrixNode::outputScaleZ;
MObject DecomposeMatrixNode::outputShear, DecomposeMatrixNode::outputShearX, DecomposeMatrixNode::outputShearY,
    DecomposeMatrixNode::outputShearZ;
MObject DecomposeMatrixNode::outputQuat, DecomposeMatrixNode::outputQuatX, DecomposeMatrixNode::outputQuatY,
    DecomposeMatrixNode::outputQuatZ, DecomposeMatrixNode::outputQuatW;

void* DecomposeMatrixNode::creator() { return new DecomposeMatrixNode(); }

MStatus DecomposeMatrixNode::initialize()
{
    using matrixnodes::Access;
    // Scratch array the builders fill with child attributes: createVector writes c[0..2] and
    // createQuaternion c[0..3]. Each set of children is copied out right after its call, before
    // the next call overwrites c.
    MObject c[4];
    inputMatrix = matrixnodes::createMatrix("inputMatrix", "imat", Access::Input);
    MATRIX_NODES_CHECK(addAttribute(inputMatrix));
    inputRotateOrder = matrixnodes::createRotateOrder("inputRotateOrder", "ro");
    MATRIX_NODES_CHECK(addAttribute(inputRotateOrder));

    outputTranslate = matrixnodes::createVector("outputTranslate", "ot", 0.0, Access::Output, c);
    outputTranslateX = c[0], outputTranslateY = c[1], outputTranslateZ = c[2];
    MATRIX_NODES_CHECK(addAttribute(outputTranslate));
    // The trailing true makes the three children angle unit attributes rather than plain doubles,
    // so the radians that compute writes are shown in the scene's angle unit.
    outputRotate = matrixnodes::createVector("outputRotate", "or", 0.0, Access::Output, c, true);
    outputRotateX = c[0], outputRotateY = c[1], outputRotateZ = c[2];
    MATRIX_NODES_CHECK(addAttribute(outputRotate));
    // Scale children default to 1 and the other vectors to 0, the values of an identity matrix.
    outputScale = matrixnodes::createVector("outputScale", "os", 1.0, Access::Output, c);
    outputScaleX = c[0], outputScaleY = c[1], outputScaleZ = c[2];
    MATRIX_NODES_CHECK(addAttribute(outputScale));
    outputShear = matrixnodes::createVector("outputShear", "osh", 0.0, Access::Output, c);
    outputShearX = c[0], outputShearY = c[1], outputShearZ = c[2];
    MATRIX_NODES_CHECK(addAttribute(outputShear));
    outputQuat = matrixnodes::createQuaternion("outputQuat", "oq", Access::Output, c);
    outputQuatX = c[0], outputQuatY = c[1], outputQuatZ = c[2], outputQuatW = c[3];
    MATRIX_NODES_CHECK(addAttribute(outputQuat));

    // Affects is declared on the parent compounds, and Maya carries the dirty state down to their
    // children, so a change to inputMatrix dirties every output plug.
    for (const MObject* out : {&outputTranslate, &outputRotate, &outputScale, &outputShear, &outputQuat}) {
        MATRIX_NODES_CHECK(attributeAffects(inputMatrix, *out));
    }
    // Translation, scale, shear and the quaternion do not depend on the rotate order, so the order
    // dirties only outputRotate.
    MATRIX_NODES_CHECK(attributeAffects(inputRotateOrder, outputRotate));
    return MS::kSuccess;
}

MStatus DecomposeMatrixNode::compute(const MPlug& plug, MDataBlock& block)
{
    // A request may come for a child such as outputTranslateX. It is mapped to its parent so the
    // check below sees the compound, and any other plug returns kUnknownParameter.
    const MPlug top = plug.isChild() ? plug.parent() : plug;
    if (top != outputTranslate && top != outputRotate && top != outputScale && top != outputShear &&
        top != outputQuat) {
        return MS::kUnknownParameter;
    }
    MStatus status;
    const MMatrix matrix = block.inputValue(inputMatrix, &status).asMatrix();
    MATRIX_NODES_CHECK(status);
    const short order = block.inputValue(inputRotateOrder, &status).asShort();
    MATRIX_NODES_CHECK(status);
    // Only the six MEulerRotation orders kXYZ through kZYX are accepted. They line up with the
    // enum fields 0 to 5 from createRotateOrder. Any other value fails compute before any output
    // is written.
    if (order < MEulerRotation::kXYZ || order > MEulerRotation::kZYX) return MS::kInvalidParameter;

    const MTransformationMatrix transformation(matrix);
    const MVector translate = transformation.getTranslation(MSpace::kTransform);
    const MQuaternion quat = transformation.rotation();
    // Turning the quaternion back into a matrix and decomposing it in the requested order gives
    // Euler angles for that order. For example, order 5 yields the ZYX angles of the same
    // rotation.
    const MEulerRotation rotate =
        MEulerRotation::decompose(quat.asMatrix(), static_cast<MEulerRotation::RotationOrder>(order));
    double scale[3], shear[3];
    transformation.getScale(scale, MSpace::kTransform);
    transformation.getShear(shear, MSpace::kTransform);

    // One decomposition serves every output: all of them are set clean together.
    MDataHandle out = block.outputValue(outputTranslate);
    out.set3Double(translate.x, translate.y, translate.z);
    out.setClean();
    out = block.outputValue(outputRotate);
    out.set3Double(rotate.x, rotate.y, rotate.z);
    out.setClean();
    out = block.outputValue(outputScale);
    out.set3Double(scale[0], scale[1], scale[2]);
    out.setClean();
    out = block.outputValue(outputShear);
    out.set3Double(shear[0], shear[1], shear[2]);
    out.setClean();
    out = block.outputValue(outputQuat);
    // The children are listed in x, y, z, w order, so index i matches MQuaternion's operator[],
    // which reads x, y, z, w for 0 to 3. The compound holds four separate doubles, so each child
    // handle is set one by one.
    const MObject* quatChildren[] = {&outputQuatX, &outputQuatY, &outputQuatZ, &outputQuatW};
    for (unsigned int i = 0; i < 4; ++i) out.child(*quatChildren[i]).set(quat[i]);
    out.setClean();
    return MS::kSuccess;
}

/*
 * Implements the multMatrix node: matrixIn is an array of input matrices and matrixSum a single
 * output that any change to matrixIn dirties. compute multiplies the existing elements left to
 * right, starting from the identity.
 */
#include "MultMatrixNode.h"

#include "MatrixNodeAttributes.h"
#include "MatrixNodesStatus.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MPlug.h>

const MTypeId MultMatrixNode::id(0x7f100, 4);
const MString MultMatrixNode::typeName("multMatrix");

MObject MultMatrixNode::matrixIn;
MObject MultMatrixNode::matrixSum;

void* MultMatrixNode::creator() { return new MultMatrixNode(); }

MStatus MultMatrixNode::initialize()
{
    using matrixnodes::Access;
    matrixIn = matrixnodes::createMatrix("matrixIn", "i", Access::Input, true);
    MATRIX_NODES_CHECK(addAttribute(matrixIn));
    matrixSum = matrixnodes::createMatrix("matrixSum", "o", Access::Output);
    MATRIX_NODES_CHECK(addAttribute(matrixSum));
    MATRIX_NODES_CHECK(attributeAffects(matrixIn, matrixSum));
    return MS::kSuccess;
}

MStatus MultMatrixNode::compute(const MPlug& plug, MDataBlock& block)
{
    if (plug != matrixSum) return MS::kUnknownParameter;
    MStatus status;
    MArrayDataHandle inputs = block.inputArrayValue(matrixIn, &status);
    MATRIX_NODES_CHECK(status);
    // MMatrix starts as the identity, so the first multiplication yields the first element
    // unchanged.
    MMatrix product;
    const unsigned int count = inputs.elementCount();
    // jumpToArrayElement takes a position among the existing elements, not a logical index. With
    // elements only at [0] and [3], count is 2 and the product is matrixIn[0] * matrixIn[3];
    // unused indices contribute nothing.
    for (unsigned int i = 0; i < count; ++i) {
        MATRIX_NODES_CHECK(inputs.jumpToArrayElement(i));
        // Each element multiplies on the right, so three elements give m0 * m1 * m2.
        product = product * inputs.inputValue().asMatrix();
    }
    MDataHandle out = block.outputValue(matrixSum);
    out.set(product);
    out.setClean();
    return MS::kSuccess;
}

/*
 * Implements the inverseMatrix node: one input matrix affects one output matrix, and compute
 * writes the host's inverse of inputMatrix to outputMatrix.
 */
#include "InverseMatrixNode.h"

#include "MatrixNodeAttributes.h"
#include "MatrixNodesStatus.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MPlug.h>

const MTypeId InverseMatrixNode::id(0x7f100, 3);
const MString InverseMatrixNode::typeName("inverseMatrix");

MObject InverseMatrixNode::inputMatrix;
MObject InverseMatrixNode::outputMatrix;

void* InverseMatrixNode::creator() { return new InverseMatrixNode(); }

MStatus InverseMatrixNode::initialize()
{
    using matrixnodes::Access;
    inputMatrix = matrixnodes::createMatrix("inputMatrix", "imat", Access::Input);
    MATRIX_NODES_CHECK(addAttribute(inputMatrix));
    outputMatrix = matrixnodes::createMatrix("outputMatrix", "omat", Access::Output);
    MATRIX_NODES_CHECK(addAttribute(outputMatrix));
    MATRIX_NODES_CHECK(attributeAffects(inputMatrix, outputMatrix));
    return MS::kSuccess;
}

MStatus InverseMatrixNode::compute(const MPlug& plug, MDataBlock& block)
{
    // outputMatrix has no children, so a plain comparison is enough. Any other plug returns
    // kUnknownParameter.
    if (plug != outputMatrix) return MS::kUnknownParameter;
    MStatus status;
    const MMatrix matrix = block.inputValue(inputMatrix, &status).asMatrix();
    MATRIX_NODES_CHECK(status);
    // If the input read fails, compute returns before the output is touched. Otherwise the result
    // is written and marked clean.
    MDataHandle out = block.outputValue(outputMatrix);
    out.set(matrix.inverse());
    out.setClean();
    return MS::kSuccess;
}

#pragma once
// multMatrix: matrixSum is the product of the matrixIn elements in ascending logical order,
// matrixIn[0] first (row vectors: a point goes through matrixIn[0] first). No element gives
// the identity.
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

class MultMatrixNode : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject matrixIn;
    static MObject matrixSum;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

#pragma once
// inverseMatrix: outputMatrix is the inverse of inputMatrix (the identity for a singular
// matrix, as MMatrix::inverse gives it).
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

class InverseMatrixNode : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject inputMatrix;
    static MObject outputMatrix;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

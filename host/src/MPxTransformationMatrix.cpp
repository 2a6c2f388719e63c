#include <maya/MPxTransformationMatrix.h>

// The host's own matrix class; plug-in matrix ids come from the plug-in's id ranges.
const MTypeId MPxTransformationMatrix::baseTransformationMatrixId(0x584d54, 0x01);

MPxTransformationMatrix::MPxTransformationMatrix() = default;
MPxTransformationMatrix::~MPxTransformationMatrix() = default;

MPxTransformationMatrix* MPxTransformationMatrix::creator() { return new MPxTransformationMatrix(); }

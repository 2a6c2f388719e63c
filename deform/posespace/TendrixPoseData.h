#pragma once
// One sculpted pose as a pose node publishes it: its name, the base and sculpted geometry it
// was made from, the pose values that place it in its pose space and the inverse of its pose
// frame. The geometry is held by host reference: copies share the geometry data, while the
// name, the values and the matrix are copied. Never stored in scene files: the pose node
// computes the value again after a scene loads.
#include <maya/MDoubleArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixPoseData : public MPxData {
public:
    static const MTypeId id;
    static const MString typeName;

    // An empty name, no geometry, no values, the identity matrix.
    static void* creator();

    TendrixPoseData() = default;
    ~TendrixPoseData() override = default;

    // Nothing is stored in or read from scene files.
    MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement) override;
    MStatus readBinary(std::istream& in, unsigned int length) override;
    MStatus writeASCII(std::ostream& out) override;
    MStatus writeBinary(std::ostream& out) override;

    // Takes every field of another TendrixPoseData; the geometry is shared, not copied.
    void copy(const MPxData& other) override;
    MTypeId typeId() const override;
    MString name() const override;

    MString poseName;
    // The pose node that published the data, for messages; empty for data made otherwise.
    MString nodeName;
    MObject baseGeometry;
    MObject sculptedGeometry;
    // Element i is the value at logical index i of the pose node's pose attribute.
    MDoubleArray poseValues;
    MMatrix poseFrameInverseMatrix;
};

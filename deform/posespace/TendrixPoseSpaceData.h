#pragma once
// A pose space as a pose space node publishes it: its blending settings and a copy of every
// pose connected to it, in ascending logical index of the node's poses. The pose-space
// deformer reads the fields in place. Never stored in scene files.
#include <maya/MDoubleArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <vector>

class TendrixPoseData;

// One pose inside a pose space: the fields of a TendrixPoseData without the data object.
// Copies share the geometry data and copy the rest.
struct PoseRecord {
    PoseRecord() = default;
    explicit PoseRecord(const TendrixPoseData& pose);

    MString poseName;
    MString nodeName;  // the pose node that published it; empty when it was made otherwise
    MObject baseGeometry;
    MObject sculptedGeometry;
    MDoubleArray poseValues;
    MMatrix poseFrameInverseMatrix;
};

class TendrixPoseSpaceData : public MPxData {
public:
    static const MTypeId id;
    static const MString typeName;

    // Radial basis functions, as the pose space node's radialBasisFunction enum numbers them.
    enum RadialBasisFunction : int32_t {
        kGaussian = 0,
        kMultiquadric = 1,
        kInverseMultiquadric = 2,
        kThinPlateSpline = 3,
    };

    // An empty name, delta type -1, falloff 0, Gaussian, no poses.
    static void* creator();

    TendrixPoseSpaceData() = default;
    ~TendrixPoseSpaceData() override = default;

    // Nothing is stored in or read from scene files.
    MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement) override;
    MStatus readBinary(std::istream& in, unsigned int length) override;
    MStatus writeASCII(std::ostream& out) override;
    MStatus writeBinary(std::ostream& out) override;

    // Takes the settings and a copy of every pose record of another TendrixPoseSpaceData.
    void copy(const MPxData& other) override;
    MTypeId typeId() const override;
    MString name() const override;

    MString poseSpaceName;
    // The pose space node that published the data, for messages; empty for data made otherwise.
    MString nodeName;
    int32_t deltaType = -1;
    double falloff = 0.0;
    int32_t radialBasisFunction = kGaussian;
    std::vector<PoseRecord> poses;
};

/*
 * Registers the pose data type under the id from DataTypeIds and implements the MPxData hooks. The
 * four file methods read and write nothing and report success, and copy assigns each field of
 * another instance.
 */
#include "deform/posespace/TendrixPoseData.h"

#include "plugin/shell/DataTypeIds.h"

const MTypeId TendrixPoseData::id = kTendrixPoseDataId;
const MString TendrixPoseData::typeName("TendrixPoseData");

void* TendrixPoseData::creator() { return new TendrixPoseData(); }

// Succeeding without reading or writing lets a scene that holds this type load and save without
// error, leaving the value for the pose node to compute.
MStatus TendrixPoseData::readASCII(const MArgList&, unsigned int&) { return MStatus::kSuccess; }

MStatus TendrixPoseData::readBinary(std::istream&, unsigned int) { return MStatus::kSuccess; }

MStatus TendrixPoseData::writeASCII(std::ostream&) { return MStatus::kSuccess; }

MStatus TendrixPoseData::writeBinary(std::ostream&) { return MStatus::kSuccess; }

void TendrixPoseData::copy(const MPxData& other)
{
    const TendrixPoseData& source = static_cast<const TendrixPoseData&>(other);
    poseName = source.poseName;
    nodeName = source.nodeName;
    baseGeometry = source.baseGeometry;
    sculptedGeometry = source.sculptedGeometry;
    poseValues = source.poseValues;
    poseFrameInverseMatrix = source.poseFrameInverseMatrix;
}

MTypeId TendrixPoseData::typeId() const { return id; }

MString TendrixPoseData::name() const { return typeName; }

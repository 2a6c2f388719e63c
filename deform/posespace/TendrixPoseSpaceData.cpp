/*
 * Registers the pose space data type under its id, turns a TendrixPoseData into a PoseRecord field
 * by field, and implements the MPxData hooks. The file methods do nothing and succeed, and copy
 * takes the settings and the pose list of another instance.
 */
#include "deform/posespace/TendrixPoseSpaceData.h"

#include "deform/posespace/TendrixPoseData.h"
#include "plugin/shell/DataTypeIds.h"

const MTypeId TendrixPoseSpaceData::id = kTendrixPoseSpaceDataId;
const MString TendrixPoseSpaceData::typeName("TendrixPoseSpaceData");

// Takes each field of the pose data; computePoseSpaceData builds every record through this
// constructor when it emplaces a connected pose.
PoseRecord::PoseRecord(const TendrixPoseData& pose)
    : poseName(pose.poseName),
      nodeName(pose.nodeName),
      baseGeometry(pose.baseGeometry),
      sculptedGeometry(pose.sculptedGeometry),
      poseValues(pose.poseValues),
      poseFrameInverseMatrix(pose.poseFrameInverseMatrix)
{
}

void* TendrixPoseSpaceData::creator() { return new TendrixPoseSpaceData(); }

MStatus TendrixPoseSpaceData::readASCII(const MArgList&, unsigned int&) { return MStatus::kSuccess; }

MStatus TendrixPoseSpaceData::readBinary(std::istream&, unsigned int) { return MStatus::kSuccess; }

MStatus TendrixPoseSpaceData::writeASCII(std::ostream&) { return MStatus::kSuccess; }

MStatus TendrixPoseSpaceData::writeBinary(std::ostream&) { return MStatus::kSuccess; }

void TendrixPoseSpaceData::copy(const MPxData& other)
{
    const TendrixPoseSpaceData& source = static_cast<const TendrixPoseSpaceData&>(other);
    poseSpaceName = source.poseSpaceName;
    nodeName = source.nodeName;
    deltaType = source.deltaType;
    falloff = source.falloff;
    radialBasisFunction = source.radialBasisFunction;
    // Guarded against copying an object onto itself, so the vector is not assigned to itself; the
    // string and scalar fields above are plain assignments.
    if (&source != this) poses = source.poses;
}

MTypeId TendrixPoseSpaceData::typeId() const { return id; }

MString TendrixPoseSpaceData::name() const { return typeName; }

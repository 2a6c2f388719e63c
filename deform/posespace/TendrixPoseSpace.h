#pragma once
// TendrixPoseSpace: gathers the poses connected to `poses` and the settings for blending them
// into one TendrixPoseSpaceData on `outPoseSpaceData`, and hands the current pose values on as
// double-array data on `outPoseValues`. The pose-space deformer reads both; this node does no
// interpolation itself.
#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixPoseSpace : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject poseSpaceName;
    // 0: deltas in the tangent space of the base mesh; 1: deltas turned by each pose's frame.
    static MObject deltaType;
    static MObject falloff;
    static MObject radialBasisFunction;
    static MObject poses;
    static MObject poseValues;
    static MObject outPoseSpaceData;
    static MObject outPoseValues;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kParallel; }

private:
    MStatus computePoseSpaceData(MDataBlock& block);
    MStatus computePoseValues(MDataBlock& block);
};

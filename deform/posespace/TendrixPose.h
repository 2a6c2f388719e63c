#pragma once
// TendrixPose: one corrective sculpt. It packs the pose's name, the base geometry it was
// sculpted on, the sculpted geometry, its pose values and the inverse of its pose frame into
// one TendrixPoseData on `outPose`, for a pose space node's `poses`. The geometry is handed on
// by reference, not copied.
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDoubleArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixPose : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject poseName;
    static MObject baseGeometry;
    static MObject sculptedGeometry;
    static MObject pose;
    static MObject poseFrameInverseMatrix;
    static MObject outPose;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kParallel; }
};

// The values of a double array attribute at their logical indices: element k of `out` is the
// value of the element at logical index k. Positions no element fills are 0.
void readValuesByLogicalIndex(MDoubleArray& out, MArrayDataHandle& elements);

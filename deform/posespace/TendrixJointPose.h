#pragma once
// TendrixJointPose: how a chain bends at one joint. From the two Bezier segments that meet at
// the joint, the joint's frame and a twist adjustment it gives `tangent`: the start direction
// of the outgoing segment in the axes of the joint frame turned to follow the incoming
// segment. A straight chain gives (1, 0, 0); bending moves the second and third components
// away from zero, and the twist adjustment turns those two about the first.
#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixJointPose : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    // The control points of the incoming segment (bezier1) and the outgoing one (bezier2),
    // each a distance triple with its X, Y and Z children. Only the last two points of the
    // incoming segment and the first two of the outgoing one are read.
    static MObject bezier1Point[4];
    static MObject bezier1PointXYZ[4][3];
    static MObject bezier1;
    static MObject bezier2Point[4];
    static MObject bezier2PointXYZ[4][3];
    static MObject bezier2;
    // Rows 0, 1 and 2 are the joint's X, Y and Z axes.
    static MObject jointFrame;
    // Radians about the joint frame's X axis.
    static MObject jointTwistAdjustment;
    static MObject tangent;
    static MObject tangentXYZ[3];

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kParallel; }
};

#pragma once
// TendrixSpline: turns a joint chain into a spline. Its inputs are the chain's CVs (every
// joint and every bone CV between two joints, each with its matrix and shape values) and the
// world matrix of the chain's joint socket. Its outputs are each bone's fitted segments (drawn
// by the bone shapes), the joined spline's segments, arc length and bone lengths, two phantom
// segments beyond the chain's ends, and the finished spline as TendrixSplineData.
#include "plugin/shell/MessageThrottle.h"
#include "plugin/rig/SplineCompute.h"

#include <maya/MCallbackId.h>
#include <maya/MDataBlock.h>
#include <maya/MNodeMessage.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixSpline : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    // The CVs: a sparse array of compounds whose logical indices must run 0 .. n - 1.
    static MObject cvRadius;
    static MObject cvTwist;
    static MObject cvBulge;
    static MObject cvMatrix;
    static MObject cvAxis;
    static MObject cvIsJoint;
    static MObject cvInheritTwist;
    static MObject cvUseTransformTwist;
    static MObject cvs;
    static MObject jointSocketWorldMatrix;

    static MObject arcLength;
    static MObject boneLengths;
    // boneBezierList[bone].boneBeziers[segment].boneControlPoint1 .. 4
    static MObject boneControlPoint[4];
    static MObject boneControlPointXYZ[4][3];
    static MObject boneBeziers;
    static MObject boneBezierList;
    // spline[segment].splineControlPoint1 .. 4
    static MObject splineControlPoint[4];
    static MObject splineControlPointXYZ[4][3];
    static MObject spline;
    static MObject splineWorldMatrix;
    static MObject phantomFirstBezierControlPoint[4];
    static MObject phantomFirstBezierControlPointXYZ[4][3];
    static MObject phantomFirstBezier;
    static MObject phantomLastBezierControlPoint[4];
    static MObject phantomLastBezierControlPointXYZ[4][3];
    static MObject phantomLastBezier;
    static MObject splineOut;

    // The handles compute_spline works with, in the order of SplineAttributeIndex.
    static const MObject* const splineAttributeTable[SPLINE_ATTRIBUTE_COUNT];

    static void* creator();
    static MStatus initialize();

    ~TendrixSpline() override;

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kParallel; }

    // The message of a failing compute's code for the node called `name`.
    static MString computeMessage(int code, const MString& name);

private:
    static void attributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& otherPlug,
                                 void* clientData);
    // Whether the spline was wired to a chain that has since lost some of its wiring: the
    // socket or a CV no longer feeds it. Its chain is being taken apart (deleted, or rewired
    // by an edit) or is gone, and a failing compute in that state is no fault of the chain.
    bool chainTakenApart() const;

    MessageThrottle throttle_;
    MCallbackId attributeChangedCallback_ = 0;
    bool wiredToChain_ = false;
};

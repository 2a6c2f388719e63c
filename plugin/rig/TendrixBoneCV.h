#pragma once
// TendrixBoneCV: a bone control vertex. An ordinary transform (the host's plain matrix) that
// carries its shape values for the spline fit (radius, twist, bulge, useTransformTwist, read
// by the spline node) and a message link to its socket (cvSocket). It computes nothing of
// its own.
#include <maya/MObject.h>
#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixBoneCV : public MPxTransform {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject radius;
    static MObject twist;
    static MObject bulge;
    static MObject cvSocket;
    static MObject useTransformTwist;

    static void* creator();
    static MStatus initialize();

    SchedulingType schedulingType() const override { return kParallel; }
    bool treatAsTransform() const override { return true; }
};

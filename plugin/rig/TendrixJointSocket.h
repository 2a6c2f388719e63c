#pragma once
// TendrixJointSocket: the root of a joint chain. An ordinary transform (the host's plain
// matrix) that carries the chain's bone axis and the chain's deform-field settings, which
// bear the names of the deform-field node's inputs. It computes nothing of its own: other
// nodes read its attributes through connections.
#include <maya/MObject.h>
#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixJointSocket : public MPxTransform {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject boneAxis;
    static MObject spread;
    static MObject radius;
    static MObject longitudinalDensityFactor;
    static MObject radialSamples;
    static MObject volumeGain;
    static MObject volumeGainSpread;
    static MObject deformFieldSubdivisions;
    static MObject twistInterpolationType;

    static void* creator();
    static MStatus initialize();

    SchedulingType schedulingType() const override { return kParallel; }
    bool treatAsTransform() const override { return true; }
};

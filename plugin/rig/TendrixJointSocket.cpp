#include "plugin/rig/TendrixJointSocket.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/Status.h"

const MTypeId TendrixJointSocket::id(0x111B83, 1);
const MString TendrixJointSocket::typeName("TendrixJointSocket");

MObject TendrixJointSocket::boneAxis;
MObject TendrixJointSocket::spread;
MObject TendrixJointSocket::radius;
MObject TendrixJointSocket::longitudinalDensityFactor;
MObject TendrixJointSocket::radialSamples;
MObject TendrixJointSocket::volumeGain;
MObject TendrixJointSocket::volumeGainSpread;
MObject TendrixJointSocket::deformFieldSubdivisions;
MObject TendrixJointSocket::twistInterpolationType;

void* TendrixJointSocket::creator() { return new TendrixJointSocket(); }

MStatus TendrixJointSocket::initialize()
{
    const AttrInput input;
    const AttrChannelBoxInput channelBoxInput;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(createAxisEnumAttribute(boneAxis, add, "boneAxis", "ba", 0, channelBoxInput));
    TENDRIX_CHECK_STATUS(createIntAttribute(spread, add, "spread", "spd", 20, input, 0));
    TENDRIX_CHECK_STATUS(createDistanceAttribute(radius, add, "radius", "rad", 1.0, input, 0.001));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(longitudinalDensityFactor, add, "longitudinalDensityFactor", "ldf", 1.0,
                                               channelBoxInput, 0.1));
    TENDRIX_CHECK_STATUS(createIntAttribute(radialSamples, add, "radialSamples", "rsa", 8, channelBoxInput, 4));
    TENDRIX_CHECK_STATUS(createIntAttribute(volumeGain, add, "volumeGain", "vg", 40, input, 0));
    TENDRIX_CHECK_STATUS(createIntAttribute(volumeGainSpread, add, "volumeGainSpread", "vgs", 4, input, 0));
    TENDRIX_CHECK_STATUS(
        createIntAttribute(deformFieldSubdivisions, add, "deformFieldSubdivisions", "dfsd", 1, channelBoxInput, 1));
    TENDRIX_CHECK_STATUS(createInterpolationEnumAttribute(twistInterpolationType, add, "twistInterpolationType",
                                                          "twit", 0, channelBoxInput));
    return MS::kSuccess;
}

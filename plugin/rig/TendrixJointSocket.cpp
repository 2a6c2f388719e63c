#include "plugin/rig/TendrixJointSocket.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/FieldSettingCheck.h"
#include "plugin/shell/Status.h"

#include <maya/MGlobal.h>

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

namespace {

// The settings whose sets are judged, and whether each holds a whole number.
struct JudgedSetting {
    MObject* attribute;
    bool whole;
};

const JudgedSetting kJudgedSettings[] = {
    {&TendrixJointSocket::spread, true},
    {&TendrixJointSocket::radius, false},
    {&TendrixJointSocket::longitudinalDensityFactor, false},
    {&TendrixJointSocket::radialSamples, true},
    {&TendrixJointSocket::volumeGain, true},
    {&TendrixJointSocket::volumeGainSpread, true},
    {&TendrixJointSocket::deformFieldSubdivisions, true},
};

}  // namespace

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
    for (const JudgedSetting& setting : kJudgedSettings) mustCallValidateAndSet(*setting.attribute);
    return MS::kSuccess;
}

MStatus TendrixJointSocket::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    // Undo and redo put back values the scene held: they are not judged again.
    if (!MGlobal::isUndoing() && !MGlobal::isRedoing()) {
        for (const JudgedSetting& setting : kJudgedSettings) {
            if (plug != *setting.attribute) continue;
            const double value = setting.whole ? handle.asInt() : handle.asDouble();
            const MStatus status = checkFieldSetting(plug, value);
            if (!status) return status;
            break;
        }
    }
    return MPxTransform::validateAndSetValue(plug, handle);
}

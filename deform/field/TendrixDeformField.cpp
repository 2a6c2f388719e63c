/*
 * Defines the deform-field node. Its attributes are the spline, the settings made from the
 * deform-field settings table, the bind flag, the bind data and four outputs. Its compute hands
 * the whole attribute table to computeDeformFieldRefusing, which computes all four outputs
 * whichever one is asked for. Every input is declared to affect every output, so any change
 * dirties all four together. On any failure the one failed result is published. A throttle then
 * decides whether the failure is reported: as the refused settings, or as a fixed text for the
 * code.
 */
#include "deform/field/TendrixDeformField.h"

#include "core/records.h"
#include "deform/field/DeformFieldBuild.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/DeformFieldSettingAttributes.h"
#include "plugin/shell/NumberText.h"
#include "plugin/shell/Status.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>

#include <cmath>
#include <cstdio>

const MTypeId TendrixDeformField::id(0x111B87, 1);
const MString TendrixDeformField::typeName("TendrixDeformField");

MObject TendrixDeformField::splineIn;
MObject TendrixDeformField::settings[DEFORM_FIELD_SETTING_COUNT];
MObject TendrixDeformField::isBind;
MObject TendrixDeformField::bindData;
MObject TendrixDeformField::deformFieldOut;
MObject TendrixDeformField::bindDataOut;
MObject TendrixDeformField::jointTwistAdjustments;
MObject TendrixDeformField::jointRMFs;

// The order must match DeformFieldAttributeIndex entry for entry, because compute_deform_field and
// readDeformFieldSettings index this table by that enum. For example, entry 8 must be isBind and
// entry 17 splineIn; swapping two rows would make the compute read one attribute as the other.
const MObject* const TendrixDeformField::deformFieldAttributeTable[DEFORM_FIELD_ATTRIBUTE_COUNT] = {
    &settings[DEFORM_FIELD_SETTING_VOLUME_GAIN],
    &settings[DEFORM_FIELD_SETTING_VOLUME_GAIN_SPREAD],
    &settings[DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD],
    &settings[DEFORM_FIELD_SETTING_RADIUS],
    &settings[DEFORM_FIELD_SETTING_DENSITY_FACTOR],
    &settings[DEFORM_FIELD_SETTING_RADIAL_SAMPLES],
    &settings[DEFORM_FIELD_SETTING_LOWER_VOLUME_GAIN_THRESHOLD],
    &settings[DEFORM_FIELD_SETTING_UPPER_VOLUME_GAIN_THRESHOLD],
    &isBind,
    &settings[DEFORM_FIELD_SETTING_SPREAD],
    &jointTwistAdjustments,
    &settings[DEFORM_FIELD_SETTING_TWIST_INTERPOLATION_TYPE],
    &settings[DEFORM_FIELD_SETTING_SUBDIVISIONS],
    &bindData,
    &deformFieldOut,
    &bindDataOut,
    &jointRMFs,
    &splineIn,
};

namespace {

// The initial value of each jointTwistAdjustments element.
const double kDefaultJointTwistAdjustment = 1.0;

}  // namespace

void* TendrixDeformField::creator() { return new TendrixDeformField(); }

MStatus TendrixDeformField::initialize()
{
    const AttrInput input;
    const AttrChannelBoxInput channelBoxInput;
    const AttrNonKeyableInput nonKeyableInput;
    const AttrOutput output;
    const AttrADBArrayOutput arrayOutput;
    // Every attribute below is registered on the node through this function.
    const AddAttributeFn add = MPxNode::addAttribute;

    // splineIn is checked on its own rather than through TENDRIX_CHECK_STATUS: a failure is
    // printed to stdout, flushed and shown as an error before initialize returns that status.
    const MStatus status = createSplineDataAttribute(splineIn, add, "splineIn", "si", input);
    if (!status) {
        const MString text = status.errorString();
        std::printf("Tendrix Error %d %s; %s\n", static_cast<int>(status.statusCode()), text.asChar(), "splineIn");
        std::fflush(stdout);
        MGlobal::displayError(MString("Tendrix Error ") + static_cast<int>(status.statusCode()) + " " + text +
                              "; splineIn");
        return status;
    }
    // Settings are created in the order their rows give them after splineIn, but each is stored at
    // settings[row.id], so a setting's slot does not depend on its creation place.
    for (int place = 0; place < DEFORM_FIELD_SETTING_COUNT; ++place) {
        const DeformFieldSettingRow& row = deformFieldSettingAtFieldPlace(place);
        TENDRIX_CHECK_STATUS(
            createDeformFieldSettingAttribute(settings[row.id], add, row, DeformFieldSettingHolder::Field));
    }
    TENDRIX_CHECK_STATUS(createBoolAttribute(isBind, add, "isBind", "isb", false, channelBoxInput));
    // Both bindData and bindDataOut default to a one-element array holding 0.0.
    TENDRIX_CHECK_STATUS(createDoubleArrayAttribute(bindData, add, "bindData", "bd", MDoubleArray(1, 0.0),
                                                    nonKeyableInput));
    TENDRIX_CHECK_STATUS(createDeformFieldDataAttribute(deformFieldOut, add, "deformFieldOut", "dfo", output));
    TENDRIX_CHECK_STATUS(
        createDoubleArrayAttribute(bindDataOut, add, "bindDataOut", "bdo", MDoubleArray(1, 0.0), output));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(jointTwistAdjustments, add, "jointTwistAdjustments", "jtas",
                                               kDefaultJointTwistAdjustment, arrayOutput));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(jointRMFs, add, "jointRMFs", "jrmf", arrayOutput));

    // Every input affects every output.
    const auto affectEveryOutput = [](const MObject& in) {
        for (const MObject* out : {&deformFieldOut, &bindDataOut, &jointTwistAdjustments, &jointRMFs})
            attributeAffects(in, *out);
    };
    // The four outputs are not listed here, so only splineIn, the settings, isBind and bindData
    // dirty them.
    affectEveryOutput(splineIn);
    for (int place = 0; place < DEFORM_FIELD_SETTING_COUNT; ++place)
        affectEveryOutput(settings[deformFieldSettingAtFieldPlace(place).id]);
    affectEveryOutput(isBind);
    affectEveryOutput(bindData);
    return MS::kSuccess;
}

MStatus TendrixDeformField::compute(const MPlug& plug, MDataBlock& block)
{
    // Any other plug is left to the base class.
    if (plug != deformFieldOut && plug != bindDataOut && plug != jointTwistAdjustments && plug != jointRMFs)
        return MPxNode::compute(plug, block);

    DeformFieldRefusedSetting refused;
    // cache_ carries the last successful build from one evaluation to the next;
    // computeDeformFieldRefusing fills `refused` only for a refusal.
    const int code = computeDeformFieldRefusing(&block, deformFieldAttributeTable, &cache_, &refused);
    // The throttle hears every code, success included, before anything else is decided; `shown`
    // says whether this code's message is printed now.
    const bool shown = throttle_.noteRememberingShown(code);
    if (code == TENDRIX_NO_ERROR) return MS::kSuccess;
    // Whatever is printed, a failure publishes the one failed result: no field, no bind data,
    // no joint twists or frames, and nothing cached to build on.
    publishFailedDeformField(&block, deformFieldAttributeTable, &cache_);
    // A failure the throttle silences still publishes the failed result and returns kFailure.
    if (!shown) return MS::kFailure;
    // A refusal is described by the refused settings rather than by the code's text.
    if (deformFieldRefusalSet(refused)) {
        MGlobal::displayError(refusedSettingMessage(name(), refused));
        return MS::kFailure;
    }
    // Only for a zero radius is the message about the node that drives radius; every other code
    // names this node.
    const MString message = computeMessage(code, name(), code == ZERO_RADIUS_ERROR ? radiusSourceName() : name());
    // A radius of 0 and a missing spline are warnings, every other code an error; all of them
    // return kFailure.
    if (code == ZERO_RADIUS_ERROR || code == MISSING_DATA_ERROR)
        MGlobal::displayWarning(message);
    else
        MGlobal::displayError(message);
    return MS::kFailure;
}

MString TendrixDeformField::radiusSourceName() const
{
    MPlugArray sources;
    MStatus status;
    const bool connected =
        MPlug(thisMObject(), settings[DEFORM_FIELD_SETTING_RADIUS]).connectedTo(sources, true, false, &status);
    // A failed query or no incoming connection falls back to this node's own name; otherwise the
    // first source's node is named.
    if (!status || !connected || sources.length() == 0) return name();
    return MFnDependencyNode(sources[0].node()).name();
}

MString TendrixDeformField::refusedSettingMessage(const MString& name, const DeformFieldRefusedSetting& refused)
{
    return MString("Cannot compute ") + name + ": " + refusedSettingText(refused) + ".";
}

MString TendrixDeformField::refusedSettingText(const DeformFieldRefusedSetting& refused)
{
    // A single setting above its hard maximum is described by its name, value and maximum;
    // anything else is a refusal over the work budget.
    if (refused.attribute != nullptr)
        return MString(refused.attribute) + " is " + numberText(refused.value) + ", above its maximum of " +
               numberText(refused.maximum);
    // The settings of the product, as "a 1, b 2 and c 3"; the cross sections follow the density
    // factor in bind mode and come from the bind field otherwise.
    MString settings;
    int count = 0;
    while (count < DEFORM_FIELD_MAX_WORK_FACTORS && refused.work.attributes[count] != nullptr) ++count;
    const MString density = deformFieldSetting(DEFORM_FIELD_SETTING_DENSITY_FACTOR).longName;
    for (int i = 0; i < count; ++i) {
        // With three factors this puts ", " before the second and " and " before the third, as in
        // "a 1, b 2 and c 3".
        if (i > 0) settings += i + 1 == count ? " and " : ", ";
        const MString attribute = refused.work.attributes[i];
        const MString sections = numberText(refused.crossSections) + " cross sections";
        // The density factor is shown through the cross sections it gives. In current mode they
        // come from bindData, so only their count is shown. In bind mode the factor's value is
        // shown with the count in brackets.
        if (attribute == density && !refused.isBind)
            settings += "the " + sections + " of bindData";
        else if (attribute == density)
            settings += attribute + " " + numberText(refused.work.values[i]) + " (" + sections + ")";
        else
            settings += attribute + " " + numberText(refused.work.values[i]);
    }
    // The verb agrees with the number of factors: "asks" for one, "together ask" for more.
    const MString together = count > 1 ? " together ask" : " asks";
    if (refused.overMemory) {
        const double megabyte = 1024.0 * 1024.0;
        // Memory asked is rounded up to whole MB, while the budget is shown unrounded. For
        // example, 300,000,000 bytes is 286.1 MB and is shown as 287 MB.
        return settings + together + " for " + numberText(std::ceil(refused.asked.bytes / megabyte)) +
               " MB, above the budget of " + numberText(kDeformFieldWorkBudget.bytes / megabyte) +
               " MB of one evaluation";
    }
    // An estimate, not a measurement: rounded up to a tenth, or to whole seconds from ten on.
    const double asked = refused.asked.seconds;
    // For example, 0.43 s is shown as 0.5 s and 12.2 s as 13 s.
    const double seconds = asked >= 10.0 ? std::ceil(asked) : std::ceil(asked * 10.0) / 10.0;
    return settings + together + " for about " + numberText(seconds) + " s of work, above the budget of " +
           numberText(kDeformFieldWorkBudget.seconds) + " s of one evaluation";
}

MString TendrixDeformField::computeMessage(int code, const MString& name, const MString& radiusSource)
{
    switch (code) {
    case SPLINE_END_NOT_JOINT_ERROR: return "Input spline for " + name + " does not end in a joint.";
    // This message names radiusSource instead of the node, so it points at the node whose radius
    // is 0.
    case ZERO_RADIUS_ERROR: return radiusSource + " has a radius of 0. Please set it to an appropriate value.";
    case INVALID_BIND_DATA_ERROR: return "Error computing " + name + ": invalid bind data";
    case INVALID_FRAME_DATA_PARAMETERS_ERROR: return name + ": invalid frame data parameters.";
    case DEGENERATE_SPLINE_ERROR:
        return "Degenerate spline in " + name + ": two adjacent bezier control points are coincident.";
    case BONE_COUNT_MISMATCH_ERROR:
        return "The number of bones in the input spline of " + name +
               " does not match the number of bones of its corresponding bind spline.";
    case MISSING_DATA_ERROR: return "Trying to compute " + name + " when it has no spline input data.";
    // Any code without a text of its own is reported by its number.
    default: return "Error computing " + name + ". Error code: " + numberText(code);
    }
}

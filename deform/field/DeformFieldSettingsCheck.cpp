#include "deform/field/DeformFieldSettingsCheck.h"

#include "core/spline.h"
#include "deform/field/DeformFieldCompute.h"
#include "deform/field/TendrixDeformField.h"
#include "plugin/rig/TendrixSplineData.h"
#include "plugin/shell/NumberText.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnPluginData.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

int wholeValue(double value)
{
    return static_cast<int>(std::min(static_cast<double>(INT_MAX), std::max(static_cast<double>(INT_MIN), value)));
}

// A deform-field setting that sets how much work a build does.
struct WorkSetting {
    const MObject* attribute;  // the deform-field node's
    void (*store)(DeformFieldSettings* settings, double value);
    bool largerIsLess;  // a larger value asks for less work (the radius: fewer cross sections)
};

const WorkSetting kWorkSettings[] = {
    {&TendrixDeformField::spread, [](DeformFieldSettings* s, double v) { s->spread = wholeValue(v); }, false},
    {&TendrixDeformField::radius, [](DeformFieldSettings* s, double v) { s->radius = v; }, true},
    {&TendrixDeformField::longitudinalDensityFactor,
     [](DeformFieldSettings* s, double v) { s->longitudinalDensityFactor = v; }, false},
    {&TendrixDeformField::radialSamples, [](DeformFieldSettings* s, double v) { s->radialSamples = wholeValue(v); },
     false},
    {&TendrixDeformField::volumeGain, [](DeformFieldSettings* s, double v) { s->volumeGain = wholeValue(v); }, false},
    {&TendrixDeformField::volumeGainSpread,
     [](DeformFieldSettings* s, double v) { s->volumeGainSpread = wholeValue(v); }, false},
    {&TendrixDeformField::volumeGainThresholdSpread,
     [](DeformFieldSettings* s, double v) { s->volumeGainThresholdSpread = wholeValue(v); }, false},
    {&TendrixDeformField::deformFieldSubdivisions,
     [](DeformFieldSettings* s, double v) { s->subdivisions = wholeValue(v); }, false},
};

const WorkSetting* workSettingOf(const MObject& attribute)
{
    for (const WorkSetting& setting : kWorkSettings)
        if (*setting.attribute == attribute) return &setting;
    return nullptr;
}

const WorkSetting* workSettingNamed(const MString& name)
{
    for (const WorkSetting& setting : kWorkSettings)
        if (MFnAttribute(*setting.attribute).name() == name) return &setting;
    return nullptr;
}

bool raisesWork(const WorkSetting& setting, double value, double current)
{
    return setting.largerIsLess ? value < current : value > current;
}

// The field's settings as its compute reads them, before they are clamped.
DeformFieldSettings fieldSettings(const MObject& field)
{
    return readDeformFieldSettings([&](DeformFieldAttributeIndex index) {
        return MPlug(field, *TendrixDeformField::deformFieldAttributeTable[index]);
    });
}

// The length of the spline the field reads; false when it has none.
bool splineLength(const MObject& field, double* length)
{
    MStatus status;
    const MObject data = MPlug(field, TendrixDeformField::splineIn).asMObject(&status);
    if (!status || data.isNull()) return false;
    MFnPluginData fn(data, &status);
    if (!status) return false;
    const auto* value = dynamic_cast<const TendrixSplineData*>(fn.data());
    if (value == nullptr || value->spline() == nullptr) return false;
    *length = get_spline_length(value->spline());
    return true;
}

// The cross sections a current field takes from its bind data: every subdivisions-th param;
// 0 when the data cannot hold a field of kMinFieldCrossSections.
int bindDataSections(const MObject& field, int subdivisions)
{
    MStatus status;
    const MObject data = MPlug(field, TendrixDeformField::bindData).asMObject(&status);
    if (!status || data.isNull()) return 0;
    MFnDoubleArrayData fn(data, &status);
    if (!status) return 0;
    return currentModeSampleCount(static_cast<int>(fn.array().length()), subdivisions);
}

// Whether the field's compute would refuse these settings, and what it would refuse. False too
// where the compute fails before it judges them. A current field is held to the cross sections
// its density factor makes on its own spline and to those of its bind data; when its bind field
// takes the same set (`bindFieldJudged`), that bind field is judged on its own spline with the
// new value, and the bind data it now holds, made with the old one, is not read.
bool fieldRefuses(const MObject& field, DeformFieldSettings s, bool bindFieldJudged, DeformFieldRefusedSetting* refused)
{
    clampDeformFieldSettings(&s);
    if (!deformFieldRadiusValid(s.radius)) return false;
    if (deformFieldSettingRefused(s, 0, refused)) return true;
    double length = 0.0;
    if (!splineLength(field, &length)) return false;
    // The cross sections the density factor makes, unless a current field's bind data has more.
    DeformFieldSettings budgeted = s;
    budgeted.isBind = true;
    int sections = bindModeSampleCount(length, s.longitudinalDensityFactor, s.radius);
    if (!s.isBind && !bindFieldJudged) {
        const int bindSections = bindDataSections(field, s.subdivisions);
        if (bindSections == 0) return false;
        if (bindSections >= sections) {
            sections = bindSections;
            budgeted.isBind = false;
        }
    }
    return deformFieldSettingRefused(budgeted, sections, refused);
}

// Whether the field's bind data comes from one of `fields`.
bool bindDataFrom(const MObject& field, const std::vector<MObject>& fields)
{
    MPlugArray sources;
    if (!MPlug(field, TendrixDeformField::bindData).connectedTo(sources, true, false) || sources.length() == 0)
        return false;
    const MObject source = sources[0].node();
    return std::find(fields.begin(), fields.end(), source) != fields.end();
}

MStatus refuse(const MPlug& plug, double value, const MString& field, const DeformFieldRefusedSetting& refused)
{
    const MString plugName = plug.partialName(true, false, false, false, false, true);
    MGlobal::displayError(refusedSetMessage(plugName, value, field, refused));
    return MS::kFailure;
}

}  // namespace

MString refusedSetMessage(const MString& plugName, double value, const MString& field,
                          const DeformFieldRefusedSetting& refused)
{
    MString message = "Cannot set " + plugName + " to " + numberText(value) + ": ";
    if (refused.attribute == nullptr && field.length() > 0) message += "for " + field + ", ";
    return message + TendrixDeformField::refusedSettingText(refused) + ".";
}

MStatus checkDeformFieldSetting(const MPlug& plug, double value)
{
    MPlugArray targets;
    plug.connectedTo(targets, false, true);
    std::vector<MObject> fields;
    std::vector<const WorkSetting*> settings;
    for (unsigned int i = 0; i < targets.length(); ++i) {
        const MObject node = targets[i].node();
        const WorkSetting* setting = workSettingOf(targets[i].attribute());
        if (setting == nullptr || MFnDependencyNode(node).typeId() != TendrixDeformField::id) continue;
        fields.push_back(node);
        settings.push_back(setting);
    }

    DeformFieldRefusedSetting refused;
    if (fields.empty()) {
        // Nothing to lay out yet: the value is held to its own maximum.
        const WorkSetting* setting = workSettingNamed(MFnAttribute(plug.attribute()).name());
        if (setting == nullptr || !raisesWork(*setting, value, plug.asDouble())) return MS::kSuccess;
        DeformFieldSettings alone = {};
        setting->store(&alone, value);
        clampDeformFieldSettings(&alone);
        if (!deformFieldSettingRefused(alone, 0, &refused)) return MS::kSuccess;
        return refuse(plug, value, MString(), refused);
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const WorkSetting& setting = *settings[i];
        if (!raisesWork(setting, value, MPlug(fields[i], *setting.attribute).asDouble())) continue;
        DeformFieldSettings s = fieldSettings(fields[i]);
        setting.store(&s, value);
        if (fieldRefuses(fields[i], s, bindDataFrom(fields[i], fields), &refused))
            return refuse(plug, value, MFnDependencyNode(fields[i]).name(), refused);
    }
    return MS::kSuccess;
}

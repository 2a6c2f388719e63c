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
#include <vector>

namespace {

// The deform-field setting of that name that sets how much work a build does; null for any
// other attribute.
const DeformFieldSettingRow* workSettingNamed(const MString& name)
{
    const DeformFieldSettingRow* row = deformFieldSettingNamed(name.asChar());
    return row != nullptr && row->work != DeformFieldSettingWork::None ? row : nullptr;
}

const DeformFieldSettingRow* workSettingOf(const MPlug& plug)
{
    return workSettingNamed(MFnAttribute(plug.attribute()).name());
}

bool raisesWork(const DeformFieldSettingRow& setting, double value, double current)
{
    return setting.work == DeformFieldSettingWork::Shrinks ? value < current : value > current;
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
// where the compute fails before it judges them. The cross sections judged are chosen as the
// compute chooses them (budgetedCrossSections): a current field's bind data is read for them,
// unless its bind field takes the same set (`bindFieldJudged`): that bind field is judged on its
// own spline with the new value, and the bind data it now holds, made with the old one, is not
// read.
bool fieldRefuses(const MObject& field, DeformFieldSettings s, bool bindFieldJudged, DeformFieldRefusedSetting* refused)
{
    clampDeformFieldSettings(&s);
    if (!deformFieldRadiusValid(s.radius)) return false;
    if (deformFieldSettingRefused(s, 0, refused)) return true;
    double length = 0.0;
    if (!splineLength(field, &length)) return false;
    int bindSections = 0;
    if (!s.isBind && !bindFieldJudged) {
        bindSections = bindDataSections(field, s.subdivisions);
        if (bindSections == 0) return false;
    }
    DeformFieldSettings budgeted;
    const int sections = budgetedCrossSections(s, length, bindSections, &budgeted);
    return deformFieldSettingRefused(budgeted, sections, refused);
}

// A deform field that the socket's plug feeds: the field, its plug the setting arrives at, and
// the setting's row.
struct FedField {
    MObject node;
    MPlug plug;
    const DeformFieldSettingRow* setting;
};

// Whether the field's bind data comes from one of `fields`.
bool bindDataFrom(const MObject& field, const std::vector<FedField>& fields)
{
    MPlugArray sources;
    if (!MPlug(field, TendrixDeformField::bindData).connectedTo(sources, true, false) || sources.length() == 0)
        return false;
    const MObject source = sources[0].node();
    return std::any_of(fields.begin(), fields.end(), [&](const FedField& fed) { return fed.node == source; });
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
    std::vector<FedField> fields;
    for (unsigned int i = 0; i < targets.length(); ++i) {
        const MObject node = targets[i].node();
        if (MFnDependencyNode(node).typeId() != TendrixDeformField::id) continue;
        const DeformFieldSettingRow* setting = workSettingOf(targets[i]);
        if (setting == nullptr) continue;
        fields.push_back({node, targets[i], setting});
    }

    DeformFieldRefusedSetting refused;
    if (fields.empty()) {
        // Nothing to lay out yet: the value is held to its own maximum.
        const DeformFieldSettingRow* setting = workSettingOf(plug);
        if (setting == nullptr || !raisesWork(*setting, value, plug.asDouble())) return MS::kSuccess;
        DeformFieldSettings alone = {};
        setDeformFieldSettingValue(&alone, *setting, value);
        clampDeformFieldSettings(&alone);
        if (!deformFieldSettingRefused(alone, 0, &refused)) return MS::kSuccess;
        return refuse(plug, value, MString(), refused);
    }
    for (const FedField& fed : fields) {
        if (!raisesWork(*fed.setting, value, fed.plug.asDouble())) continue;
        DeformFieldSettings s = fieldSettings(fed.node);
        setDeformFieldSettingValue(&s, *fed.setting, value);
        if (fieldRefuses(fed.node, s, bindDataFrom(fed.node, fields), &refused))
            return refuse(plug, value, MFnDependencyNode(fed.node).name(), refused);
    }
    return MS::kSuccess;
}

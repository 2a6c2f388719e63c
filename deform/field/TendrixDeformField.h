#pragma once
// TendrixDeformField: builds a deform field around the spline a spline node publishes and
// publishes it as TendrixDeformFieldData, with the bone params of its cross sections, its twist
// at every joint and the spline's frame at every joint. In bind mode the cross sections are
// spread evenly along the spline; otherwise they are those of a bind field (its bindDataOut
// received on bindData), so the current field has the bind field's layout. A current-pose
// node reuses its last field, carried by a placement, while only the spline's world placement
// changes.
//
// The settings (every input but the spline, the bind flag and the bind data) are made from the
// deform-field settings table (plugin/shell/DeformFieldSettings.h), each by its row at the
// place the row gives it after splineIn; a joint socket's settings of the same names are made
// from it too.
//
// Work per evaluation is bounded. The settings that set how much work a build does have hard
// maximums (the table's work maximums), checked when the field is computed, above the
// attributes' soft ranges. Together they are held to one budget (kDeformFieldWorkBudget): the
// estimated work of evaluating a rig of 10,000 vertices, both fields of the chain built, the
// mesh bound and deformed, within 1 s and 256 MB on one core. A setting above its maximum is
// refused with a message that names it, its value and its maximum; settings over the budget
// together with one that names them and what they ask for. Either way the field publishes its
// failed result (an invalid field). A joint socket's settings are judged when they are set as
// well (DeformFieldSettingsCheck.h).
#include "deform/field/DeformFieldBuild.h"
#include "deform/field/DeformFieldCompute.h"
#include "plugin/shell/MessageThrottle.h"

#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixDeformField : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject splineIn;
    // The settings by their row of the settings table.
    static MObject settings[DEFORM_FIELD_SETTING_COUNT];
    static MObject isBind;
    static MObject bindData;
    static MObject deformFieldOut;
    static MObject bindDataOut;
    static MObject jointTwistAdjustments;
    static MObject jointRMFs;

    // The handles compute_deform_field works with, in the order of DeformFieldAttributeIndex.
    static const MObject* const deformFieldAttributeTable[DEFORM_FIELD_ATTRIBUTE_COUNT];

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kParallel; }

    // The message of a failing compute's code for the node called `name`; `radiusSource` names
    // the node that drives the radius (the node itself when nothing does).
    static MString computeMessage(int code, const MString& name, const MString& radiusSource);

    // The message of a setting refused for asking for too much work.
    static MString refusedSettingMessage(const MString& name, const DeformFieldRefusedSetting& refused);
    // What the refused settings ask for, without a node's name: "radialSamples is 300, above
    // its maximum of 256", or "radialSamples 256 and ... together ask for about 2 s of work,
    // above the budget of 1 s of one evaluation".
    static MString refusedSettingText(const DeformFieldRefusedSetting& refused);

private:
    // The node connected into radius, or this node when there is none.
    MString radiusSourceName() const;

    DeformFieldCache cache_;
    MessageThrottle throttle_;
};

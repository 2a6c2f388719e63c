#pragma once
// Creating a deform-field setting's attribute from its row of the settings table
// (DeformFieldSettings.h), on the deform-field node or on the joint socket that carries it.
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/DeformFieldSettings.h"

#include <maya/MObject.h>
#include <maya/MStatus.h>

enum class DeformFieldSettingHolder {
    Field,   // the deform-field node: its minimum and its slider's top
    Socket,  // the joint socket: its own minimum, no slider top
};

// Creates the setting's attribute (names, kind, default, characteristics and the holder's
// limits) through the creation helpers of AttributeHelpers.h, which add it through
// `addAttribute`, then gives it the field's slider top. The status of the last step.
MStatus createDeformFieldSettingAttribute(MObject& attribute, AddAttributeFn addAttribute,
                                          const DeformFieldSettingRow& row, DeformFieldSettingHolder holder);

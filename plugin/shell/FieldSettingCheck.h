#pragma once
// The check a joint socket runs before it stores one of its deform-field settings. The
// settings are judged by the deform fields they feed, which the rig does not see: the plug-in
// installs the deform fields' check when it loads and clears it when it unloads. With none
// installed every value is taken.
#include <maya/MPlug.h>
#include <maya/MStatus.h>

// Judges `value` (in internal units) as the new value of `plug`, before anything is stored:
// kSuccess to take it; otherwise a failure, the reason displayed as an error.
using FieldSettingCheck = MStatus (*)(const MPlug& plug, double value);

// Installs `check` (null clears it).
void setFieldSettingCheck(FieldSettingCheck check);

// The installed check's verdict; kSuccess when none is installed.
MStatus checkFieldSetting(const MPlug& plug, double value);

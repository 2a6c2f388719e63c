#pragma once
// The deform fields' judgement of a joint socket's setting when it is set. A value is refused
// when, with it, a deform field that the socket's plug feeds would refuse its settings at its
// next compute: one above its hard maximum, or settings over the work budget together
// (DeformFieldBuild.h). Each field is judged as its compute judges it, from its other settings,
// its spline and its bind data, with the one setting replaced; a plug that feeds no field is
// held to its setting's hard maximum alone.
//
// Only a value that asks for more work than the one it replaces is judged: a setting lowered
// toward the budget is always taken, so that settings a grown chain has put over it can be
// lowered one at a time. A field that cannot be judged now (no spline, a radius of 0, bind data
// that cannot hold a field) is left to its compute, which reports what it refuses.
#include "deform/field/DeformFieldBuild.h"

#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

// The FieldSettingCheck the plug-in installs: kSuccess to store `value` (internal units) into
// `plug`; otherwise kFailure, the refusal displayed as an error (refusedSetMessage).
MStatus checkDeformFieldSetting(const MPlug& plug, double value);

// "Cannot set <plug> to <value>: " and what the refused settings ask for; settings over the
// budget together name the field (`field`) that would refuse them.
MString refusedSetMessage(const MString& plugName, double value, const MString& field,
                          const DeformFieldRefusedSetting& refused);

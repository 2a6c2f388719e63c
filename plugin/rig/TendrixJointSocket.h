#pragma once
// TendrixJointSocket: the root of a joint chain. An ordinary transform (the host's plain
// matrix) that carries the chain's bone axis and the chain's deform-field settings, which
// bear the names of the deform-field node's inputs. It computes nothing of its own: other
// nodes read its attributes through connections.
// The settings are the rows of the deform-field settings table marked for the socket
// (DeformFieldSettings.h), created from it in its order after boneAxis.
//
// The settings that set how much work the chain's deform fields do are judged when they are
// set (validateAndSetValue): the fields' check (FieldSettingCheck) may refuse a value, and then
// the set fails and nothing is stored. Values that arrive through connections, and undo and
// redo, which restore values the scene held, are not judged.
#include "plugin/shell/DeformFieldSettings.h"

#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixJointSocket : public MPxTransform {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject boneAxis;
    // The deform-field settings by their row of the table; null for a row not on the socket.
    static MObject fieldSettings[DEFORM_FIELD_SETTING_COUNT];

    static void* creator();
    static MStatus initialize();

    SchedulingType schedulingType() const override { return kParallel; }
    bool treatAsTransform() const override { return true; }
    using MPxTransform::validateAndSetValue;
    MStatus validateAndSetValue(const MPlug& plug, const MDataHandle& handle) override;
};

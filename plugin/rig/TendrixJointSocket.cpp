/*
 * Registers the socket's axis and deform-field setting attributes, and checks writes of the
 * settings that set a build's work before the host stores them. Every other value, and every
 * accepted one, is stored by the host.
 */
#include "plugin/rig/TendrixJointSocket.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/DeformFieldSettingAttributes.h"
#include "plugin/shell/FieldSettingCheck.h"
#include "plugin/shell/Status.h"

#include <maya/MGlobal.h>

const MTypeId TendrixJointSocket::id(0x111B83, 1);
const MString TendrixJointSocket::typeName("TendrixJointSocket");

MObject TendrixJointSocket::boneAxis;
MObject TendrixJointSocket::fieldSettings[DEFORM_FIELD_SETTING_COUNT];

namespace {

// The settings whose sets are judged: those that set how much work a build does.
bool judged(const DeformFieldSettingRow& row) { return row.onSocket && row.work != DeformFieldSettingWork::None; }

}  // namespace

void* TendrixJointSocket::creator() { return new TendrixJointSocket(); }

MStatus TendrixJointSocket::initialize()
{
    const AttrChannelBoxInput channelBoxInput;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(createAxisEnumAttribute(boneAxis, add, "boneAxis", "ba", 0, channelBoxInput));
    // Table rows not marked for the socket create no attribute, and their fieldSettings entry
    // stays null.
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        if (row.onSocket)
            TENDRIX_CHECK_STATUS(
                createDeformFieldSettingAttribute(fieldSettings[row.id], add, row, DeformFieldSettingHolder::Socket));
    // Only judged rows are routed through validateAndSetValue, so sets of the other settings never
    // reach the check.
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        if (judged(row)) mustCallValidateAndSet(fieldSettings[row.id]);
    return MS::kSuccess;
}

MStatus TendrixJointSocket::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    // Undo and redo put back values the scene held: they are not judged again.
    if (!MGlobal::isUndoing() && !MGlobal::isRedoing()) {
        // The plug is matched against each judged row's attribute; an unjudged plug passes
        // straight to the host.
        for (const DeformFieldSettingRow& row : kDeformFieldSettings) {
            if (!judged(row) || plug != fieldSettings[row.id]) continue;
            // Int rows are read as int and widened to double, so one check serves both kinds.
            const double value = row.kind == DeformFieldSettingKind::Int ? handle.asInt() : handle.asDouble();
            const MStatus status = checkFieldSetting(plug, value);
            // A refused value returns here, before the host stores anything.
            if (!status) return status;
            // A plug matches at most one row.
            break;
        }
    }
    return MPxTransform::validateAndSetValue(plug, handle);
}

/*
 * Builds one deform-field setting's attribute from its table row. The row's flags pick the
 * characteristics, the holder picks the minimum, and the row's kind picks the creation helper,
 * which also adds the attribute. Only on the field node is a slider top then set.
 */
#include "plugin/shell/DeformFieldSettingAttributes.h"

#include "plugin/shell/AttrCharacteristics.h"

#include <maya/MFnNumericAttribute.h>

// Rows are tested against kNoLimit below, so both sides must mean the same "no limit".
static_assert(kDeformFieldSettingNoLimit == kNoLimit, "the table and the creation helpers mean the same by no limit");

MStatus createDeformFieldSettingAttribute(MObject& attribute, AddAttributeFn addAttribute,
                                          const DeformFieldSettingRow& row, DeformFieldSettingHolder holder)
{
    const AttrInput input;
    const AttrChannelBoxInput channelBoxInput;
    const AttrCharacteristics& characteristics =
        row.flags == DeformFieldSettingFlags::ChannelBoxInput ? static_cast<const AttrCharacteristics&>(channelBoxInput)
                                                              : input;
    const bool onField = holder == DeformFieldSettingHolder::Field;
    // The maximum is always left at the helpers' default of no limit.
    const double minimum = onField ? row.fieldMinimum : row.socketMinimum;
    MStatus status;
    switch (row.kind) {
    case DeformFieldSettingKind::Int:
        status = createIntAttribute(attribute, addAttribute, row.longName, row.shortName,
                                    static_cast<int>(row.defaultValue), characteristics,
                                    minimum == kNoLimit ? kNoIntLimit : static_cast<int>(minimum));
        break;
    case DeformFieldSettingKind::Distance:
        status = createDistanceAttribute(attribute, addAttribute, row.longName, row.shortName, row.defaultValue,
                                         characteristics, minimum);
        break;
    case DeformFieldSettingKind::Double:
        status = createDoubleAttribute(attribute, addAttribute, row.longName, row.shortName, row.defaultValue,
                                       characteristics, minimum);
        break;
    case DeformFieldSettingKind::TwistInterpolation:
        status = createInterpolationEnumAttribute(attribute, addAttribute, row.longName, row.shortName,
                                                  static_cast<int>(row.defaultValue), characteristics);
        break;
    }
    // Stops after a failed creation, for a socket, or with no slider top (as in the twist
    // interpolation row).
    if (!status || !onField || row.fieldSoftMaximum == kNoLimit) return status;
    return MFnNumericAttribute(attribute).setSoftMax(row.fieldSoftMaximum);
}

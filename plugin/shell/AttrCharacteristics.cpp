/*
 * Sets attribute flags by calling MFnAttribute setters in a fixed order. The input, non-keyable,
 * non-persistent and output classes each set all five of storable, keyable, writable, readable and
 * connectable. Each derived class runs one of these through its base's apply, before or after
 * adding array, array-data-builder, internal, affects-appearance, channel-box or disconnect flags.
 * This way every characteristic leaves all five base flags decided.
 */
#include "plugin/shell/AttrCharacteristics.h"

// Setter statuses are not examined: a flag the host refuses leaves the attribute usable.

void AttrInput::apply(MFnAttribute& attribute) const
{
    attribute.setStorable(true);
    attribute.setKeyable(true);
    attribute.setWritable(true);
    attribute.setReadable(true);
    attribute.setConnectable(true);
}

void AttrArrayInput::apply(MFnAttribute& attribute) const
{
    attribute.setArray(true);
    AttrInput::apply(attribute);
}

void AttrADBArrayInput::apply(MFnAttribute& attribute) const
{
    attribute.setUsesArrayDataBuilder(true);
    AttrArrayInput::apply(attribute);
}

// kDelete makes the host remove an array element when its connection breaks, instead of leaving
// the element with its last value.
void AttrADBArrayDeleteOnDisconnectInput::apply(MFnAttribute& attribute) const
{
    AttrADBArrayInput::apply(attribute);
    attribute.setDisconnectBehavior(MFnAttribute::kDelete);
}

void AttrInternalInput::apply(MFnAttribute& attribute) const
{
    AttrInput::apply(attribute);
    attribute.setInternal(true);
}

void AttrAppearanceInternalInput::apply(MFnAttribute& attribute) const
{
    AttrInternalInput::apply(attribute);
    attribute.setAffectsAppearance(true);
}

void AttrArrayInternalInput::apply(MFnAttribute& attribute) const
{
    // These are the flags of AttrInternalInput plus array, set without calling AttrInternalInput.
    // That is why the class derives from AttrInput directly.
    attribute.setInternal(true);
    attribute.setArray(true);
    AttrInput::apply(attribute);
}

void AttrADBArrayInternalInput::apply(MFnAttribute& attribute) const
{
    attribute.setUsesArrayDataBuilder(true);
    AttrArrayInternalInput::apply(attribute);
}

void AttrNonKeyableInput::apply(MFnAttribute& attribute) const
{
    attribute.setStorable(true);
    attribute.setKeyable(false);
    attribute.setWritable(true);
    attribute.setReadable(true);
    attribute.setConnectable(true);
}

void AttrChannelBoxInput::apply(MFnAttribute& attribute) const
{
    // A non-keyable attribute is listed in the channel box only when this flag is set.
    attribute.setChannelBox(true);
    AttrNonKeyableInput::apply(attribute);
}

void AttrNonPersistentInput::apply(MFnAttribute& attribute) const
{
    // The value is kept out of scene files. After a reload it is back to its default until
    // something sets it again.
    attribute.setStorable(false);
    attribute.setKeyable(false);
    attribute.setWritable(true);
    attribute.setReadable(true);
    attribute.setConnectable(true);
}

void AttrOutput::apply(MFnAttribute& attribute) const
{
    attribute.setStorable(false);
    attribute.setKeyable(false);
    // An output cannot be set by the user. Only the node's compute fills its value, and it can
    // still feed connections.
    attribute.setWritable(false);
    attribute.setReadable(true);
    attribute.setConnectable(true);
}

void AttrArrayOutput::apply(MFnAttribute& attribute) const
{
    AttrOutput::apply(attribute);
    attribute.setArray(true);
}

void AttrADBArrayOutput::apply(MFnAttribute& attribute) const
{
    AttrOutput::apply(attribute);
    attribute.setArray(true);
    // The array data builder lets a compute grow or shrink this output array. AttrArrayInput's
    // order of flags is not kept here: array is set after the output flags.
    attribute.setUsesArrayDataBuilder(true);
}

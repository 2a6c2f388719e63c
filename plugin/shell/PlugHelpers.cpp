/*
 * Reads array elements with their logical indices and sorts them, publishes an empty array output
 * through a zero-size builder, and matches plugs against attribute lists one parent level deep.
 */
#include "plugin/shell/PlugHelpers.h"

#include <maya/MArrayDataBuilder.h>

#include <algorithm>

void sortedArrayElements(std::vector<SortedArrayElement>& out, MArrayDataHandle& array)
{
    const unsigned int count = array.elementCount();
    out.resize(count);
    for (unsigned int i = 0; i < count; ++i) {
        // i is a physical position, so elements are visited in storage order, and the sort
        // afterwards puts them in logical order.
        array.jumpToArrayElement(i);
        out[i].logicalIndex = static_cast<int>(array.elementIndex());
        out[i].handle = array.inputValue();
    }
    // Logical indices of one array are unique, so no tie-break is needed.
    std::sort(out.begin(), out.end(), [](const SortedArrayElement& a, const SortedArrayElement& b) {
        return a.logicalIndex < b.logicalIndex;
    });
}

void publishEmptyArray(MDataBlock& block, const MObject& attribute)
{
    MArrayDataHandle array = block.outputArrayValue(attribute);
    // A builder with no elements replaces every element the output had before; setAllClean then
    // marks the published array clean.
    MArrayDataBuilder builder(&block, attribute, 0);
    array.set(builder);
    array.setAllClean();
}

static bool isAnyOf(const MPlug& plug, const MObject* attributes, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        if (plug == attributes[i]) return true;
    return false;
}

bool plugMatchesAny(const MPlug& plug, const MObject* attributes, unsigned int count)
{
    if (isAnyOf(plug, attributes, count)) return true;
    // Only the direct parent is checked: a plug two levels below a listed attribute does not
    // match.
    return plug.isChild() && isAnyOf(plug.parent(), attributes, count);
}

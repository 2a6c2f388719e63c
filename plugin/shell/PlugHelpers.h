#pragma once
// Host-side helpers shared by node computes: array-attribute elements in logical-index order,
// an array output published empty and matching a plug against a list of attributes.
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <vector>

// One element of an array attribute in a data block.
struct SortedArrayElement {
    int logicalIndex;
    MDataHandle handle;  // the element's input value
};

// Every element of `array`, ascending by logical index (signed comparison).
void sortedArrayElements(std::vector<SortedArrayElement>& out, MArrayDataHandle& array);

// Publishes the array output `attribute` with no elements, clean: what a failed compute leaves
// in place of whatever it wrote before.
void publishEmptyArray(MDataBlock& block, const MObject& attribute);

// Whether the plug is of one of the `count` attributes, or is a child plug whose parent is.
bool plugMatchesAny(const MPlug& plug, const MObject* attributes, unsigned int count);

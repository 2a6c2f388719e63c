#pragma once
// Host stand-in: builds the elements of an array attribute; setting a builder on an array
// handle replaces the whole array. Elements keep the order in which they were added.
#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <memory>

class MDataBlock;

namespace host {
struct Slot;
}

class MArrayDataBuilder {
public:
    MArrayDataBuilder(const MObject& attribute, unsigned int numElements, MStatus* status = nullptr);
    MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int numElements,
                      MStatus* status = nullptr);

    // The element of that logical index, added when missing.
    MDataHandle addElement(unsigned int logicalIndex, MStatus* status = nullptr);
    MDataHandle addLast(MStatus* status = nullptr);
    MStatus removeElement(unsigned int logicalIndex);
    unsigned int elementCount(MStatus* status = nullptr) const;
    MStatus growArray(unsigned int amount);
    MStatus setGrowSize(unsigned int size);

private:
    friend struct MArrayDataBuilderAccess;
    MArrayDataBuilder() = default;
    std::shared_ptr<host::Slot> slot_;
};

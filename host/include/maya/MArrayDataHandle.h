#pragma once
// Host stand-in: a handle on the elements of an array attribute in a data block. Elements
// are visited in physical order; jumpToElement finds one by logical index.
#include <maya/MDataHandle.h>
#include <maya/MStatus.h>

#include <memory>

class MArrayDataBuilder;

namespace host {
struct Slot;
}

class MArrayDataHandle {
public:
    MArrayDataHandle() = default;
    // The array held by a handle (an array child of an element, for nested arrays).
    MArrayDataHandle(const MDataHandle& handle, MStatus* status = nullptr);

    unsigned int elementCount(MStatus* status = nullptr) const;
    unsigned int elementIndex(MStatus* status = nullptr) const;
    MStatus jumpToElement(unsigned int logicalIndex);
    MStatus jumpToArrayElement(unsigned int physicalIndex);
    MStatus jumpToLogicalElement(unsigned int logicalIndex) { return jumpToElement(logicalIndex); }
    MStatus jumpToPhysicalElement(unsigned int physicalIndex) { return jumpToArrayElement(physicalIndex); }
    MStatus next();

    MDataHandle inputValue(MStatus* status = nullptr);
    MDataHandle outputValue(MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(MStatus* status = nullptr);

    MArrayDataBuilder builder(MStatus* status = nullptr);
    // Replaces the whole array with the builder's elements.
    MStatus set(const MArrayDataBuilder& builder);
    MStatus setAllClean();
    MStatus setClean();

private:
    friend struct MArrayDataHandleAccess;
    std::shared_ptr<host::Slot> slot_;
    unsigned int position_ = 0;
};

#pragma once
// Host stand-in: the set of selection types an object (or a render item) is picked as.
#include <bitset>

class MSelectionMask {
public:
    enum SelectionType {
        kSelectHandles = 0,
        kSelectLocalAxis = 1,
        kSelectIkHandles = 2,
        kSelectIkEndEffectors = 3,
        kSelectJoints = 4,
        kSelectLocators = 16,
        kSelectMeshes = 22,
        kSelectPointsForGravity = 72
    };

    MSelectionMask() = default;
    MSelectionMask(SelectionType type) { mask_.set(type); }

    MSelectionMask& addMask(SelectionType type)
    {
        mask_.set(type);
        return *this;
    }
    bool intersects(SelectionType type) const { return mask_.test(type); }
    bool intersects(const MSelectionMask& other) const { return (mask_ & other.mask_).any(); }
    bool operator==(const MSelectionMask& other) const { return mask_ == other.mask_; }
    bool operator!=(const MSelectionMask& other) const { return !(*this == other); }
    // Stand-in: no type at all.
    bool isEmpty() const { return mask_.none(); }

private:
    std::bitset<128> mask_;
};

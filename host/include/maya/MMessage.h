#pragma once
// Host stand-in: base of the message classes: removing callbacks. A callback may remove
// itself (or others) while callbacks run; a removed callback is not called again.
#include <maya/MCallbackId.h>
#include <maya/MStatus.h>

#include <vector>

class MString;

class MCallbackIdArray {
public:
    unsigned int length() const { return static_cast<unsigned int>(ids_.size()); }
    MStatus append(MCallbackId id) { ids_.push_back(id); return MS::kSuccess; }
    MStatus clear() { ids_.clear(); return MS::kSuccess; }
    MCallbackId operator[](unsigned int index) const { return ids_.at(index); }

private:
    std::vector<MCallbackId> ids_;
};

class MMessage {
public:
    typedef void (*MBasicFunction)(void* clientData);
    typedef void (*MStringFunction)(const MString& string, void* clientData);

    static MStatus removeCallback(MCallbackId id);
    static MStatus removeCallbacks(MCallbackIdArray& ids);
    // The id of the callback running now (0 outside callbacks).
    static MCallbackId currentCallbackId(MStatus* status = nullptr);
};

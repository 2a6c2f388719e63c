#pragma once
// Host stand-in: the context a plug is evaluated in. The normal context is the current
// scene state; a timed context evaluates the graph at another time, into data blocks of
// its own.
#include <maya/MStatus.h>
#include <maya/MTime.h>

class MDGContext {
public:
    MDGContext() = default;
    explicit MDGContext(const MTime& when) : timed_(true), time_(when) {}

    bool isNormal(MStatus* status = nullptr) const;
    bool isCurrent(MStatus* status = nullptr) const { return isNormal(status); }
    MStatus getTime(MTime& time) const;

    bool operator==(const MDGContext& other) const;
    bool operator!=(const MDGContext& other) const { return !(*this == other); }

    static MDGContext fsNormal;

private:
    bool timed_ = false;
    MTime time_;
};

#pragma once
// Host stand-in: base of the function sets. A function set is attached to one object and
// works on it; attaching an object of the wrong kind fails and leaves the set empty.
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

class MFnBase {
public:
    MFnBase() = default;
    virtual ~MFnBase() = default;

    virtual MFn::Type type() const { return MFn::kBase; }
    MObject object(MStatus* status = nullptr) const;
    virtual MStatus setObject(const MObject& object);
    bool hasObj(MFn::Type type) const;
    bool hasObj(const MObject& object) const;

protected:
    MObject object_;
};

#pragma once
// Host stand-in: function set of message attributes (connections without a value).
#include <maya/MFnAttribute.h>

class MFnMessageAttribute : public MFnAttribute {
public:
    MFnMessageAttribute() = default;
    MFnMessageAttribute(const MObject& attribute, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kMessageAttribute; }

    MObject create(const MString& longName, const MString& shortName, MStatus* status = nullptr);
};

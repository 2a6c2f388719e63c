/*
 * Wraps a string data object: create stores an MString, string reads it back and set replaces it.
 */
#pragma once
// Host stand-in: function set of string data objects.
#include <maya/MFnData.h>
#include <maya/MString.h>

class MFnStringData : public MFnData {
public:
    MFnStringData() = default;
    MFnStringData(const MObject& data, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kStringData; }

    MObject create(const MString& text, MStatus* status = nullptr);
    // The no-argument create delegates with a default-constructed MString.
    MObject create(MStatus* status = nullptr) { return create(MString(), status); }
    MString string(MStatus* status = nullptr) const;
    MStatus set(const MString& text);
};

/*
 * Wraps a double-array data object: create builds one from an MDoubleArray, and set, copyTo,
 * length and operator[] then replace or read its values through the function set.
 */
#pragma once
// Host stand-in: function set of double-array data objects. array() is the object's own
// storage.
#include <maya/MDoubleArray.h>
#include <maya/MFnData.h>

class MFnDoubleArrayData : public MFnData {
public:
    MFnDoubleArrayData() = default;
    MFnDoubleArrayData(const MObject& data, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kDoubleArrayData; }

    MObject create(const MDoubleArray& values, MStatus* status = nullptr);
    // The no-argument create delegates to the other create with an empty MDoubleArray, so the new
    // object starts with no values.
    MObject create(MStatus* status = nullptr) { return create(MDoubleArray(), status); }
    MDoubleArray array(MStatus* status = nullptr) const;
    MStatus set(const MDoubleArray& values);
    MStatus copyTo(MDoubleArray& values) const;
    unsigned int length(MStatus* status = nullptr) const;
    double operator[](unsigned int index) const;
};

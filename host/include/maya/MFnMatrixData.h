/*
 * Wraps a matrix data object that is created from an MMatrix and then read with matrix or replaced
 * with set.
 */
#pragma once
// Host stand-in: function set of matrix data objects.
#include <maya/MFnData.h>
#include <maya/MMatrix.h>

class MFnMatrixData : public MFnData {
public:
    MFnMatrixData() = default;
    MFnMatrixData(const MObject& data, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kMatrixData; }

    MObject create(const MMatrix& matrix, MStatus* status = nullptr);
    // The no-argument create passes a default-constructed MMatrix to the other create.
    MObject create(MStatus* status = nullptr) { return create(MMatrix(), status); }
    const MMatrix& matrix(MStatus* status = nullptr) const;
    MStatus set(const MMatrix& matrix);
};

/*
 * Declares the matrix attribute function set: create chooses float or double storage through Type,
 * and setDefault and getDefault pass the default as an MMatrix.
 */
#pragma once
// Host stand-in: function set of matrix attributes (4x4, identity by default).
#include <maya/MFnAttribute.h>
#include <maya/MMatrix.h>

class MFnMatrixAttribute : public MFnAttribute {
public:
    enum Type { kFloat, kDouble };

    MFnMatrixAttribute() = default;
    MFnMatrixAttribute(const MObject& attribute, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kMatrixAttribute; }

    // Without a type argument the attribute stores doubles.
    MObject create(const MString& longName, const MString& shortName, Type type = kDouble, MStatus* status = nullptr);
    MStatus setDefault(const MMatrix& matrix);
    MStatus getDefault(MMatrix& matrix) const;
};

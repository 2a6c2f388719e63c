#pragma once
// Host stand-in: function set of unit attributes (distance, angle, time). Values are kept
// in the host's internal units: centimetres, radians and seconds.
#include <maya/MFnAttribute.h>

class MFnUnitAttribute : public MFnAttribute {
public:
    enum Type { kInvalid, kAngle, kDistance, kTime, kLast };

    MFnUnitAttribute() = default;
    MFnUnitAttribute(const MObject& attribute, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kUnitAttribute; }

    MObject create(const MString& longName, const MString& shortName, Type unitType, double defaultValue = 0.0,
                   MStatus* status = nullptr);

    Type unitType(MStatus* status = nullptr) const;
    MStatus setMin(double value);
    MStatus setMax(double value);
    MStatus setSoftMin(double value);
    MStatus setSoftMax(double value);
    bool hasMin(MStatus* status = nullptr) const;
    bool hasMax(MStatus* status = nullptr) const;
    MStatus getMin(double& value) const;
    MStatus getMax(double& value) const;
    MStatus setDefault(double value);
    MStatus getDefault(double& value) const;
};

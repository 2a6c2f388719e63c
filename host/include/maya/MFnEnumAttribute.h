/*
 * Declares the enum attribute function set: create makes the attribute with a short default,
 * addField pairs each field name with a short value, and fieldName and fieldIndex translate
 * between names and values.
 */
#pragma once
// Host stand-in: function set of enum attributes: a short value with named fields.
#include <maya/MFnAttribute.h>

class MFnEnumAttribute : public MFnAttribute {
public:
    MFnEnumAttribute() = default;
    MFnEnumAttribute(const MObject& attribute, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kEnumAttribute; }

    // The default is a short, the same type as the values later given to addField.
    MObject create(const MString& longName, const MString& shortName, short defaultValue = 0,
                   MStatus* status = nullptr);
    MStatus addField(const MString& name, short value);
    MString fieldName(short value, MStatus* status = nullptr) const;
    short fieldIndex(const MString& name, MStatus* status = nullptr) const;
    MStatus getMin(short& value) const;
    MStatus getMax(short& value) const;
    MStatus setDefault(short value);
    MStatus getDefault(short& value) const;
};

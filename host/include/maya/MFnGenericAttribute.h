#pragma once
// Host stand-in: function set of generic attributes: the value is a data object of any of
// the accepted kinds.
#include <maya/MFnAttribute.h>
#include <maya/MFnNumericData.h>

class MFnGenericAttribute : public MFnAttribute {
public:
    MFnGenericAttribute() = default;
    MFnGenericAttribute(const MObject& attribute, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kGenericAttribute; }

    MObject create(const MString& longName, const MString& shortName, MStatus* status = nullptr);
    MStatus addDataAccept(MFnData::Type type);
    MStatus addDataAccept(const MTypeId& id);
    MStatus removeDataAccept(MFnData::Type type);
};

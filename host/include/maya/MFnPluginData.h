#pragma once
// Host stand-in: function set of plug-in data objects. create builds the data through the
// creator registered for the type id; the data object owns the MPxData.
#include <maya/MFnData.h>
#include <maya/MTypeId.h>

class MPxData;

class MFnPluginData : public MFnData {
public:
    MFnPluginData() = default;
    MFnPluginData(const MObject& data, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kPluginData; }

    MObject create(const MTypeId& id, MStatus* status = nullptr);
    MPxData* data(MStatus* status = nullptr);
    const MPxData* constData(MStatus* status = nullptr) const;
    MTypeId typeId(MStatus* status = nullptr) const;
};

#pragma once
// Host stand-in: function set of NURBS surface data objects; MFnNurbsSurface fills and
// reads them.
#include <maya/MFnData.h>

class MFnNurbsSurfaceData : public MFnData {
public:
    MFnNurbsSurfaceData() = default;
    MFnNurbsSurfaceData(const MObject& data, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kNurbsSurfaceData; }

    MObject create(MStatus* ReturnStatus = nullptr);
};

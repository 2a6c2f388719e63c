#pragma once
// Host stand-in: function set of NURBS curve data objects; MFnNurbsCurve fills and reads
// them.
#include <maya/MFnData.h>

class MFnNurbsCurveData : public MFnData {
public:
    MFnNurbsCurveData() = default;
    MFnNurbsCurveData(const MObject& data, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kNurbsCurveData; }

    MObject create(MStatus* ReturnStatus = nullptr);
};

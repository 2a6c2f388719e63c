#pragma once
// Host stand-in: function set of mesh data objects (the values of mesh attributes such as
// inMesh, outMesh, inputGeom and outputGeom). A new object holds an empty mesh; MFnMesh
// fills and reads it.
#include <maya/MFnData.h>

class MFnMeshData : public MFnData {
public:
    MFnMeshData() = default;
    MFnMeshData(const MObject& data, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kMeshData; }

    MObject create(MStatus* ReturnStatus = nullptr);
};

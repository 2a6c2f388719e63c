#pragma once
// Host stand-in: function set of lattice data objects. The lattice geometry is the data
// object itself, so lattice() returns it for MFnLattice.
#include <maya/MFnData.h>

class MFnLatticeData : public MFnData {
public:
    MFnLatticeData() = default;
    MFnLatticeData(const MObject& data, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kLatticeData; }

    MObject create(MStatus* ReturnStatus = nullptr);
    MObject lattice(MStatus* ReturnStatus = nullptr);
};

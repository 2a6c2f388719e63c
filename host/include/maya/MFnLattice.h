#pragma once
// Host stand-in: function set of lattices, as far as their points go. The stand-in has no
// lattice shapes: a lattice lives in a lattice data object. Points are indexed (s, t, u);
// a new lattice of divisions (S, T, U) is the regular grid over the unit cube centred on
// the origin.
#include <maya/MFnDagNode.h>
#include <maya/MPoint.h>

class MFnLattice : public MFnDagNode {
public:
    MFnLattice() = default;
    MFnLattice(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kLattice; }
    MStatus setObject(const MObject& object) override;

    // Fills the lattice data object `parentOrOwner` (and returns it); every division is at
    // least 2.
    MObject create(unsigned int sDiv, unsigned int tDiv, unsigned int uDiv, MObject parentOrOwner,
                   MStatus* ReturnStatus = nullptr);
    MStatus getDivisions(unsigned int& s, unsigned int& t, unsigned int& u) const;
    // Resets the points to the regular grid of the new divisions.
    MStatus setDivisions(unsigned int s, unsigned int t, unsigned int u);
    // The point, writable in place; outside the divisions it fails and refers to a spare
    // point.
    MPoint& point(unsigned int s, unsigned int t, unsigned int u, MStatus* ReturnStatus = nullptr);
};

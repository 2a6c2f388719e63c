#pragma once
// Host stand-in: function set of NURBS surfaces, as far as their control vertices go. The
// stand-in has no surface shapes: a surface lives in a NURBS surface data object. Control
// vertices are ordered with v fastest: cv(u, v) is element u * numCVsInV + v.
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MPointArray.h>
#include <maya/MSpace.h>

class MFnNurbsSurface : public MFnDagNode {
public:
    enum Form { kInvalid = 0, kOpen, kClosed, kPeriodic, kLast };

    MFnNurbsSurface() = default;
    MFnNurbsSurface(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kNurbsSurface; }
    MStatus setObject(const MObject& object) override;

    // Fills the surface data object `parentOrOwner` (and returns it). Each knot vector must
    // have numCVs + degree - 1 values in its direction.
    MObject create(const MPointArray& controlVertices, const MDoubleArray& uKnotSequences,
                   const MDoubleArray& vKnotSequences, unsigned int degreeInU, unsigned int degreeInV, Form formU,
                   Form formV, bool createRational, MObject& parentOrOwner, MStatus* ReturnStatus = nullptr);

    int numCVsInU(MStatus* ReturnStatus = nullptr) const;
    int numCVsInV(MStatus* ReturnStatus = nullptr) const;
    MStatus getCVs(MPointArray& array, MSpace::Space space = MSpace::kObject) const;
    MStatus setCVs(const MPointArray& array, MSpace::Space space = MSpace::kObject);
};

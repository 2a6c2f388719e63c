// Geometry data beyond meshes (NURBS curves and surfaces, lattices) and MItGeometry.
#include "graph/GraphData.h"

#include <maya/MDataHandle.h>
#include <maya/MFnLattice.h>
#include <maya/MFnLatticeData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MItGeometry.h>

using host::GeometryDataImpl;
using host::LatticeDataImpl;
using host::NurbsCurveDataImpl;
using host::NurbsSurfaceDataImpl;

namespace {

// Stores value through status when a pointer is given, and returns it.
MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

// Only the range of space is checked; points are stored and returned as they are, whatever valid
// space is asked for.
bool validSpace(MSpace::Space space) { return space > MSpace::kInvalid && space < MSpace::kLast; }

// Null when the object holds nothing or holds data of another kind.
template <class T>
std::shared_ptr<T> dataOf(const MObject& object)
{
    return std::dynamic_pointer_cast<T>(object.impl());
}

// The function sets of this file work on data objects only.
MStatus attachData(MObject& target, const MObject& object, MFn::Type dataType)
{
    if (!object.hasFn(dataType)) {
        target = MObject();
        return MStatus(MS::kInvalidParameter, "expected a geometry data object of this kind");
    }
    target = object;
    return MS::kSuccess;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// NURBS curves

MFnNurbsCurveData::MFnNurbsCurveData(const MObject& data, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, setObject(data));
}

MObject MFnNurbsCurveData::create(MStatus* ReturnStatus)
{
    // A new, empty curve data object, which also becomes this function set's object.
    object_ = MObject(std::make_shared<NurbsCurveDataImpl>());
    setStatus(ReturnStatus, MS::kSuccess);
    return object_;
}

MFnNurbsCurve::MFnNurbsCurve(const MObject& object, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, setObject(object));
}

MStatus MFnNurbsCurve::setObject(const MObject& object) { return attachData(object_, object, MFn::kNurbsCurveData); }

// The curve must be created into a curve data object passed as parentOrOwner. The form and the two
// flags are ignored, and only the control vertices are kept.
MObject MFnNurbsCurve::create(const MPointArray& controlVertices, const MDoubleArray& knotSequences,
                              unsigned int degree, Form, bool, bool, MObject& parentOrOwner, MStatus* ReturnStatus)
{
    auto curve = dataOf<NurbsCurveDataImpl>(parentOrOwner);
    if (!curve) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "curves live in curve data objects here"));
        return MObject();
    }
    // The knot count must be CVs + degree - 1: degree 3 with 4 CVs needs 6 knots, and degree 1
    // needs at least 2 CVs.
    if (degree < 1 || controlVertices.length() < degree + 1 ||
        knotSequences.length() != controlVertices.length() + degree - 1) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "the knots do not fit the control vertices"));
        return MObject();
    }
    curve->points = controlVertices;
    object_ = parentOrOwner;
    setStatus(ReturnStatus, MS::kSuccess);
    // The owner is returned and becomes this set's object.
    return parentOrOwner;
}

int MFnNurbsCurve::numCVs(MStatus* ReturnStatus) const
{
    auto curve = dataOf<NurbsCurveDataImpl>(object_);
    setStatus(ReturnStatus, curve ? MS::kSuccess : MS::kInvalidParameter);
    // Returns 0, with kInvalidParameter, when no curve data is attached.
    return curve ? static_cast<int>(curve->points.length()) : 0;
}

MStatus MFnNurbsCurve::getCVs(MPointArray& array, MSpace::Space space) const
{
    // Cleared first, so a failure leaves the array empty.
    array.clear();
    auto curve = dataOf<NurbsCurveDataImpl>(object_);
    if (!curve || !validSpace(space)) return MS::kInvalidParameter;
    array = curve->points;
    return MS::kSuccess;
}

MStatus MFnNurbsCurve::setCVs(const MPointArray& array, MSpace::Space space)
{
    auto curve = dataOf<NurbsCurveDataImpl>(object_);
    // The count of points must stay the same; setting a different number fails.
    if (!curve || !validSpace(space) || array.length() != curve->points.length()) return MS::kInvalidParameter;
    curve->points = array;
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// NURBS surfaces

MFnNurbsSurfaceData::MFnNurbsSurfaceData(const MObject& data, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, setObject(data));
}

MObject MFnNurbsSurfaceData::create(MStatus* ReturnStatus)
{
    // A new, empty surface data object, which also becomes this set's object.
    object_ = MObject(std::make_shared<NurbsSurfaceDataImpl>());
    setStatus(ReturnStatus, MS::kSuccess);
    return object_;
}

MFnNurbsSurface::MFnNurbsSurface(const MObject& object, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, setObject(object));
}

MStatus MFnNurbsSurface::setObject(const MObject& object)
{
    return attachData(object_, object, MFn::kNurbsSurfaceData);
}

MObject MFnNurbsSurface::create(const MPointArray& controlVertices, const MDoubleArray& uKnotSequences,
                                const MDoubleArray& vKnotSequences, unsigned int degreeInU, unsigned int degreeInV,
                                Form, Form, bool, MObject& parentOrOwner, MStatus* ReturnStatus)
{
    // As with curves, the surface must go into a surface data object passed as parentOrOwner; the
    // forms and the flag are ignored.
    auto surface = dataOf<NurbsSurfaceDataImpl>(parentOrOwner);
    if (!surface) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "surfaces live in surface data objects here"));
        return MObject();
    }
    // CVs per direction are knots + 1 - degree: degree 3 with 6 U knots gives 4 CVs in U. Degree 0
    // gives 0, which fails the check below.
    const unsigned int numU = degreeInU >= 1 ? uKnotSequences.length() + 1 - degreeInU : 0;
    const unsigned int numV = degreeInV >= 1 ? vKnotSequences.length() + 1 - degreeInV : 0;
    // Each direction needs at least degree + 1 CVs, and the points must fill the grid: 4 in U by 5
    // in V needs exactly 20.
    if (numU < degreeInU + 1 || numV < degreeInV + 1 || numU * numV != controlVertices.length()) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "the knots do not fit the control vertices"));
        return MObject();
    }
    surface->points = controlVertices;
    surface->numCVsInU = numU;
    surface->numCVsInV = numV;
    object_ = parentOrOwner;
    setStatus(ReturnStatus, MS::kSuccess);
    return parentOrOwner;
}

int MFnNurbsSurface::numCVsInU(MStatus* ReturnStatus) const
{
    auto surface = dataOf<NurbsSurfaceDataImpl>(object_);
    setStatus(ReturnStatus, surface ? MS::kSuccess : MS::kInvalidParameter);
    // Returns 0, with kInvalidParameter, when no surface data is attached.
    return surface ? static_cast<int>(surface->numCVsInU) : 0;
}

int MFnNurbsSurface::numCVsInV(MStatus* ReturnStatus) const
{
    auto surface = dataOf<NurbsSurfaceDataImpl>(object_);
    setStatus(ReturnStatus, surface ? MS::kSuccess : MS::kInvalidParameter);
    return surface ? static_cast<int>(surface->numCVsInV) : 0;
}

MStatus MFnNurbsSurface::getCVs(MPointArray& array, MSpace::Space space) const
{
    array.clear();
    auto surface = dataOf<NurbsSurfaceDataImpl>(object_);
    // The array was cleared first, so a failure leaves it empty.
    if (!surface || !validSpace(space)) return MS::kInvalidParameter;
    array = surface->points;
    return MS::kSuccess;
}

MStatus MFnNurbsSurface::setCVs(const MPointArray& array, MSpace::Space space)
{
    auto surface = dataOf<NurbsSurfaceDataImpl>(object_);
    // As for curves, only a point array of the same length is accepted.
    if (!surface || !validSpace(space) || array.length() != surface->points.length()) return MS::kInvalidParameter;
    surface->points = array;
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// Lattices

namespace {

// Replaces the points with an even grid across the cube from -0.5 to 0.5, s varying fastest, then
// t, then u. With 2 x 2 x 2 divisions the 8 points are the corners, and point 1 is (0.5, -0.5,
// -0.5). Callers guarantee every division is at least 2, since s - 1 is a divisor.
void regularGrid(LatticeDataImpl& lattice, unsigned int s, unsigned int t, unsigned int u)
{
    lattice.divisions[0] = s;
    lattice.divisions[1] = t;
    lattice.divisions[2] = u;
    MPointArray& points = lattice.points.edit();
    points.clear();
    for (unsigned int k = 0; k < u; ++k) {
        for (unsigned int j = 0; j < t; ++j) {
            for (unsigned int i = 0; i < s; ++i) {
                points.append(MPoint(static_cast<double>(i) / (s - 1) - 0.5,
                                             static_cast<double>(j) / (t - 1) - 0.5,
                                             static_cast<double>(k) / (u - 1) - 0.5));
            }
        }
    }
}

}  // namespace

MFnLatticeData::MFnLatticeData(const MObject& data, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(data)); }

MObject MFnLatticeData::create(MStatus* ReturnStatus)
{
    // A new, empty lattice data object, which also becomes this set's object.
    object_ = MObject(std::make_shared<LatticeDataImpl>());
    setStatus(ReturnStatus, MS::kSuccess);
    return object_;
}

MObject MFnLatticeData::lattice(MStatus* ReturnStatus)
{
    // Returns the attached object itself, with kInvalidParameter when none is attached.
    setStatus(ReturnStatus, object_.isNull() ? MS::kInvalidParameter : MS::kSuccess);
    return object_;
}

MFnLattice::MFnLattice(const MObject& object, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(object)); }

MStatus MFnLattice::setObject(const MObject& object) { return attachData(object_, object, MFn::kLatticeData); }

MObject MFnLattice::create(unsigned int sDiv, unsigned int tDiv, unsigned int uDiv, MObject parentOrOwner,
                           MStatus* ReturnStatus)
{
    auto lattice = dataOf<LatticeDataImpl>(parentOrOwner);
    // Checked before anything changes, so a bad call leaves the lattice data untouched.
    if (!lattice || sDiv < 2 || tDiv < 2 || uDiv < 2) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "a lattice data object and divisions of 2 or more"));
        return MObject();
    }
    regularGrid(*lattice, sDiv, tDiv, uDiv);
    object_ = parentOrOwner;
    setStatus(ReturnStatus, MS::kSuccess);
    return parentOrOwner;
}

MStatus MFnLattice::getDivisions(unsigned int& s, unsigned int& t, unsigned int& u) const
{
    auto lattice = dataOf<LatticeDataImpl>(object_);
    if (!lattice) return MS::kInvalidParameter;
    s = lattice->divisions[0];
    t = lattice->divisions[1];
    u = lattice->divisions[2];
    return MS::kSuccess;
}

MStatus MFnLattice::setDivisions(unsigned int s, unsigned int t, unsigned int u)
{
    auto lattice = dataOf<LatticeDataImpl>(object_);
    // As in create, divisions under 2 fail before the grid is touched; a valid call discards all
    // earlier point edits.
    if (!lattice || s < 2 || t < 2 || u < 2) return MS::kInvalidParameter;
    regularGrid(*lattice, s, t, u);
    return MS::kSuccess;
}

MPoint& MFnLattice::point(unsigned int s, unsigned int t, unsigned int u, MStatus* ReturnStatus)
{
    // Given out on failure so that the caller still receives a writable reference; it is reset to
    // the origin on each failure, and writes to it never reach the lattice.
    static thread_local MPoint spare;
    auto lattice = dataOf<LatticeDataImpl>(object_);
    // Also fails when the point count no longer equals the product of the divisions, so the index
    // below always lands inside the array.
    if (!lattice || s >= lattice->divisions[0] || t >= lattice->divisions[1] || u >= lattice->divisions[2] ||
        lattice->points.length() != lattice->divisions[0] * lattice->divisions[1] * lattice->divisions[2]) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "no such lattice point"));
        spare = MPoint();
        return spare;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    // Same order as regularGrid: with 3 x 3 x 3 divisions, point (1, 2, 0) is at 1 + 3 * (2 + 3 *
    // 0) = 7.
    return lattice->points.edit()[s + lattice->divisions[0] * (t + lattice->divisions[1] * u)];
}

// ---------------------------------------------------------------------------------------
// MItGeometry

MItGeometry::MItGeometry(MDataHandle& dataHandle, unsigned int, bool, MStatus* ReturnStatus)
{
    // The group and the flag are ignored; every point of the handle's data is visited.
    attach(dataHandle.data(), ReturnStatus);
}

MItGeometry::MItGeometry(MDataHandle& dataHandle, bool, MStatus* ReturnStatus)
{
    attach(dataHandle.data(), ReturnStatus);
}

MItGeometry::MItGeometry(const MObject& geometryData, MStatus* ReturnStatus) { attach(geometryData, ReturnStatus); }

MItGeometry::~MItGeometry() = default;

void MItGeometry::attach(const MObject& data, MStatus* ReturnStatus)
{
    data_ = data;
    // Null for data that holds no points, such as an empty object; the iterator is then done at
    // once, and its count is 0.
    geometry_ = dynamic_cast<GeometryDataImpl*>(data.impl().get());
    setStatus(ReturnStatus, geometry_ ? MS::kSuccess : MStatus(MS::kInvalidParameter, "no geometry to iterate"));
}

bool MItGeometry::isDone(MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, MS::kSuccess);
    return !geometry_ || current_ >= geometry_->points.length();
}

MStatus MItGeometry::next()
{
    // Stops at the end, so extra calls to next leave the position on the last index plus one.
    if (!isDone()) ++current_;
    return MS::kSuccess;
}

MStatus MItGeometry::reset()
{
    current_ = 0;
    return MS::kSuccess;
}

int MItGeometry::index(MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, isDone() ? MS::kFailure : MS::kSuccess);
    // The position is returned even past the end; only the status shows kFailure then.
    return static_cast<int>(current_);
}

int MItGeometry::count(MStatus* ReturnStatus) const { return exactCount(ReturnStatus); }

int MItGeometry::exactCount(MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, MS::kSuccess);
    return geometry_ ? static_cast<int>(geometry_->points.length()) : 0;
}

MPoint MItGeometry::position(MSpace::Space space, MStatus* ReturnStatus) const
{
    if (isDone() || !validSpace(space)) {
        setStatus(ReturnStatus, MS::kFailure);
        return MPoint();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    // The point is returned as stored, whatever valid space was asked for.
    return geometry_->points[current_];
}

MStatus MItGeometry::setPosition(const MPoint& point, MSpace::Space space)
{
    if (isDone() || !validSpace(space)) return MS::kFailure;
    // Writes straight into the attached data, so the change shows in the data handle the iterator
    // was built from.
    geometry_->points.edit()[current_] = point;
    return MS::kSuccess;
}

MStatus MItGeometry::allPositions(MPointArray& points, MSpace::Space space) const
{
    points.clear();
    if (!geometry_ || !validSpace(space)) return MS::kFailure;
    points = geometry_->points;
    return MS::kSuccess;
}

MStatus MItGeometry::setAllPositions(const MPointArray& points, MSpace::Space space)
{
    // Only an array of the same length replaces the points; any other length fails and changes
    // nothing.
    if (!geometry_ || !validSpace(space) || points.length() != geometry_->points.length()) return MS::kFailure;
    geometry_->points = points;
    return MS::kSuccess;
}

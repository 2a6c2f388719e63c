/*
 * Dispatches on the data's API type to the matching function set and fills the point array;
 * lattices are read by a nested walk over their divisions. Lattice steps pass each status through
 * TENDRIX_CHECK_STATUS, so a failure is printed and returned at once.
 */
#include "plugin/shell/GeometryHelpers.h"

#include "plugin/shell/Status.h"

#include <maya/MFnLattice.h>
#include <maya/MFnLatticeData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>

static MStatus getLatticePoints(MPointArray& points, const MObject& data)
{
    MStatus status;
    MFnLatticeData latticeData(data, &status);
    TENDRIX_CHECK_STATUS(status);
    const MObject latticeObject = latticeData.lattice(&status);
    TENDRIX_CHECK_STATUS(status);
    MFnLattice lattice(latticeObject, &status);
    TENDRIX_CHECK_STATUS(status);
    unsigned int s = 0, t = 0, u = 0;
    TENDRIX_CHECK_STATUS(lattice.getDivisions(s, t, u));
    // u is the outer loop and s the inner, so the point index is k + s*j + s*t*i; with divisions
    // 2, 2, 2, point (1, 0, 1) lands at index 5.
    for (unsigned int i = 0; i < u; ++i) {
        for (unsigned int j = 0; j < t; ++j) {
            for (unsigned int k = 0; k < s; ++k) {
                const MPoint point = lattice.point(k, j, i, &status);
                TENDRIX_CHECK_STATUS(status);
                points.append(point);
            }
        }
    }
    return MS::kSuccess;
}

MStatus getGeometryPoints(MPointArray& points, const MObject& data, MSpace::Space space)
{
    // Cleared first so that every path, unsupported data included, starts from an empty array;
    // lattice points are then appended to it.
    points.clear();
    MStatus status;
    switch (data.apiType()) {
    case MFn::kMeshData: {
        MFnMesh mesh(data, &status);
        TENDRIX_CHECK_STATUS(status);
        // The mesh and NURBS calls fill the array themselves, and their status is returned as it
        // is, without the printed report.
        return mesh.getPoints(points, space);
    }
    case MFn::kNurbsCurveData: {
        MFnNurbsCurve curve(data, &status);
        TENDRIX_CHECK_STATUS(status);
        return curve.getCVs(points, space);
    }
    case MFn::kNurbsSurfaceData: {
        MFnNurbsSurface surface(data, &status);
        TENDRIX_CHECK_STATUS(status);
        return surface.getCVs(points, space);
    }
    case MFn::kLatticeData: return getLatticePoints(points, data);
    default: return MS::kInvalidParameter;
    }
}

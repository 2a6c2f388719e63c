/*
 * Checks the geometry helpers against host data: buildVertexOrderMap turns a vertex visit order
 * into a map from id to visit position, and getGeometryPoints copies the points of a mesh, curve,
 * surface or lattice into an array. ListIterator feeds the map builder a fixed id list through the
 * same isDone, next and index calls a host geometry iterator offers, while squareStrip builds real
 * mesh data for both helpers. Each test starts its outputs with stale content, so any helper that
 * appended instead of replacing would fail.
 */
#include "plugin/shell/GeometryHelpers.h"

#include <host/Session.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnLattice.h>
#include <maya/MFnLatticeData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MFnStringData.h>
#include <maya/MIntArray.h>
#include <maya/MItGeometry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Visits the given vertex ids in the given order, as an iterator over a component group
// would.
class ListIterator {
public:
    explicit ListIterator(std::vector<int> ids) : ids_(std::move(ids)) {}
    bool isDone() const { return position_ >= ids_.size(); }
    void next() { ++position_; }
    // Valid only while isDone is false.
    int index() const { return ids_[position_]; }

private:
    std::vector<int> ids_;
    size_t position_ = 0;
};

TEST(VertexOrderMap, MapsEveryVisitedIdToItsVisitPosition)
{
    // Each case gives a visit order, a requested size, the expected map and the expected largest
    // id. In the first case ids 3, 0, 1, 2 are visited at positions 0 to 3, so map[3]=0, map[0]=1,
    // map[1]=2, map[2]=3, giving {1, 2, 3, 0}. Slots never visited hold -1, and maxIndex is -1
    // when nothing is visited.
    const struct {
        std::vector<int> visits;
        int size;
        std::vector<int> map;
        int maxIndex;
    } cases[] = {
        {{3, 0, 1, 2}, 4, {1, 2, 3, 0}, 3},
        {{3, 0, 1, 2}, 6, {1, 2, 3, 0, -1, -1}, 3},
        // Ids at or above the size grow the map instead of landing outside it.
        {{3, 0, 1, 2}, 2, {1, 2, 3, 0}, 3},
        {{0, 7}, 3, {0, -1, -1, -1, -1, -1, -1, 1}, 7},
        {{}, 3, {-1, -1, -1}, -1},
        {{}, 0, {}, -1},
    };
    for (const auto& c : cases) {
        ListIterator iterator(c.visits);
        // Ten entries of 42 and a maxIndex of 99 would show through if the builder kept old
        // content.
        std::vector<int> map(10, 42);  // replaced, not added to
        int maxIndex = 99;
        buildVertexOrderMap(map, maxIndex, iterator, c.size);
        EXPECT_EQ(map, c.map) << "size " << c.size;
        EXPECT_EQ(maxIndex, c.maxIndex) << "size " << c.size;
    }
}

// Vertex i sits at (i, i % 2, 0.5 i), so even ids lie at y 0 and odd ids at y 1. Quads join
// consecutive pairs as f, f+1, f+3, f+2, with f stepping by 2 while f+3 is below the count. Six
// vertices give two quads, and four give one.
MObject squareStrip(int vertexCount)
{
    MPointArray points;
    for (int i = 0; i < vertexCount; ++i) points.append(i, (i % 2) * 1.0, 0.5 * i);
    MIntArray counts, connects;
    for (int f = 0; f + 3 < vertexCount; f += 2) {
        counts.append(4);
        for (int v : {f, f + 1, f + 3, f + 2}) connects.append(v);
    }
    MFnMeshData data;
    MObject object = data.create();
    MFnMesh mesh;
    MStatus status;
    mesh.create(vertexCount, static_cast<int>(counts.length()), points, counts, connects, object, &status);
    EXPECT_TRUE(status);
    return object;
}

TEST(VertexOrderMap, WalksAHostIteratorFromItsCurrentPosition)
{
    host::Session session;
    MObject mesh = squareStrip(6);
    MItGeometry iterator(mesh);
    // After two steps the iterator is on vertex 2, so the builder visits 2, 3, 4, 5 at positions 0
    // to 3. The map grows past the requested size 3 to hold id 5, ids 0 and 1 stay -1, and the
    // iterator ends up done.
    iterator.next();
    iterator.next();
    std::vector<int> map;
    int maxIndex = 0;
    buildVertexOrderMap(map, maxIndex, iterator, 3);
    EXPECT_EQ(map, (std::vector<int>{-1, -1, 0, 1, 2, 3}));
    EXPECT_EQ(maxIndex, 5);
    EXPECT_TRUE(iterator.isDone());
}

class GeometryPoints : public ::testing::Test {
protected:
    host::Session session;
    // Three stale (9, 9, 9) entries that each call must clear.
    MPointArray points{3, MPoint(9.0, 9.0, 9.0)};  // cleared by every call
};

TEST_F(GeometryPoints, MeshCurveAndSurfaceGiveTheirPointsInOrder)
{
    MObject mesh = squareStrip(4);
    ASSERT_TRUE(getGeometryPoints(points, mesh, MSpace::kObject));
    ASSERT_EQ(points.length(), 4u);
    // Vertex 3 follows squareStrip's formula: (3, 3 % 2, 0.5 * 3).
    EXPECT_EQ(points[3], MPoint(3.0, 1.0, 1.5));

    MPointArray cvs;
    for (int i = 0; i < 4; ++i) cvs.append(i, i * i, -i);
    const double knots[] = {0, 0, 0, 1, 1, 1};
    MFnNurbsCurveData curveData;
    MObject curve = curveData.create();
    MStatus status;
    // A degree-3 open curve with four CVs needs 4 + 3 - 1 = 6 knots; its points come back as the
    // CVs themselves.
    MFnNurbsCurve().create(cvs, MDoubleArray(knots, 6), 3, MFnNurbsCurve::kOpen, false, false, curve, &status);
    ASSERT_TRUE(status);
    ASSERT_TRUE(getGeometryPoints(points, curve, MSpace::kObject));
    ASSERT_EQ(points.length(), 4u);
    for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(points[i], cvs[i]);

    MPointArray grid;
    for (int i = 0; i < 6; ++i) grid.append(i % 2, i / 2, i);
    const double uKnots[] = {0, 1};
    const double vKnots[] = {0, 1, 2};
    MFnNurbsSurfaceData surfaceData;
    MObject surface = surfaceData.create();
    // At degree 1, two u knots and three v knots give 2 by 3 CVs, so all six grid points come back
    // in the order they were built.
    MFnNurbsSurface().create(grid, MDoubleArray(uKnots, 2), MDoubleArray(vKnots, 3), 1, 1, MFnNurbsSurface::kOpen,
                             MFnNurbsSurface::kOpen, false, surface, &status);
    ASSERT_TRUE(status);
    ASSERT_TRUE(getGeometryPoints(points, surface, MSpace::kWorld));
    ASSERT_EQ(points.length(), 6u);
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(points[i], grid[i]);
}

TEST_F(GeometryPoints, LatticePointsRunSFastestThenTThenU)
{
    MFnLatticeData latticeData;
    MObject data = latticeData.create();
    MFnLattice lattice;
    MStatus status;
    // A 2 by 3 by 4 lattice has 24 points.
    lattice.create(2, 3, 4, data, &status);
    ASSERT_TRUE(status);
    // Mark every point with its own (s, t, u).
    for (unsigned int u = 0; u < 4; ++u)
        for (unsigned int t = 0; t < 3; ++t)
            for (unsigned int s = 0; s < 2; ++s) lattice.point(s, t, u) = MPoint(s, t, u);

    ASSERT_TRUE(getGeometryPoints(points, data, MSpace::kObject));
    ASSERT_EQ(points.length(), 24u);
    // The point (s, t, u) lands at index s + 2t + 6u. For example, (0, 0, 1) is at 6 and (1, 2, 3)
    // is at 1 + 4 + 18 = 23.
    EXPECT_EQ(points[0], MPoint(0, 0, 0));
    EXPECT_EQ(points[1], MPoint(1, 0, 0));
    EXPECT_EQ(points[2], MPoint(0, 1, 0));
    EXPECT_EQ(points[6], MPoint(0, 0, 1));
    EXPECT_EQ(points[23], MPoint(1, 2, 3));
}

TEST_F(GeometryPoints, OtherDataIsAnInvalidParameterWithoutAReport)
{
    const double values[] = {1.0};
    // String data, double array data and the null object are all rejected the same way.
    const MObject others[] = {MFnStringData().create("mesh"), MFnDoubleArrayData().create(MDoubleArray(values, 1)),
                              MObject::kNullObj};
    for (const MObject& data : others) {
        // A non-zero starting length shows that the array is emptied even on rejection.
        points.setLength(2);
        // Standard output is captured to check that rejection prints nothing.
        testing::internal::CaptureStdout();
        EXPECT_EQ(getGeometryPoints(points, data, MSpace::kObject), MS::kInvalidParameter);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(points.length(), 0u);
    }
}

}  // namespace

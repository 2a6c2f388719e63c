/*
 * Tests the delta-set routines, which keep a displacement vector per vertex plus a list of which
 * vertices are listed. The tests build them from point pairs, derive area-weighted normals and
 * tangent frames from per-vertex triangle lists, convert between object and tangent space, rotate
 * and sum them, and add them to points through an index map. DeltaSet owns one set and lists
 * vertices by hand. TriangleTable turns nested vectors into the VertexTriangles array that the
 * frame routines read, indexed by vertex.
 */
#include "delta_set.h"
#include "records.h"
#include "vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A set that frees itself, for tests.
struct DeltaSet {
    // The wrapped C struct, which the tests read directly: deltas and indices buffers, the listed
    // count and the allocated size.
    C_DELTA_SET set;
    explicit DeltaSet(int n)
    {
        init_delta_set(&set);
        EXPECT_EQ(alloc_delta_set(&set, n), TENDRIX_NO_ERROR);
    }
    // Copying is deleted because a copy would share the same buffers and free them a second time
    // in its destructor.
    DeltaSet(const DeltaSet&) = delete;
    ~DeltaSet() { free_delta_set(&set); }
    std::vector<int> listed() const { return std::vector<int>(set.indices, set.indices + set.count); }
    // Writes the delta, then appends v to the index list. The caller keeps v below the allocated
    // size and lists each vertex at most once, since neither is checked here.
    void list(int v, double x, double y, double z)
    {
        set.deltas[v] = C_VECTOR{x, y, z};
        set.indices[set.count++] = v;
    }
};

// Owns a triangle table built from per-vertex triangle lists.
struct TriangleTable {
    std::vector<std::vector<int32_t>> triangles;
    std::vector<VertexTriangles> entries;
    // The vectors are moved into the member before the loop takes their data pointers, and
    // triangles is never resized afterwards, so those pointers stay valid. Each entry holds size/3
    // triangles, so nine indices make three triangles.
    explicit TriangleTable(std::vector<std::vector<int32_t>> per_vertex) : triangles(std::move(per_vertex))
    {
        for (auto& t : triangles)
            entries.push_back(VertexTriangles{t.data(), static_cast<int32_t>(t.size() / 3)});
    }
    const VertexTriangles* data() const { return entries.data(); }
};

C_POINT pt(double x, double y, double z) { return C_POINT{x, y, z, 1.0}; }

// A tolerance of 0 demands exact equality for each component.
void expectVector(const C_VECTOR& v, double x, double y, double z, double tolerance, const char* what)
{
    EXPECT_NEAR(v.x, x, tolerance) << what;
    EXPECT_NEAR(v.y, y, tolerance) << what;
    EXPECT_NEAR(v.z, z, tolerance) << what;
}

// A small closed mesh, an irregular tetrahedron with outward winding, where every vertex has
// a well-defined frame.
struct Tetrahedron {
    std::vector<C_POINT> points{pt(0, 0, 0), pt(1.2, 0.1, -0.2), pt(0.3, 1.1, 0.1), pt(0.2, 0.4, 1.3)};
    // Row v holds the three faces around vertex v, each rotated so that v comes first, with the
    // outward winding kept.
    TriangleTable table{{
        {0, 2, 1, 0, 1, 3, 0, 3, 2},
        {1, 0, 2, 1, 3, 0, 1, 2, 3},
        {2, 1, 0, 2, 3, 1, 2, 0, 3},
        {3, 0, 1, 3, 1, 2, 3, 2, 0},
    }};
};

// A vertex is listed once a component reaches 1e-7 in magnitude. The third case has length about
// 1.11e-7 yet stays unlisted, so the test is per component, not on length, and exactly ±1e-7
// counts.
TEST(DeltaSet, ComputeListsOnlyMovesOf1e7OrMore)
{
    struct Case {
        C_VECTOR move;
        bool listed;
    };
    const Case cases[] = {
        {{0, 0, 0}, false},        {{0.99e-7, 0, 0}, false}, {{0, -0.99e-7, 0.5e-7}, false},
        {{1e-7, 0, 0}, true},      {{0, 0, -1e-7}, true},    {{0, 2e-7, 0}, true},
        {{0.5, -3, 2}, true},
    };
    const int n = sizeof(cases) / sizeof(cases[0]);
    // Every from point is at the origin, so each expected delta equals its to point.
    std::vector<C_POINT> from(n, pt(0, 0, 0)), to(n);
    std::vector<int> expected;
    for (int i = 0; i < n; ++i) {
        to[i] = pt(cases[i].move.x, cases[i].move.y, cases[i].move.z);
        if (cases[i].listed) expected.push_back(i);
    }
    DeltaSet d(n);
    EXPECT_EQ(compute_delta_set(&d.set, from.data(), to.data(), n), TENDRIX_NO_ERROR);
    EXPECT_EQ(d.set.size, n);
    EXPECT_EQ(d.listed(), expected);
    expectVector(d.set.deltas[6], 0.5, -3, 2, 0, "delta");

    // Identical point arrays list nothing.
    DeltaSet same(n);
    compute_delta_set(&same.set, from.data(), from.data(), n);
    EXPECT_EQ(same.set.count, 0);
}

TEST(DeltaSet, VertexNormals)
{
    const std::vector<C_POINT> p{pt(0, 0, 0), pt(2, 0, 0), pt(0, 1, 0), pt(0, 0, 3), pt(4, 0, 0)};
    C_VECTOR n;
    // A lone triangle: its unit normal, whatever its size.
    const int32_t lone[] = {0, 1, 2};
    EXPECT_EQ(get_vertex_normal(&n, p.data(), lone, 1), TENDRIX_NO_ERROR);
    expectVector(n, 0, 0, 1, 1e-15, "lone");
    // The cross product here is (2,0,0)×(0,1,0) = (0,0,2), so its length is twice the triangle's
    // area of 1.
    EXPECT_DOUBLE_EQ(get_triangle_cross_length(lone, p.data()), 2.0);
    get_triangle_normal(&n, lone, p.data());
    expectVector(n, 0, 0, 1, 1e-15, "triangle normal");

    // Weighted by area: the xz triangle (area 3) outweighs the xy one (area 1).
    const int32_t two[] = {0, 1, 2, 0, 3, 1};
    // The cross products (0,0,2) and (0,6,0) are summed before normalising, giving (0,6,2)/√40.
    // The larger triangle therefore tilts the result toward y.
    EXPECT_EQ(get_vertex_normal(&n, p.data(), two, 2), TENDRIX_NO_ERROR);
    expectVector(n, 0, 6 / std::sqrt(40.0), 2 / std::sqrt(40.0), 1e-15, "weighted");

    const int32_t cancelling[] = {0, 1, 2, 0, 2, 1};
    const int32_t collinear[] = {0, 1, 4};
    const int32_t coincident[] = {0, 0, 2};
    // Reversed winding gives (0,0,-2), which cancels (0,0,2). Collinear points and a repeated
    // index give a zero cross product. An empty list has nothing to sum, so each case reports the
    // same error.
    EXPECT_EQ(get_vertex_normal(&n, p.data(), cancelling, 2), ZERO_LENGTH_NORMAL_ERROR);
    EXPECT_EQ(get_vertex_normal(&n, p.data(), collinear, 1), ZERO_LENGTH_NORMAL_ERROR);
    EXPECT_EQ(get_vertex_normal(&n, p.data(), coincident, 1), ZERO_LENGTH_NORMAL_ERROR);
    EXPECT_EQ(get_vertex_normal(&n, p.data(), nullptr, 0), ZERO_LENGTH_NORMAL_ERROR);
}

TEST(DeltaSet, TangentFrameOfATriangleCorner)
{
    // Vertex 0 is its triangle's first vertex, so the reference is the second (vertex 1).
    const std::vector<C_POINT> p{pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 0)};
    TriangleTable table({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    C_FRAME f;
    // The tangent points from vertex 0 toward its reference, vertex 1. The binormal is T×N =
    // (1,0,0)×(0,0,1) = (0,-1,0).
    ASSERT_EQ(get_vertex_tangent_frame(&f, 0, p.data(), table.data()), TENDRIX_NO_ERROR);
    expectVector(f.normal, 0, 0, 1, 1e-15, "normal");
    expectVector(f.binormal, 0, -1, 0, 1e-15, "binormal");
    expectVector(f.tangent, 1, 0, 0, 1e-15, "tangent");
    // Vertex 2's reference is the triangle's first vertex.
    ASSERT_EQ(get_vertex_tangent_frame(&f, 2, p.data(), table.data()), TENDRIX_NO_ERROR);
    expectVector(f.binormal, -1, 0, 0, 1e-15, "binormal of 2");
    expectVector(f.tangent, 0, -1, 0, 1e-15, "tangent of 2");

    // Components along (T, N, B), and back.
    DeltaSet in(3), out(3);
    in.list(0, 1, 2, 3);
    delta_set_to_tangent_space(&out.set, &in.set, p.data(), table.data());
    EXPECT_EQ(out.listed(), std::vector<int>{0});
    EXPECT_EQ(out.set.size, 3);
    // The components are taken in the order tangent, normal, binormal: (1,2,3)·T = 1, ·N = 3 and
    // ·B = -2.
    expectVector(out.set.deltas[0], 1, 3, -2, 1e-15, "tangent space");
    C_VECTOR back;
    // Recombining gives 1·T + 3·N − 2·B = (1,0,0) + (0,0,3) + (0,2,0) = (1,2,3).
    EXPECT_EQ(tangent_to_object_vector(&back, 0, &out.set.deltas[0], p.data(), table.data()), TENDRIX_NO_ERROR);
    expectVector(back, 1, 2, 3, 1e-15, "object space");
}

TEST(DeltaSet, TangentSpaceRoundTrip)
{
    Tetrahedron mesh;
    DeltaSet in(4), tangent(4);
    in.list(3, 0.3, -1.7, 2.2);
    in.list(0, -5, 0.25, 1e-3);
    in.list(2, 10, 20, -30);
    in.list(1, 0, 0, 1);
    ASSERT_EQ(delta_set_to_tangent_space(&tangent.set, &in.set, mesh.points.data(), mesh.table.data()),
              TENDRIX_NO_ERROR);
    // The output keeps the input's listing order, here 3, 0, 2, 1.
    EXPECT_EQ(tangent.listed(), in.listed());
    // Each frame is orthonormal, so lengths survive the change of axes.
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(vector_length(&tangent.set.deltas[v]), vector_length(&in.set.deltas[v]), 1e-12) << v;

    // This converts the set in place, with no separate output set.
    ASSERT_EQ(delta_set_from_tangent_space(&tangent.set, mesh.points.data(), mesh.table.data()), TENDRIX_NO_ERROR);
    for (int v = 0; v < 4; ++v) {
        const C_VECTOR& d = in.set.deltas[v];
        expectVector(tangent.set.deltas[v], d.x, d.y, d.z, 1e-12, "round trip");
    }
}

TEST(DeltaSet, DegenerateFramesGive15AndNoNaN)
{
    // Vertex 0: a triangle whose points coincide with it (no normal). Vertex 1: a sound
    // normal, but its reference point lies on it (no binormal). Vertex 2: sound.
    const std::vector<C_POINT> p{pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 0), pt(1, 0, 0), pt(0, 0, 0)};
    // The first triangle of vertex 1, {3,1,2}, is degenerate because point 3 equals point 1. The
    // normal then comes from {1,2,0}, while the reference is still point 3. Vertices 3 and 4 have
    // empty lists.
    TriangleTable table({{0, 4, 4}, {3, 1, 2, 1, 2, 0}, {2, 0, 1}, {}, {}});
    C_FRAME f;
    EXPECT_EQ(get_vertex_tangent_frame(&f, 0, p.data(), table.data()), ZERO_LENGTH_NORMAL_ERROR);
    EXPECT_EQ(get_vertex_tangent_frame(&f, 1, p.data(), table.data()), ZERO_LENGTH_NORMAL_ERROR);
    EXPECT_EQ(get_vertex_tangent_frame(&f, 3, p.data(), table.data()), ZERO_LENGTH_NORMAL_ERROR);  // no triangles
    EXPECT_EQ(get_vertex_tangent_frame(&f, 2, p.data(), table.data()), TENDRIX_NO_ERROR);

    DeltaSet in(5), tangent(5);
    in.list(0, 1, 2, 3);
    in.list(1, 1, 2, 3);
    in.list(2, 1, 2, 3);
    // Conversion to tangent space still reports success when some frames fail. A vertex with no
    // normal gets a zero delta, and one with no binormal keeps only its normal component, 3.
    EXPECT_EQ(delta_set_to_tangent_space(&tangent.set, &in.set, p.data(), table.data()), TENDRIX_NO_ERROR);
    for (int v = 0; v < 3; ++v) {
        const C_VECTOR& d = tangent.set.deltas[v];
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << v;
    }
    expectVector(tangent.set.deltas[0], 0, 0, 0, 0, "no frame: nothing kept");
    expectVector(tangent.set.deltas[1], 0, 3, 0, 1e-15, "no binormal: the normal component kept");

    // Back to object space: the degenerate vertices are reported and left as they were.
    const C_VECTOR kept0 = tangent.set.deltas[0], kept1 = tangent.set.deltas[1];
    // Conversion back reports the error yet still converts vertex 2, leaving the failed vertices
    // as they were.
    EXPECT_EQ(delta_set_from_tangent_space(&tangent.set, p.data(), table.data()), ZERO_LENGTH_NORMAL_ERROR);
    expectVector(tangent.set.deltas[0], kept0.x, kept0.y, kept0.z, 0, "vertex 0 untouched");
    expectVector(tangent.set.deltas[1], kept1.x, kept1.y, kept1.z, 0, "vertex 1 untouched");
    expectVector(tangent.set.deltas[2], 1, 2, 3, 1e-12, "vertex 2 converted");

    C_VECTOR out{7, 7, 7};
    EXPECT_EQ(tangent_to_object_vector(&out, 1, &kept1, p.data(), table.data()), ZERO_LENGTH_NORMAL_ERROR);
    expectVector(out, 7, 7, 7, 0, "out untouched");
}

TEST(DeltaSet, RotateChangesListedDeltasOnly)
{
    // A quarter turn about z: (x, y, z) -> (-y, x, z).
    const C_ROTATION_MATRIX quarter{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    DeltaSet d(200);
    for (int v = 0; v < 200; v += 2) d.list(v, v, 1, -v);
    d.set.deltas[1] = C_VECTOR{5, 6, 7};
    EXPECT_EQ(rotate_delta_set(&d.set, &quarter), TENDRIX_NO_ERROR);
    for (int v = 0; v < 200; v += 2) expectVector(d.set.deltas[v], -1, v, -v, 0, "rotated");
    expectVector(d.set.deltas[1], 5, 6, 7, 0, "unlisted");
}

TEST(DeltaSet, SumAddsSharedVerticesAndListsThemOnce)
{
    // This relies on guaranteed copy elision, because DeltaSet cannot be copied or moved.
    DeltaSet sets[3] = {DeltaSet(10), DeltaSet(10), DeltaSet(10)};
    sets[0].list(7, 1, 2, 3);
    sets[0].list(2, 1, 0, 0);
    sets[1].list(4, 0, 1, 0);
    sets[1].list(7, 10, 20, 30);
    sets[2].list(2, 0, 0, 5);
    sets[2].set.deltas[9] = C_VECTOR{100, 100, 100};  // not listed: not summed
    // The raw structs copy only the pointers, so they share the buffers that sets still owns and
    // frees.
    C_DELTA_SET raw[3] = {sets[0].set, sets[1].set, sets[2].set};

    int32_t vertices[10];
    int count = -1;
    // Vertices appear in order of first appearance across the sets. 7 and 2 come from set 0, then
    // 4 from set 1, and repeats are skipped. count starts at -1 to show that it is written.
    EXPECT_EQ(collect_delta_set_vertices(vertices, &count, raw, 3, 10), TENDRIX_NO_ERROR);
    EXPECT_EQ(std::vector<int>(vertices, vertices + count), (std::vector<int>{7, 2, 4}));

    DeltaSet sum(10);
    EXPECT_EQ(sum_delta_sets(&sum.set, raw, 3, 10), TENDRIX_NO_ERROR);
    EXPECT_EQ(sum.listed(), (std::vector<int>{7, 2, 4}));
    expectVector(sum.set.deltas[7], 11, 22, 33, 0, "7");
    expectVector(sum.set.deltas[2], 1, 0, 5, 0, "2");
    expectVector(sum.set.deltas[4], 0, 1, 0, 0, "4");
    // Vertex 9 reads zero in the sum, so the unlisted input delta there contributes nothing.
    expectVector(sum.set.deltas[9], 0, 0, 0, 0, "9");
}

TEST(DeltaSet, AddThroughIndexMap)
{
    // Vertices 0..5; the map sends vertex v to point map[v], -1 for vertices not deformed,
    // and covers vertices 0..4 only.
    const int32_t map[] = {2, -1, 0, 1, 3};
    std::vector<C_POINT> in{pt(0, 0, 0), pt(1, 1, 1), pt(2, 2, 2), pt(3, 3, 3)};
    for (C_POINT& p : in) p.w = 0.5;
    // Filling out with −9 shows which values the call writes.
    std::vector<C_POINT> out(in.size(), C_POINT{-9, -9, -9, -9});
    DeltaSet d(6);
    d.list(0, 1, 0, 0);   // -> point 2
    d.list(1, 5, 5, 5);   // maps to -1
    d.list(3, 0, 0, 1);   // -> point 1
    d.list(5, 7, 7, 7);   // beyond the map
    EXPECT_EQ(add_delta_set_to_points(out.data(), in.data(), &d.set, map, 5), TENDRIX_NO_ERROR);

    // Only points reached by a listed, mapped vertex are written, as in plus delta in x, y and z.
    // Point 2 becomes (2,2,2)+(1,0,0). w is never written, and points 0 and 3 stay untouched, not
    // copied from in.
    const C_POINT expected[] = {{-9, -9, -9, -9}, {1, 1, 2, -9}, {3, 2, 2, -9}, {-9, -9, -9, -9}};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[p].x, expected[p].x) << p;
        EXPECT_EQ(out[p].y, expected[p].y) << p;
        EXPECT_EQ(out[p].z, expected[p].z) << p;
        EXPECT_EQ(out[p].w, expected[p].w) << p;
    }
}

TEST(DeltaSet, AllocAndFreeLeaveAnEmptySet)
{
    C_DELTA_SET d;
    init_delta_set(&d);
    // The cleared variant zeroes every delta and starts with no listed vertices.
    ASSERT_EQ(alloc_delta_set_cleared(&d, 5), TENDRIX_NO_ERROR);
    EXPECT_EQ(d.size, 5);
    EXPECT_EQ(d.count, 0);
    for (int v = 0; v < 5; ++v) expectVector(d.deltas[v], 0, 0, 0, 0, "cleared");
    EXPECT_EQ(free_delta_set(&d), TENDRIX_NO_ERROR);
    // Freeing nulls both buffers and zeroes the size. That is why the second free below also
    // succeeds.
    EXPECT_EQ(d.indices, nullptr);
    EXPECT_EQ(d.deltas, nullptr);
    EXPECT_EQ(d.size, 0);
    EXPECT_EQ(free_delta_set(&d), TENDRIX_NO_ERROR);
}

}  // namespace

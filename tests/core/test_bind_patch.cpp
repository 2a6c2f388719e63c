// The geometry under the cell walk: ray-patch intersection, quadratic roots, cell
// classification and stepping, the arc gap and the cached-position tables.
#include "bind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

C_POINT P(double x, double y, double z) { return C_POINT{x, y, z, 1.0}; }
C_VECTOR V(double x, double y, double z) { return C_VECTOR{x, y, z}; }

struct PatchCase {
    const char* name;
    C_POINT patch[4];  // q0 (0,0), q1 (0,1), q2 (1,0), q3 (1,1) as (u, v)
    C_POINT origin;
    C_VECTOR direction;
    int found;
    double u, v, t;
};

TEST(RayPatch, TableOfRays)
{
    const C_POINT flat[4] = {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(1, 1, 0)};
    // u along y and v along z: a ray along x has no usable z component.
    const C_POINT side[4] = {P(0, 0, 0), P(0, 0, 1), P(0, 1, 0), P(0, 1, 1)};
    // z = u v: a saddle a ray can cross twice.
    const C_POINT saddle[4] = {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(1, 1, 1)};
    const PatchCase cases[] = {
        {"flat hit", {flat[0], flat[1], flat[2], flat[3]}, P(0.25, 0.75, 1), V(0, 0, -1), 1, 0.25, 0.75, 1.0},
        {"flat behind the origin", {flat[0], flat[1], flat[2], flat[3]}, P(0.25, 0.75, 1), V(0, 0, 1), 0, 0.25,
         0.75, -1.0},
        {"flat beside the patch", {flat[0], flat[1], flat[2], flat[3]}, P(2, 0.5, 1), V(0, 0, -1), 0, 2.0, 0.5, 1.0},
        {"axes exchanged", {side[0], side[1], side[2], side[3]}, P(1, 0.3, 0.6), V(-2, 0, 0), 1, 0.3, 0.6, 0.5},
        {"saddle from above", {saddle[0], saddle[1], saddle[2], saddle[3]}, P(0.5, 0.5, 5), V(0, 0, -1), 1, 0.5,
         0.5, 4.75},
        {"saddle crossed twice keeps the nearer", {saddle[0], saddle[1], saddle[2], saddle[3]}, P(0, 1, 0.16),
         V(1, -1, 0), 1, 0.2, 0.8, 0.2},
    };
    for (const PatchCase& c : cases) {
        C_PATCH_INTERSECTION hit;
        EXPECT_EQ(intersect_ray_patch(&hit, c.patch, &c.origin, &c.direction), 0) << c.name;
        EXPECT_EQ(hit.found, c.found) << c.name;
        EXPECT_NEAR(hit.u, c.u, 1e-12) << c.name;
        EXPECT_NEAR(hit.v, c.v, 1e-12) << c.name;
        EXPECT_NEAR(hit.t, c.t, 1e-12) << c.name;
    }
}

TEST(RayPatch, MissReportsTheNearestSolutionOutsideThePatch)
{
    // The ray meets the patch's plane at v = 1.5: outside (-0.001, 1.001) but inside (-1, 2).
    const C_POINT flat[4] = {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(1, 1, 0)};
    const C_POINT origin = P(0.5, 1.5, 1);
    const C_VECTOR down = V(0, 0, -1);
    C_PATCH_INTERSECTION hit;
    intersect_ray_patch(&hit, flat, &origin, &down);
    EXPECT_EQ(hit.found, 0);
    EXPECT_NEAR(hit.v, 1.5, 1e-12);
    EXPECT_NEAR(hit.u, 0.5, 1e-12);

    // Parallel to the plane: no root anywhere, and the result is still defined.
    const C_VECTOR along = V(1, 0, 0);
    intersect_ray_patch(&hit, flat, &origin, &along);
    EXPECT_EQ(hit.found, 0);
    EXPECT_EQ(hit.u, 0.0);
    EXPECT_EQ(hit.v, 0.0);
}

TEST(RayPatch, PatchPointDerivativesAndNormal)
{
    const C_POINT saddle[4] = {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(1, 1, 1)};
    C_POINT p;
    get_patch_point(&p, saddle, 0.5, 0.25);
    EXPECT_DOUBLE_EQ(p.x, 0.5);
    EXPECT_DOUBLE_EQ(p.y, 0.25);
    EXPECT_DOUBLE_EQ(p.z, 0.125);
    C_VECTOR du, dv, n;
    get_patch_du(&du, saddle, 0.25);
    get_patch_dv(&dv, saddle, 0.5);
    EXPECT_DOUBLE_EQ(du.z, 0.25);  // d(uv)/du = v
    EXPECT_DOUBLE_EQ(dv.z, 0.5);
    get_patch_normal(&n, saddle, 0.5, 0.25);
    EXPECT_DOUBLE_EQ(n.x, -0.25);
    EXPECT_DOUBLE_EQ(n.y, -0.5);
    EXPECT_DOUBLE_EQ(n.z, 1.0);
}

struct QuadraticCase {
    double a, b, c, lo, hi;
    int count;
    double r0, r1;
};

TEST(QuadraticInRange, Table)
{
    const QuadraticCase cases[] = {
        {0, 2, -1, 0, 1, 1, 0.5, 0},    // linear
        {0, 0, 1, -10, 10, 0, 0, 0},    // constant
        {0, 2, -4, 0, 1, 0, 0, 0},      // linear root outside
        {1, -1, 0.16, 0, 1, 2, 0.2, 0.8},
        {1, -1, 0.16, 0.5, 1, 1, 0.8, 0},
        {1, -2, 1, 0, 2, 1, 1, 0},      // double root
        {1, 0, 1, -10, 10, 0, 0, 0},    // complex roots
        {1, -1, 0, 0, 1, 0, 0, 0},      // roots 0 and 1 lie on the open ends
        {1, 0, -0.25, -1, 1, 2, 0.5, -0.5},  // b = 0 takes the positive sign
    };
    for (const QuadraticCase& c : cases) {
        int count = -1;
        double roots[2] = {0, 0};
        solve_quadratic_in_range(&count, roots, c.a, c.b, c.c, c.lo, c.hi);
        ASSERT_EQ(count, c.count) << c.a << " " << c.b << " " << c.c;
        if (count > 0) {
            EXPECT_NEAR(roots[0], c.r0, 1e-12);
        }
        if (count > 1) {
            EXPECT_NEAR(roots[1], c.r1, 1e-12);
        }
    }
}

TEST(RayParamAndAxes, LargestComponentAndSwaps)
{
    const C_POINT o = P(1, 1, 1);
    const C_POINT p = P(3, 5, 9);
    const C_VECTOR tie_xy = V(2, -2, 1), tie_yz = V(0, 4, 4), z_only = V(0, 0, 8);
    EXPECT_DOUBLE_EQ(get_ray_param(&o, &tie_xy, &p), 1.0);  // x wins a tie with y
    EXPECT_DOUBLE_EQ(get_ray_param(&o, &tie_yz, &p), 1.0);  // y wins a tie with z
    EXPECT_DOUBLE_EQ(get_ray_param(&o, &z_only, &p), 1.0);

    C_VECTOR v = V(1, 2, 3), out;
    swap_vector_axes(&out, &v, 1);
    swap_vector_axes(&out, &v, 1);
    EXPECT_EQ(out.x, 1.0);
    EXPECT_EQ(out.y, 3.0);
    EXPECT_EQ(out.z, 2.0);
    swap_vector_axes(&out, &v, 0);
    EXPECT_EQ(out.x, 3.0);
    EXPECT_EQ(out.y, 2.0);
    EXPECT_EQ(out.z, 1.0);
    swap_vector_axes(&v, &v, 0);  // in place
    EXPECT_EQ(v.x, 3.0);
    EXPECT_EQ(v.z, 1.0);
}

TEST(ArcGap, ZeroAtTheLinesLargestBetween)
{
    const double radius = 2.0;
    EXPECT_NEAR(get_arc_gap(0.0, radius, 8), 0.0, 1e-15);
    EXPECT_NEAR(get_arc_gap(1.0, radius, 8), 0.0, 1e-15);
    // Halfway, the gap is the sagitta of one radial step.
    const double sagitta = radius * (1.0 - std::cos(M_PI / 8));
    EXPECT_NEAR(get_arc_gap(0.5, radius, 8), sagitta, 1e-12);
    for (double u = 0.05; u < 1.0; u += 0.05) EXPECT_LE(get_arc_gap(u, radius, 8), sagitta + 1e-15) << u;
    // Four lines: the chord midpoint (1, 1) lies 2 - sqrt(2) inside the circle.
    EXPECT_NEAR(get_arc_gap(0.5, radius, 4), 2.0 - std::sqrt(2.0), 1e-12);
}

TEST(CellClassification, EveryNeighbourAndInside)
{
    // A unit cell in z = 0: corner 0 -> 1 runs across radial lines (x), 0 -> 3 along the spline (y).
    const C_QUAD cell = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
    struct {
        double x, y;
        int code, dcross, dline;
    } cases[] = {
        {0.5, -1, 0, -1, 0}, {2, -1, 1, -1, 1}, {2, 0.5, 2, 0, 1},  {2, 2, 3, 1, 1},  {0.5, 2, 4, 1, 0},
        {-1, 2, 5, 1, -1},   {-1, 0.5, 6, 0, -1}, {-1, -1, 7, -1, -1}, {0.5, 0.5, 8, 0, 0},
        {0, 0.5, 8, 0, 0},  // on an edge counts as inside
    };
    Ostreval_Cylinder field = {};
    field.radial_sections = 4;
    for (const auto& c : cases) {
        const C_POINT x = P(c.x, c.y, 0);
        int code = -1;
        EXPECT_EQ(classify_point_against_cell(&code, &field, &cell, &x), 0);
        EXPECT_EQ(code, c.code) << c.x << " " << c.y;
        int cross = -1, line = -1;
        step_cell(&cross, &line, &field, 5, 2, code);
        EXPECT_EQ(cross, 5 + c.dcross) << code;
        EXPECT_EQ(line, 2 + c.dline) << code;
    }
    // Stepping across line 0 wraps around the tube both ways.
    int cross, line;
    step_cell(&cross, &line, &field, 1, 0, 6);
    EXPECT_EQ(line, 3);
    step_cell(&cross, &line, &field, 1, 3, 2);
    EXPECT_EQ(line, 0);
    step_cell(&cross, &line, &field, 1, 3, CELL_UNKNOWN);
    EXPECT_EQ(cross, 1);
    EXPECT_EQ(line, 3);
}

TEST(CachedPositions, InfinityMarksNoPosition)
{
    const double inf = std::numeric_limits<double>::infinity();
    C_POINT table[6];
    for (C_POINT& p : table) p = P(1, 2, 3);
    table[4].w = 7.0;
    fill_point_row_infinite(table, 1, 3);  // entries 3, 4, 5
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(is_point_infinite(&table[i])) << i;
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(is_point_infinite(&table[i])) << i;
    EXPECT_EQ(table[4].w, 7.0);  // w is left alone

    for (C_POINT& p : table) p = P(1, 2, 3);
    fill_point_column_infinite(table, 1, 2, 3);  // entries 1, 3, 5
    for (int i = 0; i < 6; ++i) EXPECT_EQ(is_point_infinite(&table[i]), i % 2) << i;

    const C_POINT partly = P(0, inf, inf), minus = P(-inf, -inf, -inf), nan = P(NAN, inf, inf);
    EXPECT_FALSE(is_point_infinite(&partly));
    EXPECT_FALSE(is_point_infinite(&minus));
    EXPECT_TRUE(is_point_infinite(&nan));  // NaN compares neither less nor greater
    EXPECT_EQ(get_binding_index(3, 1, 4), 13);
}

}  // namespace

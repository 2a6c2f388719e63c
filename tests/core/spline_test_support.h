#pragma once
// Small builders shared by the spline tests: splines from control points that own their
// arrays the way the core expects (malloc), released by free_spline.
#include "bezier.h"
#include "spline.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace spline_test {

inline C_POINT P(double x, double y, double z = 0.0) { return C_POINT{x, y, z, 1.0}; }

// A spline record released with free_spline when the test ends.
struct Spline {
    C_PIECEWISE_SPLINE s;
    Spline()
    {
        init_spline(&s);
        for (double& m : s.world_matrix.matrix.matrix) m = 0.0;
        s.world_matrix.translation = C_VECTOR{0, 0, 0};
        s.inverse_world_matrix = s.world_matrix;
    }
    ~Spline() { free_spline(&s); }
    Spline(const Spline&) = delete;
    Spline& operator=(const Spline&) = delete;
    C_PIECEWISE_SPLINE* operator->() { return &s; }
    C_PIECEWISE_SPLINE* get() { return &s; }
};

// Control points p1, p2, p3, p4 of each segment in turn, consecutive segments sharing ends:
// 3n + 1 points for n segments.
inline void set_control_points(C_PIECEWISE_SPLINE* spline, const std::vector<C_POINT>& cps)
{
    const int n = static_cast<int>(cps.size() - 1) / 3;
    std::vector<C_CUBIC_BEZIER> beziers(n);
    for (int i = 0; i < n; ++i) init_bezier_from_points(&beziers[i], &cps[3 * i], &cps[3 * i + 1], &cps[3 * i + 2], &cps[3 * i + 3]);
    ASSERT_EQ(set_spline_beziers(spline, beziers.data(), n), 0);
}

// Straight segments through the given points, handles at thirds of each chord.
inline void set_polyline(C_PIECEWISE_SPLINE* spline, const std::vector<C_POINT>& points)
{
    std::vector<C_POINT> cps;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const C_POINT& a = points[i];
        const C_POINT& b = points[i + 1];
        cps.push_back(a);
        cps.push_back(P(a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3, a.z + (b.z - a.z) / 3));
        cps.push_back(P(a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3, a.z + 2 * (b.z - a.z) / 3));
    }
    cps.push_back(points.back());
    set_control_points(spline, cps);
}

// The curved one-segment spline whose length under the stored Gauss weights is known.
inline std::vector<C_POINT> curved_segment() { return {P(0, 0), P(1, 3), P(5, -2), P(6, 1)}; }
const double CURVED_SEGMENT_LENGTH = 7.133491807650062;

// Two curved segments joined smoothly at (6, 1, 0), leaving the xy-plane.
inline std::vector<C_POINT> curved_two_segments()
{
    return {P(0, 0), P(1, 3), P(5, -2), P(6, 1), P(7, 4, 1), P(9, 4, 3), P(10, 2, 4)};
}

// Sizes the caches as the spline node does and builds the point, length and reverse caches.
inline void build_caches(C_PIECEWISE_SPLINE* spline)
{
    int leaves = 1;
    while (leaves < spline->num_beziers) leaves *= 2;
    spline->point_cache_size = 1 + 64 * leaves;
    spline->length_cache_size = 30 * spline->num_beziers;
    ASSERT_EQ(build_spline_point_cache(spline), 0);
    build_spline_length_cache(spline);
    ASSERT_EQ(build_spline_reverse_length_caches(spline), 0);
}

inline void expect_point_near(const C_POINT& a, const C_POINT& b, double eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace spline_test

#pragma once
// Small builders shared by the spline tests: splines from control points that own their
// arrays the way the core allocates them (core/owned_arrays.h), released by free_spline.
#include "bezier.h"
#include "owned_arrays.h"
#include "spline.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// A CV's frame data at param: tangent +X, its normal turned by angle (radians) about +X.
inline C_FRAME_DATA frame_data_about_x(double param, double angle, int use_transform_twist = 1, int inherit_twist = 0)
{
    C_FRAME_DATA fd{};
    fd.param = param;
    fd.frame.spline_param = param;
    fd.frame.tangent = C_VECTOR{1, 0, 0};
    fd.frame.normal = C_VECTOR{0, std::cos(angle), std::sin(angle)};
    fd.frame.binormal = C_VECTOR{0, -std::sin(angle), std::cos(angle)};
    fd.axis = C_VECTOR{1, 0, 0};
    fd.is_joint = use_transform_twist;
    fd.use_transform_twist = use_transform_twist;
    fd.inherit_twist = inherit_twist;
    for (int i = 0; i < 9; i += 4) fd.joint_scale.matrix[i] = 1.0;
    return fd;
}

// Gives the spline a malloc'ed copy of the frame data.
inline void set_frame_data(C_PIECEWISE_SPLINE* spline, const std::vector<C_FRAME_DATA>& list)
{
    owned_array_free(spline->frame_data_list);
    spline->num_frame_data = static_cast<int>(list.size());
    spline->frame_data_list = static_cast<C_FRAME_DATA*>(owned_array_alloc(sizeof(C_FRAME_DATA) * list.size()));
    for (size_t i = 0; i < list.size(); ++i) spline->frame_data_list[i] = list[i];
}

inline void set_bones(C_PIECEWISE_SPLINE* spline, const std::vector<double>& starts)
{
    owned_array_free(spline->bone_start_params);
    spline->num_bones = static_cast<int>(starts.size());
    spline->bone_start_params = static_cast<double*>(owned_array_alloc(sizeof(double) * (starts.empty() ? 1 : starts.size())));
    for (size_t i = 0; i < starts.size(); ++i) spline->bone_start_params[i] = starts[i];
}

inline void expect_vector_near(const C_VECTOR& a, const C_VECTOR& b, double eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

inline void expect_point_near(const C_POINT& a, const C_POINT& b, double eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace spline_test

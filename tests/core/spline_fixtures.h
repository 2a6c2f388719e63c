#pragma once
// Small chains for the core's tests, built the way the spline node builds a spline: segments,
// CVs and bones first, then the point, length, reverse length and frame caches and the volume
// tree. TestSpline owns its record and frees it.
#include "bezier.h"
#include "owned_arrays.h"
#include "spline.h"
#include "spline_frames.h"
#include "vecmath.h"
#include "volume_tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fixtures {

inline C_POINT point(double x, double y, double z)
{
    C_POINT p;
    make_point(&p, x, y, z);
    return p;
}

inline C_VECTOR vector(double x, double y, double z) { return C_VECTOR{x, y, z}; }

inline C_CUBIC_BEZIER bezier(C_POINT p1, C_POINT p2, C_POINT p3, C_POINT p4)
{
    C_CUBIC_BEZIER b;
    init_bezier_from_points(&b, &p1, &p2, &p3, &p4);
    return b;
}

// A straight segment with its handles at the thirds, so arc length follows the parameter.
inline C_CUBIC_BEZIER straight_bezier(C_POINT a, C_POINT b)
{
    C_POINT h1, h2;
    lerp_point(&h1, &a, &b, 1.0 / 3.0);
    lerp_point(&h2, &a, &b, 2.0 / 3.0);
    h1.w = h2.w = 1.0;
    return bezier(a, h1, h2, b);
}

// A joint CV at a global param with the frame (tangent, normal, tangent x normal). Joints use
// their transform's twist, as the spline node sets it.
inline C_FRAME_DATA joint(double param, C_VECTOR tangent, C_VECTOR normal, double twist = 0.0, double bulge = 1.0)
{
    C_FRAME_DATA cv;
    std::memset(&cv, 0, sizeof cv);
    cv.twist = twist;
    cv.bulge = bulge;
    cv.frame.spline_param = param;
    cv.frame.tangent = tangent;
    cv.frame.normal = normal;
    cross_product(&cv.frame.binormal, &tangent, &normal);
    cv.axis = vector(1, 0, 0);
    cv.param = param;
    for (int i = 0; i < 3; ++i) cv.joint_scale.matrix[4 * i] = 1.0;
    cv.is_joint = 1;
    cv.use_transform_twist = 1;
    cv.inherit_twist = 0;
    return cv;
}

class TestSpline {
public:
    // Bones start at every joint but the last. code holds the first failing builder's code.
    TestSpline(const std::vector<C_CUBIC_BEZIER>& beziers, const std::vector<C_FRAME_DATA>& cvs)
    {
        init_spline(&spline);
        for (C_AFFINE_TRANSFORMATION* m : {&spline.world_matrix, &spline.inverse_world_matrix}) {
            std::memset(m, 0, sizeof *m);
            for (int i = 0; i < 3; ++i) m->matrix.matrix[4 * i] = 1.0;
        }
        code = set_spline_beziers(&spline, beziers.data(), static_cast<int>(beziers.size()));
        if (code != 0) return;

        spline.num_frame_data = static_cast<int>(cvs.size());
        spline.frame_data_list = static_cast<C_FRAME_DATA*>(owned_array_alloc(cvs.size() * sizeof(C_FRAME_DATA)));
        std::memcpy(spline.frame_data_list, cvs.data(), cvs.size() * sizeof(C_FRAME_DATA));
        std::vector<double> starts;
        for (size_t i = 0; i + 1 < cvs.size(); ++i)
            if (cvs[i].is_joint) starts.push_back(cvs[i].param);
        spline.num_bones = static_cast<int>(starts.size());
        spline.bone_start_params = static_cast<double*>(owned_array_alloc(starts.size() * sizeof(double)));
        std::memcpy(spline.bone_start_params, starts.data(), starts.size() * sizeof(double));

        int levels = 0;
        while ((1 << levels) < spline.num_beziers) ++levels;
        spline.cache_points = 1;
        spline.point_cache_size = 1 + 64 * (1 << levels);
        spline.length_cache_size = 30 * spline.num_beziers;
        code = build_spline_point_cache(&spline);
        if (code == 0) {
            build_spline_length_cache(&spline);
            code = build_spline_reverse_length_caches(&spline);
        }
        if (code == 0) code = build_spline_frame_cache(&spline);
        if (code == 0) code = build_spline_volume_tree(&spline);
    }
    ~TestSpline() { free_spline(&spline); }
    TestSpline(const TestSpline&) = delete;
    TestSpline& operator=(const TestSpline&) = delete;

    C_PIECEWISE_SPLINE spline;
    int code = 0;
};

// A straight one-bone chain along +x from the origin, frames with normal +y. The end CV may
// carry a twist attribute and a frame turned about the chain by end_frame_twist radians.
inline std::vector<C_FRAME_DATA> straight_chain_cvs(double end_twist = 0.0, double end_frame_twist = 0.0)
{
    return {joint(0.0, vector(1, 0, 0), vector(0, 1, 0)),
            joint(1.0, vector(1, 0, 0), vector(0, std::cos(end_frame_twist), std::sin(end_frame_twist)), end_twist)};
}

inline std::vector<C_CUBIC_BEZIER> straight_chain_beziers(double length)
{
    return {straight_bezier(point(0, 0, 0), point(length, 0, 0))};
}

// Two bones in the xy-plane: 3 units along +x, a quarter turn of radius about 1 towards +y
// (its middle is the second joint), then 3 units along +y. Normals point to the inside of
// the turn, so radial line 0 of a field around it is the inner side.
inline std::vector<C_CUBIC_BEZIER> bent_chain_beziers()
{
    return {straight_bezier(point(0, 0, 0), point(3, 0, 0)),
            bezier(point(3, 0, 0), point(3.55, 0, 0), point(4, 0.45, 0), point(4, 1, 0)),
            straight_bezier(point(4, 1, 0), point(4, 4, 0))};
}

inline std::vector<C_FRAME_DATA> bent_chain_cvs()
{
    const double h = std::sqrt(0.5);
    return {joint(0.0, vector(1, 0, 0), vector(0, 1, 0)), joint(0.5, vector(h, h, 0), vector(-h, h, 0)),
            joint(1.0, vector(0, 1, 0), vector(-1, 0, 0))};
}

}  // namespace fixtures

#include "spline_frames.h"

#include "spline_fit.h"
#include "spline_test_support.h"
#include "vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using spline_test::P;
using spline_test::Spline;
using spline_test::expect_vector_near;
using spline_test::frame_data_about_x;

const double DEG = M_PI / 180.0;

void expect_orthonormal(const C_FRAME& f, double eps)
{
    EXPECT_NEAR(vector_length(&f.tangent), 1.0, eps);
    EXPECT_NEAR(vector_length(&f.normal), 1.0, eps);
    EXPECT_NEAR(dot_product(&f.tangent, &f.normal), 0.0, eps);
    C_VECTOR b;
    cross_product(&b, &f.tangent, &f.normal);
    expect_vector_near(f.binormal, b, eps);
}

// A helix of two and a half turns, fitted through points on it.
void make_helix(C_PIECEWISE_SPLINE* spline)
{
    std::vector<C_POINT> points;
    for (int i = 0; i <= 20; ++i) {
        const double a = i * 0.8;
        points.push_back(P(std::cos(a), std::sin(a), 0.3 * a));
    }
    std::vector<C_CUBIC_BEZIER> beziers(points.size() - 1);
    ASSERT_EQ(fit_beziers_through_points(beziers.data(), points.data(), static_cast<int>(points.size())), 0);
    ASSERT_EQ(set_spline_beziers(spline, beziers.data(), static_cast<int>(beziers.size())), 0);
    spline_test::build_caches(spline);
    // The first CV's frame: tangent along the helix, normal towards its axis. An exact tangent
    // needs no alignment, so the frames stay orthonormal to rounding.
    C_FRAME_DATA fd = frame_data_about_x(0.0, 0.0);
    get_spline_tangent(&fd.frame.tangent, spline, 0.0);
    normalize_vector(&fd.frame.tangent, &fd.frame.tangent);
    const C_VECTOR up{0, 0, 1};
    cross_product(&fd.frame.binormal, &fd.frame.tangent, &up);
    normalize_vector(&fd.frame.binormal, &fd.frame.binormal);
    cross_product(&fd.frame.normal, &fd.frame.binormal, &fd.frame.tangent);
    spline_test::set_frame_data(spline, {fd, frame_data_about_x(1.0, 0.0)});
}

TEST(SplineFrames, StraightSplineKeepsTheFirstFrame)
{
    Spline s;
    spline_test::set_polyline(s.get(), {P(0, 0), P(1, 0), P(2, 0), P(3, 0)});
    spline_test::build_caches(s.get());
    spline_test::set_frame_data(s.get(), {frame_data_about_x(0.0, 0.0), frame_data_about_x(0.5, 0.0),
                                          frame_data_about_x(1.0, 0.0)});
    ASSERT_EQ(build_spline_frame_cache(s.get()), 0);
    ASSERT_EQ(s->frame_cache_size, 151);
    for (int i = 0; i < s->frame_cache_size; ++i) {
        const C_FRAME& f = s->frame_cache[i];
        EXPECT_TRUE(frames_equal(&f, &s->frame_data_list[0].frame, 0)) << i;
        EXPECT_DOUBLE_EQ(f.spline_param, i / 150.0);
    }
    ASSERT_EQ(s->num_joint_frame_adjustments, 3);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s->joint_frame_adjustments[j], 0.0);
}

TEST(SplineFrames, CacheIsRotationMinimisingOnAHelix)
{
    Spline s;
    make_helix(s.get());
    ASSERT_EQ(build_spline_frame_cache(s.get()), 0);
    ASSERT_EQ(s->frame_cache_size, 20 * 50 + 1);
    double largest_twist = 0.0;
    double total_twist = 0.0;
    double largest_turn = 0.0;
    for (int i = 0; i < s->frame_cache_size; ++i) {
        const C_FRAME& f = s->frame_cache[i];
        expect_orthonormal(f, 1e-9);
        C_VECTOR t;
        get_spline_tangent(&t, s.get(), f.spline_param);
        normalize_vector(&t, &t);
        expect_vector_near(f.tangent, t, 1e-12);
        if (i == 0) continue;
        // A rotation-minimising frame does not spin about its tangent: from one entry to the
        // next the normal moves (almost) only along the tangent. The helix's own (Frenet)
        // frame turns by its torsion, about 4e-3 rad per entry here.
        const C_FRAME& e = s->frame_cache[i - 1];
        C_VECTOR dn, b;
        subtract_vectors(&dn, &f.normal, &e.normal);
        add_vectors(&b, &f.binormal, &e.binormal);
        const double twist = dot_product(&dn, &b) / 2;
        largest_twist = std::fmax(largest_twist, std::fabs(twist));
        total_twist += twist;
        largest_turn = std::fmax(largest_turn, vector_length(&dn));
    }
    EXPECT_LT(largest_twist, 1e-6);
    EXPECT_LT(std::fabs(total_twist), 1e-4);  // the Frenet frame turns by about 4.6 rad here
    EXPECT_GT(largest_turn, 1e-3);  // the frame does turn with the curve
}

TEST(SplineFrames, LookupAtAndBetweenEntries)
{
    Spline s;
    make_helix(s.get());
    ASSERT_EQ(build_spline_frame_cache(s.get()), 0);
    C_FRAME f;
    for (int i : {0, 1, 333, 1000}) {
        get_spline_frame(&f, s.get(), s->frame_cache[i].spline_param);
        EXPECT_EQ(std::memcmp(&f, &s->frame_cache[i], sizeof(C_FRAME)), 0) << i;
    }
    const double u = 333.5 / 1000;
    get_spline_frame(&f, s.get(), u);
    EXPECT_EQ(f.spline_param, u);
    expect_orthonormal(f, 1e-9);
    // Half way between two entries, the frame lies between them.
    C_VECTOR mid;
    add_vectors(&mid, &s->frame_cache[333].normal, &s->frame_cache[334].normal);
    normalize_vector(&mid, &mid);
    expect_vector_near(f.normal, mid, 1e-4);
    C_VECTOR t;
    get_spline_tangent(&t, s.get(), u);
    normalize_vector(&t, &t);
    expect_vector_near(f.tangent, t, 1e-15);
}

TEST(SplineFrames, AlignFrameToTangent)
{
    const C_FRAME start = frame_data_about_x(0.0, 0.3).frame;
    struct Case {
        double angle;  // from the tangent to the target, about +Z
        bool turns;
    } cases[] = {{0.5e-5, false}, {0.0, false}, {1e-3, true}, {0.7, true}, {2.5, true}};
    for (const Case& c : cases) {
        C_FRAME f = start;
        const C_VECTOR target{std::cos(c.angle), std::sin(c.angle), 0};
        align_frame_to_tangent(&f, &target);
        if (!c.turns) {
            EXPECT_EQ(std::memcmp(&f, &start, sizeof(C_FRAME)), 0) << c.angle;
            continue;
        }
        // The angle comes from the core's fast arc cosine: a residual of a few 1e-5 rad stays.
        C_VECTOR d;
        subtract_vectors(&d, &f.tangent, &target);
        EXPECT_LT(vector_length(&d), 1e-4) << c.angle;
        expect_orthonormal(f, 1e-12);
        EXPECT_EQ(f.spline_param, start.spline_param);
    }
    // The axes keep their lengths.
    C_FRAME scaled = start;
    scale_vector(&scaled.normal, &scaled.normal, 2.0);
    const C_VECTOR target{0, 1, 0};
    align_frame_to_tangent(&scaled, &target);
    EXPECT_NEAR(vector_length(&scaled.normal), 2.0, 1e-12);
}

struct AdjustmentCase {
    const char* name;
    std::vector<C_FRAME_DATA> frame_data;
    std::vector<double> expected_degrees;
};

class JointFrameAdjustments : public testing::TestWithParam<AdjustmentCase> {};

void PrintTo(const AdjustmentCase& c, std::ostream* os) { *os << c.name; }

TEST_P(JointFrameAdjustments, FollowTheCVsContinuously)
{
    Spline s;
    spline_test::set_polyline(s.get(), {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)});
    spline_test::build_caches(s.get());
    spline_test::set_frame_data(s.get(), GetParam().frame_data);
    ASSERT_EQ(build_spline_frame_cache(s.get()), 0);
    const std::vector<double>& expected = GetParam().expected_degrees;
    ASSERT_EQ(s->num_joint_frame_adjustments, static_cast<int>(expected.size()));
    for (size_t j = 0; j < expected.size(); ++j) EXPECT_NEAR(s->joint_frame_adjustments[j], expected[j] * DEG, 1e-9) << j;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JointFrameAdjustments,
    testing::Values(
        AdjustmentCase{"half_turn_neighbours",
                       {frame_data_about_x(0, 0), frame_data_about_x(0.5, 170 * DEG), frame_data_about_x(1, -170 * DEG)},
                       {0, 170, 190}},
        AdjustmentCase{"whole_turns",
                       {frame_data_about_x(0, 0), frame_data_about_x(0.25, 100 * DEG), frame_data_about_x(0.5, -160 * DEG),
                        frame_data_about_x(0.75, -60 * DEG), frame_data_about_x(1, 40 * DEG)},
                       {0, 100, 200, 300, 400}},
        AdjustmentCase{"unwinding",
                       {frame_data_about_x(0, 0), frame_data_about_x(0.25, -120 * DEG), frame_data_about_x(0.5, 120 * DEG),
                        frame_data_about_x(0.75, 0), frame_data_about_x(1, -100 * DEG)},
                       {0, -120, -240, -360, -460}},
        AdjustmentCase{"inherit_and_skipped",
                       {frame_data_about_x(0, 30 * DEG), frame_data_about_x(0.25, 170 * DEG, 1, 1),
                        frame_data_about_x(0.5, 90 * DEG, 0), frame_data_about_x(1, -170 * DEG)},
                       {0, 0, 160}}),  // -170 against the spline frame's 30 is -200, a turn from 160
    [](const testing::TestParamInfo<AdjustmentCase>& info) { return info.param.name; });

TEST(SplineFrames, AdjustmentOfATiltedCVFrame)
{
    // A CV frame whose tangent leaves the spline is first turned onto it.
    Spline s;
    spline_test::set_polyline(s.get(), {P(0, 0), P(1, 0), P(2, 0)});
    spline_test::build_caches(s.get());
    C_FRAME_DATA tilted = frame_data_about_x(1.0, 0.0);
    C_ROTATION_MATRIX tilt;
    const C_VECTOR z{0, 0, 1};
    axis_angle_rotation_matrix(&tilt, &z, 0.2);
    C_FRAME turned = frame_data_about_x(1.0, 60 * DEG).frame;
    rotate_frame(&tilted.frame, &tilt, &turned);
    spline_test::set_frame_data(s.get(), {frame_data_about_x(0, 0), tilted});
    ASSERT_EQ(build_spline_frame_cache(s.get()), 0);
    EXPECT_NEAR(s->joint_frame_adjustments[1], 60 * DEG, 1e-4);
}

TEST(SplineFrames, JointFrameData)
{
    Spline s;
    C_FRAME_DATA* out = nullptr;
    spline_test::set_frame_data(s.get(), {frame_data_about_x(0, 0, 0)});
    EXPECT_EQ(get_joint_frame_data(&out, s.get(), 1), FRAME_DATA_NOT_FOUND_ERROR);
    // Joint, joint, bone CV, joint.
    spline_test::set_frame_data(s.get(), {frame_data_about_x(0, 0, 0), frame_data_about_x(0.3, 0),
                                          frame_data_about_x(0.6, 0, 0), frame_data_about_x(1, 0)});
    struct Case {
        int n;
        int code;
        int index;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 3}, {3, FRAME_DATA_NOT_FOUND_ERROR, -1}};
    for (const Case& c : cases) {
        out = nullptr;
        EXPECT_EQ(get_joint_frame_data(&out, s.get(), c.n), c.code) << c.n;
        if (c.index >= 0) {
            EXPECT_EQ(out, &s->frame_data_list[c.index]) << c.n;
        }
    }
}

TEST(SplineFrames, TwistedFramesMeetTheTarget)
{
    Spline s;
    make_helix(s.get());
    ASSERT_EQ(build_spline_frame_cache(s.get()), 0);
    const double u0 = 0.2, u1 = 0.6;
    const int count = static_cast<int>(std::ceil((u1 - u0) * 1000 + 1));
    std::vector<C_FRAME> frames(count);
    C_FRAME start, target;
    get_spline_frame(&start, s.get(), u0);
    get_spline_frame(&target, s.get(), u1);
    twist_frame(&target, 1.1);
    build_twisted_frames(frames.data(), s.get(), &start, &target, u0, u1);
    expect_vector_near(frames[0].normal, start.normal, 1e-12);
    EXPECT_EQ(frames[count - 1].spline_param, u0 + (count - 1) / 1000.0);
    expect_vector_near(frames[count - 1].normal, target.normal, 2e-4);
    // The twist grows along the range: half way it is about half of the total.
    C_FRAME plain;
    get_spline_frame(&plain, s.get(), frames[count / 2].spline_param);
    const double half = signed_angle_about_axis(&plain.normal, &frames[count / 2].normal, &plain.tangent);
    EXPECT_NEAR(half, 0.55, 0.02);
}

TEST(SplineFrames, TwistAndWrap)
{
    C_FRAME f = frame_data_about_x(0, 0).frame;
    twist_frame(&f, 90 * DEG);
    expect_vector_near(f.normal, C_VECTOR{0, 0, 1}, 1e-15);
    expect_vector_near(f.tangent, C_VECTOR{1, 0, 0}, 1e-15);
    struct Case {
        double a, b, expected;
    } cases[] = {{0, 3 * M_PI / 2, -M_PI / 2}, {0, -M_PI, -M_PI}, {0, M_PI, -M_PI}, {10, 0.5, 0.5 + 4 * M_PI}};
    for (const Case& c : cases) EXPECT_NEAR(wrap_angle_near(c.a, c.b), c.expected, 1e-12) << c.a << " " << c.b;
}

// Two straight segments of lengths 1 and 3; bones start at 0 and 0.25.
void make_two_bones(C_PIECEWISE_SPLINE* spline)
{
    spline_test::set_polyline(spline, {P(0, 0), P(1, 0), P(4, 0)});
    spline_test::build_caches(spline);
    spline_test::set_bones(spline, {0.0, 0.25});
}

TEST(BoneParams, ConversionsFollowArcLength)
{
    Spline s;
    make_two_bones(s.get());
    struct Case {
        double u, bone;
    } cases[] = {{0.0, 0.0}, {0.125, 0.5}, {0.25, 1.0}, {0.75, 1.5714285714285714}, {1.0, 2.0}};
    // Bone to spline goes through the segments' reverse length caches, whose entries are found
    // by bisection to 1e-8 of the segment's length; the way back is exact on the length cache.
    for (const Case& c : cases) {
        EXPECT_NEAR(get_bone_param_from_spline_param(s.get(), c.u), c.bone, 1e-12) << c.u;
        EXPECT_NEAR(get_spline_param_from_bone_param(s.get(), c.bone), c.u, 1e-8) << c.bone;
        EXPECT_NEAR(get_spline_param_from_bone_param_exact(s.get(), c.bone), c.u, 1e-9) << c.bone;
    }
    // Round trip everywhere but in the length-cache interval that straddles the segment
    // boundary, where the cache's interpolation bends the mapping.
    for (int i = 1; i < 200; ++i) {
        const double u = i / 200.0;
        if (u > 29.0 / 59 && u < 30.0 / 59) continue;
        const double b = get_bone_param_from_spline_param(s.get(), u);
        EXPECT_NEAR(get_spline_param_from_bone_param(s.get(), b), u, 1e-8) << u;
    }
}

TEST(BoneParams, OutOfRangeBoneParamsAreClamped)
{
    Spline s;
    make_two_bones(s.get());
    struct Case {
        double bone, u;
    } cases[] = {{-1.0, 0.0}, {-1e-9, 0.0}, {2.0, 1.0}, {2.0000001, 1.0}, {7.5, 1.0}, {NAN, 0.0}};
    for (const Case& c : cases) EXPECT_NEAR(get_spline_param_from_bone_param(s.get(), c.bone), c.u, 1e-8) << c.bone;
    for (const Case& c : cases) EXPECT_NEAR(get_spline_param_from_bone_param_exact(s.get(), c.bone), c.u, 1e-9);

    // Without bones nothing is read: every bone parameter is the end, every u bone 0.
    Spline boneless;
    spline_test::set_polyline(boneless.get(), {P(0, 0), P(1, 0)});
    spline_test::build_caches(boneless.get());
    EXPECT_EQ(get_spline_param_from_bone_param(boneless.get(), 0.5), 1.0);
    EXPECT_EQ(get_bone_param_from_spline_param(boneless.get(), 0.5), 0.0);
    boneless->num_bones = 3;  // a count without its array
    EXPECT_EQ(get_spline_param_from_bone_param(boneless.get(), 0.5), 1.0);
    EXPECT_EQ(get_bone_param_from_spline_param(boneless.get(), 0.5), 0.0);
}

TEST(BoneParams, LengthFractions)
{
    Spline s;
    make_two_bones(s.get());
    double values[2];
    get_bone_length_fractions(values, s.get());
    EXPECT_NEAR(values[0], 0.0, 1e-15);
    EXPECT_NEAR(values[1], 0.125, 1e-15);  // a quarter of the parameter range, an eighth of the length
    struct Case {
        double x, bone;
    } cases[] = {{0.0, 0.0}, {0.0625, 0.5}, {0.125, 1.0}, {0.5625, 1.5}, {1.0, 2.0}};
    for (const Case& c : cases) EXPECT_NEAR(get_bone_param_from_length_fraction(s.get(), c.x, values), c.bone, 1e-12);
}

}  // namespace

/*
 * Tests for spline fitting and editing. The fit routines turn points into chains of cubic Béziers,
 * with straight, refused and C2 cases and helper maths; y-over-x curves get handles that do not
 * overshoot and a lookup from x to curve parameter. Twist values are read between CVs by bone
 * parameter, and splines are split and then joined with a bridge segment. The Spline wrapper and
 * the spline_test helpers build polylines, caches, bones and frame data, and these set-ups run in
 * the order each test needs.
 */
#include "spline_fit.h"

#include "spline_frames.h"
#include "spline_test_support.h"
#include "vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using spline_test::P;
using spline_test::Spline;
using spline_test::expect_point_near;
using spline_test::expect_vector_near;

TEST(SplineFit, StraightCases)
{
    // Two points: one straight segment with the stored handle fractions.
    const C_POINT two[] = {P(0, 0, 0), P(3, 6, 9)};
    C_CUBIC_BEZIER b[2];
    // The length is set beforehand so the later check shows that fitting resets it to zero.
    b[0].length_ = 4.0;
    ASSERT_EQ(fit_beziers_through_points(b, two, 2), 0);
    // Exact equality holds only while the fit multiplies by these same truncated fractions;
    // switching them to 1.0/3 would fail this check.
    EXPECT_EQ(b[0].p2.x, 3 * 0.333333333);
    EXPECT_EQ(b[0].p3.z, 9 * 0.666666666);
    EXPECT_EQ(b[0].length_, 0.0);
    expect_point_near(b[0].p4, two[1], 0.0);

    // Three collinear, evenly spaced points: handles on the line at thirds of each chord.
    const C_POINT three[] = {P(0, 0, 0), P(1, 2, 2), P(2, 4, 4)};
    // Each chord here is (1,2,2), of length 3, so the handles sit at 1/3 and 2/3 of it. For
    // example, the first segment's p2 is (1/3, 2/3, 2/3).
    ASSERT_EQ(fit_beziers_through_points(b, three, 3), 0);
    const C_POINT expected[2][4] = {{three[0], P(1.0 / 3, 2.0 / 3, 2.0 / 3), P(2.0 / 3, 4.0 / 3, 4.0 / 3), three[1]},
                                    {three[1], P(4.0 / 3, 8.0 / 3, 8.0 / 3), P(5.0 / 3, 10.0 / 3, 10.0 / 3), three[2]}};
    for (int i = 0; i < 2; ++i) {
        expect_point_near(b[i].p1, expected[i][0], 1e-15);
        expect_point_near(b[i].p2, expected[i][1], 1e-14);
        expect_point_near(b[i].p3, expected[i][2], 1e-14);
        expect_point_near(b[i].p4, expected[i][3], 1e-15);
    }
}

TEST(SplineFit, RefusedInputs)
{
    // Four slots cover the largest case: four points give three segments.
    C_CUBIC_BEZIER b[4];
    struct Case {
        const char* what;
        std::vector<C_POINT> points;
        int code;
    } cases[] = {
        {"first two coincide", {P(0, 0), P(0, 0), P(1, 1), P(2, 0)}, DEGENERATE_SPLINE_ERROR},
        {"last two coincide", {P(0, 0), P(1, 1), P(2, 0), P(2, 0)}, DEGENERATE_SPLINE_ERROR},
        {"one point", {P(0, 0)}, NOT_ENOUGH_CVS_ERROR},
        {"no point", {}, NOT_ENOUGH_CVS_ERROR},
    };
    for (const Case& c : cases) {
        // Coinciding end pairs make a zero-length end chord and are refused as degenerate. Fewer
        // than two points cannot form a segment.
        EXPECT_EQ(fit_beziers_through_points(b, c.points.data(), static_cast<int>(c.points.size())), c.code)
            << c.what;
    }
}

TEST(SplineFit, C2ThroughPoints)
{
    const std::vector<C_POINT> points = {P(0, 0, 0), P(1, 2, 0), P(3, 2, 1), P(4, -1, 2), P(6, 0, 2), P(7, 3, 0)};
    const int n = static_cast<int>(points.size());
    // n points yield n-1 segments.
    std::vector<C_CUBIC_BEZIER> b(n - 1);
    ASSERT_EQ(fit_beziers_through_points(b.data(), points.data(), n), 0);
    for (int i = 0; i < n - 1; ++i) {
        expect_point_near(b[i].p1, points[i], 0.0);
        expect_point_near(b[i].p4, points[i + 1], 0.0);
        EXPECT_EQ(b[i].reverse_length_cache, nullptr);
    }
    // At every interior join the first and second derivatives must match, which is C2 continuity.
    // The second-derivative tolerance is looser because those values are larger.
    for (int i = 1; i < n - 1; ++i) {
        C_VECTOR d1a, d1b, d2a, d2b;
        get_bezier_tangent(&d1a, &b[i - 1], 1.0);
        get_bezier_tangent(&d1b, &b[i], 0.0);
        get_bezier_second_derivative(&d2a, &b[i - 1], 1.0);
        get_bezier_second_derivative(&d2b, &b[i], 0.0);
        expect_vector_near(d1a, d1b, 1e-13);
        expect_vector_near(d2a, d2b, 1e-12);
    }
    // The end handles mirror the blended direction of the two end chords about the end chord.
    C_VECTOR start, end;
    // The start tangent is given only the array pointer, while the end tangent also needs the
    // count to find the last points.
    ASSERT_EQ(start_tangent_of_points(&start, points.data()), 0);
    ASSERT_EQ(end_tangent_of_points(&end, points.data(), n), 0);
    C_VECTOR h;
    subtract_points(&h, &b[0].p2, &b[0].p1);
    expect_vector_near(h, start, 1e-15);
    subtract_points(&h, &b[n - 2].p4, &b[n - 2].p3);
    expect_vector_near(h, end, 1e-15);
    C_VECTOR chord;
    subtract_points(&chord, &points[1], &points[0]);
    // The first chord is (1,2,0), of length √5, so the start handle has length √5/3.
    EXPECT_NEAR(vector_length(&start), vector_length(&chord) / 3, 1e-15);
}

TEST(SplineFit, Helpers)
{
    C_VECTOR out;
    const C_VECTOR x{2, 0, 0}, y{0, 5, 0};
    // Inputs of lengths 2 and 5 with equal weights still give a unit vector at 45°, so blending
    // here matches unit directions mixed and renormalised.
    blend_directions(&out, &x, &y, 1.0, 1.0);
    expect_vector_near(out, C_VECTOR{M_SQRT1_2, M_SQRT1_2, 0}, 1e-15);
    const C_VECTOR v{1, 2, 3};
    // A half turn about the x axis keeps the x component and negates y and z.
    rotate_vector_half_turn(&out, &v, &x);
    expect_vector_near(out, C_VECTOR{1, -2, -3}, 1e-15);
    // The ends map exactly to 0 and 1 and the middle to 0.5.
    EXPECT_EQ(smoothstep_cos(0.0), 0.0);
    EXPECT_NEAR(smoothstep_cos(0.5), 0.5, 1e-15);
    EXPECT_EQ(smoothstep_cos(1.0), 1.0);
}

TEST(YxCurves, HandlesDoNotOvershoot)
{
    struct Case {
        const char* what;
        // Case names refer to where y1 lies between the neighbour values 0 and y2.
        double y1;        // the middle point is (1, y1), the ends (0, 0) and (2, 1) unless level
        double y2;
        // The "midway" value 0.5 is the slope of the chord from (0,0) to (2,1). The next two cases
        // expect it damped by the same factor whether y1 is near 0 or near 1.
        double slope;     // expected slope through the middle point
    } cases[] = {
        {"local extreme", 1.0, 0.0, 0.0},
        {"midway", 0.5, 1.0, 0.5},
        {"near the first neighbour", 0.1, 1.0, 0.5 * (1 - std::cos(0.25 * M_PI)) / 2},
        {"near the second neighbour", 0.9, 1.0, 0.5 * (1 - std::cos(0.25 * M_PI)) / 2},
        {"level with a neighbour", 1.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        const C_POINT points[] = {P(0, 0, 7), P(1, c.y1, 7), P(2, c.y2, 7)};
        C_CUBIC_BEZIER b[2];
        // The inputs lie at z = 7, yet every output z is expected to be 0.
        ASSERT_EQ(fit_bezier_handles(b, points, 3), 0) << c.what;
        // Inner handles sit a third of the way in x, so their y offsets equal slope/3.
        EXPECT_NEAR(b[0].p3.x, 2.0 / 3, 1e-15);
        EXPECT_NEAR(b[1].p2.x, 4.0 / 3, 1e-15);
        EXPECT_NEAR(b[1].p2.y, c.y1 + c.slope / 3, 1e-15) << c.what;
        EXPECT_NEAR(b[0].p3.y, c.y1 - c.slope / 3, 1e-15) << c.what;
        // Outer handles on the chords at thirds; every z on the plane.
        EXPECT_NEAR(b[0].p2.y, c.y1 / 3, 1e-15);
        EXPECT_NEAR(b[1].p3.y, c.y1 + 2 * (c.y2 - c.y1) / 3, 1e-15);
        for (const C_CUBIC_BEZIER& s : b) {
            for (const C_POINT* p : {&s.p1, &s.p2, &s.p3, &s.p4}) EXPECT_EQ(p->z, 0.0) << c.what;
        }
    }
    // Neighbours sharing their x give no slope.
    const C_POINT folded[] = {P(0, 0), P(1, 0.5), P(0, 1)};
    C_CUBIC_BEZIER b[2];
    EXPECT_EQ(fit_bezier_handles(b, folded, 3), DEGENERATE_SPLINE_ERROR);
}

TEST(YxCurves, SplineThroughPointsAndParamAtX)
{
    Spline curve;
    const C_POINT points[] = {P(0, 0), P(1, 1), P(3, 0), P(4, 2)};
    // Four points give three segments, each covering a third of the parameter range.
    ASSERT_EQ(init_spline_through_points(curve.get(), points, 4), 0);
    ASSERT_EQ(curve->num_beziers, 3);
    struct Case {
        double x;
        int code;
        double u;  // NAN: only the curve's x is checked
    } cases[] = {{0.0, 0, 0.0}, {1.0, 0, 1.0 / 3}, {3.0, 0, 2.0 / 3}, {4.0, 0, 1.0}, {2.2, 0, NAN}, {3.5, 0, NAN},
                 {-0.5, CONVERGENCE_ERROR, 0}, {4.5, CONVERGENCE_ERROR, 0}};
    for (const Case& c : cases) {
        // The sentinel shows that failing lookups leave the output untouched.
        double u = -7.0;
        ASSERT_EQ(get_spline_param_at_x(&u, curve.get(), c.x, 1e-12), c.code) << c.x;
        if (c.code != 0) {
            EXPECT_EQ(u, -7.0);  // left unchanged
            continue;
        }
        if (!std::isnan(c.u)) {
            EXPECT_NEAR(u, c.u, 1e-12) << c.x;
        }
        C_POINT p;
        get_spline_point(&p, curve.get(), u);
        // The position check is looser than the 1e-12 solve tolerance because an error in u is
        // scaled by dx/du.
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.x;
    }
    // The values pass through the points.
    double u;
    ASSERT_EQ(get_spline_param_at_x(&u, curve.get(), 3.0, 1e-12), 0);
    C_POINT p;
    get_spline_point(&p, curve.get(), u);
    EXPECT_NEAR(p.y, 0.0, 1e-12);

    Spline empty;
    // A spline without segments also reports CONVERGENCE_ERROR instead of a parameter.
    EXPECT_EQ(get_spline_param_at_x(&u, empty.get(), 1.0, 1e-12), CONVERGENCE_ERROR);
}

TEST(YxCurves, TooFewPointsAreRefused)
{
    const C_POINT one[] = {P(2, 3)};
    // A count of 0 or 1 is refused and leaves the spline without segments.
    for (int count : {1, 0}) {
        Spline curve;
        EXPECT_EQ(init_spline_through_points(curve.get(), one, count), NOT_ENOUGH_CVS_ERROR);
        EXPECT_EQ(curve->beziers, nullptr);
        EXPECT_EQ(curve->num_beziers, 0);
    }
    Spline line;
    const C_POINT two[] = {P(0, 0), P(3, 3)};
    // Two points are enough and give a single segment.
    ASSERT_EQ(init_spline_through_points(line.get(), two, 2), 0);
    EXPECT_EQ(line->num_beziers, 1);
}

TEST(TwistCurves, TwistBetweenCVsByBoneParam)
{
    // Segments of lengths 1 and 3, bones from 0 and 0.25; CVs at 0, 0.25 and 1.
    Spline s;
    // Segment lengths 1 and 3 make 4 in all, so the middle CV sits at arc fraction 0.25.
    spline_test::set_polyline(s.get(), {P(0, 0), P(1, 0), P(4, 0)});
    spline_test::build_caches(s.get());
    spline_test::set_bones(s.get(), {0.0, 0.25});
    std::vector<C_FRAME_DATA> cvs = {spline_test::frame_data_about_x(0, 0), spline_test::frame_data_about_x(0.25, 0),
                                     spline_test::frame_data_about_x(1, 0)};
    cvs[0].twist = 0.0;
    cvs[1].twist = 1.0;
    cvs[2].twist = 3.0;
    spline_test::set_frame_data(s.get(), cvs);
    struct Case {
        double bone, u;
        int code;
        double twist;
    } cases[] = {
        {0.0, 0.0, 0, 0.0},   {1.0, 0.25, 0, 1.0},  {0.5, 0.125, 0, 0.5}, {1.5, 0.65, 0, 2.0},
        {2.0, 1.0, 0, 3.0},   {0.0, -0.1, PARAMETER_OUT_OF_RANGE_ERROR, 0}, {2.0, 1.1, PARAMETER_OUT_OF_RANGE_ERROR, 0},
    };
    for (const Case& c : cases) {
        double twist = -9.0;
        ASSERT_EQ(get_twist_at_param(&twist, s.get(), c.bone, c.u), c.code) << c.u;
        if (c.code == 0) {
            EXPECT_NEAR(twist, c.twist, 1e-12) << c.u;
        }
    }
    Spline bare;
    double twist;
    // A spline with no bones or frame data is refused with the out-of-range code.
    EXPECT_EQ(get_twist_at_param(&twist, bare.get(), 0.0, 0.5), PARAMETER_OUT_OF_RANGE_ERROR);
}

TEST(SplitAndJoin, SplitPiecesFollowTheSpline)
{
    Spline s, first, second;
    spline_test::set_control_points(s.get(), spline_test::curved_two_segments());
    // The source has two segments, each spanning half the parameter range, so 0.8 is local 0.6 of
    // the second segment. The first piece keeps two segments and the second piece gets one.
    ASSERT_EQ(split_spline(first.get(), second.get(), s.get(), 0.8), 0);
    ASSERT_EQ(first->num_beziers, 2);
    ASSERT_EQ(second->num_beziers, 1);
    // The uncut first segment is copied byte for byte.
    EXPECT_EQ(std::memcmp(&first->beziers[0], &s->beziers[0], sizeof(C_CUBIC_BEZIER)), 0);
    C_POINT a, b;
    for (double f : {0.0, 0.3, 0.5, 0.7, 1.0}) {
        // first: the whole first segment, then the second one up to its local 0.6;
        // second: the rest of the second segment.
        get_spline_point(&a, first.get(), f);
        // For f above 0.5, the first piece's second segment runs at local 2f-1, which maps to 0.5
        // + 0.5·0.6·(2f-1) in the source. For example, f = 0.7 maps to 0.62.
        get_spline_point(&b, s.get(), f <= 0.5 ? f : 0.5 + 0.3 * (2 * f - 1));
        expect_point_near(a, b, 1e-12);
        get_spline_point(&a, second.get(), f);
        // The second piece's range [0,1] maps onto the source's remaining [0.8, 1].
        get_spline_point(&b, s.get(), 0.8 + 0.2 * f);
        expect_point_near(a, b, 1e-12);
    }
}

TEST(SplitAndJoin, JoinWithABridge)
{
    struct Case {
        std::vector<C_POINT> first;
        std::vector<C_POINT> second;
        int segments;
    } cases[] = {
        {{P(0, 0), P(10, 0)}, {P(11, 1), P(11, 11)}, 3},
        {{P(0, 0), P(5, 0), P(10, 0)}, {P(11, 1), P(11, 6), P(11, 11)}, 5},
    };
    for (const Case& c : cases) {
        Spline first, second, out;
        spline_test::set_polyline(first.get(), c.first);
        spline_test::set_polyline(second.get(), c.second);
        // With arguments 1.0 and 0.6666, the expected bridge starts and ends 1 unit inside the
        // pieces and has handles 0.6666 long.
        ASSERT_EQ(join_splines_with_bridge(out.get(), first.get(), second.get(), 1.0, 0.6666), 0);
        // Each piece keeps its segments, and one bridge is added between them: 1+1+1 or 2+1+2.
        ASSERT_EQ(out->num_beziers, c.segments);
        // The pieces have equal segment counts, so the bridge is the middle segment.
        const C_CUBIC_BEZIER& bridge = out->beziers[c.segments / 2];
        // The bridge spans the gap: it starts 1 before the first's end, ends 1 after the
        // second's start, and its handles follow the cut ends' tangents.
        expect_point_near(bridge.p1, P(9, 0), 1e-7);
        expect_point_near(bridge.p4, P(11, 2), 1e-7);
        C_VECTOR h1, h2;
        subtract_points(&h1, &bridge.p2, &bridge.p1);
        subtract_points(&h2, &bridge.p4, &bridge.p3);
        // The start handle follows the first piece's end direction (+x) and the end handle follows
        // the second piece's start direction (+y).
        expect_vector_near(h1, C_VECTOR{0.6666, 0, 0}, 1e-12);
        expect_vector_near(h2, C_VECTOR{0, 0.6666, 0}, 1e-12);
        // The pieces meet the bridge.
        expect_point_near(out->beziers[c.segments / 2 - 1].p4, bridge.p1, 0.0);
        expect_point_near(out->beziers[c.segments / 2 + 1].p1, bridge.p4, 0.0);
        expect_point_near(out->beziers[0].p1, P(0, 0), 0.0);
        // The far end is compared with a small tolerance, not exactly.
        expect_point_near(out->beziers[c.segments - 1].p4, P(11, 11), 1e-15);
    }
}

}  // namespace

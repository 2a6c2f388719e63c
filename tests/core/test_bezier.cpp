/*
 * Checks the cubic Bezier routines against hand-worked numbers and against each other. Most tests
 * build segments by value through a local helper and reuse one curved segment whose derivatives
 * and curvature are worked out by hand and whose length matches the constant in the support
 * header. Other tests compare one routine with another: split pieces against the whole curve,
 * derivatives against central differences of points, and found params against measured lengths.
 * The cached length_ and the owned reverse_length_cache come up again and again, and the tests
 * check when they are reset, reused or copied.
 */
#include "bezier.h"

#include "spline_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using spline_test::P;
using spline_test::expect_point_near;

// Wraps init_bezier_from_points so a segment can be built as a value in one expression; the four
// points become p1 to p4 in order.
C_CUBIC_BEZIER bezier(const C_POINT& a, const C_POINT& b, const C_POINT& c, const C_POINT& d)
{
    C_CUBIC_BEZIER out;
    init_bezier_from_points(&out, &a, &b, &c, &d);
    return out;
}

// Same control points as spline_test::curved_segment, so its quadrature length can be checked
// exactly against CURVED_SEGMENT_LENGTH.
C_CUBIC_BEZIER curved() { return bezier(P(0, 0), P(1, 3), P(5, -2), P(6, 1)); }

TEST(Bezier, PointAndDerivatives)
{
    const C_CUBIC_BEZIER b = curved();
    // Expected values follow from the Bernstein form, for example at t = 0: d1 = 3(p2 - p1) = (3,
    // 9) and d2 = 6(p1 - 2p2 + p3) = (18, -48); at t = 0.5 the point is (p1 + 3p2 + 3p3 + p4) / 8
    // = (3, 0.5), and d2 = 3((3, -8) + (-3, 8)) = (0, 0).
    struct Case {
        double t;
        C_POINT point;
        C_VECTOR d1;
        C_VECTOR d2;
    } cases[] = {
        {0.0, P(0, 0), {3, 9, 0}, {18, -48, 0}},
        {0.5, P(3, 0.5), {7.5, -3, 0}, {0, 0, 0}},
        {1.0, P(6, 1), {3, 9, 0}, {-18, 48, 0}},
    };
    for (const Case& c : cases) {
        C_POINT p = P(0, 0);
        // w is preset to a value the routine would never produce, so the check below shows only x,
        // y and z are written.
        p.w = 7.0;
        get_bezier_point(&p, &b, c.t);
        expect_point_near(p, c.point, 1e-14);
        EXPECT_EQ(p.w, 7.0);  // w is never written
        C_VECTOR d1, d2;
        get_bezier_tangent(&d1, &b, c.t);
        get_bezier_second_derivative(&d2, &b, c.t);
        EXPECT_NEAR(d1.x, c.d1.x, 1e-13) << c.t;
        EXPECT_NEAR(d1.y, c.d1.y, 1e-13) << c.t;
        EXPECT_NEAR(d2.x, c.d2.x, 1e-13) << c.t;
        EXPECT_NEAR(d2.y, c.d2.y, 1e-13) << c.t;
    }
    // The derivatives agree with central differences everywhere, off the plane too.
    const C_CUBIC_BEZIER s = bezier(P(0, 0, 1), P(2, 1, -1), P(3, -4, 2), P(-1, 2, 5));
    // For a cubic, the central difference of points differs from the tangent by h^2/6 times the
    // constant third derivative, about 1e-10 here, which is far inside the 1e-6 tolerance.
    const double h = 1e-5;
    // t takes 0.1, 0.3, 0.5, 0.7 and 0.9, so t - h and t + h stay inside [0, 1].
    for (double t = 0.1; t < 1.0; t += 0.2) {
        C_POINT a, c;
        C_VECTOR d1, da, dc, d2;
        get_bezier_point(&a, &s, t - h);
        get_bezier_point(&c, &s, t + h);
        get_bezier_tangent(&d1, &s, t);
        EXPECT_NEAR(d1.x, (c.x - a.x) / (2 * h), 1e-6);
        EXPECT_NEAR(d1.z, (c.z - a.z) / (2 * h), 1e-6);
        get_bezier_tangent(&da, &s, t - h);
        get_bezier_tangent(&dc, &s, t + h);
        get_bezier_second_derivative(&d2, &s, t);
        EXPECT_NEAR(d2.y, (dc.y - da.y) / (2 * h), 1e-5);
    }
}

TEST(Bezier, SplitPiecesFollowTheCurve)
{
    C_CUBIC_BEZIER b = curved();
    b.length_ = 3.0;  // a stale cache must not reach the pieces
    // At t = 0 the left piece collapses to p1, and at t = 1 the right piece collapses to p4; these
    // degenerate pieces must still evaluate correctly.
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        C_CUBIC_BEZIER left, right;
        split_bezier(&b, t, &left, &right);
        EXPECT_EQ(left.length_, 0.0);
        EXPECT_EQ(right.reverse_length_cache, nullptr);
        // The left piece at s matches the curve at s*t, and the right piece matches it at t + s(1
        // - t); for example, with t = 0.3 and s = 0.5 they match b at 0.15 and 0.65.
        for (double s = 0.0; s <= 1.0; s += 0.25) {
            C_POINT expected, got;
            get_bezier_point(&expected, &b, s * t);
            get_bezier_point(&got, &left, s);
            expect_point_near(got, expected, 1e-13);
            get_bezier_point(&expected, &b, t + s * (1 - t));
            get_bezier_point(&got, &right, s);
            expect_point_near(got, expected, 1e-13);
        }
    }
}

TEST(Bezier, LengthUnderTheStoredWeights)
{
    C_CUBIC_BEZIER b = curved();
    // Exact equality holds because the constant is this same quadrature's result, and the first
    // call stores it in length_.
    EXPECT_EQ(get_bezier_length(&b), spline_test::CURVED_SEGMENT_LENGTH);
    EXPECT_EQ(b.length_, spline_test::CURVED_SEGMENT_LENGTH);
    // The partial length at 1.0 must reproduce the full length exactly, and the partial length at
    // 0 is exactly 0.
    EXPECT_EQ(get_bezier_length_at(&b, 1.0), spline_test::CURVED_SEGMENT_LENGTH);
    EXPECT_EQ(get_bezier_length_at(&b, 0.0), 0.0);
    b.length_ = 42.0;  // a cached length is returned as it is
    EXPECT_EQ(get_bezier_length(&b), 42.0);

    // A straight segment with handles at thirds measures its chord times the weights' sum.
    C_CUBIC_BEZIER line = bezier(P(0, 0), P(1, 2, 2), P(2, 4, 4), P(3, 6, 6));
    // The chord from (0,0,0) to (3,6,6) is sqrt(9 + 36 + 36) = 9, and the speed is constant, so a
    // quarter of the param gives 2.25 times the same factor.
    EXPECT_NEAR(get_bezier_length(&line), 9.0 * 0.9999999998, 1e-14);
    EXPECT_NEAR(get_bezier_length_at(&line, 0.25), 2.25 * 0.9999999998, 1e-14);
    // The handles sit at thirds, so the control polygon is three legs of 3 each, which equals the
    // chord.
    EXPECT_DOUBLE_EQ(get_bezier_chord_length(&line), 9.0);
    EXPECT_DOUBLE_EQ(get_bezier_polygon_length(&line), 9.0);

    // A collapsed segment measures 0 and is measured again next time.
    C_CUBIC_BEZIER dot = bezier(P(1, 1), P(1, 1), P(1, 1), P(1, 1));
    EXPECT_EQ(get_bezier_length(&dot), 0.0);
    EXPECT_EQ(dot.length_, 0.0);
}

TEST(Bezier, ParamAtLengthByBisection)
{
    C_CUBIC_BEZIER b = curved();
    // Each round trip goes from param to length and back to param, and it is checked in length
    // space to 1e-7.
    for (double t : {0.1, 0.37, 0.5, 0.93}) {
        const double length = get_bezier_length_at(&b, t);
        const double found = get_bezier_param_at_length(&b, length);
        EXPECT_NEAR(get_bezier_length_at(&b, found), length, 1e-7) << t;
    }
    EXPECT_EQ(get_bezier_param_at_length(&b, 0.0), 0.0);
    // Past the end the search stays bounded and ends at the segment's end.
    EXPECT_NEAR(get_bezier_param_at_length(&b, 100.0), 1.0, 1e-7);
}

TEST(Bezier, Curvature)
{
    // k is preset to -1 so that the failing case further down can show k is left untouched.
    double k = -1.0;
    C_CUBIC_BEZIER line = bezier(P(0, 0), P(1, 1), P(2, 2), P(3, 3));
    for (double t : {0.0, 0.5, 1.0}) {
        // With collinear control points the first and second derivatives are parallel, so the
        // curvature is 0 at both ends and in the middle.
        ASSERT_EQ(get_bezier_curvature(&k, &line, t), 0);
        EXPECT_NEAR(k, 0.0, 1e-15);
    }
    C_CUBIC_BEZIER b = curved();
    // This uses the t = 0 derivatives from the PointAndDerivatives table: |3*(-48) - 9*18| = 306,
    // and |(3, 9)|^2 = 90.
    ASSERT_EQ(get_bezier_curvature(&k, &b, 0.0), 0);
    EXPECT_NEAR(k, 306.0 / std::pow(90.0, 1.5), 1e-14);  // |(3,9) x (18,-48)| / |(3,9)|^3

    // A handle on its end point leaves no first derivative there.
    C_CUBIC_BEZIER flat = bezier(P(0, 0), P(0, 0), P(2, 1), P(3, 0));
    k = -1.0;
    // With p2 equal to p1, d1 at 0 is 3(p2 - p1) = 0, so curvature is undefined and the error code
    // comes back instead.
    EXPECT_EQ(get_bezier_curvature(&k, &flat, 0.0), ZERO_DERIVATIVE_ERROR);
    EXPECT_EQ(k, -1.0);
}

TEST(Bezier, CopyDuplicatesTheCache)
{
    C_CUBIC_BEZIER src = curved();
    // The length 5.0 is not the segment's real length, so finding it in dst shows the cached value
    // was copied rather than measured again.
    src.length_ = 5.0;
    C_CUBIC_BEZIER dst;
    ASSERT_EQ(copy_bezier(&dst, &src), 0);
    EXPECT_EQ(dst.reverse_length_cache, nullptr);
    EXPECT_EQ(dst.reverse_length_cache_size, 0);
    EXPECT_EQ(dst.length_, 5.0);
    EXPECT_TRUE(beziers_equal(&dst, &src));

    // The cache is allocated the way the core allocates it, so free_bezier_cache can release it;
    // the values i/14 put 0.5 at index 7 and 1.0 at index 14.
    src.reverse_length_cache = static_cast<double*>(owned_array_alloc(sizeof(double) * 15));
    src.reverse_length_cache_size = 15;
    for (int i = 0; i < 15; ++i) src.reverse_length_cache[i] = i / 14.0;
    ASSERT_EQ(copy_bezier(&dst, &src), 0);
    ASSERT_NE(dst.reverse_length_cache, nullptr);
    // A distinct pointer shows dst got a buffer of its own instead of sharing src's.
    EXPECT_NE(dst.reverse_length_cache, src.reverse_length_cache);
    EXPECT_EQ(dst.reverse_length_cache_size, 15);
    EXPECT_EQ(dst.reverse_length_cache[7], 0.5);
    free_bezier_cache(&src);
    EXPECT_EQ(src.reverse_length_cache, nullptr);
    EXPECT_EQ(src.reverse_length_cache_size, 0);
    // dst's buffer is still readable after src's cache is freed, which confirms the copy is deep.
    EXPECT_EQ(dst.reverse_length_cache[14], 1.0);
    free_bezier_cache(&dst);
}

TEST(Bezier, EqualityToTolerance)
{
    const C_CUBIC_BEZIER a = curved();
    struct Case {
        double dy;
        int equal;
    } cases[] = {{0.0, 1}, {0.9e-7, 1}, {2e-7, 0}};
    for (const Case& c : cases) {
        C_CUBIC_BEZIER b = curved();
        b.p3.y += c.dy;
        b.p1.w = 5.0;  // w takes no part
        EXPECT_EQ(beziers_equal(&a, &b), c.equal) << c.dy;
    }
}

TEST(Bezier, ParamAtX)
{
    // The x coordinates at 0, 1/3, 2/3 and 1 make x(t) = t whatever y does, so the solved param
    // must equal x.
    const C_CUBIC_BEZIER linear = bezier(P(0, 5), P(1.0 / 3, -1), P(2.0 / 3, 2), P(1, 0));
    for (double x : {0.0, 0.2, 0.5, 0.75, 1.0}) {
        double t = -1;
        ASSERT_EQ(solve_bezier_param_at_x(&t, &linear, x, 1e-12), 0);
        EXPECT_NEAR(t, x, 1e-12);
    }
    // Beyond the segment's x range Newton cannot converge.
    double t = -1;
    // Standard output is captured and discarded around the failing call so it stays out of the
    // test log.
    testing::internal::CaptureStdout();
    EXPECT_EQ(solve_bezier_param_at_x(&t, &linear, 3.0, 1e-12), CONVERGENCE_ERROR);
    testing::internal::GetCapturedStdout();
}

}  // namespace

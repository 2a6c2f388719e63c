/*
 * Unit tests for the core vector-math library: scalar tolerance and clamping helpers, the fast arc
 * cosine, the Newton solver for cubics, vector angles and axis indices, affine matrices and their
 * printed form, frames, ray, quad and segment intersection, and point distance at the ends of the
 * double range. Each test calls the library directly and checks against hand-worked values or the
 * standard library. Where a function prints, stdout is captured and matched character for
 * character. The tests share no state beyond the P and V helpers.
 */
#include "vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The fourth component is fixed at 1.0 for every point built here.
C_POINT P(double x, double y, double z) { return C_POINT{x, y, z, 1.0}; }
C_VECTOR V(double x, double y, double z) { return C_VECTOR{x, y, z}; }

TEST(Scalars, ToleranceAndClamping)
{
    // The equality tolerance lies between these two offsets: 0.9e-7 passes and 1e-7 fails.
    EXPECT_TRUE(doubles_equal(1.0, 1.0 + 0.9e-7));
    EXPECT_FALSE(doubles_equal(1.0, 1.0 + 1e-7));
    // NaN counts as equal under doubles_equal but fails doubles_within.
    EXPECT_TRUE(doubles_equal(NAN, 1.0));
    EXPECT_FALSE(doubles_within(NAN, 1.0, 1.0));
    EXPECT_EQ(clamped_inverse_lerp(0.0, 0.0, 0.0), 0.0);  // NaN clamps to 0
    // 3 lies past the range [0, 2], so the fraction clamps to 1.
    EXPECT_EQ(clamped_inverse_lerp(0.0, 2.0, 3.0), 1.0);
    // A NaN input clamps to the lower bound.
    EXPECT_EQ(clamp_double(NAN, -1.0, 1.0), -1.0);
    EXPECT_EQ(clamp_double(0.25, -1.0, 1.0), 0.25);
}

TEST(Scalars, FastAcos)
{
    EXPECT_DOUBLE_EQ(fast_acos(1.0), 0.0);
    EXPECT_DOUBLE_EQ(fast_acos(-1.0), M_PI);
    // The result at 0 is about 3.8e-5 below pi / 2.
    EXPECT_DOUBLE_EQ(fast_acos(0.0), 1.570758334);
    // 0.125 is exact in binary, so the loop hits all 17 samples from -1 to 1 without drift.
    for (double x = -1.0; x <= 1.0; x += 0.125) EXPECT_NEAR(fast_acos(x), std::acos(x), 1e-4) << x;
}

TEST(Scalars, NewtonOnCubic)
{
    double t = -1.0;
    EXPECT_EQ(solve_cubic_newton(&t, 0, 0, 0, 1, 1e-9), 0);  // zero derivative at 0.5
    EXPECT_EQ(t, 0.0);
    // With a = 1 and d = -0.125, t^3 = 0.125 gives exactly 0.5.
    EXPECT_EQ(solve_cubic_newton(&t, 1, 0, 0, -0.125, 1e-9), 0);
    EXPECT_EQ(t, 0.5);
    // Only c and d are set, so the root is the linear 0.3.
    EXPECT_EQ(solve_cubic_newton(&t, 0, 0, 1, -0.3, 1e-12), 0);
    EXPECT_NEAR(t, 0.3, 1e-12);

    // Root at 3 lies outside [0, 1]: the clamped iterates never converge.
    testing::internal::CaptureStdout();
    // b = 1 and d = -9 give t^2 = 9, a root at 3. The message prints a, b, c, d in %f form.
    EXPECT_EQ(solve_cubic_newton(&t, 0, 1, 0, -9, 1e-12), CONVERGENCE_ERROR);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Newton's method failed to converge. a: 0.000000, b: 1.000000, c: 0.000000, d: -9.000000\n");
    EXPECT_GT(t, 1.0);  // the last unclamped iterate
}

TEST(Vectors, AnglesAndAxes)
{
    C_VECTOR x = V(1, 0, 0), mx = V(-1, 0, 0), y = V(0, 1, 0), z = V(0, 0, 1), out;
    EXPECT_EQ(angle_between_vectors(&x, &mx), 0.0);
    EXPECT_NEAR(angle_between_vectors(&x, &y), M_PI / 2, 1e-4);
    // The sign follows the axis: the same pair about -Z gives -pi / 2.
    EXPECT_NEAR(signed_angle_about_axis(&x, &y, &z), M_PI / 2, 1e-12);
    C_VECTOR mz = V(0, 0, -1);
    EXPECT_NEAR(signed_angle_about_axis(&x, &y, &mz), -M_PI / 2, 1e-12);
    C_VECTOR zero = V(0, 0, 0);
    // A zero axis yields 0 instead of a signed angle.
    EXPECT_EQ(signed_angle_about_axis(&x, &y, &zero), 0.0);

    const struct {
        int axis;
        C_VECTOR v;
    } axes[] = {{0, V(1, 0, 0)}, {1, V(0, 1, 0)}, {2, V(0, 0, 1)}, {3, V(-1, 0, 0)},
                {4, V(0, -1, 0)}, {5, V(0, 0, -1)}, {7, V(0, 0, -1)}, {-1, V(0, 0, -1)}};
    for (const auto& c : axes) {
        axis_to_vector(&out, c.axis);
        EXPECT_TRUE(vectors_equal(&out, &c.v)) << c.axis;
    }
    EXPECT_EQ(dominant_axis(&y), 1);
    C_VECTOR tie = V(1, 1, 0);
    // On a tie between x and y, the later axis, y, wins.
    EXPECT_EQ(dominant_axis(&tie), 1);
}

TEST(Matrices, RotationComposeInvert)
{
    C_VECTOR z = V(0, 0, 2), x = V(1, 0, 0), out;
    C_ROTATION_MATRIX r;
    // The axis has length 2 but still gives a clean quarter turn.
    axis_angle_rotation_matrix(&r, &z, M_PI / 2);
    rotate_vector(&out, &r, &x);
    C_VECTOR y = V(0, 1, 0);
    EXPECT_TRUE(vectors_within(&out, &y, 1e-15));

    C_AFFINE_TRANSFORMATION first{}, second{}, both, inverse, round;
    first.matrix = r;
    first.translation = V(1, 2, 3);
    C_VECTOR axis = V(1, 1, 0);
    axis_angle_rotation_matrix(&second.matrix, &axis, 0.7);
    second.matrix.matrix[0] *= 2.0;  // any linear map, not only rotations
    second.translation = V(-4, 0.5, 2);
    compose_affine_transformations(&both, &first, &second);
    C_POINT p = P(0.3, -1.2, 2.5), a, b;
    transform_point(&a, &first, &p);
    transform_point(&a, &second, &a);
    transform_point(&b, &both, &p);
    EXPECT_NEAR(get_point_distance(&a, &b), 0.0, 1e-12);

    invert_affine_transformation(&inverse, &both);
    // A map composed with its inverse must give the identity matrix and zero translation.
    compose_affine_transformations(&round, &both, &inverse);
    C_ROTATION_MATRIX identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    EXPECT_TRUE(rotation_matrices_equal(&round.matrix, &identity));
    EXPECT_NEAR(vector_length(&round.translation), 0.0, 1e-12);
    EXPECT_NEAR(determinant_3x3(&identity), 1.0, 0.0);
}

TEST(Matrices, PrintAlignsColumns)
{
    C_AFFINE_TRANSFORMATION m{};
    m.matrix.matrix[0] = m.matrix.matrix[4] = m.matrix.matrix[8] = 1.0;
    m.translation = V(1, 2, 3);
    testing::internal::CaptureStdout();
    // Later matrix rows are padded to sit under the first row's numbers.
    print_affine_transformation("m", &m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "m rotate: 1.000000 0.000000 0.000000\n"
              "          0.000000 1.000000 0.000000\n"
              "          0.000000 0.000000 1.000000\n"
              "  trans:  1.000000 2.000000 3.000000\n");
}

TEST(Frames, MatrixColumnsAndAxisRotation)
{
    C_FRAME f{0.25, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}, g;
    C_ROTATION_MATRIX m;
    // Converting to a matrix and back must give the same axes. The spline parameter is not
    // carried, so it is set to differ.
    rotation_matrix_from_frame(&m, &f);
    frame_axes_from_rotation_matrix(&g, &m);
    g.spline_param = 0.75;
    // A last argument of 0 compares axes only. With 1, the differing spline parameters make the
    // frames unequal.
    EXPECT_TRUE(frames_equal(&f, &g, 0));
    EXPECT_FALSE(frames_equal(&f, &g, 1));

    C_VECTOR axis = V(3, 0, 0);
    f.normal = V(0, 2, 0);  // normalised in place before rotating
    // Rotating the normal (0, 1, 0) a quarter turn about +X takes it to +Z.
    rotate_frame_about_axis(&g, &f, &axis, M_PI / 2);
    EXPECT_DOUBLE_EQ(axis.x, 1.0);
    EXPECT_DOUBLE_EQ(f.normal.y, 1.0);
    C_VECTOR z = V(0, 0, 1);
    EXPECT_TRUE(vectors_within(&g.normal, &z, 1e-15));
}

TEST(Geometry, RaysAndQuads)
{
    C_QUAD q{P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0)};
    C_PLANE plane;
    quad_plane(&plane, &q);
    // Only the normal's magnitude is checked; its sign depends on the corner order.
    EXPECT_DOUBLE_EQ(std::fabs(plane.normal.z), 1.0);

    C_POINT origin = P(0.5, 1.5, 5), hit;
    C_VECTOR down = V(0, 0, -3), sideways = V(1, 0, 0);
    EXPECT_EQ(intersect_ray_plane(&hit, &plane, &origin, &down), 0);
    EXPECT_NEAR(hit.z, 0.0, 1e-15);
    C_POINT untouched = P(9, 9, 9);
    // A ray parallel to the plane returns the error and leaves the output point unwritten.
    EXPECT_EQ(intersect_ray_plane(&untouched, &plane, &origin, &sideways), RAY_PARALLEL_ERROR);
    EXPECT_EQ(untouched.x, 9.0);

    // A square (both linear cases) and a trapezoid-free skewed quad (the quadratic case).
    C_INTERSECTION in;
    EXPECT_EQ(intersect_ray_quad(&in, &origin, &down, &q), 0);
    EXPECT_EQ(in.kind, 1);
    EXPECT_NEAR(in.s, (0.5 + 0.01) / 2.02, 1e-12);  // the cell is grown by 1 % about its centre
    EXPECT_NEAR(in.t, (1.5 + 0.01) / 2.02, 1e-12);

    C_QUAD skew{P(0, 0, 0), P(4, 0, 0), P(3, 3, 0), P(0, 2, 0)};
    EXPECT_EQ(intersect_ray_quad(&in, &origin, &down, &skew), 0);
    EXPECT_EQ(in.kind, 1);
    C_QUAD cell;
    // Scaling by 1.01 rebuilds the grown cell, so bilinear interpolation at (s, t) must land back
    // on the ray's x and y.
    scale_quad(&cell, &skew, 1.01);
    const double s = in.s, t = in.t;
    const double x = cell.c0.x + s * (cell.c1.x - cell.c0.x) + t * (cell.c3.x - cell.c0.x) +
                     s * t * (cell.c0.x - cell.c1.x + cell.c2.x - cell.c3.x);
    const double y = cell.c0.y + s * (cell.c1.y - cell.c0.y) + t * (cell.c3.y - cell.c0.y) +
                     s * t * (cell.c0.y - cell.c1.y + cell.c2.y - cell.c3.y);
    EXPECT_NEAR(x, 0.5, 1e-12);
    EXPECT_NEAR(y, 1.5, 1e-12);

    C_POINT outside = P(10, 1, 5);
    // A miss still returns 0; only kind reports it.
    EXPECT_EQ(intersect_ray_quad(&in, &outside, &down, &q), 0);
    EXPECT_EQ(in.kind, 0);
}

TEST(Geometry, Segments)
{
    C_SEGMENT a, b, c, d;
    C_POINT p0 = P(0, 0, 0), p1 = P(2, 0, 0), p2 = P(1, -1, 0), p3 = P(1, 1, 0), p4 = P(3, 0, 0), p5 = P(5, 0, 0);
    make_segment(&a, &p0, &p1);
    make_segment(&b, &p2, &p3);
    C_INTERSECTION in;
    intersect_segments_2d(&in, &a, &b);
    EXPECT_EQ(in.kind, 1);
    EXPECT_DOUBLE_EQ(in.point.x, 1.0);

    make_segment(&c, &p4, &p5);
    // Collinear segments that do not overlap report kind 2, while the parallel offset pair below
    // reports kind 0.
    intersect_segments_2d(&in, &a, &c);
    EXPECT_EQ(in.kind, 2);
    C_POINT q0 = P(0, 1, 0), q1 = P(2, 1, 0);
    make_segment(&d, &q0, &q1);
    intersect_segments_2d(&in, &a, &d);
    EXPECT_EQ(in.kind, 0);

    // Parallel: code 10; A.start projects inside B at t = 0.25.
    C_POINT r0 = P(1, 1, 0), r1 = P(3, 1, 0), s0 = P(0, 0, 0), s1 = P(8, 0, 0);
    C_SEGMENT e, f;
    make_segment(&e, &r0, &r1);
    make_segment(&f, &s0, &s1);
    double s, t;
    EXPECT_EQ(closest_segment_params(&s, &t, &e, &f), DEGENERATE_SEGMENT_ERROR);
    EXPECT_EQ(s, 0.0);
    // r0 lies at x = 1 on a segment 8 long, giving t = 0.125.
    EXPECT_DOUBLE_EQ(t, 0.125);

    double dist;
    EXPECT_EQ(segment_distance(&dist, &a, &b), 0);
    EXPECT_DOUBLE_EQ(dist, 0.0);
}

}  // namespace

// Distances whose squares would overflow or underflow, and coordinates whose difference would.
TEST(Geometry, PointDistanceAtTheEndsOfTheRange)
{
    struct Case {
        C_POINT a, b;
        double expected;
    };
    const double inf = HUGE_VAL;
    // In order, the cases are a plain 3-4-5 triangle, squares that overflow, squares that
    // underflow, a subnormal distance, a difference of 1.6e308 just under the double maximum, a
    // difference of 2e308 that overflows, and an infinite coordinate.
    for (const Case& c : {Case{P(0, 0, 0), P(3, 4, 0), 5.0}, Case{P(0, 0, 0), P(1e200, 0, 0), 1e200},
                          Case{P(0, 0, 0), P(3e-200, 4e-200, 0), 5e-200}, Case{P(0, 0, 0), P(0, 5e-324, 0), 5e-324},
                          Case{P(-8e307, 0, 0), P(8e307, 0, 0), 1.6e308}, Case{P(-1e308, 0, 0), P(1e308, 0, 0), inf},
                          Case{P(0, 0, 0), P(inf, 0, 0), inf}}) {
        const double d = get_point_distance(&c.a, &c.b);
        // The check is exact for infinity because EXPECT_NEAR on two infinities subtracts to NaN
        // and fails.
        if (std::isinf(c.expected))
            EXPECT_EQ(d, c.expected);
        else
            EXPECT_NEAR(d, c.expected, c.expected * 1e-15) << c.b.x << " " << c.b.y;
    }
}

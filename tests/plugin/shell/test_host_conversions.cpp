/*
 * Checks conversions between the host's MMatrix, MVector, MPoint and MDoubleArray types and the
 * core C_ records from vecmath. Most tests convert host values and then compare the record's own
 * arithmetic (rotate_vector, transform_point) with the host's v * m and p * m. Frame, axis and
 * projection tests pin down which matrix rows carry which axes. sampleMatrix gives one general
 * matrix with distinct entries, so any row and column swap is visible.
 */
#include "plugin/shell/HostConversions.h"

#include "core/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A general matrix with distinct entries and an affine column 3.
MMatrix sampleMatrix()
{
    // Row 3 carries the translation (7, -8, 9) and column 3 is (0, 0, 0, 1), as in the host's
    // row-vector layout.
    const double rows[4][4] = {
        {0.5, 5.0, -1.0, 0.0}, {2.0, 0.25, 3.0, 0.0}, {-4.0, 1.5, 0.75, 0.0}, {7.0, -8.0, 9.0, 1.0}};
    return MMatrix(rows);
}

TEST(HostConversions, RotationMatrixIsTheTransposeAndMapsColumnVectorsLikeTheHostMapsRows)
{
    const MMatrix m = sampleMatrix();
    C_ROTATION_MATRIX r;
    toRotationMatrix(&r, m);
    // Host entry (i, j) is stored at index 3j + i: m(0, 1) = 5.0 goes to index 3 and m(1, 0) = 2.0
    // goes to index 1.
    EXPECT_EQ(r.matrix[3], 5.0);  // m(0, 1)
    EXPECT_EQ(r.matrix[1], 2.0);  // m(1, 0)
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(r.matrix[3 * j + i], m(i, j)) << i << "," << j;

    const MVector v(1.0, -2.0, 3.0);
    // The host multiplies the row vector on the left of m; rotate_vector applied to the transposed
    // storage must give the same vector.
    const MVector expected = v * m;
    C_VECTOR in{v.x, v.y, v.z}, out;
    rotate_vector(&out, &r, &in);
    EXPECT_NEAR(out.x, expected.x, 1e-12);
    EXPECT_NEAR(out.y, expected.y, 1e-12);
    EXPECT_NEAR(out.z, expected.z, 1e-12);
}

TEST(HostConversions, AffineTransformationTakesRowThreeAndConvertsBack)
{
    const MMatrix m = sampleMatrix();
    C_AFFINE_TRANSFORMATION a;
    toAffineTransformation(&a, m);
    EXPECT_EQ(a.translation.x, 7.0);
    EXPECT_EQ(a.translation.y, -8.0);
    EXPECT_EQ(a.translation.z, 9.0);
    // The conversion back must be exact, entry for entry.
    EXPECT_EQ(affineTransformationToMatrix(&a), m);

    C_VECTOR t;
    translationFromMatrix(&t, m);
    EXPECT_TRUE(vectors_equal(&t, &a.translation));

    // A point transformed by the record lands where the host matrix puts it.
    const MPoint p(1.0, 2.0, 3.0);
    // A tolerance is used because the two products may add their terms in a different order.
    const MPoint expected = p * m;
    C_POINT in{p.x, p.y, p.z, 1.0}, out;
    transform_point(&out, &a, &in);
    EXPECT_NEAR(out.x, expected.x, 1e-12);
    EXPECT_NEAR(out.y, expected.y, 1e-12);
    EXPECT_NEAR(out.z, expected.z, 1e-12);
}

TEST(HostConversions, FrameAxesRoundTripThroughRowsAndKeepTheSplineParameter)
{
    C_FRAME frame{0.3, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}};
    const MMatrix m = frameAxesToMatrix(&frame);
    // The tangent (0, 1, 0) becomes row 0, so m(0, 1) is 1. The normal (-1, 0, 0) becomes row 1,
    // so m(1, 0) is -1. Column 3 is zero except m(3, 3) = 1.
    EXPECT_EQ(m(0, 1), 1.0);
    EXPECT_EQ(m(1, 0), -1.0);
    EXPECT_EQ(m(0, 3), 0.0);
    EXPECT_EQ(m(3, 3), 1.0);

    // The matrix carries only axes, so the spline parameter already in the record, 0.9, must
    // survive.
    C_FRAME back{0.9, {}, {}, {}};
    setFrameAxesFromMatrix(&back, m);
    EXPECT_EQ(back.spline_param, 0.9);
    EXPECT_TRUE(vectors_equal(&back.tangent, &frame.tangent));
    EXPECT_TRUE(vectors_equal(&back.normal, &frame.normal));
    EXPECT_TRUE(vectors_equal(&back.binormal, &frame.binormal));
}

TEST(HostConversions, VectorsAndAxes)
{
    C_VECTOR v, copy;
    toVector(&v, MVector(1.5, -2.5, 3.5));
    copyVector(&copy, &v);
    EXPECT_EQ(copy.x, 1.5);
    EXPECT_EQ(copy.y, -2.5);
    EXPECT_EQ(copy.z, 3.5);

    const struct {
        int axis;
        MVector expected;
    } axes[] = {{0, MVector(1, 0, 0)},  {1, MVector(0, 1, 0)},  {2, MVector(0, 0, 1)},
                {3, MVector(-1, 0, 0)}, {4, MVector(0, -1, 0)}, {5, MVector(0, 0, -1)}};
    // Codes 0 to 2 are +x, +y and +z, and codes 3 to 5 are the same axes negated.
    for (const auto& c : axes) EXPECT_EQ(axisToMVector(c.axis), c.expected) << c.axis;

    // (3, 4, 5)·(0, 2, 0) = 8 and |b|² = 4, so the result is 2b = (0, 4, 0); the length of the
    // target does not scale the result.
    EXPECT_EQ(projectVector(MVector(3, 4, 5), MVector(0, 2, 0)), MVector(0, 4, 0));
    EXPECT_EQ(projectVector(MVector(1, 1, 0), MVector(1, 0, 0)), MVector(1, 0, 0));
}

TEST(HostConversions, DoubleArraysCompareExactly)
{
    const MDoubleArray empty;
    const double a12[] = {1.0, 2.0};
    // A difference in the seventh decimal place is enough to make the arrays unequal, so there is
    // no tolerance.
    const double a12b[] = {1.0, 2.0000001};
    const double a1[] = {1.0};
    // NaN never equals itself, so even identical arrays holding it compare unequal.
    const double nanValue[] = {std::nan("")};
    const struct {
        MDoubleArray a, b;
        bool equal;
    } cases[] = {
        {empty, empty, true},
        {MDoubleArray(a12, 2), MDoubleArray(a12, 2), true},
        {MDoubleArray(a12, 2), MDoubleArray(a12b, 2), false},
        {MDoubleArray(a12, 2), MDoubleArray(a1, 1), false},
        {empty, MDoubleArray(a1, 1), false},
        {MDoubleArray(nanValue, 1), MDoubleArray(nanValue, 1), false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(doubleArraysEqual(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
        // Each pair is checked in both argument orders.
        EXPECT_EQ(doubleArraysEqual(cases[i].b, cases[i].a), cases[i].equal) << "case " << i;
    }
}

TEST(HostConversions, PointArrayDataIsTheArraysOwnStorage)
{
    MPointArray points;
    // An empty array yields nullptr.
    EXPECT_EQ(pointArrayData(points), nullptr);

    points.append(1.0, 2.0, 3.0);
    points.append(4.0, 5.0, 6.0);
    C_POINT* data = pointArrayData(points);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[1].y, 5.0);
    // Appended points have w = 1, which the C_POINT view exposes.
    EXPECT_EQ(data[1].w, 1.0);
    C_VECTOR shift{10.0, 0.0, 0.0};
    // Writing through the pointer changes the MPointArray itself: x becomes 4 + 10 = 14.
    add_vector_to_point(&data[1], &data[1], &shift);
    EXPECT_EQ(points[1], MPoint(14.0, 5.0, 6.0));
}

}  // namespace

// Vectors, points and 4x4 matrices in the row-vector convention.
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Under the row-vector convention, the offset lives in row 3, so a point multiplied on the left
// picks it up through its implicit w = 1.
MMatrix translation(double x, double y, double z)
{
    MMatrix m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

// Scale factors sit on the diagonal of an identity matrix.
MMatrix scaling(double x, double y, double z)
{
    MMatrix m;
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

TEST(MatrixConvention, PointsAreRowVectorsAndTheLeftFactorActsFirst)
{
    const MMatrix t = translation(1.0, 2.0, 3.0);
    const MMatrix s = scaling(2.0, 2.0, 2.0);
    // Here (1, 1, 1) plus the offset in row 3 gives (2, 3, 4).
    EXPECT_EQ(MPoint(1.0, 1.0, 1.0) * t, MPoint(2.0, 3.0, 4.0));
    // With p * (t * s), t acts first: (1, 1, 1) moves to (2, 3, 4), and doubling that gives (4, 6,
    // 8). In the reverse order, (2, 2, 2) plus (1, 2, 3) gives (3, 4, 5).
    EXPECT_EQ(MPoint(1.0, 1.0, 1.0) * (t * s), MPoint(4.0, 6.0, 8.0)) << "translate, then scale";
    EXPECT_EQ(MPoint(1.0, 1.0, 1.0) * (s * t), MPoint(3.0, 4.0, 5.0)) << "scale, then translate";
    EXPECT_EQ(MVector(1.0, 1.0, 1.0) * t, MVector(1.0, 1.0, 1.0)) << "vectors ignore translation";
    // The call operator and the raw matrix array both index by row first and then column, so t(3,
    // 1) is the y offset.
    EXPECT_EQ(t(3, 1), 2.0);
    EXPECT_EQ(t.matrix[3][2], 3.0);

    // A point with w = 0 is a direction under the full homogeneous product.
    EXPECT_EQ(MPoint(1.0, 0.0, 0.0, 0.0) * t, MPoint(1.0, 0.0, 0.0, 0.0));
}

TEST(Matrix, InverseDeterminantsAndTranspose)
{
    // The last column is (0, 0, 0, 1), so the 4x4 determinant equals that of the upper 3x3 block.
    const double values[4][4] = {{2, 1, 0, 0}, {-1, 3, 0.5, 0}, {0, 0.25, 4, 0}, {5, -2, 7, 1}};
    const MMatrix m(values);
    EXPECT_TRUE((m * m.inverse()).isEquivalent(MMatrix::identity, 1e-12));
    EXPECT_TRUE((m.inverse() * m).isEquivalent(MMatrix::identity, 1e-12));
    // Expanded by hand along the first row of the upper 3x3 block.
    const double det = 2 * (3 * 4 - 0.5 * 0.25) - 1 * (-1 * 4 - 0.5 * 0);
    EXPECT_NEAR(m.det3x3(), det, 1e-12);
    EXPECT_NEAR(m.det4x4(), det, 1e-12) << "column 3 is (0, 0, 0, 1)";
    EXPECT_EQ(m.transpose()(0, 1), -1.0);
    // The adjoint divided by the determinant must agree with inverse(), which ties the two
    // routines together.
    EXPECT_TRUE((m.adjoint() * (1.0 / det)).isEquivalent(m.inverse(), 1e-12));

    // A permutation of rows flips the sign of the determinant.
    const double swapped[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The permutation matrix swaps rows 0 and 1 of the identity, so its determinant is -1.
    EXPECT_EQ(MMatrix(swapped).det4x4(), -1.0);

    EXPECT_EQ(scaling(1.0, 0.0, 1.0).inverse(), MMatrix::identity) << "a singular matrix inverts to the identity";
    // A zero on the diagonal makes the matrix singular.
    EXPECT_TRUE(scaling(1.0, 0.0, 1.0).isSingular());
}

TEST(Matrix, EqualityIsExactEquivalenceHasATolerance)
{
    MMatrix a;
    MMatrix b;
    // Only one entry differs, by 1e-11, so exact equality fails. The default tolerance of
    // isEquivalent accepts the difference, while an explicit 1e-12 rejects it.
    b(2, 1) = 1e-11;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a.isEquivalent(b));
    EXPECT_FALSE(a.isEquivalent(b, 1e-12));
    MMatrix c;
    // setToProduct stores the same result as operator*, including the order of its factors.
    c.setToProduct(translation(1, 0, 0), scaling(3, 3, 3));
    EXPECT_EQ(c, translation(1, 0, 0) * scaling(3, 3, 3));
}

TEST(Vector, NormalisationAndDirectionTests)
{
    EXPECT_EQ(MVector::zero.normal(), MVector::zero) << "a zero vector stays zero";
    MVector v(0.0, 3.0, 4.0);
    // The length of (0, 3, 4) is 5, so normalisation in place gives (0, 0.6, 0.8) and reports
    // success.
    EXPECT_EQ(v.normalize(), MStatus::kSuccess);
    EXPECT_TRUE(v.isEquivalent(MVector(0.0, 0.6, 0.8), 1e-15));
    EXPECT_EQ(MFloatVector::zero.normal(), MFloatVector::zero);

    struct Case {
        MVector a, b;
        bool parallel;
        double angle;
    };
    // Opposite directions count as parallel, with an angle of pi. A zero vector on either side is
    // never parallel and gives an angle of 0. A tilt of 1e-3 is far above the tolerance of 1e-10.
    const Case cases[] = {
        {{1, 0, 0}, {5, 0, 0}, true, 0.0},
        {{1, 0, 0}, {-2, 0, 0}, true, M_PI},
        {{1, 0, 0}, {0, 1, 0}, false, M_PI / 2},
        {{1, 0, 0}, {1, 1e-3, 0}, false, std::atan(1e-3)},
        {{1, 0, 0}, {0, 0, 0}, false, 0.0},
        {{0, 0, 0}, {0, 0, 0}, false, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isParallel(c.b, 1e-10), c.parallel) << c.a << " " << c.b;
        EXPECT_NEAR(c.a.angle(c.b), c.angle, 1e-15) << c.a << " " << c.b;
    }

    // Here ^ is the cross product and * between vectors is the dot product: 4 + 10 + 18 = 32.
    EXPECT_EQ(MVector::xAxis ^ MVector::yAxis, MVector::zAxis);
    EXPECT_EQ(MVector(1, 2, 3) * MVector(4, 5, 6), 32.0);
    EXPECT_EQ(MPoint(1, 2, 3) - MPoint(0, 2, 7), MVector(1, 0, -4));
    // (2, 4, 6, 2) is divided by w into (1, 2, 3), which lies 1 away from (1, 2, 4).
    EXPECT_DOUBLE_EQ(MPoint(2, 4, 6, 2).distanceTo(MPoint(1, 2, 4)), 1.0) << "distance uses cartesian points";
}

TEST(Vector, NormalsMapByTheInverseTranspose)
{
    // Squash along x: a 45-degree surface normal tilts towards x.
    const MVector n = MVector(1.0, 1.0, 0.0).transformAsNormal(scaling(0.5, 1.0, 1.0));
    EXPECT_TRUE(n.isEquivalent(MVector(2.0, 1.0, 0.0).normal(), 1e-15));
}

}  // namespace

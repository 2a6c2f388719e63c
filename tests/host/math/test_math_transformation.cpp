// Transformations held as components: composition, decomposition, percentages, pivots.
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tolerance for matrix and component comparisons in this file.
constexpr double kTol = 1e-11;

MVector rodrigues(const MVector& v, const MVector& axis, double angle)
{
    // The axis is normalized first, so turn accepts non-unit axes such as (1,1,0) below.
    const MVector a = axis.normal();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + (a ^ v) * s + a * ((a * v) * (1.0 - c));
}

MMatrix fromRows(const MVector& r0, const MVector& r1, const MVector& r2, const MVector& t = MVector::zero)
{
    // The three rows are the images of the basis vectors and the bottom row holds the translation,
    // matching row vectors where a point p maps to p * M.
    const double m[4][4] = {{r0.x, r0.y, r0.z, 0}, {r1.x, r1.y, r1.z, 0}, {r2.x, r2.y, r2.z, 0}, {t.x, t.y, t.z, 1}};
    return MMatrix(m);
}

MMatrix move(const MVector& t) { return fromRows(MVector::xAxis, MVector::yAxis, MVector::zAxis, t); }

// The rotation about `axis`: each basis vector turned, as a row.
MMatrix turn(const MVector& axis, double angle)
{
    return fromRows(rodrigues(MVector::xAxis, axis, angle), rodrigues(MVector::yAxis, axis, angle),
                    rodrigues(MVector::zAxis, axis, angle));
}

// Scale times shear, spelled out: row i of diag(s) * [1 0 0; xy 1 0; xz yz 1].
MMatrix scaleShear(const double s[3], const double sh[3])
{
    // For scale (2,0.5,3) and shear (0.2,-0.3,0.7) the rows are (2,0,0), (0.5 * 0.2, 0.5, 0) =
    // (0.1,0.5,0) and (3 * -0.3, 3 * 0.7, 3) = (-0.9,2.1,3).
    return fromRows(MVector(s[0], 0, 0), MVector(s[1] * sh[0], s[1], 0), MVector(s[2] * sh[1], s[2] * sh[2], s[2]));
}

// xyz order: about x, then y, then z.
MMatrix eulerXYZ(double x, double y, double z)
{
    // With row vectors the left factor acts first, so x turns before y and z.
    return turn(MVector::xAxis, x) * turn(MVector::yAxis, y) * turn(MVector::zAxis, z);
}

// Translation, xyz Euler angles in radians, scale, and shear in the order xy, xz, yz used by
// scaleShear.
struct Components {
    MVector translation;
    double angles[3];
    double scale[3];
    double shear[3];
};

// Every set keeps its x and y scales positive; the last one mirrors through a negative z scale.
const Components kComponents[] = {
    {{1, 2, 3}, {0.3, -0.4, 1.2}, {2, 0.5, 3}, {0.2, -0.3, 0.7}},
    {{-5, 0, 0.25}, {2.5, 1.0, -2.9}, {1, 1, 1}, {0, 0, 0}},
    {{0, 0, 0}, {0.0, 0.0, 0.0}, {0.1, 4, 1.5}, {1.5, 0, -2}},
    {{3, -3, 3}, {-1.0, 0.2, 0.1}, {1, 2, -1}, {0.4, 0.1, 0.2}},  // mirrored: negative z scale
};

MTransformationMatrix build(const Components& c)
{
    // Each component is set in transform space; pivots and rotation orientation keep their
    // defaults unless the caller sets them.
    MTransformationMatrix t;
    t.setTranslation(c.translation, MSpace::kTransform);
    t.setRotation(c.angles, MTransformationMatrix::kXYZ);
    t.setScale(c.scale, MSpace::kTransform);
    t.setShear(c.shear, MSpace::kTransform);
    return t;
}

TEST(TransformationMatrix, ComposesPivotsScaleShearRotationAndTranslationInOrder)
{
    const MPoint sp(0.5, -1, 2);
    const MVector st(0.1, 0.2, 0.3);
    const MPoint rp(-2, 1, 0.5);
    const MVector rt(1, -1, 0.25);
    const MVector orientAxis(1, 1, 0);
    const double orientAngle = 0.6;
    for (const Components& c : kComponents) {
        MTransformationMatrix t = build(c);
        // false leaves the pivots unbalanced, so they take full effect in the matrix.
        t.setScalePivot(sp, MSpace::kTransform, false);
        t.setScalePivotTranslation(st, MSpace::kTransform);
        t.setRotatePivot(rp, MSpace::kTransform, false);
        t.setRotatePivotTranslation(rt, MSpace::kTransform);
        t.setRotationOrientation(MQuaternion(orientAngle, orientAxis), MSpace::kTransform, false);

        // Expected product in the order of application: scale and shear about the scale pivot, the
        // scale pivot translation, orientation then Euler rotation about the rotate pivot, the
        // rotate pivot translation, then the translation.
        const MMatrix expected = move(-MVector(sp)) * scaleShear(c.scale, c.shear) * move(MVector(sp)) * move(st) *
                                 move(-MVector(rp)) * turn(orientAxis, orientAngle) *
                                 eulerXYZ(c.angles[0], c.angles[1], c.angles[2]) * move(MVector(rp)) * move(rt) *
                                 move(c.translation);
        EXPECT_TRUE(t.asMatrix().isEquivalent(expected, kTol)) << t.asMatrix() << "\n" << expected;
        EXPECT_TRUE((t.asMatrix() * t.asMatrixInverse()).isEquivalent(MMatrix::identity, 1e-10));
        // The rotate matrix holds only the pivoted orientation and rotation, and the scale matrix
        // only the pivoted scale and shear; neither includes a pivot translation or the
        // translation.
        EXPECT_TRUE(t.asRotateMatrix().isEquivalent(
            move(-MVector(rp)) * turn(orientAxis, orientAngle) * eulerXYZ(c.angles[0], c.angles[1], c.angles[2]) *
                move(MVector(rp)),
            kTol));
        EXPECT_TRUE(t.asScaleMatrix().isEquivalent(
            move(-MVector(sp)) * scaleShear(c.scale, c.shear) * move(MVector(sp)), kTol));
    }
}

TEST(TransformationMatrix, DecomposesAnyAffineMatrixIntoItsComponents)
{
    for (const Components& c : kComponents) {
        // The matrix is composed with no pivots, so the decomposition must recover the components
        // that built it.
        const MMatrix m = scaleShear(c.scale, c.shear) * eulerXYZ(c.angles[0], c.angles[1], c.angles[2]) *
                          move(c.translation);
        const MTransformationMatrix t(m);
        EXPECT_TRUE(t.asMatrix().isEquivalent(m, kTol)) << t.asMatrix() << "\n" << m;

        // Positive x and y scales make the decomposition unique: the components come back.
        double scale[3];
        double shear[3];
        t.getScale(scale, MSpace::kTransform);
        t.getShear(shear, MSpace::kTransform);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(scale[i], c.scale[i], kTol) << i;
            EXPECT_NEAR(shear[i], c.shear[i], kTol) << i;
        }
        EXPECT_TRUE(t.eulerRotation().isEquivalent(MEulerRotation(c.angles), kTol)) << t.eulerRotation();
        EXPECT_TRUE(t.translation(MSpace::kTransform).isEquivalent(c.translation, kTol));
        // With no order given, the decomposition reports xyz.
        EXPECT_EQ(t.rotationOrder(), MTransformationMatrix::kXYZ);
    }

    // Matrices not built from the components above still compose back.
    const double mirroredX[4][4] = {{-2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}};
    const double general[4][4] = {{0.3, 1.2, -0.4, 0}, {2.0, -0.1, 0.7, 0}, {-0.5, 0.9, 1.6, 0}, {1, 2, 3, 1}};
    const double flat[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    // Only the recomposed matrix is checked, for a negative x scale, an arbitrary linear part and
    // a zero y row.
    for (const auto* values : {mirroredX, general, flat}) {
        const MMatrix m(values);
        EXPECT_TRUE(MTransformationMatrix(m).asMatrix().isEquivalent(m, kTol)) << m;
    }
}

TEST(TransformationMatrix, PercentRunsFromTheIdentityToTheWholeTransformation)
{
    for (const Components& c : kComponents) {
        MTransformationMatrix t = build(c);
        t.setRotatePivot(MPoint(1, 2, 3), MSpace::kTransform, false);
        t.setRotatePivotTranslation(MVector(0.5, 0, 0), MSpace::kTransform);
        t.setScalePivot(MPoint(-1, 0, 1), MSpace::kTransform, false);
        t.setRotationOrientation(MQuaternion(0.4, MVector::zAxis), MSpace::kTransform, false);
        // Percent 0 gives the identity even with pivots and orientation set, and percent 1 gives
        // the full matrix.
        EXPECT_TRUE(t.asMatrix(0.0).isEquivalent(MMatrix::identity, kTol)) << t.asMatrix(0.0);
        EXPECT_TRUE(t.asMatrix(1.0).isEquivalent(t.asMatrix(), kTol));
    }
    // Halfway: half the translation, half the angle, scale halfway from 1.
    MTransformationMatrix t;
    t.setTranslation(MVector(2, 4, 6), MSpace::kTransform);
    t.rotateTo(MEulerRotation(M_PI / 2, 0, 0));
    const double scale[3] = {3, 1, 1};
    t.setScale(scale, MSpace::kTransform);
    // Expected at 0.5: x scale 1 + 0.5 * (3 - 1) = 2, a turn of pi/4 about x, and translation
    // (1,2,3).
    const MMatrix expected = fromRows(MVector(2, 0, 0), MVector::yAxis, MVector::zAxis) * turn(MVector::xAxis, M_PI / 4) *
                             move(MVector(1, 2, 3));
    EXPECT_TRUE(t.asMatrix(0.5).isEquivalent(expected, kTol)) << t.asMatrix(0.5);
}

TEST(TransformationMatrix, BalancedPivotsAndOrientationKeepTheMatrix)
{
    MTransformationMatrix t = build(kComponents[0]);
    t.setRotationOrientation(MQuaternion(0.3, MVector::yAxis), MSpace::kTransform, false);
    const MMatrix before = t.asMatrix();

    // true balances each change: the compensating translations absorb it, so the matrix stays the
    // same, and those translations must now be nonzero.
    t.setRotatePivot(MPoint(1, -2, 0.5), MSpace::kTransform, true);
    t.setScalePivot(MPoint(-3, 0, 2), MSpace::kTransform, true);
    t.setRotationOrientation(MQuaternion(1.1, MVector(1, 0, 1)), MSpace::kTransform, true);
    EXPECT_TRUE(t.asMatrix().isEquivalent(before, 1e-10)) << t.asMatrix() << "\n" << before;
    EXPECT_NE(t.rotatePivotTranslation(MSpace::kTransform), MVector::zero);
    EXPECT_NE(t.scalePivotTranslation(MSpace::kTransform), MVector::zero);

    // Without balancing, the new pivot moves the result.
    t.setRotatePivot(MPoint(5, 5, 5), MSpace::kTransform, false);
    EXPECT_FALSE(t.asMatrix().isEquivalent(before, 1e-3)) << "an unbalanced pivot moves the result";
    // The pivot is a fixed point of the rotate matrix.
    EXPECT_TRUE((MPoint(5, 5, 5) * t.asRotateMatrix()).isEquivalent(MPoint(5, 5, 5), kTol));
}

TEST(TransformationMatrix, RotationOrderAndRotationSetters)
{
    MTransformationMatrix t;
    const MEulerRotation zyx(0.3, 0.5, -0.9, MEulerRotation::kZYX);
    t.rotateTo(zyx);
    EXPECT_EQ(t.rotationOrder(), MTransformationMatrix::kZYX) << "an Euler rotation brings its order";
    EXPECT_EQ(t.eulerRotation(), zyx);
    const MMatrix before = t.asMatrix();

    // Reordering changes the stored Euler order but keeps the matrix.
    EXPECT_EQ(t.reorderRotation(MTransformationMatrix::kYXZ), MStatus::kSuccess);
    EXPECT_EQ(t.eulerRotation().order, MEulerRotation::kYXZ);
    EXPECT_TRUE(t.asMatrix().isEquivalent(before, kTol));

    const MQuaternion q(1.0, MVector(0, 1, 1));
    t.rotateTo(q);
    EXPECT_EQ(t.rotationOrder(), MTransformationMatrix::kYXZ) << "a quaternion keeps the order";
    // The stored rotation may come back as q or -q.
    EXPECT_TRUE(t.rotation().isEquivalent(q, kTol) || t.rotation().isEquivalent(-q, kTol));

    const MQuaternion by(0.5, MVector::xAxis);
    MTransformationMatrix after = t;
    // Since q * by applies q first, transform space puts by after the existing rotation and object
    // space puts it before.
    after.rotateBy(by, MSpace::kTransform);
    EXPECT_TRUE(after.asMatrix().isEquivalent((q * by).asMatrix(), kTol)) << "transform space: by follows";
    MTransformationMatrix first = t;
    first.rotateBy(by, MSpace::kObject);
    EXPECT_TRUE(first.asMatrix().isEquivalent((by * q).asMatrix(), kTol)) << "object space: by comes first";

    double angles[3] = {0.1, 0.2, 0.3};
    // An invalid rotation order and an invalid space are rejected; kLast reports failure through
    // the status argument.
    EXPECT_EQ(t.setRotation(angles, MTransformationMatrix::kInvalid), MStatus::kInvalidParameter);
    EXPECT_EQ(t.setTranslation(MVector::one, MSpace::kInvalid), MStatus::kInvalidParameter);
    MStatus status;
    t.translation(MSpace::kLast, &status);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    // t has never been given a translation, so it reads as zero in world space.
    EXPECT_EQ(t.translation(MSpace::kWorld), MVector::zero);
}

}  // namespace

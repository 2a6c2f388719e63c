// The matrix object of transform nodes: its components compose as a host transformation,
// the rotation channel stands apart from the orientation, and rotate orders convert.
#include <maya/MEulerRotation.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tolerance for matrix and quaternion comparisons where many components are multiplied together;
// the checks that must be exact use 0.0 instead.
constexpr double kTol = 1e-10;

// Every component set to something that shows in the matrix.
void fill(MPxTransformationMatrix& m)
{
    // Each component gets a value that is not neutral, so leaving any one out of the composition
    // would change the result. The rotation is given in kZXY order, so a composition that ignored
    // the order would not match reference().
    m.translateTo(MVector(1, 2, 3));
    m.rotateTo(MEulerRotation(0.3, -0.4, 0.5, MEulerRotation::kZXY));
    m.scaleTo(MVector(2, 0.5, 1.5));
    m.shearTo(MVector(0.1, 0.2, 0.3));
    // The last argument is the balance flag; with false, the pivot is stored as given and no
    // translation is added to keep the matrix unchanged.
    m.setScalePivot(MPoint(0.5, 0, 1), MSpace::kTransform, false);
    m.setScalePivotTranslation(MVector(0, 1, 0));
    m.setRotatePivot(MPoint(-1, 2, 0), MSpace::kTransform, false);
    m.setRotatePivotTranslation(MVector(0.25, 0, 0));
    m.setRotateOrientation(MEulerRotation(0.2, 0, 0.1).asQuaternion(), MSpace::kTransform, false);
}

// Builds the same components on the host's MTransformationMatrix. The host calls take arrays for
// scale and shear and a space for each pivot translation, but every value matches fill() one for
// one.
MTransformationMatrix reference()
{
    MTransformationMatrix t;
    t.setScalePivot(MPoint(0.5, 0, 1), MSpace::kTransform, false);
    t.setScalePivotTranslation(MVector(0, 1, 0), MSpace::kTransform);
    t.setRotatePivot(MPoint(-1, 2, 0), MSpace::kTransform, false);
    t.setRotatePivotTranslation(MVector(0.25, 0, 0), MSpace::kTransform);
    t.setRotationOrientation(MEulerRotation(0.2, 0, 0.1).asQuaternion(), MSpace::kTransform, false);
    t.rotateTo(MEulerRotation(0.3, -0.4, 0.5, MEulerRotation::kZXY));
    const double s[3] = {2, 0.5, 1.5};
    t.setScale(s, MSpace::kTransform);
    const double sh[3] = {0.1, 0.2, 0.3};
    t.setShear(sh, MSpace::kTransform);
    // These setters run in a different order than in fill(). Each one sets a single component, so
    // the composed matrix is expected to be the same.
    t.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
    return t;
}

TEST(TransformMatrix, NewObjectIsTheIdentity)
{
    MPxTransformationMatrix m;
    // A new object must be the identity exactly, hence the tolerance of 0.0.
    EXPECT_TRUE(m.asMatrix().isEquivalent(MMatrix::identity, 0.0));
    EXPECT_EQ(m.scale(), MVector(1, 1, 1));
    EXPECT_EQ(m.rotationOrder(), MTransformationMatrix::kXYZ);
    EXPECT_EQ(m.typeId(), MPxTransformationMatrix::baseTransformationMatrixId);
}

TEST(TransformMatrix, ComponentsComposeLikeTheHostTransformation)
{
    MPxTransformationMatrix m;
    fill(m);
    const MTransformationMatrix t = reference();
    // The full matrix, its inverse and the rotate-only and scale-only matrices must all match the
    // host's.
    EXPECT_TRUE(m.asMatrix().isEquivalent(t.asMatrix(), kTol));
    EXPECT_TRUE(m.asMatrixInverse().isEquivalent(t.asMatrixInverse(), kTol));
    EXPECT_TRUE(m.asRotateMatrix().isEquivalent(t.asRotateMatrix(), kTol));
    EXPECT_TRUE(m.asScaleMatrix().isEquivalent(t.asScaleMatrix(), kTol));
    // The two ends of the blend and one value between them must each match the host's matrix at
    // the same percentage.
    for (double percent : {0.0, 0.25, 1.0}) {
        EXPECT_TRUE(m.asMatrix(percent).isEquivalent(t.asMatrix(percent), kTol)) << percent;
    }
    EXPECT_TRUE(m.asTransformationMatrix().isEquivalent(t, kTol));

    MPxTransformationMatrix copy;
    // copyValues takes over every component, so the copy must match with no tolerance at all.
    copy.copyValues(&m);
    EXPECT_TRUE(copy.isEquivalent(m, 0.0));
}

TEST(TransformMatrix, RotationIsTheRotateChannelAlone)
{
    MPxTransformationMatrix m;
    fill(m);
    // rotation() reports the rotate channel only; the orientation set in fill() is not folded into
    // it.
    const MQuaternion r = MEulerRotation(0.3, -0.4, 0.5, MEulerRotation::kZXY).asQuaternion();
    EXPECT_TRUE(m.rotation().isEquivalent(r, kTol));
    // eulerRotation() returns the angles and order exactly as given, so plain equality is used.
    EXPECT_EQ(m.eulerRotation(), MEulerRotation(0.3, -0.4, 0.5, MEulerRotation::kZXY));
}

TEST(TransformMatrix, RotateOrderPreservesOrReinterprets)
{
    MPxTransformationMatrix m;
    m.rotateTo(MEulerRotation(0.3, 0.2, 0.1));
    const MMatrix before = m.asMatrix();

    // Passing true converts the angles so the same orientation is kept in the new order, which
    // leaves the matrix unchanged.
    ASSERT_EQ(m.setRotationOrder(MTransformationMatrix::kZYX, true), MStatus::kSuccess);
    EXPECT_EQ(m.rotationOrder(), MTransformationMatrix::kZYX);
    EXPECT_TRUE(m.asMatrix().isEquivalent(before, kTol));

    m.rotateTo(MEulerRotation(0.3, 0.2, 0.1));
    // Passing false keeps the three angles and reads them in the new order, so the matrix becomes
    // the kZYX rotation of (0.3, 0.2, 0.1).
    ASSERT_EQ(m.setRotationOrder(MTransformationMatrix::kZYX, false), MStatus::kSuccess);
    EXPECT_TRUE(m.asMatrix().isEquivalent(MEulerRotation(0.3, 0.2, 0.1, MEulerRotation::kZYX).asMatrix(), kTol));

    // An invalid rotate order and an invalid space are each rejected with kInvalidParameter.
    EXPECT_EQ(m.setRotationOrder(MTransformationMatrix::kInvalid), MStatus::kInvalidParameter);
    EXPECT_EQ(m.translateTo(MVector(1, 0, 0), MSpace::kInvalid), MStatus::kInvalidParameter);
}

TEST(TransformMatrix, BalancedPivotKeepsTheMatrix)
{
    MPxTransformationMatrix m;
    fill(m);
    const MMatrix before = m.asMatrix();
    // With the default arguments, pivots and orientation are set with balance on: pivot
    // translations compensate for the change, so the matrix stays as it was to within 1e-9.
    ASSERT_EQ(m.setRotatePivot(MPoint(3, -1, 2)), MStatus::kSuccess);
    ASSERT_EQ(m.setScalePivot(MPoint(1, 1, -2)), MStatus::kSuccess);
    ASSERT_EQ(m.setRotateOrientation(MEulerRotation(0, 0.7, 0).asQuaternion()), MStatus::kSuccess);
    EXPECT_TRUE(m.asMatrix().isEquivalent(before, 1e-9));
    EXPECT_TRUE(m.rotatePivot().isEquivalent(MPoint(3, -1, 2)));
}

}  // namespace

// The two-bone IK solve: reach, bend plane, twist, stretch, chain layout and the chains it
// refuses, checked by posing the chain again with the solved rotations and stretches.
#include "deform/ik/TwoBoneIK.h"

#include "core/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Positional tolerance for the joint checks; the knee-side, collinearity and quaternion checks use
// the tighter 1e-9 instead.
const double kTol = 1e-7;

// Starts from the default MMatrix, which is the identity, and writes the offset into row 3 because
// Maya matrices act on row vectors (point * matrix), so translation lives in the bottom row.
MMatrix translationMatrix(double x, double y, double z)
{
    MMatrix m;
    m.matrix[3][0] = x;
    m.matrix[3][1] = y;
    m.matrix[3][2] = z;
    return m;
}

// MQuaternion(angle, axis) takes radians, so degrees are converted first; turn(30, z) is a π/6
// turn about Z.
MQuaternion turn(double degrees, const MVector& axis) { return MQuaternion(degrees * M_PI / 180.0, axis); }

// Builds an INTERVENING_BONE record; when no rotation is given the bone keeps the identity
// quaternion.
InterveningTransform bone(double length, const MVector& axis, const MQuaternion& rotation = MQuaternion())
{
    InterveningTransform record;
    record.type = INTERVENING_BONE;
    record.boneLength = length;
    record.boneAxis = axis;
    record.boneRotation = rotation;
    return record;
}

// Only the matrix is set, so the record keeps whatever type InterveningTransform defaults to.
InterveningTransform transform(const MMatrix& matrix)
{
    InterveningTransform record;
    record.matrix = matrix;
    return record;
}

// First joint at the origin, second 2 along X bent 30 degrees about Z, third 1.5 further: a
// knee on the +Y side, handle and pole in the XY plane.
TwoBoneIKInputs bentChain()
{
    // The second joint's translation is taken in the first joint's rotated frame, so the knee
    // lands at (2cos30, 2sin30) ≈ (1.732, 1). The -60 is relative to that frame, so the lower bone
    // points at -30 degrees and the third joint ends near (3.031, 0.25). The handle at distance
    // ≈2.55 lies between the nearest reach 0.5 and the full reach 3.5.
    TwoBoneIKInputs in;
    in.secondJoint.translation = MVector(2.0, 0.0, 0.0);
    in.firstJoint.initialRotation = turn(30.0, MVector::zAxis);
    in.secondJoint.initialRotation = turn(-60.0, MVector::zAxis);
    in.thirdJointTranslation = MVector(1.5, 0.0, 0.0);
    in.ikHandleWorldMatrix = translationMatrix(2.5, 0.5, 0.0);
    in.poleVectorWorldMatrix = translationMatrix(1.0, 3.0, 0.0);
    return in;
}

// The same chain built from bone records between plain joints.
TwoBoneIKInputs boneChain()
{
    // One record before the second joint puts the 2-long bone between the first and second joints
    // and leaves the 1.5 bone after it. The knee sits at 2(cos20, sin20) ≈ (1.879, 0.684), still
    // on the +Y side.
    TwoBoneIKInputs in;
    in.interveningTransforms = {bone(2.0, MVector::xAxis), bone(1.5, MVector::xAxis)};
    in.transformsBeforeSecondJoint = 1;
    in.secondJoint.initialRotation = turn(-40.0, MVector::zAxis);
    in.firstJoint.initialRotation = turn(20.0, MVector::zAxis);
    in.ikHandleWorldMatrix = translationMatrix(2.5, 0.5, 0.0);
    in.poleVectorWorldMatrix = translationMatrix(1.0, 3.0, 0.0);
    return in;
}

// The joint points in world space of the chain posed with the solved rotations (which hold the
// orientation and the initial rotation) and stretches.
IKJointPoints posed(const TwoBoneIKInputs& in, const TwoBoneIKResult& result)
{
    // Orientation is zeroed because the solved rotations already include it; keeping it would
    // apply it twice.
    IKJointComponents first = in.firstJoint;
    IKJointComponents second = in.secondJoint;
    first.initialRotation = result.firstJointRotation.asQuaternion();
    second.initialRotation = result.secondJointRotation.asQuaternion();
    first.orientation = second.orientation = MQuaternion();
    IKChainTransforms chain;
    // The intervening records are rebuilt with the solved stretches, so an autostretch result
    // moves the later joints as well.
    rebuildChainMatrices(chain, in.interveningTransforms, result.firstBoneStretch, result.secondBoneStretch,
                         in.transformsBeforeSecondJoint);
    chain.firstJoint = ikJointTransformation(first);
    chain.secondJoint = ikJointTransformation(second);
    chain.thirdJoint.setTranslation(in.thirdJointTranslation, MSpace::kTransform);
    IKJointPoints points = computeJointPoints(chain);
    // computeJointPoints works in the chain's parent space, so each point is carried into world
    // space by ikParentMatrix before it is compared with world handles.
    points.first = points.first * in.ikParentMatrix;
    points.second = points.second * in.ikParentMatrix;
    points.third = points.third * in.ikParentMatrix;
    return points;
}

IKJointPoints unposed(const TwoBoneIKInputs& in)
{
    // Feeds posed the inputs' own rotations and stretches, which gives the chain before solving.
    // Because posed zeroes orientation, only positions that do not depend on it, such as the first
    // joint and bone lengths, are used as references.
    TwoBoneIKResult identity;
    identity.firstJointRotation = in.firstJoint.initialRotation.asEulerRotation();
    identity.secondJointRotation = in.secondJoint.initialRotation.asEulerRotation();
    identity.firstBoneStretch = in.firstBoneStretch;
    identity.secondBoneStretch = in.secondBoneStretch;
    return posed(in, identity);
}

// The world position of a matrix is the origin carried through it, which is its translation row.
MPoint worldPoint(const MMatrix& m) { return MPoint::origin * m; }

void expectNear(const MPoint& actual, const MPoint& expected, double tol = kTol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Checks that no Euler component became NaN or infinite, which is all the degenerate chains are
// held to when the handle can't be reached.
bool finite(const MEulerRotation& e) { return std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z); }

// The side of the line from p1 to the handle that the knee lies on, along the pole direction.
double kneeTowardPole(const IKJointPoints& p, const MPoint& handle, const MPoint& pole)
{
    const MVector line = (handle - p.first).normal();
    MVector knee = p.second - p.first;
    // The knee's component along the target line is removed, leaving only its sideways offset.
    knee -= line * (line * knee);
    MVector toPole = pole - p.first;
    toPole -= line * (line * toPole);
    return knee.normal() * toPole.normal();
}

}  // namespace

TEST(TwoBoneIKSolve, ThirdJointReachesHandleWithKneeTowardPole)
{
    struct Case {
        std::string name;
        TwoBoneIKInputs in;
    };
    // Every case must solve. ASSERT_EQ returns from the whole test on a failure, so the later
    // cases are not run.
    std::vector<Case> cases;
    cases.push_back({"bent joints", bentChain()});
    cases.push_back({"bone records", boneChain()});
    {
        TwoBoneIKInputs in = bentChain();
        // The handle and pole are given in parent space and mapped through a rotated, translated
        // parent. The solve is therefore checked outside the world frame, and the pole's z of 3
        // takes it out of the chain's plane.
        in.ikParentMatrix = turn(35.0, MVector(1.0, 2.0, 0.5)).asMatrix() * translationMatrix(4.0, -1.0, 2.0);
        const MPoint h = MPoint(1.0, 2.0, 0.5) * in.ikParentMatrix;
        const MPoint v = MPoint(0.0, -2.0, 3.0) * in.ikParentMatrix;
        in.ikHandleWorldMatrix = translationMatrix(h.x, h.y, h.z);
        in.poleVectorWorldMatrix = translationMatrix(v.x, v.y, v.z);
        cases.push_back({"moved parent, pole out of plane", in});
    }
    {
        TwoBoneIKInputs in = bentChain();
        // In Maya's RotationOrder enum, 5 is zyx and 2 is zxy. The handle at (1, 1, 2) is off the
        // XY plane, so the orientations have to be honoured in 3D.
        in.firstJoint.rotateOrder = 5;
        in.secondJoint.rotateOrder = 2;
        in.firstJoint.orientation = turn(15.0, MVector::yAxis);
        in.secondJoint.orientation = turn(-25.0, MVector::xAxis);
        in.ikHandleWorldMatrix = translationMatrix(1.0, 1.0, 2.0);
        cases.push_back({"orientations and rotate orders", in});
    }
    {
        TwoBoneIKInputs in = boneChain();
        // A record turned 10 degrees and offset 0.5 goes between the two bones, and the count
        // rises to 2 so both it and the first bone stay before the second joint. The 1.5 scale is
        // uniform, so no non-uniform flag is expected.
        in.interveningTransforms.insert(in.interveningTransforms.begin() + 1,
                                        transform(turn(10.0, MVector::zAxis).asMatrix() *
                                                  translationMatrix(0.5, 0.0, 0.0)));
        in.transformsBeforeSecondJoint = 2;
        in.firstJoint.translation = MVector(0.5, -0.5, 0.0);
        in.firstJoint.scale[0] = in.firstJoint.scale[1] = in.firstJoint.scale[2] = 1.5;
        cases.push_back({"transform record and scaled first joint", in});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoneIKResult result;
        ASSERT_EQ(solveTwoBoneIKChain(c.in, &result), IK_SOLVED);
        const IKJointPoints before = unposed(c.in);
        const IKJointPoints after = posed(c.in, result);
        // The first joint must not move, and the third must land on the handle.
        expectNear(after.first, before.first);
        expectNear(after.third, worldPoint(c.in.ikHandleWorldMatrix));
        // With stretch 1 the first bone keeps its length even though the joints rotate.
        EXPECT_NEAR(after.second.distanceTo(after.first), before.second.distanceTo(before.first), kTol);
        // Demands the knee be fully on the pole side, within 1e-9 of a cosine of 1.
        EXPECT_GT(kneeTowardPole(after, worldPoint(c.in.ikHandleWorldMatrix), worldPoint(c.in.poleVectorWorldMatrix)),
                  1.0 - 1e-9);
        // No case sets a stretch or autostretch, so both stretches are expected to be exactly 1.
        EXPECT_EQ(result.firstBoneStretch, 1.0);
        EXPECT_EQ(result.secondBoneStretch, 1.0);
        EXPECT_FALSE(result.nonUniformScaleOrShear);
        // The solved Euler triples come back in each joint's own rotate order.
        EXPECT_EQ(result.firstJointRotation.order,
                  static_cast<MEulerRotation::RotationOrder>(c.in.firstJoint.rotateOrder));
        EXPECT_EQ(result.secondJointRotation.order,
                  static_cast<MEulerRotation::RotationOrder>(c.in.secondJoint.rotateOrder));
    }
}

TEST(TwoBoneIKSolve, RotateOrdersDescribeTheSameRotation)
{
    TwoBoneIKInputs xyz = bentChain();
    xyz.ikHandleWorldMatrix = translationMatrix(1.0, 1.5, 1.0);
    TwoBoneIKInputs zyx = xyz;
    zyx.firstJoint.rotateOrder = zyx.secondJoint.rotateOrder = 5;
    TwoBoneIKResult a, b;
    ASSERT_EQ(solveTwoBoneIKChain(xyz, &a), IK_SOLVED);
    ASSERT_EQ(solveTwoBoneIKChain(zyx, &b), IK_SOLVED);
    // Requires the xyz and zyx triples to differ by more than 1e-3 in x plus z, so the order
    // really changes the numbers. The test then checks that they still describe one rotation.
    EXPECT_GT(std::fabs(a.firstJointRotation.x - b.firstJointRotation.x) +
                  std::fabs(a.firstJointRotation.z - b.firstJointRotation.z),
              1e-3);
    // q and -q are the same rotation, so either sign counts as a match.
    EXPECT_TRUE(a.firstJointRotation.asQuaternion().isEquivalent(b.firstJointRotation.asQuaternion(), 1e-9) ||
                a.firstJointRotation.asQuaternion().isEquivalent(-b.firstJointRotation.asQuaternion(), 1e-9));
    EXPECT_TRUE(a.secondJointRotation.asQuaternion().isEquivalent(b.secondJointRotation.asQuaternion(), 1e-9) ||
                a.secondJointRotation.asQuaternion().isEquivalent(-b.secondJointRotation.asQuaternion(), 1e-9));
}

TEST(TwoBoneIKSolve, HandlesOutOfReachStraightenOrFoldTheChain)
{
    // Bones 2 and 1.5 along the chain's current direction: reach 3.5, nearest 0.5.
    struct Case {
        const char* name;
        MPoint handle;
        double expectedDistance;
    };
    // The handle at (3, 4) is 5 away, beyond reach 3.5, so the third joint should stop at 3.5
    // along (0.6, 0.8), at (2.1, 2.8). The handle at (0, 0.2) is nearer than 2 − 1.5, so the
    // folded chain should stop at (0, 0.5).
    const Case cases[] = {{"beyond reach", MPoint(3.0, 4.0, 0.0), 3.5}, {"too near", MPoint(0.0, 0.2, 0.0), 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoneIKInputs in = bentChain();
        in.ikHandleWorldMatrix = translationMatrix(c.handle.x, c.handle.y, c.handle.z);
        TwoBoneIKResult result;
        ASSERT_EQ(solveTwoBoneIKChain(in, &result), IK_SOLVED);
        const IKJointPoints p = posed(in, result);
        const MVector toHandle = (c.handle - p.first).normal();
        expectNear(p.third, p.first + toHandle * c.expectedDistance);
        // The upper bone must lie on the line to the handle, since a straightened or fully folded
        // chain has no bend.
        EXPECT_TRUE((p.second - p.first).isParallel(toHandle, 1e-9));
    }
}

TEST(TwoBoneIKSolve, PoleOnTheTargetLineKeepsTheAimedPlaneAndOppositePoleFlipsIt)
{
    // The knee starts on +Y; a pole on the line to the handle leaves it there, a pole on -Y
    // turns the bend plane half a turn about the target line.
    struct Case {
        const char* name;
        MPoint pole;
        double kneeSide;
    };
    // The pole (5, 1) lies exactly on the line from the origin to (2.5, 0.5), so it has no
    // sideways component to choose a plane with. The pole (1, -3) sits on the -Y side.
    const Case cases[] = {{"pole on the target line", MPoint(5.0, 1.0, 0.0), 1.0},
                          {"pole opposite the knee", MPoint(1.0, -3.0, 0.0), -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoneIKInputs in = bentChain();
        in.ikHandleWorldMatrix = translationMatrix(2.5, 0.5, 0.0);
        in.poleVectorWorldMatrix = translationMatrix(c.pole.x, c.pole.y, c.pole.z);
        TwoBoneIKResult result;
        ASSERT_EQ(solveTwoBoneIKChain(in, &result), IK_SOLVED);
        const IKJointPoints p = posed(in, result);
        expectNear(p.third, MPoint(2.5, 0.5, 0.0));
        EXPECT_NEAR(p.second.z, 0.0, kTol);
        // The side is measured against the original +Y pole (1, 3), not the case's pole, so a
        // flipped plane reads -1.
        EXPECT_NEAR(kneeTowardPole(p, MPoint(2.5, 0.5, 0.0), MPoint(1.0, 3.0, 0.0)), c.kneeSide, 1e-9);
    }
}

TEST(TwoBoneIKSolve, TwistTurnsTheKneeAboutTheTargetLine)
{
    TwoBoneIKInputs in = bentChain();
    TwoBoneIKResult plain, twisted;
    ASSERT_EQ(solveTwoBoneIKChain(in, &plain), IK_SOLVED);
    // Twist is set on the same inputs used to pose both results; posed never reads twist, so both
    // are posed alike.
    in.twist = M_PI / 2.0;
    ASSERT_EQ(solveTwoBoneIKChain(in, &twisted), IK_SOLVED);
    const IKJointPoints a = posed(in, plain);
    const IKJointPoints b = posed(in, twisted);
    expectNear(b.third, a.third);
    const MVector line = (a.third - a.first).normal();
    // The expected knee is the untwisted knee offset turned a quarter turn about the
    // first-to-third line.
    const MPoint expected = a.first + (a.second - a.first).rotateBy(MQuaternion(M_PI / 2.0, line));
    expectNear(b.second, expected);
}

TEST(TwoBoneIKSolve, AutostretchFactorOverTheKneeWindow)
{
    // A straight chain of reach 2 from the origin along X; the handle sets r.
    const MPoint p1, p2(1.0, 0.0, 0.0), p3(2.0, 0.0, 0.0);
    struct Case {
        double smooth;
        double r;
        double expected;  // < 0: inside the knee, above 1 and below the window's top
    };
    // The handle at (0, 2r) sets the distance over reach to r. With smooth 0 the factor is 1 up to
    // r = 1 and r beyond it. With smooth 2 the table puts the window between r 0.25 and 1.3, and
    // inside it the factor lies strictly between 1 and 1 + 0.15 × smooth.
    const Case cases[] = {{0.0, 0.5, 1.0},  {0.0, 1.0, 1.0},   {0.0, 1.25, 1.25}, {2.0, 0.2, 1.0},
                          {2.0, 0.25, 1.0}, {2.0, 1.3, 1.3},   {2.0, 1.6, 1.6},   {2.0, 0.26, -1.0},
                          {2.0, 0.8, -1.0}, {2.0, 1.29, -1.0}, {4.0, 0.0, -1.0},  {4.0, 1.59, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("smooth " + std::to_string(c.smooth) + " r " + std::to_string(c.r));
        double factor = 0.0;
        ASSERT_EQ(ikAutostretchFactor(&factor, p1, p2, p3, MPoint(0.0, 2.0 * c.r, 0.0), c.smooth), TENDRIX_NO_ERROR);
        // A negative expected value marks a case inside the window, where only the bounds are
        // checked.
        if (c.expected > 0.0) {
            EXPECT_NEAR(factor, c.expected, 1e-12);
        } else {
            EXPECT_GT(factor, 1.0);
            EXPECT_LT(factor, 1.0 + 0.15 * c.smooth);
        }
    }
    // The knee meets both sides of the window without a jump.
    double nearLower = 0.0, nearUpper = 0.0;
    // Return codes are not checked here. Only the values just inside each edge of the smooth-2
    // window are compared, to show they match the outside values of 1 and r.
    ikAutostretchFactor(&nearLower, p1, p2, p3, MPoint(0.0, 2.0 * 0.2501, 0.0), 2.0);
    ikAutostretchFactor(&nearUpper, p1, p2, p3, MPoint(0.0, 2.0 * 1.2999, 0.0), 2.0);
    EXPECT_NEAR(nearLower, 1.0, 1e-6);
    EXPECT_NEAR(nearUpper, 1.2999, 1e-4);
}

TEST(TwoBoneIKSolve, AutostretchScalesBothBonesTowardTheHandle)
{
    // Bone records of 2 and 1.5, so the stretch factors scale the whole chain.
    struct Case {
        const char* name;
        double autostretch;
        double reachFraction;
        double gain;
        bool reachesHandle;
    };
    // The gains follow 1 + autostretch × (fraction − 1) past reach: 1.25 at full, 1.125 at half
    // and 1 when off or within reach. Only full stretch and the within-reach case reach the
    // handle.
    const Case cases[] = {{"off", 0.0, 1.25, 1.0, false},
                          {"full stretch", 1.0, 1.25, 1.25, true},
                          {"within reach", 1.0, 0.9, 1.0, true},
                          {"half stretch", 0.5, 1.25, 1.125, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoneIKInputs in = boneChain();
        // The input stretches of 1.2 and 0.8 scale the 2 and 1.5 records. Reach is therefore
        // measured from the unposed points, giving 2.4 + 1.2 = 3.6.
        in.firstBoneStretch = 1.2;
        in.secondBoneStretch = 0.8;
        const IKJointPoints start = unposed(in);
        const double reach = start.first.distanceTo(start.second) + start.second.distanceTo(start.third);
        const MPoint handle = MPoint(0.6, 0.8, 0.0) * (reach * c.reachFraction);
        in.ikHandleWorldMatrix = translationMatrix(handle.x, handle.y, handle.z);
        in.autostretch = c.autostretch;
        TwoBoneIKResult result;
        ASSERT_EQ(solveTwoBoneIKChain(in, &result), IK_SOLVED);
        EXPECT_NEAR(result.firstBoneStretch, 1.2 * c.gain, 1e-12);
        EXPECT_NEAR(result.secondBoneStretch, 0.8 * c.gain, 1e-12);
        // With autostretch off, the input stretches must come back bit for bit, not just within
        // tolerance.
        if (c.autostretch == 0.0) {
            EXPECT_EQ(result.firstBoneStretch, 1.2);
            EXPECT_EQ(result.secondBoneStretch, 0.8);
        }
        const double miss = posed(in, result).third.distanceTo(handle);
        if (c.reachesHandle)
            EXPECT_NEAR(miss, 0.0, kTol);
        else
            EXPECT_GT(miss, 1e-3);
    }
}

TEST(TwoBoneIKSolve, TransformsBeforeSecondJointSplitTheRecords)
{
    // Two bone records of length 1 along X; the split decides where the second joint sits
    // and which stretch each bone gets.
    struct Case {
        int before;
        double secondJointX;  // before any solve
        double thirdJointX;
    };
    // The second joint sits 0.5 past its parent, the third 1 past its own; first stretch 2,
    // second stretch 3. A negative count is taken as 0.
    const Case cases[] = {{2, 4.5, 5.5}, {5, 4.5, 5.5}, {1, 2.5, 6.5}, {0, 0.5, 7.5}, {-3, 0.5, 7.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("before " + std::to_string(c.before));
        TwoBoneIKInputs in;
        in.interveningTransforms = {bone(1.0, MVector::xAxis), bone(1.0, MVector::xAxis)};
        in.transformsBeforeSecondJoint = c.before;
        in.secondJoint.translation = MVector(0.5, 0.0, 0.0);
        in.thirdJointTranslation = MVector(1.0, 0.0, 0.0);
        in.firstBoneStretch = 2.0;
        in.secondBoneStretch = 3.0;
        const IKJointPoints p = unposed(in);
        EXPECT_NEAR(p.second.x, c.secondJointX, kTol);
        EXPECT_NEAR(p.third.x, c.thirdJointX, kTol);
    }
}

TEST(TwoBoneIKSolve, CoincidentPointsAreRefusedInOrder)
{
    struct Case {
        const char* name;
        MPoint pole;
        MVector secondJoint;
        MVector thirdJoint;
        int expected;
    };
    // The second case has every point coincident yet reports the pole, so the pole check comes
    // first. A pole 1e-12 from the first joint still counts as on it.
    const Case cases[] = {
        {"pole at the first joint", MPoint(0.0, 0.0, 0.0), MVector(2.0, 0.0, 0.0), MVector(1.0, 0.0, 0.0),
         IK_POLE_AT_FIRST_JOINT},
        {"pole within 1e-10 of the first joint, other joints coincident", MPoint(1e-12, 0.0, 0.0), MVector(),
         MVector(), IK_POLE_AT_FIRST_JOINT},
        {"second at third", MPoint(0.0, 1.0, 0.0), MVector(2.0, 0.0, 0.0), MVector(), IK_SECOND_AT_THIRD_JOINT},
        {"second at first", MPoint(0.0, 1.0, 0.0), MVector(), MVector(1.0, 0.0, 0.0), IK_SECOND_AT_FIRST_JOINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoneIKInputs in = bentChain();
        in.poleVectorWorldMatrix = translationMatrix(c.pole.x, c.pole.y, c.pole.z);
        in.secondJoint.translation = c.secondJoint;
        in.thirdJointTranslation = c.thirdJoint;
        TwoBoneIKResult result;
        // A sentinel stretch shows that a refused chain leaves the result untouched.
        result.firstBoneStretch = -7.0;
        EXPECT_EQ(solveTwoBoneIKChain(in, &result), c.expected);
        EXPECT_EQ(result.firstBoneStretch, -7.0);
    }
}

TEST(TwoBoneIKSolve, NonUniformScaleOrShearIsReported)
{
    struct Case {
        const char* name;
        double scale[3];
        double shear[3];
        bool onRecord;
        bool expected;
    };
    // A uniform scale of 2 is not flagged, and deviations of 1e-9 in scale or shear stay under the
    // 1e-7 threshold.
    const Case cases[] = {{"uniform", {2.0, 2.0, 2.0}, {0, 0, 0}, false, false},
                          {"non-uniform first joint", {1.0, 2.0, 1.0}, {0, 0, 0}, false, true},
                          {"sheared first joint", {1.0, 1.0, 1.0}, {0.0, 0.3, 0.0}, false, true},
                          {"within 1e-7", {1.0, 1.0 + 1e-9, 1.0}, {1e-9, 0, 0}, false, false},
                          {"non-uniform intervening transform", {1.0, 1.0, 3.0}, {0, 0, 0}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoneIKInputs in = bentChain();
        MTransformationMatrix scaled;
        scaled.setScale(c.scale, MSpace::kTransform);
        scaled.setShear(c.shear, MSpace::kTransform);
        // With a count of 0 the scaled record sits after the second joint, between it and the
        // third. This shows the flag also looks at records, not just the first joint.
        if (c.onRecord) {
            in.interveningTransforms = {transform(scaled.asMatrix())};
            in.transformsBeforeSecondJoint = 0;
        } else {
            for (int i = 0; i < 3; ++i) {
                in.firstJoint.scale[i] = c.scale[i];
                in.firstJoint.shear[i] = c.shear[i];
            }
        }
        TwoBoneIKResult result;
        ASSERT_EQ(solveTwoBoneIKChain(in, &result), IK_SOLVED);
        EXPECT_EQ(result.nonUniformScaleOrShear, c.expected);
    }
}

TEST(TwoBoneIKSolve, DegenerateChainsGiveFiniteSolutions)
{
    // Collinear bones have no bend axis of their own; a chain folded back onto its start has no
    // direction to measure the bend across; a handle at the first joint has no direction.
    struct Case {
        const char* name;
        MQuaternion secondJointRotation;
        MPoint handle;
        bool reachesHandle;
    };
    // Both bones are 1 long and the pole at (0, 0, 2) lies off the XY plane. A straight chain and
    // a chain folded back onto its start both have no bend axis of their own. Only the reachable
    // handles are checked for position and bend.
    const Case cases[] = {{"straight chain, handle in reach", MQuaternion(), MPoint(1.0, 1.0, 0.0), true},
                          {"folded chain, handle in reach", turn(180.0, MVector::zAxis), MPoint(0.5, 1.0, 0.0),
                           true},
                          {"folded chain, handle beyond reach", turn(180.0, MVector::zAxis), MPoint(0.0, 9.0, 0.0),
                           false},
                          {"handle at the first joint", turn(-60.0, MVector::zAxis), MPoint(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoneIKInputs in;
        in.secondJoint.translation = MVector(1.0, 0.0, 0.0);
        in.thirdJointTranslation = MVector(1.0, 0.0, 0.0);
        in.secondJoint.initialRotation = c.secondJointRotation;
        in.ikHandleWorldMatrix = translationMatrix(c.handle.x, c.handle.y, c.handle.z);
        in.poleVectorWorldMatrix = translationMatrix(0.0, 0.0, 2.0);
        TwoBoneIKResult result;
        ASSERT_EQ(solveTwoBoneIKChain(in, &result), IK_SOLVED);
        EXPECT_TRUE(finite(result.firstJointRotation));
        EXPECT_TRUE(finite(result.secondJointRotation));
        const IKJointPoints p = posed(in, result);
        if (c.reachesHandle) {
            expectNear(p.third, c.handle);
            // With no bend axis in the chain, the knee's side comes from the pole alone, so it
            // must rise toward +Z.
            EXPECT_GT(p.second.z, 0.1);  // bent toward the pole
        }
    }
}

// A joint's own rotation is its rotate axis (xyz) and then its rotate values in its own order,
// given back in that order; without a rotate axis the values come back as they were given. The
// rotate values of a whole rotation are its inverse.
TEST(TwoBoneIKSolve, AJointsOwnRotationTakesItsRotateAxisFirstInEveryOrder)
{
    const MVector angles(0.4, -1.1, 2.3);
    struct Case {
        const char* name;
        MVector rotateAxis;
    };
    // The rotate axis is stored as an xyz Euler turned into the joint's orientation quaternion.
    const Case cases[] = {{"no rotate axis", MVector(0.0, 0.0, 0.0)}, {"rotate axis", MVector(0.3, -0.6, 0.9)}};
    for (const Case& c : cases) {
        // All six Maya rotate orders, 0 through 5, are tried with each rotate axis.
        for (int order = 0; order < 6; ++order) {
            SCOPED_TRACE(std::string(c.name) + ", order " + std::to_string(order));
            IKJointComponents joint;
            joint.rotateOrder = order;
            joint.orientation = MEulerRotation(c.rotateAxis).asQuaternion();
            const MEulerRotation own = ikJointOwnRotation(joint, angles);
            EXPECT_EQ(own.order, static_cast<MEulerRotation::RotationOrder>(order));
            const MEulerRotation values(angles, static_cast<MEulerRotation::RotationOrder>(order));
            // With row-vector matrices the left factor acts first, so the rotate axis turns the
            // point before the rotate values do.
            const MMatrix expected = MEulerRotation(c.rotateAxis).asMatrix() * values.asMatrix();
            EXPECT_TRUE(own.asMatrix().isEquivalent(expected, 1e-12));
            // Taking the rotate axis out again gives rotate values that turn the joint alike.
            const MEulerRotation back = ikJointRotateValues(joint, own);
            EXPECT_EQ(back.order, static_cast<MEulerRotation::RotationOrder>(order));
            EXPECT_TRUE(back.asMatrix().isEquivalent(values.asMatrix(), 1e-12));
            // Without a rotate axis the values must come back bit for bit, with no round trip
            // through a matrix.
            if (c.rotateAxis.length() == 0.0) {
                EXPECT_EQ(own.x, angles.x);
                EXPECT_EQ(own.y, angles.y);
                EXPECT_EQ(own.z, angles.z);
            }
        }
    }
}

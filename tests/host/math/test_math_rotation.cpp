// Quaternions and Euler rotations, checked against rotations computed independently with
// Rodrigues' formula.
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Tolerance for vector, matrix and quaternion comparisons in this file.
constexpr double kTol = 1e-12;
// Every order, so each Euler test covers all six.
const MEulerRotation::RotationOrder kOrders[] = {MEulerRotation::kXYZ, MEulerRotation::kYZX, MEulerRotation::kZXY,
                                                 MEulerRotation::kXZY, MEulerRotation::kYXZ, MEulerRotation::kZYX};

// v turned by `angle` radians about the unit `axis`, right-handed.
MVector rodrigues(const MVector& v, const MVector& axis, double angle)
{
    // Computes v cos + (axis x v) sin + axis (axis . v)(1 - cos), where ^ is the cross product and
    // * between two vectors the dot product. The axis is not normalized here, so it must already
    // be unit length. Example: x turned by pi/2 about z gives cos 0, z x x = y, sin 1 and z . x =
    // 0, so the result is y.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + (axis ^ v) * s + axis * ((axis * v) * (1.0 - c));
}

// The axes of each order, first applied first, spelled out independently of the host.
std::vector<int> axesOf(MEulerRotation::RotationOrder order)
{
    // Index 0 is x, 1 is y and 2 is z, listed in the order they are applied; kYZX turns about y,
    // then z, then x. An unlisted order yields an empty list, and eulerRotated then leaves the
    // vector unchanged.
    switch (order) {
    case MEulerRotation::kXYZ: return {0, 1, 2};
    case MEulerRotation::kYZX: return {1, 2, 0};
    case MEulerRotation::kZXY: return {2, 0, 1};
    case MEulerRotation::kXZY: return {0, 2, 1};
    case MEulerRotation::kYXZ: return {1, 0, 2};
    case MEulerRotation::kZYX: return {2, 1, 0};
    }
    return {};
}

MVector eulerRotated(const MVector& v, const MEulerRotation& e)
{
    const MVector axes[3] = {MVector::xAxis, MVector::yAxis, MVector::zAxis};
    const double angles[3] = {e.x, e.y, e.z};
    MVector r = v;
    // Each single-axis turn acts on the already turned vector about the fixed world axis, so the
    // first axis in the list acts first.
    for (int axis : axesOf(e.order)) r = rodrigues(r, axes[axis], angles[axis]);
    return r;
}

// Outer angles in (-pi, pi), the middle one clear of +-pi/2.
bool isPrincipal(const MEulerRotation& e)
{
    // axesOf picks the outer and middle angles: for kZXY the outer ones are z and y and the middle
    // one is x. The 1e-3 margin keeps the middle angle away from pi/2, where the outer angles stop
    // being unique.
    const std::vector<int> axes = axesOf(e.order);
    return std::fabs(e[static_cast<unsigned>(axes[0])]) < M_PI && std::fabs(e[static_cast<unsigned>(axes[2])]) < M_PI &&
           std::fabs(e[static_cast<unsigned>(axes[1])]) < M_PI / 2 - 1e-3;
}

void expectSameRotation(const MMatrix& a, const MMatrix& b, const char* what)
{
    // A tolerance of 1e-11, looser than kTol, used wherever matrices come from reordered or
    // decomposed angles.
    EXPECT_TRUE(a.isEquivalent(b, 1e-11)) << what << "\n" << a << "\n" << b;
}

// The sets include zero, angles near +-pi, and a y angle of exactly +-pi/2, which is the singular
// middle angle for the orders whose middle axis is y.
const MEulerRotation kAngles[] = {
    {0.3, -0.7, 1.1},  {-2.5, 0.4, 3.0},   {1.2, 1.4, -0.2}, {0.0, 0.0, 0.0},
    {3.1, -1.5, -3.1}, {0.5, M_PI / 2, 0.8}, {0.5, -M_PI / 2, 0.8},
};

TEST(EulerRotation, MatrixOfEveryOrderTurnsAboutTheAxesInOrder)
{
    const MVector probes[] = {MVector::xAxis, MVector::yAxis, MVector::zAxis, MVector(0.3, -1.2, 2.0)};
    for (MEulerRotation::RotationOrder order : kOrders)
        for (MEulerRotation angles : kAngles) {
            const MEulerRotation e(angles.x, angles.y, angles.z, order);
            const MMatrix m = e.asMatrix();
            for (const MVector& v : probes) {
                // Vectors are rows multiplied on the left (v * m); both the matrix and the
                // quaternion must match the independent sequence of turns.
                EXPECT_TRUE((v * m).isEquivalent(eulerRotated(v, e), kTol)) << e << " on " << v;
                EXPECT_TRUE(v.rotateBy(e.asQuaternion()).isEquivalent(eulerRotated(v, e), kTol)) << e << " on " << v;
            }
            // A determinant of 1 shows a proper rotation, with no scale and no mirror.
            EXPECT_NEAR(m.det3x3(), 1.0, kTol);
        }
    // Order xyz turns about x first: y -> z (x by 90), then z -> x (y by 90).
    EXPECT_TRUE((MVector::yAxis * MEulerRotation(M_PI / 2, M_PI / 2, 0.0).asMatrix()).isEquivalent(MVector::xAxis, kTol));
}

TEST(EulerRotation, ReorderKeepsTheOrientationAndComesBack)
{
    for (MEulerRotation::RotationOrder from : kOrders)
        for (MEulerRotation::RotationOrder to : kOrders)
            for (MEulerRotation angles : kAngles) {
                const MEulerRotation e(angles.x, angles.y, angles.z, from);
                // Reordering must keep the orientation for every triple, and so must reordering
                // back; equal angles are expected only for principal triples, since others have
                // equivalent alternative triples.
                const MEulerRotation r = e.reorder(to);
                EXPECT_EQ(r.order, to);
                expectSameRotation(r.asMatrix(), e.asMatrix(), "reordered");
                const MEulerRotation back = r.reorder(from);
                expectSameRotation(back.asMatrix(), e.asMatrix(), "reordered back");
                // Principal angles away from gimbal lock come back exactly.
                if (isPrincipal(e)) {
                    EXPECT_TRUE(back.isEquivalent(e, 1e-10)) << e << " -> " << r << " -> " << back;
                }
            }
}

TEST(EulerRotation, DecomposeIgnoresScaleAndKeepsTheMiddleAngleInRange)
{
    const MEulerRotation e(0.4, -1.1, 2.9, MEulerRotation::kZXY);
    // Only the rotation rows matter here: they are scaled by 3, and decompose must still return
    // the original angles.
    const MMatrix scaled = e.asMatrix() * 3.0;
    const MEulerRotation d = MEulerRotation::decompose(scaled, MEulerRotation::kZXY);
    EXPECT_TRUE(d.isEquivalent(e, 1e-12)) << d;
    // A 170-degree middle angle comes back as the equivalent triple with |middle| <= 90.
    const MEulerRotation wide(0.0, 170.0 * M_PI / 180.0, 0.0);
    const MEulerRotation principal = MEulerRotation::decompose(wide.asMatrix(), MEulerRotation::kXYZ);
    EXPECT_LE(std::fabs(principal.y), M_PI / 2);
    expectSameRotation(principal.asMatrix(), wide.asMatrix(), "principal");
}

const MQuaternion kQuaternions[] = {
    MQuaternion(),
    MQuaternion(0.7, MVector(1, 2, 3)),
    MQuaternion(M_PI, MVector::xAxis),  // the trace is negative: each axis branch of the extraction
    MQuaternion(M_PI, MVector::yAxis),
    MQuaternion(M_PI, MVector::zAxis),
    MQuaternion(3.0, MVector(-1, 0.2, 0.1)),
    MQuaternion(2.9, MVector(0.1, -0.3, 1)),
};

TEST(Quaternion, MatrixRoundTripsAndAxisAngle)
{
    for (const MQuaternion& q : kQuaternions) {
        MVector axis;
        double angle = 0.0;
        // The axis and angle read back from q drive rodrigues, giving an expected rotation that
        // does not depend on asMatrix.
        q.getAxisAngle(axis, angle);
        const MMatrix m = q.asMatrix();
        for (const MVector& v : {MVector::xAxis, MVector::yAxis, MVector(2, -1, 0.5)})
            EXPECT_TRUE((v * m).isEquivalent(rodrigues(v, axis, angle), kTol)) << q;

        MQuaternion back;
        // Assigning a matrix converts it back to a quaternion. q and -q are the same rotation, so
        // either is accepted, but the result must have w >= 0.
        back = m;
        EXPECT_TRUE(back.isEquivalent(q, kTol) || back.isEquivalent(-q, kTol)) << q << " came back as " << back;
        EXPECT_GE(back.w, 0.0);
        expectSameRotation(back.asMatrix(), m, "matrix round trip");

        MQuaternion fromEuler;
        // The conversion passes through xyz Euler angles and back; only the resulting matrix is
        // compared.
        fromEuler = q.asEulerRotation();
        expectSameRotation(fromEuler.asMatrix(), m, "through the xyz Euler rotation");
    }
}

TEST(Quaternion, ProductAppliesTheLeftRotationFirst)
{
    const MQuaternion q(0.9, MVector(1, 0, 1));
    const MQuaternion r(-1.3, MVector(0, 2, 1));
    const MVector v(0.2, 1.0, -0.7);
    // Rotating by q * r equals rotating by q, then by r. Because vectors are rows, the matrices
    // multiply in the same order.
    EXPECT_TRUE(v.rotateBy(q * r).isEquivalent(v.rotateBy(q).rotateBy(r), kTol));
    expectSameRotation((q * r).asMatrix(), q.asMatrix() * r.asMatrix(), "product");
    EXPECT_TRUE((q * q.inverse()).isEquivalent(MQuaternion::identity, kTol));
    // (0,0,0,2) normalizes to the identity exactly (tolerance 0); the all-zero quaternion has no
    // direction, and its normal is the identity.
    EXPECT_TRUE(MQuaternion(0, 0, 0, 2).normal().isEquivalent(MQuaternion::identity, 0.0));
    EXPECT_EQ(MQuaternion(0, 0, 0, 0).normal(), MQuaternion::identity);
}

TEST(Quaternion, ShortestArcBetweenVectors)
{
    struct Case {
        // For opposite vectors the chosen axis is from x x, or from x y when from lies along x:
        // (0,1,0) x x = (0,0,-1) and (0,0,1) x x = (0,1,0).
        MVector from, to, axis;  // axis: expected rotation axis (for opposite vectors, the chosen one)
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{2, 0, 0}, {0, 0, -5}, {0, 1, 0}},
        {{1, 1, 0}, {1, 1, 0.5}, MVector(1, 1, 0) ^ MVector(1, 1, 0.5)},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}},   // half turn about from x y
        {{0, 1, 0}, {0, -3, 0}, {0, 0, -1}},  // from x x
        {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}},   // from x x
        {{1, 1, 1}, {-1, -1, -1}, MVector(1, 1, 1) ^ MVector::xAxis},
    };
    for (const Case& c : cases) {
        const MQuaternion q(c.from, c.to);
        // Both ends are normalized because q only turns directions; (2,0,0) and (0,0,-5) are not
        // unit vectors.
        EXPECT_TRUE(c.from.normal().rotateBy(q).isEquivalent(c.to.normal(), kTol)) << c.from << " -> " << c.to;
        MVector axis;
        double angle = 0.0;
        q.getAxisAngle(axis, angle);
        EXPECT_TRUE(axis.isEquivalent(c.axis.normal(), kTol)) << c.from << " -> " << c.to << " axis " << axis;
        EXPECT_NEAR(angle, c.from.angle(c.to), kTol);
        // rotateTo must give the same quaternion with zero tolerance.
        EXPECT_TRUE(c.from.rotateTo(c.to).isEquivalent(q, 0.0));
    }
    // Parallel vectors, a zero vector or a zero axis each give the identity.
    EXPECT_EQ(MQuaternion(MVector::xAxis, MVector::xAxis * 3.0), MQuaternion::identity);
    EXPECT_EQ(MQuaternion(MVector::zero, MVector::xAxis), MQuaternion::identity);
    EXPECT_EQ(MQuaternion(2.0, MVector::zero), MQuaternion::identity);
    // The third argument scales the arc: x to y is a quarter turn about z, and 0.5 of it is pi/4.
    EXPECT_TRUE(MQuaternion(MVector::xAxis, MVector::yAxis, 0.5).isEquivalent(MQuaternion(M_PI / 4, MVector::zAxis), kTol));
}

TEST(Quaternion, SlerpFollowsTheShorterArc)
{
    const MQuaternion start(0.2, MVector::yAxis);
    const MQuaternion end(1.4, MVector::yAxis);
    EXPECT_TRUE(slerp(start, end, 0.0).isEquivalent(start, kTol));
    EXPECT_TRUE(slerp(start, end, 1.0).isEquivalent(end, kTol));
    // Both ends turn about y, so t = 0.25 gives 0.2 + 0.25 * (1.4 - 0.2) = 0.5 radians.
    EXPECT_TRUE(slerp(start, end, 0.25).isEquivalent(MQuaternion(0.5, MVector::yAxis), kTol));
    EXPECT_TRUE(slerp(MQuaternion(), MQuaternion(M_PI / 2, MVector::xAxis), 0.5)
                    .isEquivalent(MQuaternion(M_PI / 4, MVector::xAxis), kTol));
    // -end is the same rotation; the way there is still the short one.
    expectSameRotation(slerp(start, -end, 0.25).asMatrix(), MQuaternion(0.5, MVector::yAxis).asMatrix(), "negated end");
    // Ends that are equal (a zero arc) must still give start.
    expectSameRotation(slerp(start, start, 0.7).asMatrix(), start.asMatrix(), "equal ends");
}

}  // namespace

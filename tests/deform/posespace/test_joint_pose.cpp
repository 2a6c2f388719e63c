// The joint pose node through the host: segment points, joint frame and twist set on its
// plugs, the bend direction read from `tangent`.
#include "deform/posespace/TendrixJointPose.h"

#include <host/Session.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Frames are turned through the core's fast arc cosine, good to a few 1e-5 radians.
constexpr double kAcosTolerance = 1e-4;

// Each test runs in a fresh host session (session_ is built before SetUp runs), registers the
// joint pose node type under its own plug-in object and creates one node named jointPose. The
// helpers below write inputs to that node's plugs and read its output back.
class JointPoseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Message echo is switched off for the test and switched back on in TearDown.
        host::setEchoMessages(false);
        MFnPlugin plugin(host::pluginObject("jointposetest"));
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // against an unregistered type.
        ASSERT_EQ(plugin.registerNode(TendrixJointPose::typeName, TendrixJointPose::id, TendrixJointPose::creator,
                                      TendrixJointPose::initialize),
                  MS::kSuccess);
        MStatus status;
        node_ = MFnDependencyNode().create(TendrixJointPose::typeName, "jointPose", &status);
        ASSERT_EQ(status, MS::kSuccess);
    }
    void TearDown() override { host::setEchoMessages(true); }

    // Writes x, y and z through children 0 to 2 of a compound point plug. An ASSERT inside this
    // void helper returns only from the helper, not from the test.
    void setPoint(const MObject& point, const MVector& v)
    {
        MPlug plug(node_, point);
        for (unsigned int c = 0; c < 3; ++c) ASSERT_EQ(plug.child(c).setValue(v[c]), MS::kSuccess);
    }
    // The segments' tangents at the joint: incoming P4 - P3, outgoing Q2 - Q1.
    void setTangents(const MVector& incoming, const MVector& outgoing)
    {
        // Indices 2 and 3 are the first segment's third and fourth points (bezier1Point3 and
        // bezier1Point4 in the name test). P4 is P3 plus `incoming`, so the incoming direction is
        // exactly `incoming` whatever the base point is.
        setPoint(TendrixJointPose::bezier1Point[2], MVector(-2, 1, 0.5));
        setPoint(TendrixJointPose::bezier1Point[3], MVector(-2, 1, 0.5) + incoming);
        // Q1 does not coincide with P4. The expected results depend only on the two differences,
        // so the segments need not meet.
        setPoint(TendrixJointPose::bezier2Point[0], MVector(3, -1, 2));
        setPoint(TendrixJointPose::bezier2Point[1], MVector(3, -1, 2) + outgoing);
    }
    void setFrame(const MMatrix& frame, double twist)
    {
        ASSERT_EQ(MPlug(node_, TendrixJointPose::jointFrame).setValue(frame), MS::kSuccess);
        ASSERT_EQ(MPlug(node_, TendrixJointPose::jointTwistAdjustment).setValue(twist), MS::kSuccess);
    }
    // Reading the children pulls a compute of the tangent if it is dirty, so every call returns an
    // up-to-date value.
    MVector tangent()
    {
        MPlug plug(node_, TendrixJointPose::tangent);
        return MVector(plug.child(0).asDouble(), plug.child(1).asDouble(), plug.child(2).asDouble());
    }

    // Declared before node_, so the session is destroyed after the node handle, since members are
    // destroyed in reverse order.
    host::Session session_;
    MObject node_;
};

// A turn about z by `angle`, moved by (5, 6, 7): the translation plays no part.
MMatrix turnedFrame(double angle)
{
    // The rotation comes from the quaternion. Maya matrices hold translation in row 3 (row-vector
    // convention), so the three writes below move the frame without turning it.
    MMatrix m = MQuaternion(angle, MVector::zAxis).asMatrix();
    m(3, 0) = 5;
    m(3, 1) = 6;
    m(3, 2) = 7;
    return m;
}

TEST_F(JointPoseTest, BendDirectionInTheTwistedJointAxes)
{
    // Twist in radians, shared by the twisted cases.
    const double t = 0.3;
    struct Case {
        const char* what;
        MMatrix frame;
        double twist;
        MVector incoming, outgoing, expected;
    };
    // The twist turns the joint axes about x, taking y to (0, cos t, −sin t) ≈ (0, 0.955, −0.296)
    // and z to (0, sin t, cos t). Parallel tangents give x for any frame and twist. In "turned
    // frame", turning 90° about z makes the frame's x world y and its y world −x, so that case is
    // the first case seen in joint axes and again gives (0, 1, 0). In the last case, turning
    // incoming y onto x carries x to (0, −1, 0).
    const Case cases[] = {
        {"quarter bend up", MMatrix(), 0.0, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {"quarter bend up, twisted", MMatrix(), t, {1, 0, 0}, {0, 1, 0}, {0, std::cos(t), -std::sin(t)}},
        {"straight, any frame and twist", turnedFrame(0.8), 1.1, {1, 2, 3}, {2, 4, 6}, {1, 0, 0}},
        {"straight off the frame's axis", MMatrix(), 0.0, {0, 0, -3}, {0, 0, -1}, {1, 0, 0}},
        {"turned frame", turnedFrame(M_PI / 2), 0.0, {0, 2, 0}, {-1, 0, 0}, {0, 1, 0}},
        {"turned frame, bend along z", turnedFrame(M_PI / 2), 0.0, {0, 1, 0}, {0, 1, 1},
         {M_SQRT1_2, 0, M_SQRT1_2}},
        // No incoming direction: the twisted joint axes stay as they are.
        {"no incoming tangent", MMatrix(), 0.0, {0, 0, 0}, {0, 0, 2}, {0, 0, 1}},
        {"no incoming tangent, twisted", MMatrix(), t, {0, 0, 0}, {0, 0, 2}, {0, std::sin(t), std::cos(t)}},
        {"no outgoing tangent", MMatrix(), 0.0, {0, 1, 0}, {0, 0, 0}, {0, -1, 0}},
    };
    // One node serves every case. Each case rewrites the frame, the twist and all four read
    // points, so no read input carries over from the case before.
    for (const Case& c : cases) {
        setFrame(c.frame, c.twist);
        setTangents(c.incoming, c.outgoing);
        const MVector got = tangent();
        // Streaming the case name and component makes a failing line identify itself.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.expected[k], kAcosTolerance) << c.what << " component " << k;
    }
}

TEST_F(JointPoseTest, UnreadPointsDirtyTheTangentWithoutChangingIt)
{
    // Incoming x with outgoing (1, 1, 0) is a 45° bend, so y is √½ ≈ 0.7071.
    setTangents(MVector(1, 0, 0), MVector(1, 1, 0));
    const MVector before = tangent();
    EXPECT_NEAR(before.y, M_SQRT1_2, kAcosTolerance);
    // The points the tangent does not depend on: the first segment's first two and the second
    // segment's last two.
    const MObject unread[] = {TendrixJointPose::bezier1Point[0], TendrixJointPose::bezier1Point[1],
                              TendrixJointPose::bezier2Point[2], TendrixJointPose::bezier2Point[3]};
    // The node's data block, used only to ask whether plugs are clean.
    MDataBlock block = MFnDependencyNode(node_).userNode()->forceCache();
    for (const MObject& point : unread) {
        setPoint(point, MVector(40, -7, 3));
        // Both the triple and a single child must be marked dirty by a write to any point.
        EXPECT_FALSE(block.isClean(MPlug(node_, TendrixJointPose::tangent)));
        EXPECT_FALSE(block.isClean(MPlug(node_, TendrixJointPose::tangentXYZ[1])));
        const MVector after = tangent();
        // Exact equality: with the same read inputs, the recomputed value must match bit for bit.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(after[k], before[k]) << k;
        // The read above has computed the tangent again, so it is clean before the next point is
        // written.
        EXPECT_TRUE(block.isClean(MPlug(node_, TendrixJointPose::tangent)));
    }
    // A read point does change it.
    setPoint(TendrixJointPose::bezier2Point[1], MVector(3, -1, 2) + MVector(0, 0, 1));
    EXPECT_NEAR(tangent().z, 1.0, kAcosTolerance);
}

// The names are part of the scene format.
TEST_F(JointPoseTest, AttributeNames)
{
    // Long and short names. Point names count from 1 while the arrays index from 0, and a child's
    // name adds an axis letter to its parent's.
    const char* names[][2] = {
        {"bezier1", "b1"},         {"bezier1Point1", "b1p1"},  {"bezier1Point4", "b1p4"},
        {"bezier1Point3Y", "b1p3y"}, {"bezier2", "b2"},        {"bezier2Point2", "b2p2"},
        {"bezier2Point2Z", "b2p2z"}, {"jointFrame", "jf"},     {"jointTwistAdjustment", "jta"},
        {"tangent", "tan"},        {"tangentX", "tanx"},       {"tangentZ", "tanz"},
    };
    const MFnDependencyNode fn(node_);
    for (const auto& name : names) {
        MStatus status;
        const MFnAttribute attribute(fn.attribute(name[0], &status));
        ASSERT_EQ(status, MS::kSuccess) << name[0];
        EXPECT_EQ(attribute.shortName(), name[1]) << name[0];
    }
    // A point's parent is its segment compound.
    EXPECT_EQ(MFnAttribute(TendrixJointPose::bezier1Point[2]).parent(), TendrixJointPose::bezier1);
    // The result is neither set nor stored, the triple no more than its children.
    EXPECT_FALSE(MFnAttribute(TendrixJointPose::tangent).isWritable());
    EXPECT_FALSE(MFnAttribute(TendrixJointPose::tangent).isStorable());
    EXPECT_FALSE(MFnAttribute(TendrixJointPose::tangentXYZ[0]).isStorable());
}

// A compute request for a plug other than the tangent must return kUnknownParameter, which hands
// the plug back to the host.
TEST_F(JointPoseTest, ComputesOnlyTheTangent)
{
    MPxNode* joint = MFnDependencyNode(node_).userNode();
    MDataBlock block = joint->forceCache();
    EXPECT_EQ(joint->compute(MPlug(node_, TendrixJointPose::jointFrame), block).statusCode(),
              MS::kUnknownParameter);
    EXPECT_EQ(joint->schedulingType(), MPxNode::kParallel);

    // A child of tangent computes the whole triple.
    setTangents(MVector(1, 0, 0), MVector(0, 0, 1));
    EXPECT_NEAR(MPlug(node_, TendrixJointPose::tangentXYZ[2]).asDouble(), 1.0, kAcosTolerance);
    EXPECT_TRUE(block.isClean(MPlug(node_, TendrixJointPose::tangent)));
}

}  // namespace

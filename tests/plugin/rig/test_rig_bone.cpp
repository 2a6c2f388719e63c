// The bone: its matrix from its own attributes (length, stretch and its override, bone axis,
// next joint orientation), its outputs, its pinned translate channel and the paths by which
// bone-axis changes reach its matrix.
#include "test_rig_fixture.h"

#include <maya/MEulerRotation.h>
#include <maya/MEvaluationNode.h>
#include <maya/MTransformationMatrix.h>

#include <string>

namespace {

// The default rotation is identity, so a call with only `t` gives a pure translation.
MMatrix transformation(const MVector& t, const MEulerRotation& r = MEulerRotation())
{
    MTransformationMatrix m;
    m.setTranslation(t, MSpace::kTransform);
    m.rotateTo(r);
    return m.asMatrix();
}

}  // namespace

TEST_F(RigTest, BoneTranslatesAlongItsAxisByItsStretchedLength)
{
    // The effective stretch is `stretch*(1-blend) + overrideStretch*blend`, and the translation is
    // `length` times that along the axis. Row four: 1*0.75 + 2*0.25 = 1.25, so it is -1.25 on X.
    // The rows show axis 0 as +X, 2 as +Z, 3 as -X and 4 as -Y. `stretchOut` carries the effective
    // stretch.
    struct Case {
        short axis;
        double length, stretch, overrideStretch, blend;
        MVector expected;
        double stretchOut;
    };
    const Case cases[] = {
        {0, 1.0, 1.0, 1.0, 0.0, MVector(1, 0, 0), 1.0},      // all defaults
        {4, 2.0, 1.5, 1.0, 0.0, MVector(0, -3, 0), 1.5},     // -Y
        {2, 2.0, 3.0, 2.0, 1.0, MVector(0, 0, 4), 2.0},      // the override alone
        {3, 1.0, 1.0, 2.0, 0.25, MVector(-1.25, 0, 0), 1.25},  // a quarter of the way
    };
    for (const Case& k : cases) {
        MObject b = create(TendrixBone::typeName, "b");
        // The child joint sits at the bone's end, so its world origin must equal the bone's
        // translation.
        MObject child = create(TendrixJoint::typeName, "child", b);
        setAttr("b.boneAxis", {static_cast<double>(k.axis)});
        setAttr("b.length", {k.length});
        setAttr("b.stretch", {k.stretch});
        setAttr("b.overrideStretch", {k.overrideStretch});
        setAttr("b.overrideBlend", {k.blend});
        EXPECT_TRUE(localMatrix(b).isEquivalent(transformation(k.expected), 1e-12)) << k.expected;
        EXPECT_TRUE(origin(worldMatrix(child)).isEquivalent(k.expected, 1e-12)) << k.expected;
        // A read in another context must give the same matrix as the normal read.
        EXPECT_TRUE(localMatrix(b, timed()).isEquivalent(transformation(k.expected), 1e-12)) << k.expected;
        EXPECT_NEAR(plug(b, "stretchOut").asDouble(), k.stretchOut, 1e-12) << k.expected;
        run("delete b");
    }
    // Every plug read in the loop must have released its data handle by now.
    EXPECT_EQ(host::outstandingPlugHandles(), 0) << "live reads give their data handles back";
}

// With the default length 1 along +X, the end joint stays at (1,0,0). A 90-degree X turn carries
// the tip's (0,1,0) to (0,0,1), so the tip lands at (1,0,1).
TEST_F(RigTest, BoneTurnsWhatHangsBelowItAroundItsEnd)
{
    MObject b = create(TendrixBone::typeName, "b");
    MObject end = create(TendrixJoint::typeName, "end", b);
    MObject tip = create("transform", "tip", end);
    setAttr("tip.translate", {0, 1, 0});
    setAttr("b.nextJointOrient", {radians(90), 0, 0});
    EXPECT_TRUE(origin(worldMatrix(end)).isEquivalent(MVector(1, 0, 0), 1e-12)) << "the end point stays";
    EXPECT_TRUE(origin(worldMatrix(tip)).isEquivalent(MVector(1, 0, 1), 1e-12));

    // The angles are read in the node's rotate order.
    setAttr("b.nextJointOrient", {radians(90), radians(90), 0});
    // Each `rotateOrder` value is cast straight to `MEulerRotation::RotationOrder`, so the node's
    // order indices must line up with that enum's.
    for (short order = 0; order < 6; ++order) {
        setAttr("b.rotateOrder", {static_cast<double>(order)});
        const MEulerRotation r(radians(90), radians(90), 0, static_cast<MEulerRotation::RotationOrder>(order));
        EXPECT_TRUE(localMatrix(b).isEquivalent(transformation(MVector(1, 0, 0), r), 1e-12)) << order;
    }
}

TEST_F(RigTest, BoneChannelsDoNotMoveIt)
{
    MObject b = create(TendrixBone::typeName, "b");
    MObject child = create("transform", "child", b);
    setAttr("b.length", {2});
    setAttr("b.nextJointOrientZ", {radians(90)});
    // This expected matrix is built only from `length` 2 and the Z orient; the channel sets below
    // must leave it unchanged.
    const MMatrix expected = transformation(MVector(2, 0, 0), MEulerRotation(0, 0, radians(90)));
    for (const char* command : {"setAttr b.translate 5 6 7", "setAttr b.translateY 3", "setAttr b.rotate 1 2 3",
                                "setAttr b.scale 2 3 4", "setAttr b.shearXY 1", "setAttr b.rotatePivot 1 1 1",
                                "setAttr b.rotateAxis 0.5 0 0"}) {
        run(command);
        EXPECT_TRUE(localMatrix(b).isEquivalent(expected, 1e-12)) << command;
        // The bone sits under the world and the child has identity local values, so the child's
        // world matrix equals the bone's local matrix.
        EXPECT_TRUE(worldMatrix(child).isEquivalent(expected, 1e-12)) << command;
    }
    // The translate channel takes the computed translation through the limit step.
    const MPlug translate = plug(b, "translate");
    // The bone reports its computed translation on `translate`: here 2 * 1 = 2 along +X.
    EXPECT_EQ(MVector(translate.child(0).asDouble(), translate.child(1).asDouble(), translate.child(2).asDouble()),
              MVector(2, 0, 0));
    setAttr("b.stretch", {1.5});
    // The 9 written to Z is replaced by the computed value: length 2 times stretch 1.5 gives
    // (3,0,0).
    run("setAttr b.translateZ 9");
    EXPECT_EQ(MVector(translate.child(0).asDouble(), translate.child(1).asDouble(), translate.child(2).asDouble()),
              MVector(3, 0, 0));
}

// The effective stretch here is 3*0.5 + 5*0.5 = 4, so the matrix moves 2*4 = 8 along Z. The
// unstretched matrix keeps only the length 2, with the same 30-degree Y rotation.
TEST_F(RigTest, BoneUnstretchedMatrixKeepsTheLengthAndTheRotation)
{
    MObject b = create(TendrixBone::typeName, "b");
    setAttr("b.boneAxis", {2});
    setAttr("b.length", {2});
    setAttr("b.nextJointOrient", {0, radians(30), 0});
    setAttr("b.stretch", {3});
    setAttr("b.overrideStretch", {5});
    setAttr("b.overrideBlend", {0.5});
    MMatrix unstretched;
    ASSERT_EQ(plug(b, "unstretchedMatrix").getValue(unstretched), MS::kSuccess);
    EXPECT_TRUE(unstretched.isEquivalent(transformation(MVector(0, 0, 2), MEulerRotation(0, radians(30), 0)), 1e-12));
    EXPECT_TRUE(localMatrix(b).isEquivalent(transformation(MVector(0, 0, 8), MEulerRotation(0, radians(30), 0)),
                                            1e-12));

    // Changing the length must update the unstretched matrix as well, not just the stretched one.
    setAttr("b.length", {4});
    ASSERT_EQ(plug(b, "unstretchedMatrix").getValue(unstretched), MS::kSuccess);
    EXPECT_TRUE(origin(unstretched).isEquivalent(MVector(0, 0, 4), 1e-12));
}

// A tolerance of 0.0 requires the results to match exactly.
TEST_F(RigTest, BoneMatrixQueries)
{
    // Without a node: one unit along +X, whatever the object holds.
    TendrixBoneMatrix alone;
    alone.length = 5.0;
    alone.nextJointRotation = MEulerRotation(1, 0, 0);
    alone.translateTo(MVector(7, 7, 7));
    EXPECT_TRUE(alone.asMatrix().isEquivalent(transformation(MVector(1, 0, 0)), 0.0));
    EXPECT_TRUE(alone.asRotateMatrix().isEquivalent(MMatrix::identity, 0.0));

    MObject b = create(TendrixBone::typeName, "b");
    setAttr("b.length", {2});
    setAttr("b.nextJointOrient", {0, 0, radians(90)});
    auto* xform = matrixObject<TendrixBoneMatrix>(b);
    ASSERT_NE(xform, nullptr);
    // The fraction 0.5 scales both the translation and the angle: length 2 becomes 1, and 90
    // degrees becomes 45.
    EXPECT_TRUE(xform->asMatrix(0.5).isEquivalent(transformation(MVector(1, 0, 0), MEulerRotation(0, 0, radians(45))),
                                                  1e-12));
    EXPECT_TRUE(xform->asRotateMatrix().isEquivalent(MEulerRotation(0, 0, radians(90)).asMatrix(), 1e-12));

    // A child of the compound changes its own angle only; the order stays.
    setAttr("b.rotateOrder", {3});
    localMatrix(b);
    setAttr("b.nextJointOrientY", {0.25});
    EXPECT_EQ(xform->nextJointRotation, MEulerRotation(0, 0.25, radians(90), MEulerRotation::kXZY));
    setAttr("b.nextJointOrient", {0.1, 0.2, 0.3});
    EXPECT_EQ(xform->nextJointRotation, MEulerRotation(0.1, 0.2, 0.3, MEulerRotation::kXZY));
}

TEST_F(RigTest, BoneAxisAndRotateOrderChangesBringTheMatrixBackToLiveReading)
{
    // Each row first reads in the timed context, which leaves the matrix off the normal context.
    // The row then checks whether the command brings it back. Setting `rotateX` does not, since
    // the rotate channels do not move the bone.
    struct Case {
        const char* name;
        std::string setup;
        std::string command;
        bool backToLive;
    };
    const Case cases[] = {
        {"a set of the bone axis", "", "setAttr b.boneAxis 1", true},
        {"a bone axis connected", "", "connectAttr socket.boneAxis b.boneAxis", true},
        {"a bone axis disconnected", "connectAttr socket.boneAxis b.boneAxis",
         "disconnectAttr socket.boneAxis b.boneAxis", true},
        {"a set of the length", "", "setAttr b.length 3", true},
        {"a set of an orient angle", "", "setAttr b.nextJointOrientZ 1", true},
        {"a set of the rotate order", "", "setAttr b.rotateOrder 4", true},
        {"a set of the rotation channel", "", "setAttr b.rotateX 1", false},
    };
    for (const Case& k : cases) {
        MObject b = create(TendrixBone::typeName, "b");
        // The socket is made on every row so the connect and disconnect commands have a source; it
        // is deleted with the bone.
        create(TendrixJointSocket::typeName, "socket");
        if (!k.setup.empty()) run(k.setup);
        auto* xform = matrixObject<TendrixBoneMatrix>(b);
        ASSERT_NE(xform, nullptr);
        localMatrix(b, timed());
        ASSERT_FALSE(xform->context.isNormal()) << k.name;
        run(k.command);
        EXPECT_EQ(xform->context.isNormal(), k.backToLive) << k.name;
        run("delete b socket");
    }

    // The internal-value path marks the matrix dirty and leaves the storing to the host.
    MObject b = create(TendrixBone::typeName, "b");
    auto* bone = user<TendrixBone>(b);
    auto* xform = matrixObject<TendrixBoneMatrix>(b);
    ASSERT_NE(bone, nullptr);
    localMatrix(b, timed());
    // A false return leaves the storing of the value to the host, yet the context is still reset
    // to normal.
    EXPECT_FALSE(bone->setInternalValue(plug(b, "boneAxis"), MDataHandle()));
    EXPECT_TRUE(xform->context.isNormal());
    localMatrix(b, timed());
    // A pre-evaluation pass that names `rotateOrder` also resets the context.
    EXPECT_EQ(bone->preEvaluation(MDGContext(), MEvaluationNode(b, {MPxTransform::rotateOrder})), MS::kSuccess);
    EXPECT_TRUE(xform->context.isNormal());
}

TEST_F(RigTest, BoneRemovesItsCallbackWhenDestroyed)
{
    // Counting against the earlier total keeps the check independent of callbacks registered
    // elsewhere in the session.
    const size_t before = host::liveCallbackCount();
    create(TendrixBone::typeName, "b");
    EXPECT_EQ(host::liveCallbackCount(), before + 1);
    run("delete b");
    // The delete is undoable, so the callback count is checked only after the undo queue is
    // flushed.
    host::flushUndoQueue();
    EXPECT_EQ(host::liveCallbackCount(), before);
    EXPECT_EQ(host::callbacksOnDestroyedNodes(), 0u);
}

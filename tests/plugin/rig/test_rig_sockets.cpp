// The bone-CV socket's placement along a stretching bone and its pinned channels; the joint
// socket and the bone CV as ordinary transforms.
#include "test_rig_fixture.h"

#include <maya/MTransformationMatrix.h>

namespace {

// A pure translation by t, the only kind of matrix the bone-CV socket is expected to produce here.
MMatrix translation(const MVector& t)
{
    MTransformationMatrix m;
    m.setTranslation(t, MSpace::kTransform);
    return m.asMatrix();
}

}  // namespace

TEST_F(RigTest, BoneCVSocketStretchesTheAxialPartOfItsRestPosition)
{
    struct Case {
        MVector rest;
        // 0 to 2 pick +X, +Y and +Z and 3 to 5 the negative axes; 5 gives (0, 0, -1) in the next
        // test.
        short axis;
        double stretch;
        MVector expected;
    };
    // Only the part of the rest position along the axis is multiplied by the stretch: rest (1, 2,
    // 3) on axis 4 (-Y) with stretch 3 gives (1, 6, 3). Stretch 0 drops that part, -1 flips it,
    // and a negative axis gives the same result as the positive one.
    const Case cases[] = {
        {MVector(0, 0, 0), 0, 1.0, MVector(0, 0, 0)},
        {MVector(1, 2, 0), 0, 2.0, MVector(2, 2, 0)},
        {MVector(1, 2, 0), 3, 2.0, MVector(2, 2, 0)},  // the axis's sign does not matter
        {MVector(1, 2, 0), 0, 1.0, MVector(1, 2, 0)},
        {MVector(1, 2, 0), 0, 0.0, MVector(0, 2, 0)},
        {MVector(1, 2, 0), 0, -1.0, MVector(-1, 2, 0)},
        {MVector(1, 2, 3), 4, 3.0, MVector(1, 6, 3)},
        {MVector(1, 2, 3), 2, 0.5, MVector(1, 2, 1.5)},
    };
    for (const Case& k : cases) {
        MObject s = create(TendrixBoneCVSocket::typeName, "s");
        // The bone CV sits at the identity under the socket, so its world origin is the socket's
        // placement.
        MObject cv = create(TendrixBoneCV::typeName, "cv", s);
        setAttr("s.restPosition", {k.rest.x, k.rest.y, k.rest.z});
        setAttr("s.boneAxis", {static_cast<double>(k.axis)});
        setAttr("s.boneStretch", {k.stretch});
        EXPECT_TRUE(localMatrix(s).isEquivalent(translation(k.expected), 1e-12)) << k.expected;
        EXPECT_TRUE(origin(worldMatrix(cv)).isEquivalent(k.expected, 1e-12)) << k.expected;
        // So does a placement computed at another time, from the copies.
        EXPECT_TRUE(localMatrix(s, timed()).isEquivalent(translation(k.expected), 1e-12)) << k.expected;
        run("delete s");
    }
    // Checked once, after every case has been built, queried and deleted.
    EXPECT_EQ(host::outstandingPlugHandles(), 0) << "live reads give their data handles back";
}

TEST_F(RigTest, BoneCVSocketRoutesItsInputsIntoItsMatrixObject)
{
    MObject s = create(TendrixBoneCVSocket::typeName, "s");
    auto* xform = matrixObject<TendrixBoneCVSocketMatrix>(s);
    ASSERT_NE(xform, nullptr);
    // Until a write to one of its inputs the matrix object has no owner, and tolerance 0 demands
    // the exact identity.
    EXPECT_EQ(xform->owner, nullptr);
    EXPECT_TRUE(xform->asMatrix().isEquivalent(MMatrix::identity, 0.0)) << "no owner: the identity";
    // A matrix object made without a node answers the identity even while holding a rest position
    // and a translation.
    TendrixBoneCVSocketMatrix alone;
    alone.restPosition = MVector(1, 2, 3);
    alone.translateTo(MVector(4, 5, 6));
    EXPECT_TRUE(alone.asMatrix().isEquivalent(MMatrix::identity, 0.0)) << "no owner: the identity, whatever it holds";

    setAttr("s.restPosition", {1, 2, 3});
    EXPECT_EQ(xform->owner, user<TendrixBoneCVSocket>(s));
    EXPECT_EQ(xform->restPosition, MVector(1, 2, 3));
    setAttr("s.restPositionX", {4});
    EXPECT_EQ(xform->restPosition, MVector(4, 2, 3));
    setAttr("s.boneAxis", {5});
    EXPECT_EQ(xform->axis, MVector(0, 0, -1));
    setAttr("s.boneStretch", {2});
    EXPECT_EQ(xform->boneStretch, 2.0);
    // Rest (4, 2, 3) on -Z with stretch 2 doubles only the z part, giving (4, 2, 6); at percentage
    // 0.5 the whole translation halves to (2, 1, 3).
    EXPECT_TRUE(xform->asMatrix().isEquivalent(translation(MVector(4, 2, 6)), 1e-12));
    EXPECT_TRUE(xform->asMatrix(0.5).isEquivalent(translation(MVector(2, 1, 3)), 1e-12));
    EXPECT_TRUE(xform->asRotateMatrix().isEquivalent(MMatrix::identity, 0.0));

    // After a compute at another time the queries use the copies until the next write.
    localMatrix(s, timed());
    EXPECT_FALSE(xform->context.isNormal());
    // Setting only the copied stretch back to 1 shows in the query: the z part returns to 3.
    xform->boneStretch = 1.0;
    EXPECT_TRUE(xform->asMatrix().isEquivalent(translation(MVector(4, 2, 3)), 1e-12));
    // This write returns the object to the normal context, where the stretch of 2 is read from the
    // plug again: (4, 0, 6).
    setAttr("s.restPositionY", {0});
    EXPECT_TRUE(xform->context.isNormal());
    EXPECT_TRUE(xform->asMatrix().isEquivalent(translation(MVector(4, 0, 6)), 1e-12));
    EXPECT_EQ(host::outstandingPlugHandles(), 0);
}

// Each set of a channel snaps back to its neutral value, and the placement stays the rest position
// (1, 0, 0) alone.
TEST_F(RigTest, BoneCVSocketChannelsStayNeutral)
{
    struct Case {
        const char* set;  // setAttr arguments after "s."
        const char* channel;
        MVector neutral;
    };
    const Case cases[] = {
        {"translate 1 2 3", "translate", MVector(0, 0, 0)},
        {"translateY 5", "translate", MVector(0, 0, 0)},
        {"rotate 0.1 0.2 0.3", "rotate", MVector(0, 0, 0)},
        {"scale 2 3 4", "scale", MVector(1, 1, 1)},
        {"scaleZ 0", "scale", MVector(1, 1, 1)},
        {"rotateAxis 0.1 0.2 0.3", "rotateAxis", MVector(0, 0, 0)},
        {"scalePivot 1 2 3", "scalePivot", MVector(0, 0, 0)},
        {"rotatePivot 1 2 3", "rotatePivot", MVector(0, 0, 0)},
        {"scalePivotTranslate 1 2 3", "scalePivotTranslate", MVector(0, 0, 0)},
        {"rotatePivotTranslate 1 2 3", "rotatePivotTranslate", MVector(0, 0, 0)},
    };
    for (const Case& k : cases) {
        MObject s = create(TendrixBoneCVSocket::typeName, "s");
        setAttr("s.restPosition", {1, 0, 0});
        run(std::string("setAttr s.") + k.set);
        // Reading the three child plugs shows what the node kept after the set.
        const MPlug channel = plug(s, k.channel);
        EXPECT_EQ(MVector(channel.child(0).asDouble(), channel.child(1).asDouble(), channel.child(2).asDouble()),
                  k.neutral)
            << k.set;
        EXPECT_TRUE(localMatrix(s).isEquivalent(translation(MVector(1, 0, 0)), 1e-12)) << k.set;
        run("delete s");
    }

    // Shear keeps the host's own hook, but the socket's matrix uses no channel at all.
    MObject s = create(TendrixBoneCVSocket::typeName, "s");
    // Unlike the channels above, shearXY keeps its value 1, yet with no rest position set the
    // matrix stays exactly the identity.
    run("setAttr s.shearXY 1");
    EXPECT_EQ(plug(s, "shearXY").asDouble(), 1.0);
    EXPECT_TRUE(localMatrix(s).isEquivalent(MMatrix::identity, 0.0));
}

TEST_F(RigTest, JointSocketAndBoneCVMoveLikeOrdinaryTransforms)
{
    for (const MString& type : {TendrixJointSocket::typeName, TendrixBoneCV::typeName}) {
        MObject t = create(type, "t");
        auto* node = user<MPxTransform>(t);
        ASSERT_NE(node, nullptr);
        // typeid compares the exact dynamic type, so a subclass of the plain matrix would fail
        // here.
        EXPECT_EQ(typeid(*node->transformationMatrixPtr()), typeid(MPxTransformationMatrix)) << type.asChar();

        setAttr("t.translate", {1, 2, 3});
        setAttr("t.rotate", {0.5, 0, 0});
        MTransformationMatrix expected;
        expected.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
        expected.rotateTo(MEulerRotation(0.5, 0, 0));
        EXPECT_TRUE(localMatrix(t).isEquivalent(expected.asMatrix(), 1e-12)) << type.asChar();

        // Their own attributes are carried for other nodes; none moves the transform.
        for (const char* command : {"setAttr t.radius 2", "setAttr t.boneAxis 4", "setAttr t.twist 1",
                                    "setAttr t.bulge 3", "setAttr t.useTransformTwist 1", "setAttr t.spread 3"}) {
            host::runCommand(command);
        }
        EXPECT_TRUE(localMatrix(t).isEquivalent(expected.asMatrix(), 1e-12)) << type.asChar();
        run("delete t");
    }
}

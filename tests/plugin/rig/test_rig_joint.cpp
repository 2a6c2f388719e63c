// The joint: its override rotation blended into the host's transformation, and the machinery
// that keeps its matrix object in step with its attributes (copies, dirty marks, live reads).
#include "test_rig_fixture.h"

#include <maya/MEulerRotation.h>
#include <maya/MEvaluationNode.h>
#include <maya/MTransformationMatrix.h>

#include <functional>
#include <vector>

namespace {

// The matrix of translation t, rotation r and scale s.
MMatrix compose(const MVector& t, const MEulerRotation& r, double s)
{
    // Uniform scale s on all three axes; with no pivots, shear or rotate axis the result is scale,
    // then rotation, then translation, which is what every expected matrix in this file is built
    // from.
    MTransformationMatrix m;
    m.setTranslation(t, MSpace::kTransform);
    m.rotateTo(r);
    const double scale[3] = {s, s, s};
    m.setScale(scale, MSpace::kTransform);
    return m.asMatrix();
}

}  // namespace

TEST_F(RigTest, JointBlendsItsOverrideRotationIntoItsOwnRotation)
{
    // One scenario: the rotate channel in radians with its rotate order, a rotate axis about Z in
    // degrees, the override in degrees, and the rotation the blended matrix must carry.
    struct Case {
        const char* name;
        double blend;
        MEulerRotation own;       // rotate channel and rotate order
        double rotateAxisZ;       // degrees
        MVector overrideDegrees;  // overrideRotation
        MEulerRotation expected;
    };
    const MEulerRotation::RotationOrder yzx = MEulerRotation::kYZX;
    // Worked blends: halfway from 0 to 90 about X gives 45, and a quarter of the way from 40 to 80
    // about Z gives 40 + 0.25 × 40 = 50. No expected rotation includes a rotate axis, so at blend
    // 1 and at blend 0.25 alike the 25 or 10 degree rotate axis must be absent from the result.
    const Case cases[] = {
        {"blend 0 is the plain transform", 0.0, MEulerRotation(radians(30), 0, 0), 0.0, MVector(0, 90, 0),
         MEulerRotation(radians(30), 0, 0)},
        {"blend 1 is the override in the rotate order", 1.0, MEulerRotation(radians(30), 0, 0, yzx), 0.0,
         MVector(10, 20, 30), MEulerRotation(radians(10), radians(20), radians(30), yzx)},
        {"blend 1 replaces the rotate axis too", 1.0, MEulerRotation(), 25.0, MVector(0, 0, 60),
         MEulerRotation(0, 0, radians(60))},
        {"halfway from nothing to 90 about X", 0.5, MEulerRotation(), 0.0, MVector(90, 0, 0),
         MEulerRotation(radians(45), 0, 0)},
        {"a quarter of the way from 40 to 80 about Z", 0.25, MEulerRotation(0, 0, radians(40)), 0.0,
         MVector(0, 0, 80), MEulerRotation(0, 0, radians(50))},
        // The slerp starts at the rotate channel, not at the rotation of the whole matrix.
        {"the rotate axis does not move the start", 0.25, MEulerRotation(0, 0, radians(40)), 10.0,
         MVector(0, 0, 80), MEulerRotation(0, 0, radians(50))},
    };
    // Each case builds its own joint and deletes it at the end, which frees the names "j" and
    // "child" for the next case.
    for (const Case& k : cases) {
        MObject j = create(TendrixJoint::typeName, "j");
        // The child, offset by (0, 1, 0), shows that the blended matrix reaches world matrices
        // below the joint and not only the joint's local query.
        MObject child = create("transform", "child", j);
        setAttr("child.translate", {0, 1, 0});
        setAttr("j.translate", {1, 2, 3});
        setAttr("j.scale", {2, 2, 2});
        // The Euler rotation's order value is written as the rotateOrder enum index, before the
        // rotate channel, so both describe the same rotation.
        setAttr("j.rotateOrder", {static_cast<double>(k.own.order)});
        setAttr("j.rotate", {k.own.x, k.own.y, k.own.z});
        setAttr("j.rotateAxisZ", {radians(k.rotateAxisZ)});
        // The table holds degrees and the attribute takes radians, hence the conversion of each
        // component.
        setAttr("j.overrideRotation",
                {radians(k.overrideDegrees.x), radians(k.overrideDegrees.y), radians(k.overrideDegrees.z)});
        setAttr("j.overrideBlend", {k.blend});

        // Translation and scale stay those of the plain transform.
        const MMatrix expected = compose(MVector(1, 2, 3), k.expected, 2.0);
        // Translation (1, 2, 3) and scale 2 come from the plain channels whatever the blend, so
        // only the rotation part differs between cases.
        EXPECT_TRUE(localMatrix(j).isEquivalent(expected, 1e-9)) << k.name;
        // Matrices multiply row-vector style: the child's local offset comes first, then the
        // joint's blended matrix.
        EXPECT_TRUE(worldMatrix(child).isEquivalent(compose(MVector(0, 1, 0), MEulerRotation(), 1.0) * expected, 1e-9))
            << k.name;
        run("delete j");
    }
}

// asMatrix(percentage) must scale the already-overridden transformation: with override 90 about Z
// and translate (2, 0, 0), half gives translate (1, 0, 0) and 45 about Z.
TEST_F(RigTest, JointQueriesApplyTheOverrideBeforeThePercentage)
{
    MObject j = create(TendrixJoint::typeName, "j");
    setAttr("j.translate", {2, 0, 0});
    setAttr("j.overrideRotationZ", {radians(90)});
    auto* xform = matrixObject<TendrixJointMatrix>(j);
    ASSERT_NE(xform, nullptr);

    // Blend 0: the host's own queries.
    localMatrix(j);
    // The blend still holds its default, so the 90 degree override is ignored: half the transform
    // is half the translation, (1, 0, 0), with no rotation.
    EXPECT_TRUE(xform->asMatrix(0.5).isEquivalent(compose(MVector(1, 0, 0), MEulerRotation(), 1.0), 1e-12));
    EXPECT_TRUE(xform->asRotateMatrix().isEquivalent(MMatrix::identity, 1e-12));

    // Blend 1: half of the overridden transformation, not the override of half the plain one.
    setAttr("j.overrideBlend", {1});
    EXPECT_TRUE(xform->asMatrix(0.5).isEquivalent(compose(MVector(1, 0, 0), MEulerRotation(0, 0, radians(45)), 1.0),
                                                  1e-12));
    // At blend 1 the rotate matrix is the whole override, not a mix with the zero rotate channel.
    EXPECT_TRUE(xform->asRotateMatrix().isEquivalent(MEulerRotation(0, 0, radians(90)).asMatrix(), 1e-12));
    EXPECT_TRUE(xform->asMatrix().isEquivalent(compose(MVector(2, 0, 0), MEulerRotation(0, 0, radians(90)), 1.0),
                                               1e-12));
}

TEST_F(RigTest, JointMatrixWithoutANodeAnswersAsThePlainMatrix)
{
    // A matrix object made directly has no owning node.
    TendrixJointMatrix xform;
    MPxTransformationMatrix plain;
    for (MPxTransformationMatrix* m : {static_cast<MPxTransformationMatrix*>(&xform), &plain}) {
        m->translateTo(MVector(1, 2, 3));
        m->rotateTo(MEulerRotation(0.3, 0.2, 0.1));
    }
    // These fields would rotate the result if read; the exact equalities below show that without a
    // node they are ignored.
    xform.overrideBlend = 1.0;
    xform.overrideRotationX = 1.0;
    EXPECT_EQ(xform.asMatrix(), plain.asMatrix());
    EXPECT_EQ(xform.asMatrix(0.25), plain.asMatrix(0.25));
    EXPECT_EQ(xform.asRotateMatrix(), plain.asRotateMatrix());
}

TEST_F(RigTest, JointWritesOfItsInputsLandInTheMatrixObject)
{
    MObject j = create(TendrixJoint::typeName, "j");
    auto* xform = matrixObject<TendrixJointMatrix>(j);
    ASSERT_NE(xform, nullptr);
    // Creating the node leaves the owner null; only a write to one of the joint's inputs sets it.
    EXPECT_EQ(xform->owner, nullptr);

    setAttr("j.overrideRotation", {0.1, 0.2, 0.3});
    // The first write links the matrix object to its node and puts it in the normal context, where
    // queries read live values.
    EXPECT_EQ(xform->owner, user<TendrixJoint>(j));
    EXPECT_TRUE(xform->context.isNormal());
    EXPECT_EQ(MVector(xform->overrideRotationX, xform->overrideRotationY, xform->overrideRotationZ),
              MVector(0.1, 0.2, 0.3));
    setAttr("j.overrideRotationY", {0.5});
    EXPECT_EQ(MVector(xform->overrideRotationX, xform->overrideRotationY, xform->overrideRotationZ),
              MVector(0.1, 0.5, 0.3));
    // The value also stays on the plug, so the write reaches the node's data as well as the
    // mirrored field.
    EXPECT_EQ(plug(j, "overrideRotationY").asDouble(), 0.5);

    // The blend is kept within [0, 1]; exactly 0 is the plain transform.
    setAttr("j.overrideBlend", {3});
    EXPECT_EQ(xform->overrideBlend, 1.0);
    setAttr("j.overrideBlend", {-1});
    EXPECT_EQ(xform->overrideBlend, 0.0);
    // With the blend clamped to 0 and every channel at its default, the stored override has no
    // effect and the local matrix is the identity.
    EXPECT_TRUE(localMatrix(j).isEquivalent(MMatrix::identity, 1e-12));

    // Channels take the host's own path.
    setAttr("j.translate", {4, 5, 6});
    // translate is not one of the joint's own inputs, yet it still reaches the matrix.
    EXPECT_TRUE(origin(localMatrix(j)).isEquivalent(MVector(4, 5, 6)));
}

TEST_F(RigTest, JointUsesItsCopiesInAnotherContextUntilTheNextDirtyMark)
{
    // setup runs before the override is set (a connection, for example); command is the write
    // under test; backToLive says whether it must return the matrix object to the normal context.
    struct Case {
        const char* name;
        std::string setup;
        std::string command;
        bool backToLive;
    };
    // Only the blend, the override angles and the rotate order, also when driven through a
    // connection, switch queries back to live reads; translate, radius, twist, bulge and
    // inheritTwist leave the copies in use.
    const Case cases[] = {
        {"a set of the blend", "", "setAttr j.overrideBlend 1", true},
        {"a set of an override angle", "", "setAttr j.overrideRotationX 1.5707963267948966", true},
        {"a set of the rotate order", "", "setAttr j.rotateOrder 2", true},
        {"a rotate order arriving through a connection", "connectAttr driver.rotateOrder j.rotateOrder",
         "setAttr driver.rotateOrder 3", true},
        {"a set of the translation", "", "setAttr j.translateX 3", false},
        {"a set of the radius", "", "setAttr j.radius 2", false},
        {"a set of the twist", "", "setAttr j.twist 1", false},
        {"a set of the bulge", "", "setAttr j.bulge 2", false},
        {"a set of inheritTwist", "", "setAttr j.inheritTwist 1", false},
    };
    for (const Case& k : cases) {
        MObject j = create(TendrixJoint::typeName, "j");
        create("transform", "driver");
        if (!k.setup.empty()) run(k.setup);
        setAttr("j.overrideRotationX", {radians(90)});
        setAttr("j.overrideBlend", {1});
        auto* xform = matrixObject<TendrixJointMatrix>(j);
        ASSERT_NE(xform, nullptr);

        const MMatrix overridden = MEulerRotation(radians(90), 0, 0).asMatrix();
        // A compute at another time stores copies of the inputs and leaves the normal context,
        // with the 90 degree override about X still applied.
        EXPECT_TRUE(localMatrix(j, timed()).isEquivalent(overridden, 1e-12)) << k.name;
        EXPECT_FALSE(xform->context.isNormal()) << k.name;
        // Queries now answer from the copies: a changed copy shows.
        xform->overrideBlend = 0.0;
        EXPECT_TRUE(xform->asMatrix().isEquivalent(MMatrix::identity, 1e-12)) << k.name;

        run(k.command);
        EXPECT_EQ(xform->context.isNormal(), k.backToLive) << k.name;
        // Live reading takes the blend from the plug again.
        if (k.backToLive) {
            // In the normal context the blend of 1 comes from the plug again, so the 90 degree
            // override shows and the matrix is far from the identity.
            EXPECT_FALSE(xform->asMatrix().isEquivalent(MMatrix::identity, 1e-6)) << k.name;
        }
        run("delete j driver");
    }
}

TEST_F(RigTest, JointPreEvaluationMarksTheMatrixDirtyOnlyForTheRotateOrder)
{
    MObject j = create(TendrixJoint::typeName, "j");
    auto* joint = user<TendrixJoint>(j);
    auto* xform = matrixObject<TendrixJointMatrix>(j);
    ASSERT_NE(joint, nullptr);
    ASSERT_NE(xform, nullptr);
    // Each pass first recomputes at another time so the matrix object starts from its copies;
    // translateX is tried first, then rotateOrder.
    for (bool rotateOrder : {false, true}) {
        localMatrix(j, timed());
        ASSERT_FALSE(xform->context.isNormal());
        const MObject dirty = rotateOrder ? MPxTransform::rotateOrder : MPxTransform::translateX;
        // preEvaluation is called directly with an evaluation node whose dirty list holds that one
        // attribute.
        EXPECT_EQ(joint->preEvaluation(MDGContext(), MEvaluationNode(j, {dirty})), MS::kSuccess);
        EXPECT_EQ(xform->context.isNormal(), rotateOrder);
    }
}

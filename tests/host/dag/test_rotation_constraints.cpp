// The host's orient and aim constraints: their commands, the nodes they make below the
// constrained transform, weighted targets, offsets, up vectors, parents that turn, undo,
// edits, queries and refusals.
#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MAngle.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MQuaternion.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Tests the host's orient and aim constraints by running command strings and reading the results
// back as world matrices and quaternions. SetUp makes a fresh Session with message echo off, and
// TearDown drops it before echo is turned back on, so no scene carries over between tests. The
// helpers find a node through a selection list and a plug through the node's function set. They
// read and write compound channels one child at a time and take world rotation from the first
// element of worldMatrix. Rotations are compared as matrices, and blend computes the normalized
// weighted mean the tests expect a constraint to give.
class RotationConstraintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Echo stays off while the session lives, so refusals are checked through the message log
        // rather than printed output.
        host::setEchoMessages(false);
        session_ = std::make_unique<host::Session>();
    }
    void TearDown() override
    {
        // The session, and with it the scene, ends here so the next test's SetUp starts from an
        // empty one.
        session_.reset();
        host::setEchoMessages(true);
    }

    static std::string run(const std::string& command)
    {
        host::CommandResult result;
        // This uses EXPECT rather than ASSERT: a failing command is recorded with its text, and
        // the test carries on with whatever text the result holds.
        EXPECT_EQ(host::runCommand(command, &result), MS::kSuccess) << command;
        return result.text();
    }
    static MObject node(const std::string& name)
    {
        MSelectionList list;
        MObject object;
        // An unknown name leaves object null, which the tests use to check that a node is gone,
        // for example after undo.
        if (list.add(MString(name.c_str()))) list.getDependNode(0, object);
        return object;
    }
    static MPlug plug(const std::string& name, const char* attribute)
    {
        // The attribute may be a long name, a short name or an alias, as the firstW0 lookup below
        // relies on.
        return MFnDependencyNode(node(name)).findPlug(attribute);
    }
    static void setTriple(const std::string& name, const char* attribute, const MVector& value)
    {
        MPlug compound = plug(name, attribute);
        // An ASSERT inside a void helper returns only from the helper, not from the calling test.
        for (unsigned int i = 0; i < 3; ++i) ASSERT_EQ(compound.child(i).setValue(value[i]), MS::kSuccess);
    }
    static MVector triple(const std::string& name, const char* attribute)
    {
        MPlug compound = plug(name, attribute);
        return MVector(compound.child(0).asDouble(), compound.child(1).asDouble(), compound.child(2).asDouble());
    }
    static MMatrix world(const std::string& name)
    {
        MMatrix m;
        // worldMatrix is an array plug; logical element 0 is the matrix read here.
        plug(name, "worldMatrix").elementByLogicalIndex(0).getValue(m);
        return m;
    }
    static MQuaternion worldRotation(const std::string& name)
    {
        MQuaternion q;
        // Assigning a matrix to a quaternion keeps only its rotation part.
        q = world(name);
        return q;
    }
    // Rows 0, 1 and 2 are the node's X, Y and Z axes in world space; normal() removes scale, so a
    // parent scaled by 2 does not change the result.
    static MVector axis(const MMatrix& m, unsigned int row) { return MVector(m(row, 0), m(row, 1), m(row, 2)).normal(); }
    static MPoint position(const std::string& name)
    {
        const MMatrix m = world(name);
        // Row 3 of the matrix holds the world translation.
        return MPoint(m(3, 0), m(3, 1), m(3, 2));
    }
    static void transform(const std::string& name, const std::string& parent = std::string())
    {
        // With an empty parent the transform is made at world level.
        run("createNode transform -n " + name + (parent.empty() ? std::string() : " -p " + parent));
    }
    // The same rotation (q and -q are).
    static ::testing::AssertionResult sameRotation(const MQuaternion& a, const MQuaternion& b)
    {
        // Every entry of the two rotation matrices must agree within 1e-9.
        if (a.asMatrix().isEquivalent(b.asMatrix(), 1e-9)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << a << " is not " << b;
    }
    static double degrees(double radians) { return MAngle(radians).asDegrees(); }

    std::unique_ptr<host::Session> session_;
};

MQuaternion blend(MQuaternion a, double wa, MQuaternion b, double wb)
{
    // A negative dot product means b lies in the opposite hemisphere; flipping it keeps the sum
    // from cancelling. For example, a=(0,0,0,1) and b=(0,0,0,-1) with weights 1 and 1 would sum to
    // zero without the flip.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0) b = -b;
    return (wa * a + wb * b).normal();
}

TEST_F(RotationConstraintTest, OrientConstraintBlendsWeightedTargets)
{
    transform("first");
    transform("second");
    transform("driven");
    setTriple("first", "rotate", MVector(0.4, 0.0, 0.0));
    setTriple("second", "rotate", MVector(0.0, 1.1, 0.3));

    // The command returns the new node's name: the driven name, "_orientConstraint", then a count.
    EXPECT_EQ(run("orientConstraint first second driven"), "driven_orientConstraint1");
    MFnDagNode constraint(node("driven_orientConstraint1"));
    EXPECT_EQ(constraint.typeName(), "orientConstraint");
    EXPECT_TRUE(node("driven_orientConstraint1").hasFn(MFn::kConstraint));
    // The constraint node is a DAG child of the transform it drives.
    EXPECT_EQ(MFnDagNode(constraint.parent(0)).name(), "driven") << "the constraint sits below what it drives";
    // With both weights at 1, driven takes the normalized mean of the two world rotations.
    EXPECT_TRUE(sameRotation(worldRotation("driven"),
                             blend(worldRotation("first"), 1.0, worldRotation("second"), 1.0)));

    // An edit with -w changes only the named target's weight; first stays at 1, so second counts
    // three times as much.
    run("orientConstraint -e -w 3 second driven");
    EXPECT_TRUE(sameRotation(worldRotation("driven"),
                             blend(worldRotation("first"), 1.0, worldRotation("second"), 3.0)));

    // The targets move; the constrained node follows.
    setTriple("first", "rotate", MVector(-0.2, 0.5, 2.0));
    // Moving a target re-evaluates the constraint without any further command.
    EXPECT_TRUE(sameRotation(worldRotation("driven"),
                             blend(worldRotation("first"), 1.0, worldRotation("second"), 3.0)));
    run("orientConstraint -e -w 0 second driven");
    // With second at weight 0, first alone decides the rotation.
    EXPECT_TRUE(sameRotation(worldRotation("driven"), worldRotation("first")));

    // Queries, with angles in degrees.
    EXPECT_EQ(run("orientConstraint -q -tl driven_orientConstraint1"), "first second");
    EXPECT_EQ(run("orientConstraint -q -targetList driven"), "first second");
    // Weights are listed in target order: first 1, second 0.
    EXPECT_EQ(run("orientConstraint -q -w driven_orientConstraint1"), "1 0");
    EXPECT_EQ(run("orientConstraint -q -w first driven_orientConstraint1"), "1");
    // Each alias is the target name, "W", then the target's index.
    EXPECT_EQ(run("orientConstraint -q -wal driven_orientConstraint1"), "firstW0 secondW1");

    // The aliases name the weights where plugs are named by text.
    run("setAttr driven_orientConstraint1.secondW1 1");
    // Setting the alias wrote target[1].targetWeight, and the long path reads the same value back.
    EXPECT_EQ(run("getAttr driven_orientConstraint1.target[1].targetWeight"), "1");
    EXPECT_EQ(plug("driven_orientConstraint1", "firstW0").name(), "driven_orientConstraint1.tg[0].tw");
    EXPECT_TRUE(sameRotation(worldRotation("driven"),
                             blend(worldRotation("first"), 1.0, worldRotation("second"), 1.0)));
    // Removing first also drops its alias, so the getAttr below fails; undo brings back the
    // target, its alias and its weight of 1.
    run("orientConstraint -e -rm first driven");
    EXPECT_EQ(run("orientConstraint -q -wal driven"), "secondW1");
    EXPECT_NE(host::runCommand("getAttr driven_orientConstraint1.firstW0"), MS::kSuccess);
    run("undo");
    EXPECT_EQ(run("orientConstraint -q -wal driven"), "firstW0 secondW1");
    EXPECT_EQ(run("getAttr driven_orientConstraint1.firstW0"), "1");
    run("orientConstraint -e -w 0 second driven");
    // With second at weight 0 only first drives, plus this offset, which is given in degrees in X
    // Y Z order.
    run("orientConstraint -e -o 90 0 -45 driven");
    std::istringstream offset(run("orientConstraint -q -o driven"));
    // The starting values differ from the expected ones, so a failed parse cannot pass by chance.
    double ox = 0.0, oy = 1.0, oz = 0.0;
    offset >> ox >> oy >> oz;
    EXPECT_NEAR(ox, 90.0, 1e-9);
    EXPECT_NEAR(oy, 0.0, 1e-9);
    EXPECT_NEAR(oz, -45.0, 1e-9);
    // The query answers in degrees, but the offsetZ plug holds radians: -45 degrees is -π/4.
    EXPECT_NEAR(plug("driven_orientConstraint1", "offsetZ").asDouble(), -M_PI / 4, 1e-12);
}

TEST_F(RotationConstraintTest, OrientConstraintKeepsTheOffsetItWasMadeWith)
{
    transform("target");
    transform("driven");
    setTriple("target", "rotate", MVector(0.3, -0.6, 0.2));
    setTriple("driven", "rotate", MVector(1.0, 0.25, -0.5));
    const MQuaternion before = worldRotation("driven");
    // Chosen so that before equals offset times the target's rotation; later checks expect the
    // same product with the target's new rotation.
    const MQuaternion offset = before * worldRotation("target").inverse();

    // With -mo the offset is measured when the constraint is made, so the driven pose does not
    // jump.
    run("orientConstraint -mo target driven");
    EXPECT_TRUE(sameRotation(worldRotation("driven"), before)) << "maintaining the offset keeps the pose";
    setTriple("target", "rotate", MVector(-1.2, 0.4, 0.9));
    EXPECT_TRUE(sameRotation(worldRotation("driven"), offset * worldRotation("target")));

    // An offset given in degrees turns in the constrained node's own frame.
    transform("other");
    run("orientConstraint -o 0 0 90 target other");
    // The 90 degrees about Z given to -o equal this quarter turn in radians, which sits on the
    // left of the target's rotation.
    const MQuaternion quarter = MEulerRotation(0.0, 0.0, M_PI / 2).asQuaternion();
    EXPECT_TRUE(sameRotation(worldRotation("other"), quarter * worldRotation("target")));
}

// A new constraint keeps the rotate it found as its rest rotation, which the node goes back to
// while no target has weight; with the rest position off it turns nothing then.
TEST_F(RotationConstraintTest, WithoutWeightTheRestRotationHolds)
{
    const MVector own(0.1, -0.2, 0.3);
    transform("target");
    setTriple("target", "rotate", MVector(0.5, 0.5, 0.0));
    setTriple("target", "translate", MVector(0.0, 4.0, 1.0));
    struct Case {
        const char* command;
        const char* driven;
    };
    // The same steps run for both constraint types, each on its own driven transform.
    for (const Case& c : {Case{"orientConstraint", "oriented"}, Case{"aimConstraint", "aimed"}}) {
        // For example, oriented gives the constraint name oriented_orientConstraint1.
        const std::string driven = c.driven, constraint = driven + "_" + c.command + "1";
        transform(driven);
        setTriple(driven, "rotate", own);
        run(std::string(c.command) + " target " + driven);
        // EXPECT_EQ without a tolerance: the rest rotation is exactly the rotate found at
        // creation.
        EXPECT_EQ(triple(constraint, "restRotate"), own) << c.command;
        EXPECT_TRUE(plug(constraint, "enableRestPosition").asBool()) << c.command;
        // The target is turned differently, so the constrained rotate moves more than 1e-3 away
        // from own.
        EXPECT_FALSE(triple(driven, "rotate").isEquivalent(own, 1e-3)) << c.command << ": constrained";

        // No target is named, so the weight goes to the constraint on driven, whose one target is
        // now at 0.
        run(std::string(c.command) + " -e -w 0 " + driven);
        EXPECT_EQ(triple(driven, "rotate"), own) << c.command << ": no weight";
        // erp is enableRestPosition; with it off and no weight, rotate drops to zero.
        run("setAttr " + constraint + ".erp 0");
        EXPECT_EQ(triple(driven, "rotate"), MVector()) << c.command << ": no rest position";
        // rrx sets restRotateX in the current angle unit, degrees here, so 45 reads back as π/4
        // radians.
        run("setAttr " + constraint + ".rrx 45; setAttr " + constraint + ".erp 1");
        EXPECT_NEAR(triple(driven, "rotate").x, M_PI / 4, 1e-15) << c.command << ": by its short name";
    }
    // A node made without the command starts with the rest position off.
    run("createNode orientConstraint -n bare");
    EXPECT_FALSE(plug("bare", "enableRestPosition").asBool());
    EXPECT_EQ(triple("bare", "restRotate"), MVector());
}

TEST_F(RotationConstraintTest, ConstrainedNodeBelowATurnedParentWithItsRotateOrderAndAxis)
{
    // target sits under a turned rig, and driven sits under an arm with its own turn, a uniform
    // scale of 2, a rotateAxis and a different rotate order.
    transform("rig");
    transform("target", "rig");
    transform("arm");
    transform("driven", "arm");
    setTriple("rig", "rotate", MVector(0.2, 0.3, -0.4));
    setTriple("target", "rotate", MVector(0.7, -0.1, 0.5));
    setTriple("arm", "rotate", MVector(-0.6, 0.9, 0.1));
    setTriple("arm", "scale", MVector(2.0, 2.0, 2.0));
    setTriple("driven", "rotateAxis", MVector(0.3, 0.0, 0.2));
    ASSERT_EQ(plug("driven", "rotateOrder").setValue(static_cast<short>(MEulerRotation::kZXY)), MS::kSuccess);
    ASSERT_EQ(plug("target", "rotateOrder").setValue(static_cast<short>(MEulerRotation::kYXZ)), MS::kSuccess);

    run("orientConstraint target driven");
    // World rotations match despite the parent's turn and scale, the rotateAxis and the mismatched
    // rotate orders.
    EXPECT_TRUE(sameRotation(worldRotation("driven"), worldRotation("target")));
    setTriple("arm", "rotate", MVector(1.4, -0.2, 0.3));
    EXPECT_TRUE(sameRotation(worldRotation("driven"), worldRotation("target"))) << "the parent turned";
    // A new rotate order changes how the same angles compose, so the constraint must produce new
    // rotate values to keep the match.
    ASSERT_EQ(plug("driven", "rotateOrder").setValue(static_cast<short>(MEulerRotation::kYZX)), MS::kSuccess);
    EXPECT_TRUE(sameRotation(worldRotation("driven"), worldRotation("target"))) << "the rotate order changed";

    transform("aimed", "arm");
    transform("goal");
    setTriple("aimed", "translate", MVector(1.0, 0.0, 0.0));
    setTriple("goal", "translate", MVector(3.0, 4.0, -2.0));
    // No -aim is given, and the check below expects the X axis (row 0) to point at the goal.
    run("aimConstraint goal aimed");
    // aimed sits at arm-local (1,0,0), so its world position depends on arm's turn and scale.
    const MVector toGoal = (position("goal") - position("aimed")).normal();
    EXPECT_TRUE(axis(world("aimed"), 0).isEquivalent(toGoal, 1e-9));
}

TEST_F(RotationConstraintTest, AimConstraintTurnsTheAimAndUpVectors)
{
    transform("goal");
    transform("eye");
    setTriple("goal", "translate", MVector(0.0, 0.0, 5.0));
    setTriple("eye", "translate", MVector(0.0, 0.0, 0.0));
    // Goal is straight along +Z, so the Z row must point there and the X row along the world up,
    // +X.
    EXPECT_EQ(run("aimConstraint -aim 0 0 1 -u 1 0 0 -wu 1 0 0 goal eye"), "eye_aimConstraint1");
    MMatrix m = world("eye");
    EXPECT_TRUE(axis(m, 2).isEquivalent(MVector(0.0, 0.0, 1.0), 1e-9));
    EXPECT_TRUE(axis(m, 0).isEquivalent(MVector(1.0, 0.0, 0.0), 1e-9));

    // It follows the target; the up vector stays as close to the world up as it can.
    setTriple("goal", "translate", MVector(3.0, 4.0, 0.0));
    m = world("eye");
    // Goal at (3,4,0) seen from the origin normalizes to (0.6,0.8,0).
    EXPECT_TRUE(axis(m, 2).isEquivalent(MVector(0.6, 0.8, 0.0), 1e-9));
    // World up (1,0,0) minus its part along the aim, (1,0,0)-0.6*(0.6,0.8,0)=(0.64,-0.48,0),
    // normalizes to (0.8,-0.6,0): perpendicular to the aim, with no Z and a positive X.
    EXPECT_NEAR(axis(m, 0) * MVector(0.6, 0.8, 0.0), 0.0, 1e-9);
    EXPECT_NEAR(axis(m, 0) * MVector(0.0, 0.0, 1.0), 0.0, 1e-9) << "up in the plane of aim and world up";
    EXPECT_GT(axis(m, 0) * MVector(1.0, 0.0, 0.0), 0.0);

    // Up towards an object.
    transform("upper");
    setTriple("upper", "translate", MVector(0.0, 0.0, 7.0));
    // In object mode up points from eye toward upper at (0,0,7), which is +Z and already
    // perpendicular to the aim.
    run("aimConstraint -e -wut object -wuo upper eye");
    EXPECT_EQ(run("aimConstraint -q -wut eye"), "object");
    EXPECT_EQ(run("aimConstraint -q -wuo eye"), "upper");
    m = world("eye");
    EXPECT_TRUE(axis(m, 2).isEquivalent(MVector(0.6, 0.8, 0.0), 1e-9));
    EXPECT_TRUE(axis(m, 0).isEquivalent(MVector(0.0, 0.0, 1.0), 1e-9));

    // Up along the object's own axis.
    setTriple("upper", "rotate", MVector(M_PI / 2, 0.0, 0.0));  // its Y axis points along +Z
    // In objectrotation mode -wu is taken in upper's own frame, so the +Z comes from upper's turn,
    // not its position.
    run("aimConstraint -e -wut objectrotation -wu 0 1 0 eye");
    m = world("eye");
    EXPECT_TRUE(axis(m, 0).isEquivalent(MVector(0.0, 0.0, 1.0), 1e-9));

    // No up: the shortest turn of the aim vector.
    run("aimConstraint -e -wut none eye");
    // This quaternion constructor gives the shortest turn from +Z onto (0.6,0.8,0).
    EXPECT_TRUE(sameRotation(worldRotation("eye"), MQuaternion(MVector(0.0, 0.0, 1.0), MVector(0.6, 0.8, 0.0))));
    EXPECT_EQ(run("aimConstraint -q -aim eye"), "0 0 1");

    // Two targets: the aim goes to their weighted mean.
    transform("second");
    setTriple("second", "translate", MVector(-3.0, 4.0, 0.0));
    // World up is reset to the vector +Z before the second target is added.
    run("aimConstraint -e -wut vector -wu 0 0 1 eye");
    // Running the create command on eye again adds second to eye_aimConstraint1 rather than making
    // a new node, as the target list shows.
    run("aimConstraint second eye");
    EXPECT_EQ(run("aimConstraint -q -tl eye"), "goal second");
    // Targets at (3,4,0) and (-3,4,0), each at weight 1, average to (0,4,0), so the aim is +Y.
    EXPECT_TRUE(axis(world("eye"), 2).isEquivalent(MVector(0.0, 1.0, 0.0), 1e-9));

    // An up vector along the aim vector, or a target on the pivot, turns nothing into NaN.
    transform("flat");
    // The up (0,2,0) is parallel to the aim (0,1,0) and defines no plane, yet the aim is still
    // met.
    run("aimConstraint -aim 0 1 0 -u 0 2 0 goal flat");
    EXPECT_TRUE(axis(world("flat"), 1).isEquivalent(MVector(0.6, 0.8, 0.0), 1e-9));
    // Goal now sits on flat's pivot, so the aim direction has zero length; flat falls back to its
    // rest rotation, which is zero because it was never turned.
    setTriple("goal", "translate", MVector(0.0, 0.0, 0.0));
    const MVector rotate = triple("flat", "rotate");
    EXPECT_TRUE(std::isfinite(rotate.x) && std::isfinite(rotate.y) && std::isfinite(rotate.z));
    EXPECT_TRUE(rotate.isEquivalent(MVector(), 1e-12)) << "the rest rotation";
}

TEST_F(RotationConstraintTest, EachCommandIsOneUndoStep)
{
    transform("target");
    transform("driven");
    setTriple("target", "rotate", MVector(0.5, 0.5, 0.0));
    setTriple("driven", "rotate", MVector(0.1, 0.2, 0.3));
    // Creating the constraint with both -mo and -w must add exactly one entry to the undo queue.
    const size_t undoBefore = host::undoQueueLength();
    run("orientConstraint -mo -w 2 target driven");
    EXPECT_EQ(host::undoQueueLength(), undoBefore + 1);
    run("undo");
    // Undo removes the node and its connection and gives back the rotate values driven had before.
    EXPECT_TRUE(node("driven_orientConstraint1").isNull());
    EXPECT_FALSE(plug("driven", "rotateX").isDestination());
    EXPECT_TRUE(triple("driven", "rotate").isEquivalent(MVector(0.1, 0.2, 0.3), 1e-12));
    // Redo brings back the connection and the weight of 2.
    run("redo");
    EXPECT_TRUE(plug("driven", "rotateX").isDestination());
    EXPECT_EQ(run("orientConstraint -q -w target driven"), "2");

    // An edit is its own undo step; undo restores the weight of 2.
    run("orientConstraint -e -w 0.5 target driven");
    EXPECT_EQ(run("orientConstraint -q -w target driven"), "0.5");
    run("undo");
    EXPECT_EQ(run("orientConstraint -q -w target driven"), "2");

    transform("goal");
    setTriple("goal", "translate", MVector(0.0, 5.0, 0.0));
    transform("eye");
    run("aimConstraint goal eye");
    run("undo");
    EXPECT_TRUE(node("eye_aimConstraint1").isNull());
    // eye's rotate goes back to the zero it had before the aim constraint.
    EXPECT_TRUE(triple("eye", "rotate").isEquivalent(MVector(), 1e-12));

    // Deleting the constraint releases the rotate, which keeps the value it had.
    const MVector held = triple("driven", "rotate");
    // Deleting the node disconnects rotate, so later target moves do not reach driven and a direct
    // set sticks.
    run("delete driven_orientConstraint1");
    EXPECT_FALSE(plug("driven", "rotateX").isDestination());
    EXPECT_TRUE(triple("driven", "rotate").isEquivalent(held, 1e-12));
    setTriple("target", "rotate", MVector(-1.0, 0.0, 0.0));
    setTriple("driven", "rotate", MVector(0.0, 0.0, 1.0));
    EXPECT_TRUE(triple("driven", "rotate").isEquivalent(MVector(0.0, 0.0, 1.0), 1e-12));
}

TEST_F(RotationConstraintTest, BadInputIsRefusedAndChangesNothing)
{
    transform("target");
    transform("driven");
    transform("busy");
    transform("driver");
    // busy.rotateY is already driven, so constraining busy has to be refused.
    run("connectAttr driver.rotateY busy.rotateY");
    // This makes planeShape and polyPlane1, neither of which is a transform; the cases below
    // refuse both.
    run("polyPlane -n plane");
    struct Case {
        const char* command;
        const char* error;
    };
    // Each case pairs a command with the exact last message it must log.
    const Case cases[] = {
        {"orientConstraint nowhere driven", "orientConstraint: No object matches name: nowhere"},
        {"orientConstraint target planeShape", "orientConstraint: planeShape is not a transform and cannot be constrained"},
        {"orientConstraint target polyPlane1", "orientConstraint: polyPlane1 is not a transform and cannot be constrained"},
        {"orientConstraint driven", "orientConstraint: A target and the object to constrain are needed"},
        {"orientConstraint driven driven", "orientConstraint: driven cannot be a target of its own constraint"},
        {"orientConstraint target busy", "orientConstraint: busy.rotateY is already connected and cannot be constrained"},
        {"orientConstraint -w -1 target driven", "orientConstraint: Invalid value for -weight: a weight is a number of 0 or more"},
        {"orientConstraint -w high target driven", "orientConstraint: Invalid argument 'high' for flag '-w'"},
        {"orientConstraint -o 1 2 target driven", "orientConstraint: Invalid argument 'target' for flag '-o'"},
        {"orientConstraint -n 9lives target driven", "orientConstraint: Invalid name: 9lives"},
        {"orientConstraint -e -w 1 target", "orientConstraint: No orientConstraint found for target"},
        {"orientConstraint -q target", "orientConstraint: Query one flag at a time"},
        {"aimConstraint -wut sideways target driven",
         "aimConstraint: Invalid value for -worldUpType: sideways (scene, object, objectrotation, vector or none)"},
        {"aimConstraint -aim 0 0 0 target driven", "aimConstraint: Invalid value for -aimVector: the aim vector must not be zero"},
        {"aimConstraint -wut object target driven", "aimConstraint: -worldUpType object needs a -worldUpObject"},
        {"aimConstraint -wuo nowhere target driven", "aimConstraint: No object matches name: nowhere"},
        {"aimConstraint -bogus target driven", "aimConstraint: Invalid flag '-bogus'"},
    };
    // Every refused command must leave the node list, the undo length and driven's rotateX
    // unchanged.
    const std::vector<std::string> nodes = host::nodeNames();
    const size_t undo = host::undoQueueLength();
    for (const Case& c : cases) {
        host::clearMessageLog();
        EXPECT_NE(host::runCommand(c.command), MS::kSuccess) << c.command;
        // ASSERT stops before back() is called on an empty log.
        ASSERT_FALSE(host::messageLog().empty()) << c.command;
        EXPECT_EQ(host::messageLog().back().text, c.error) << c.command;
        EXPECT_EQ(host::nodeNames(), nodes) << c.command;
        EXPECT_EQ(host::undoQueueLength(), undo) << c.command;
        EXPECT_FALSE(plug("driven", "rotateX").isDestination()) << c.command;
    }

    // Edits refuse as well, and leave the constraint as it was.
    run("orientConstraint target driven");
    host::clearMessageLog();
    EXPECT_NE(host::runCommand("orientConstraint -e -rm driver driven"), MS::kSuccess);
    EXPECT_EQ(host::messageLog().back().text, "orientConstraint: driver is not a target of driven_orientConstraint1");
    // The negative weight is refused, and the query shows the weight still at 1.
    EXPECT_NE(host::runCommand("orientConstraint -e -w -2 driven"), MS::kSuccess);
    EXPECT_EQ(run("orientConstraint -q -w driven"), "1");
    run("orientConstraint -e -rm target driven");
    // With its only target removed, the constraint's target list queries as an empty string.
    EXPECT_EQ(run("orientConstraint -q -tl driven"), "");
}

}  // namespace

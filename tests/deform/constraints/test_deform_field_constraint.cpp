// The deform-field constraint on the road scene: transforms riding the chain's deform fields
// through the host, their constraint's outputs driving their translate and rotate.
#include "deform/constraints/TendrixDeformFieldConstraint.h"
#include "examples/RoadScene.h"
#include "plugin/shell/ProcessFlags.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A quarter turn, pi/2 in radians, used to bend the chain's second joint.
const double kQuarterTurn = 1.5707963267948966;

using Constraint = TendrixDeformFieldConstraint;

// A rotation about z alone by angle in radians; with Maya's row-vector matrices a point p turns as
// p * turnZ(angle).
MMatrix turnZ(double angle)
{
    return MEulerRotation(0.0, 0.0, angle).asMatrix();
}

// Keeps the rotation's upper 3x3 and writes the translation into row 3, where Maya matrices carry
// it, so p * at(R, t) turns p by R and then moves it by t; at(MMatrix(), MVector(5, 0, 0)) takes
// the origin to (5, 0, 0).
MMatrix at(const MMatrix& rotation, const MVector& translation)
{
    MMatrix m = rotation;
    m(3, 0) = translation.x;
    m(3, 1) = translation.y;
    m(3, 2) = translation.z;
    return m;
}

// Reads back the translation row that at writes, which is the point the matrix takes the origin
// to.
MPoint origin(const MMatrix& m)
{
    return MPoint(m(3, 0), m(3, 1), m(3, 2));
}

// The rotation of a matrix, rows normalised.
MMatrix rotationOf(const MMatrix& m)
{
    return MTransformationMatrix(m).rotation().asMatrix();
}

// Each test gets a new session, the road types and the constraint registered under one plugin
// name, and a freshly built road scene whose fields every rider connects to.
class DeformFieldConstraintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Echo is off while the test runs and back on in TearDown; the message log is still read
        // by errorCount and by the tests.
        host::setEchoMessages(false);
        session_ = new host::Session();
        // A fatal failure in SetUp skips the test body, so no test runs against a half-built
        // scene.
        ASSERT_EQ(road::registerTypes("constrainttest"), MS::kSuccess);
        MFnPlugin plugin(host::pluginObject("constrainttest"));
        ASSERT_EQ(plugin.registerNode(Constraint::typeName, Constraint::id, Constraint::creator, Constraint::initialize,
                                      MPxNode::kConstraintNode),
                  MS::kSuccess);
        ASSERT_EQ(road::buildScene(&scene_, 4, 4), MS::kSuccess);
    }
    void TearDown() override
    {
        // setRebindMode takes no node or session, so it is switched off here before the session
        // goes; a test that failed while it was on would otherwise leave it on for the next one.
        setRebindMode(false);
        delete session_;
        host::setEchoMessages(true);
    }

    // A transform at `world` below `parent` (null: the world), with a constraint below it whose
    // outputs drive its translate and rotate; its initial world matrix is where it stands.
    MObject rider(const char* name, const MMatrix& world, const MObject& parent = MObject::kNullObj)
    {
        MStatus status;
        // A null parent puts the transform directly under the world.
        MObject node = MFnDagNode().create("transform", name, parent, &status);
        EXPECT_EQ(status, MS::kSuccess);
        // Default-constructed, so it stays the identity for a rider under the world.
        MMatrix parentWorld;
        if (!parent.isNull()) {
            EXPECT_EQ(road::worldMatrixPlug(parent).getValue(parentWorld), MS::kSuccess);
        }
        MFnTransform fn(node);
        // With row-vector matrices world = local * parentWorld, so the local matrix is world *
        // parentWorld⁻¹; a parent moved by (1, 0, 0) and a wanted world at (3, 0, 0) give a local
        // translate of (2, 0, 0).
        EXPECT_EQ(fn.set(MTransformationMatrix(world * parentWorld.inverse())), MS::kSuccess);

        // The constraint's name is the rider's with Constraint appended, so rider lost gives
        // lostConstraint, the name its error message carries.
        const std::string constraint = std::string(name) + "Constraint";
        // The -p flag makes the constraint a child of the rider it drives.
        EXPECT_EQ(host::runCommand("createNode " + std::string(Constraint::typeName.asChar()) + " -n " + constraint +
                                   " -p " + name),
                  MS::kSuccess);
        // Overwritten by every call, so after several riders constraint_ is the last one's.
        constraint_ = road::nodeNamed(constraint);
        // The world matrix the rider is bound at; at the bind pose the outputs must give this pose
        // back.
        EXPECT_EQ(MPlug(constraint_, Constraint::initialWorldMatrix).setValue(world), MS::kSuccess);
        connectFields(constraint_);
        // Element 0 of the rider's parentInverseMatrix lets the constraint express its world
        // result in the parent's space, which is the space of translate and rotate.
        const MPlug parentInverse = MFnDependencyNode(node).findPlug("parentInverseMatrix").elementByLogicalIndex(0);
        EXPECT_EQ(road::connect(parentInverse, MPlug(constraint_, Constraint::constraintParentInverseMatrix)),
                  MS::kSuccess);
        // Driving translate and rotate closes the loop: reading the rider's world matrix pulls an
        // evaluation through the constraint.
        EXPECT_EQ(road::connect(MPlug(constraint_, Constraint::constraintTranslate),
                                MFnDependencyNode(node).findPlug("translate")),
                  MS::kSuccess);
        EXPECT_EQ(road::connect(MPlug(constraint_, Constraint::constraintRotate),
                                MFnDependencyNode(node).findPlug("rotate")),
                  MS::kSuccess);
        return node;
    }

    // The current field feeds deformField and the bind field feeds bindDeformField, both from the
    // scene's deformFieldOut; every rider's constraint gets the same pair.
    void connectFields(const MObject& constraint) const
    {
        EXPECT_EQ(road::connect(MPlug(scene_.currentField, TendrixDeformField::deformFieldOut),
                                MPlug(constraint, Constraint::deformField)),
                  MS::kSuccess);
        EXPECT_EQ(road::connect(MPlug(scene_.bindField, TendrixDeformField::deformFieldOut),
                                MPlug(constraint, Constraint::bindDeformField)),
                  MS::kSuccess);
    }

    // Reading the world matrix plug evaluates the rider, and through its connections the
    // constraint, before the value comes back.
    static MMatrix world(const MObject& node)
    {
        MMatrix m;
        EXPECT_EQ(road::worldMatrixPlug(node).getValue(m), MS::kSuccess);
        return m;
    }

    // Reads the three double children of a compound output such as constraintTranslate; each read
    // can make the constraint compute.
    static MVector output(const MObject& constraint, const MObject& attribute)
    {
        const MPlug plug(constraint, attribute);
        return MVector(plug.child(0).asDouble(), plug.child(1).asDouble(), plug.child(2).asDouble());
    }

    static int errorCount()
    {
        int count = 0;
        // The comparison adds 1 for each error message and 0 for any other kind.
        for (const host::Message& m : host::messageLog()) count += m.kind == host::MessageKind::Error;
        return count;
    }

    // The position within `tolerance`, the rotation's entries within `rotationTolerance` (by
    // default the same).
    static void expectPose(const MMatrix& actual, const MMatrix& expected, double tolerance,
                           double rotationTolerance = 0.0)
    {
        // Zero stands for unset, so a rotation tolerance of exactly zero cannot be asked for.
        if (rotationTolerance == 0.0) rotationTolerance = tolerance;
        EXPECT_LT(origin(actual).distanceTo(origin(expected)), tolerance) << origin(actual);
        // isEquivalent compares each entry within rotationTolerance, after rotationOf has taken
        // out any scale.
        EXPECT_TRUE(rotationOf(actual).isEquivalent(rotationOf(expected), rotationTolerance)) << rotationOf(actual);
    }

    // Owned here: made in SetUp and deleted in TearDown.
    host::Session* session_ = nullptr;
    road::Scene scene_;
    MObject constraint_;  // the last rider's
};

// Every rider is bound where it stands and the chain is unposed, so each world matrix must match
// its pose to 1e-6 with no error logged.
TEST_F(DeformFieldConstraintTest, AtTheBindPoseEveryRiderKeepsItsPose)
{
    // Beside the first bone, beside the rounded joint, beside the second bone under a moved and
    // turned parent, and at the chain's end, where no direction point fits.
    MObject holder = MFnDagNode().create("transform", "holder", MObject::kNullObj);
    // A moved and turned parent makes the third rider's local transform differ from its world one,
    // exercising the parent inverse input.
    ASSERT_EQ(MFnTransform(holder).set(MTransformationMatrix(at(turnZ(0.3), MVector(-1, 2, 0.5)))), MS::kSuccess);
    const MMatrix poses[] = {at(turnZ(0.4), MVector(2.5, 0.5, 0)), at(turnZ(-0.1), MVector(5.5, 0.2, 0.6)),
                             at(MEulerRotation(0.2, -0.3, 0.1).asMatrix(), MVector(7.5, 0, -0.6)),
                             at(MMatrix(), MVector(10, 0.3, 0))};
    const MObject riders[] = {rider("first", poses[0]), rider("joint", poses[1]), rider("second", poses[2], holder),
                              rider("end", poses[3])};
    for (int i = 0; i < 4; ++i) expectPose(world(riders[i]), poses[i], 1e-6);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(DeformFieldConstraintTest, PivotsRotateAxisAndJointOrientCorrectTheOutputs)
{
    // The rotate pivot rides the field from where it stood, and the rotate takes up what the
    // rotate axis and the joint orient do not turn: in the bind pose a rider with those values
    // gets back the pose it was bound with.
    const MMatrix pose = at(MEulerRotation(0.1, 0.2, 0.3).asMatrix(), MVector(7.5, 0.4, 0.2));
    rider("pivoted", pose);
    // Nonzero and different on every axis, so a swapped component or a missing term changes the
    // outputs.
    const MVector pivot(0.1, -0.2, 0.3), pivotTranslate(1, 2, -3), orient(0.5, -0.25, 0.75), axis(-0.4, 0.3, 0.2);
    const MObject inputs[][3] = {
        {Constraint::constraintRotatePivotX, Constraint::constraintRotatePivotY, Constraint::constraintRotatePivotZ},
        {Constraint::constraintRotatePivotTranslateX, Constraint::constraintRotatePivotTranslateY,
         Constraint::constraintRotatePivotTranslateZ},
        {Constraint::constraintJointOrientX, Constraint::constraintJointOrientY, Constraint::constraintJointOrientZ},
        {Constraint::constraintRotateAxisX, Constraint::constraintRotateAxisY, Constraint::constraintRotateAxisZ}};
    const MVector values[] = {pivot, pivotTranslate, orient, axis};
    // values[k][i] is component i of the k-th vector, set on the k-th row of inputs.
    for (unsigned int k = 0; k < 4; ++k)
        for (unsigned int i = 0; i < 3; ++i)
            ASSERT_EQ(MPlug(constraint_, inputs[k][i]).setValue(values[k][i]), MS::kSuccess);

    const MVector t = output(constraint_, Constraint::constraintTranslate);
    // The pivot carried through the bind pose: where the pose puts the rider's pivot point.
    const MPoint anchor = MPoint(pivot) * pose;
    // The transform places its rotate pivot at translate + pivotTranslate + pivot, so the
    // translate that puts the pivot at anchor is anchor - pivot - pivotTranslate.
    EXPECT_TRUE(t.isEquivalent(MVector(anchor) - pivot - pivotTranslate, 1e-9)) << t;
    // Read in the default xyz order, the one MEulerRotation's constructor assumes.
    const MMatrix r = MEulerRotation(output(constraint_, Constraint::constraintRotate)).asMatrix();
    // The rotate is expected to satisfy axis * r * orient = rotation of the pose, giving r =
    // axis⁻¹ * rotationOf(pose) * orient⁻¹.
    const MMatrix expected =
        MEulerRotation(axis).asMatrix().inverse() * rotationOf(pose) * MEulerRotation(orient).asMatrix().inverse();
    EXPECT_TRUE(r.isEquivalent(expected, 1e-9)) << r;

    // Rebind mode shows the same pose (read again in another rotate order).
    setRebindMode(true);
    // With rebind mode on, the outputs below come from an evaluation that reads them in XZY.
    ASSERT_EQ(MPlug(constraint_, Constraint::constraintRotateOrder).setValue(MEulerRotation::kXZY), MS::kSuccess);
    EXPECT_TRUE(output(constraint_, Constraint::constraintTranslate).isEquivalent(t, 1e-9));
    const MEulerRotation inRebindMode(output(constraint_, Constraint::constraintRotate), MEulerRotation::kXZY);
    // Compared as matrices, since XZY angles for the same rotation differ from the xyz ones.
    EXPECT_TRUE(inRebindMode.asMatrix().isEquivalent(expected, 1e-9));
}

TEST_F(DeformFieldConstraintTest, EveryRotateOrderDescribesTheSameRotation)
{
    rider("ordered", at(MEulerRotation(0.6, -0.4, 1.1).asMatrix(), MVector(3, 0.5, 0.2)));
    // Bending the chain makes the outputs come from a posed field rather than from the bind pose.
    ASSERT_EQ(scene_.pose(1, 0.5), MS::kSuccess);
    const MVector xyz = output(constraint_, Constraint::constraintRotate);
    const MMatrix reference = MEulerRotation(xyz).asMatrix();
    // Orders 1 to 5 are cast straight to MEulerRotation::RotationOrder, so the attribute's values
    // are taken to follow that enum, with 0 as xyz.
    for (int order = 1; order < 6; ++order) {
        ASSERT_EQ(MPlug(constraint_, Constraint::constraintRotateOrder).setValue(order), MS::kSuccess);
        const MVector angles = output(constraint_, Constraint::constraintRotate);
        const auto ord = static_cast<MEulerRotation::RotationOrder>(order);
        EXPECT_TRUE(MEulerRotation(angles, ord).asMatrix().isEquivalent(reference, 1e-9)) << "order " << order;
        // Only for XZY are the angles also checked to differ from the xyz ones, so the output is
        // known to be re-expressed and not copied.
        if (order == MEulerRotation::kXZY) {
            EXPECT_FALSE(angles.isEquivalent(xyz, 1e-3));
        }
    }
}

TEST_F(DeformFieldConstraintTest, RidersFollowABentJointAndComeBack)
{
    // Beside the second bone, far enough from the rounded joint to turn rigidly with it, and at
    // the chain's end. The bend draws the field a little towards the joint along the bones.
    const MMatrix poses[] = {at(turnZ(0.2), MVector(9, 0.5, 0)), at(MMatrix(), MVector(10, 0.3, 0))};
    const MObject riders[] = {rider("along", poses[0]), rider("end", poses[1])};
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    // A rotation about the joint at (5, 0, 0): move it to the origin, turn, move back; (10, 0, 0)
    // goes to (5, 0, 0), then (0, 5, 0), then (5, 5, 0).
    const MMatrix aboutJoint = at(MMatrix(), MVector(-5, 0, 0)) * turnZ(kQuarterTurn) * at(MMatrix(), MVector(5, 0, 0));
    // 0.05 in position and 0.02 in the rotation's entries leave room for the field's draw towards
    // the joint.
    for (int i = 0; i < 2; ++i) expectPose(world(riders[i]), poses[i] * aboutJoint, 0.05, 0.02);

    ASSERT_EQ(scene_.pose(1, 0.0), MS::kSuccess);
    // Unbent again, the riders return to their poses to 1e-6, not just within the bent tolerances.
    for (int i = 0; i < 2; ++i) expectPose(world(riders[i]), poses[i], 1e-6);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(DeformFieldConstraintTest, RidersMoveRigidlyWithTheSocket)
{
    // The current field is carried by its placement; a rider at the chain's end, which rides
    // the spline's frame, turns with the socket as a rider along the chain does.
    const MMatrix poses[] = {at(turnZ(0.2), MVector(6, 0.5, 0.1)), at(MMatrix(), MVector(10, 0.3, 0))};
    const MObject riders[] = {rider("along", poses[0]), rider("end", poses[1])};
    for (int i = 0; i < 2; ++i) expectPose(world(riders[i]), poses[i], 1e-6);
    const MMatrix placement = at(MEulerRotation(0.2, -0.4, 0.7).asMatrix(), MVector(1, 2, 3));
    // Moving the socket, not a joint, changes where the current field is placed.
    ASSERT_EQ(MFnTransform(scene_.socket).set(MTransformationMatrix(placement)), MS::kSuccess);
    // Each rider must carry its bind pose rigidly through the placement, within 1e-4.
    for (int i = 0; i < 2; ++i) expectPose(world(riders[i]), poses[i] * placement, 1e-4);
    MObject value = MPlug(scene_.currentField, TendrixDeformField::deformFieldOut).asMObject();
    // dynamic_cast yields null if the plug holds other data; the ASSERT stops before field is
    // dereferenced.
    const auto* field = dynamic_cast<const TendrixDeformFieldData*>(MFnPluginData(value).constData());
    ASSERT_NE(field, nullptr);
    // The field data's rebuilt count must still be zero after the socket move.
    EXPECT_EQ(field->rebuilt, 0);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(DeformFieldConstraintTest, AMovedInitialPoseBindsAgain)
{
    const MMatrix first = at(turnZ(0.2), MVector(1, 0.5, 0));
    const MObject node = rider("moved", first);
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    // The rider sits beside the first bone, which bending joint 1 does not move, so it stays near
    // its first pose.
    expectPose(world(node), first, 0.05, 0.02);

    // Bound again at the new place, in the bent pose of the current field.
    ASSERT_EQ(scene_.pose(1, 0.0), MS::kSuccess);
    const MMatrix second = at(turnZ(-0.3), MVector(9, -0.4, 0.2));
    // Writing a new initial world matrix binds the rider again there, and the unbent chain shows
    // that pose exactly.
    ASSERT_EQ(MPlug(constraint_, Constraint::initialWorldMatrix).setValue(second), MS::kSuccess);
    expectPose(world(node), second, 1e-6);
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    const MMatrix aboutJoint = at(MMatrix(), MVector(-5, 0, 0)) * turnZ(kQuarterTurn) * at(MMatrix(), MVector(5, 0, 0));
    // After the rebind, bending turns the new pose about the joint as in
    // RidersFollowABentJointAndComeBack.
    expectPose(world(node), second * aboutJoint, 0.05, 0.02);
}

TEST_F(DeformFieldConstraintTest, WithoutUsableFieldsOrInRebindModeTheInitialPoseShows)
{
    MObject holder = MFnDagNode().create("transform", "holder", MObject::kNullObj);
    ASSERT_EQ(MFnTransform(holder).set(MTransformationMatrix(at(turnZ(-0.5), MVector(0, 1, 0)))), MS::kSuccess);
    const MMatrix pose = at(turnZ(0.4), MVector(9, 0.5, 0));
    const MObject node = rider("lost", pose, holder);
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    // The bent chain must carry the rider more than 1 away, so getting the pose back below shows
    // the initial pose and not a near one.
    ASSERT_GT(origin(world(node)).distanceTo(origin(pose)), 1.0);

    // In rebind mode even a half bend leaves the rider at its initial pose, to 1e-9.
    setRebindMode(true);
    ASSERT_EQ(scene_.pose(1, 0.5 * kQuarterTurn), MS::kSuccess);
    expectPose(world(node), pose, 1e-9);
    setRebindMode(false);
    EXPECT_EQ(errorCount(), 0);

    // Without a bind field, on every evaluation.
    ASSERT_EQ(road::disconnect(MPlug(scene_.bindField, TendrixDeformField::deformFieldOut),
                               MPlug(constraint_, Constraint::bindDeformField)),
              MS::kSuccess);
    // Besides the disconnect, the plug is set to a null object so no earlier bind field data stays
    // on it.
    MPlug(constraint_, Constraint::bindDeformField).setMObject(MObject::kNullObj);
    host::clearMessageLog();
    // Two evaluations, the second forced by changing the rotate order, each log one message, so
    // the log holds exactly two.
    expectPose(world(node), pose, 1e-9);
    ASSERT_EQ(MPlug(constraint_, Constraint::constraintRotateOrder).setValue(2), MS::kSuccess);
    expectPose(world(node), pose, 1e-9);
    const std::vector<host::Message> log = host::messageLog();
    ASSERT_EQ(log.size(), 2u);
    // The message names the constraint, lostConstraint, made from the rider's name.
    EXPECT_EQ(log[0].text, "lostConstraint can not compute as one or more of its deform field influences failed to "
                           "propagate its data.");
}

}  // namespace


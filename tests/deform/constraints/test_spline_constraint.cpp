// The spline constraint on the road scene: a transform placed on the chain's current spline
// at a bone parameter, its constraint's outputs driving its translate and rotate.
#include "deform/constraints/TendrixSplineConstraint.h"
#include "examples/RoadScene.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A quarter turn, pi/2 in radians.
const double kQuarterTurn = 1.5707963267948966;

using Constraint = TendrixSplineConstraint;

// The rotation's upper 3x3 with the translation written into row 3, where Maya matrices carry it.
MMatrix at(const MMatrix& rotation, const MVector& translation)
{
    MMatrix m = rotation;
    m(3, 0) = translation.x;
    m(3, 1) = translation.y;
    m(3, 2) = translation.z;
    return m;
}

MPoint origin(const MMatrix& m)
{
    return MPoint(m(3, 0), m(3, 1), m(3, 2));
}

// Row r, normalised, is the direction of the matrix's local axis r in world space: 0 for X, 1 for
// Y, 2 for Z.
MVector row(const MMatrix& m, unsigned int r)
{
    return MVector(m(r, 0), m(r, 1), m(r, 2)).normal();
}

// Each test gets a new session, the road scene, and a rider under a holder transform whose child
// constraint places it on the current spline.
class SplineConstraintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setEchoMessages(false);
        session_ = new host::Session();
        ASSERT_EQ(road::registerTypes("splineconstrainttest"), MS::kSuccess);
        MFnPlugin plugin(host::pluginObject("splineconstrainttest"));
        ASSERT_EQ(plugin.registerNode(Constraint::typeName, Constraint::id, Constraint::creator, Constraint::initialize,
                                      MPxNode::kConstraintNode),
                  MS::kSuccess);
        ASSERT_EQ(road::buildScene(&scene_, 4, 4), MS::kSuccess);
        // One command makes the holder, the rider under it and the constraint under the rider, in
        // that order so each -p names a node that exists.
        ASSERT_EQ(host::runCommand("createNode transform -n holder; createNode transform -n rider -p holder; "
                                   "createNode TendrixSplineConstraint -n riderConstraint -p rider"),
                  MS::kSuccess);
        holder_ = road::nodeNamed("holder");
        rider_ = road::nodeNamed("rider");
        constraint_ = road::nodeNamed("riderConstraint");
        const MFnDependencyNode riderFn(rider_);
        // Only the current spline feeds the constraint; there is no initial pose, so the parameter
        // alone decides the place.
        ASSERT_EQ(road::connect(MPlug(scene_.currentSpline, TendrixSpline::splineOut),
                                MPlug(constraint_, Constraint::splineIn)),
                  MS::kSuccess);
        // Element 0 of the rider's parentInverseMatrix lets the outputs cancel the holder, so the
        // rider's world matrix does not depend on it.
        ASSERT_EQ(road::connect(riderFn.findPlug("parentInverseMatrix").elementByLogicalIndex(0),
                                MPlug(constraint_, Constraint::constraintParentInverseMatrix)),
                  MS::kSuccess);
        // Driving translate and rotate means reading riderWorld evaluates the constraint.
        ASSERT_EQ(road::connect(MPlug(constraint_, Constraint::constraintTranslate), riderFn.findPlug("translate")),
                  MS::kSuccess);
        ASSERT_EQ(road::connect(MPlug(constraint_, Constraint::constraintRotate), riderFn.findPlug("rotate")),
                  MS::kSuccess);
    }
    void TearDown() override
    {
        delete session_;
        host::setEchoMessages(true);
    }

    MMatrix riderWorld() const
    {
        MMatrix m;
        EXPECT_EQ(road::worldMatrixPlug(rider_).getValue(m), MS::kSuccess);
        return m;
    }

    // An ASSERT in a void helper returns only from the helper; the calling test carries on but is
    // marked failed.
    void setParameter(double value) const
    {
        ASSERT_EQ(MPlug(constraint_, Constraint::parameter).setValue(value), MS::kSuccess);
    }

    // Reads the three double children of a compound output; each read can make the constraint
    // compute.
    MVector output(const MObject& attribute) const
    {
        const MPlug plug(constraint_, attribute);
        return MVector(plug.child(0).asDouble(), plug.child(1).asDouble(), plug.child(2).asDouble());
    }

    host::Session* session_ = nullptr;
    road::Scene scene_;
    MObject holder_, rider_, constraint_;
};

TEST_F(SplineConstraintTest, TheParameterIsClampedToTheChain)
{
    // The straight chain runs along +x, 5 per bone; its frame is the identity everywhere.
    const struct {
        double parameter;
        double x;
    } cases[] = {{0.0, 0.0},   {0.5, 2.5}, {1.5, 7.5}, {2.0, 10.0}, {-2.0, 0.0},
                 {10.0, 10.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const auto& c : cases) {
        setParameter(c.parameter);
        const MMatrix world = riderWorld();
        EXPECT_LT(origin(world).distanceTo(MPoint(c.x, 0, 0)), 1e-6) << c.parameter << ": " << origin(world);
        // The whole matrix must be a pure move along x, so the frame stays the identity at every
        // clamped parameter.
        EXPECT_TRUE(world.isEquivalent(at(MMatrix(), MVector(c.x, 0, 0)), 1e-6)) << c.parameter;
    }
    // Clamping, NaN included, logs no message.
    EXPECT_TRUE(host::messageLog().empty());
}

TEST_F(SplineConstraintTest, TheRiderFollowsABentJointAndTheSocket)
{
    // The second bone turned a quarter about z: its end at (5, 5, 0), the X axis along +y.
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    // Parameter 2 is the chain's end, at (5, 5, 0) once the second bone points along +y.
    setParameter(2.0);
    MMatrix world = riderWorld();
    EXPECT_LT(origin(world).distanceTo(MPoint(5, 5, 0)), 1e-6) << origin(world);
    EXPECT_TRUE(row(world, 0).isEquivalent(MVector(0, 1, 0), 1e-4)) << row(world, 0);
    EXPECT_TRUE(row(world, 2).isEquivalent(MVector(0, 0, 1), 1e-4)) << row(world, 2);

    // Half way along the second bone's arc the rider sits beyond the rounded joint.
    setParameter(1.5);
    world = riderWorld();
    EXPECT_NEAR(origin(world).x, 5.0, 1e-3);
    EXPECT_GT(origin(world).y, 1.5);
    EXPECT_LT(origin(world).y, 3.0);
    EXPECT_TRUE(row(world, 0).isEquivalent(MVector(0, 1, 0), 1e-3)) << row(world, 0);

    // The socket places the spline; the rider's parent is taken out again.
    const MMatrix socket = at(MEulerRotation(0.2, -0.4, 0.7).asMatrix(), MVector(1, 2, 3));
    // The socket's placement moves the whole spline.
    ASSERT_EQ(MFnTransform(scene_.socket).set(MTransformationMatrix(socket)), MS::kSuccess);
    // The holder is also moved and turned; the parent inverse input cancels it.
    ASSERT_EQ(MFnTransform(holder_).set(MTransformationMatrix(at(MEulerRotation(0, 0.5, -0.3).asMatrix(),
                                                                 MVector(-2, 0, 1)))),
              MS::kSuccess);
    // The rider's pose on the spline carried by the socket's placement, unchanged by the holder.
    EXPECT_TRUE(riderWorld().isEquivalent(world * socket, 1e-6)) << riderWorld();
    EXPECT_TRUE(host::messageLog().empty());
}

TEST_F(SplineConstraintTest, TwistTurnsTheFrameAboutTheTangent)
{
    // A quarter turn of twist on the last joint, by either interpolation, turns the end frame.
    ASSERT_EQ(road::cvPlug(scene_.currentSpline, 2, TendrixSpline::cvTwist).setValue(kQuarterTurn), MS::kSuccess);
    setParameter(2.0);
    // Interpolation types 0 and 1 are both tried; at the end both must give the whole twist.
    for (int interpolation : {0, 1}) {
        ASSERT_EQ(MPlug(constraint_, Constraint::twistInterpolationType).setValue(interpolation), MS::kSuccess);
        const MMatrix world = riderWorld();
        // X stays along the tangent, +x on the straight chain.
        EXPECT_TRUE(row(world, 0).isEquivalent(MVector(1, 0, 0), 1e-6)) << interpolation;
        // A quarter turn about x takes the Y axis from +y to +z.
        EXPECT_TRUE(row(world, 1).isEquivalent(MVector(0, 0, 1), 1e-4)) << interpolation << ": " << row(world, 1);
    }
    // Half way the two interpolations differ, each between none and the whole twist.
    setParameter(1.5);
    double angles[2];
    for (int interpolation : {0, 1}) {
        ASSERT_EQ(MPlug(constraint_, Constraint::twistInterpolationType).setValue(interpolation), MS::kSuccess);
        const MVector normal = row(riderWorld(), 1);
        // The Y axis's angle in the y-z plane: 0 untwisted, pi/2 fully twisted.
        angles[interpolation] = std::atan2(normal.z, normal.y);
        // Each interpolation must lie strictly inside, 0.05 from either end.
        EXPECT_GT(angles[interpolation], 0.05) << interpolation;
        EXPECT_LT(angles[interpolation], kQuarterTurn - 0.05) << interpolation;
    }
    EXPECT_TRUE(host::messageLog().empty());
}

TEST_F(SplineConstraintTest, PivotsRotateAxisJointOrientAndRotateOrderCorrectTheOutputs)
{
    // Bent by 0.6 and placed at 1.7, past the joint, so the frame has a rotation the corrections
    // can act on.
    ASSERT_EQ(scene_.pose(1, 0.6), MS::kSuccess);
    setParameter(1.7);
    // Read before the corrections, which are set on the constraint only; it stays the target the
    // outputs are checked against.
    const MMatrix placed = riderWorld();

    const MVector pivot(0.1, -0.2, 0.3), pivotTranslate(1, 2, -3), orient(0.5, -0.25, 0.75), axis(-0.4, 0.3, 0.2);
    const MObject pivots[] = {Constraint::constraintRotatePivotX, Constraint::constraintRotatePivotY,
                              Constraint::constraintRotatePivotZ};
    const MObject pivotTranslates[] = {Constraint::constraintRotatePivotTranslateX,
                                       Constraint::constraintRotatePivotTranslateY,
                                       Constraint::constraintRotatePivotTranslateZ};
    const MObject orients[] = {Constraint::constraintJointOrientX, Constraint::constraintJointOrientY,
                               Constraint::constraintJointOrientZ};
    const MObject axes[] = {Constraint::constraintRotateAxisX, Constraint::constraintRotateAxisY,
                            Constraint::constraintRotateAxisZ};
    // Each pass sets the x, y or z of all four corrections.
    for (unsigned int i = 0; i < 3; ++i) {
        ASSERT_EQ(MPlug(constraint_, axes[i]).setValue(axis[i]), MS::kSuccess);
        ASSERT_EQ(MPlug(constraint_, pivots[i]).setValue(pivot[i]), MS::kSuccess);
        ASSERT_EQ(MPlug(constraint_, pivotTranslates[i]).setValue(pivotTranslate[i]), MS::kSuccess);
        ASSERT_EQ(MPlug(constraint_, orients[i]).setValue(orient[i]), MS::kSuccess);
    }
    const MVector t = output(Constraint::constraintTranslate);
    // The transform places its rotate pivot at translate + pivotTranslate + pivot, so a pivot at
    // the placed origin needs translate = origin - pivot - pivotTranslate.
    EXPECT_TRUE(t.isEquivalent(MVector(origin(placed)) - pivot - pivotTranslate, 1e-9)) << t;
    // The rider's axes are the frame's: its rotate takes up what its rotate axis and joint orient
    // do not turn.
    const MMatrix expected = MEulerRotation(axis).asMatrix().inverse() *
                             MTransformationMatrix(placed).rotation().asMatrix() *
                             MEulerRotation(orient).asMatrix().inverse();
    // Read in the default xyz order, the one MEulerRotation's constructor assumes.
    const MVector xyz = output(Constraint::constraintRotate);
    EXPECT_TRUE(MEulerRotation(xyz).asMatrix().isEquivalent(expected, 1e-9));

    // Orders 1 to 5 are cast straight to MEulerRotation::RotationOrder; each must give the same
    // matrix with angles unlike the xyz ones.
    for (int order = 1; order < 6; ++order) {
        ASSERT_EQ(MPlug(constraint_, Constraint::constraintRotateOrder).setValue(order), MS::kSuccess);
        const MVector angles = output(Constraint::constraintRotate);
        const auto ord = static_cast<MEulerRotation::RotationOrder>(order);
        EXPECT_TRUE(MEulerRotation(angles, ord).asMatrix().isEquivalent(expected, 1e-9)) << "order " << order;
        EXPECT_FALSE(angles.isEquivalent(xyz, 1e-3)) << "order " << order;
    }
}

// Without a spline the rider rests at its parent's origin, not where the last spline put it.
TEST_F(SplineConstraintTest, WithoutASplineEveryEvaluationFailsAndRestsAtTheOrigin)
{
    setParameter(1.5);
    const MVector placed = output(Constraint::constraintTranslate);
    // On the straight chain 1.5 is 7.5 along x, so the zeros below are not left over from the
    // start.
    ASSERT_TRUE(placed.isEquivalent(MVector(7.5, 0, 0), 1e-6));
    ASSERT_EQ(road::disconnect(MPlug(scene_.currentSpline, TendrixSpline::splineOut),
                               MPlug(constraint_, Constraint::splineIn)),
              MS::kSuccess);
    // Besides the disconnect, the plug is set to a null object so no earlier spline data stays on
    // it.
    ASSERT_EQ(MPlug(constraint_, Constraint::splineIn).setValue(MObject::kNullObj), MS::kSuccess);
    host::clearMessageLog();

    for (double parameter : {0.5, 1.0}) {
        setParameter(parameter);
        // Zero tolerance: both outputs must be exactly zero, leaving the rider at its parent's
        // origin with no turn.
        EXPECT_TRUE(output(Constraint::constraintTranslate).isEquivalent(MVector(0.0, 0.0, 0.0), 0.0));
        EXPECT_TRUE(output(Constraint::constraintRotate).isEquivalent(MVector(0.0, 0.0, 0.0), 0.0));
    }
    const std::vector<host::Message> log = host::messageLog();
    ASSERT_FALSE(log.empty());
    for (const host::Message& m : log) {
        EXPECT_EQ(m.kind, host::MessageKind::Error);
        // Every logged message must be this error, naming the constraint.
        EXPECT_EQ(m.text, "Error computing riderConstraint. Error code: 39");
    }
    // At least one failing evaluation for each of the two parameters; more are allowed.
    EXPECT_GE(log.size(), 2u);
}


// No fixture: the node is not registered, so initialize runs outside any registration.
TEST(SplineConstraintInitialize, AFailedAttributeIsReportedByName)
{
    // Outside a registration no attribute can be added: the first one fails.
    host::setEchoMessages(false);
    // The session is still needed for the message log read below.
    host::Session session;
    // The error is also printed to stdout, captured here to check its text.
    testing::internal::CaptureStdout();
    const MStatus status = Constraint::initialize();
    const std::string out = testing::internal::GetCapturedStdout();
    // Echo is restored before the asserts, which would otherwise return first and leave it off.
    host::setEchoMessages(true);
    ASSERT_FALSE(status);
    // The expected line carries the status code, its error string and the name of the failing
    // attribute, parameter.
    const std::string expected = "Tendrix Error " + std::to_string(static_cast<int>(status.statusCode())) + " " +
                                 status.errorString().asChar() + "; parameter";
    EXPECT_NE(out.find(expected + "\n"), std::string::npos) << out;
    const std::vector<host::Message> log = host::messageLog();
    // One entry: the failure is reported once, for the first attribute.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, host::MessageKind::Error);
    EXPECT_EQ(log[0].text, expected);
}

}  // namespace

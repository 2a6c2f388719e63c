// One edit from the joints to the mesh, through the host with nothing hand-fed: a chain of
// three joints drives a bind and a current spline, their deform fields, and a deformer on a
// cylinder around the chain.
#include "examples/RoadScene.h"

#include "plugin/shell/ProcessFlags.h"

#include <host/Session.h>
#include <maya/MFnMesh.h>
#include <maya/MFnPluginData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const double kQuarterTurn = 1.5707963267948966;

class RoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setEchoMessages(false);
        session_ = new host::Session();
        ASSERT_EQ(road::registerTypes("roadtest"), MS::kSuccess);
        ASSERT_EQ(road::buildScene(&scene_), MS::kSuccess);
        input_ = scene_.inputPoints();
    }
    void TearDown() override
    {
        setRebindMode(false);
        delete session_;
        host::setEchoMessages(true);
    }

    std::vector<host::Message> errors() const
    {
        std::vector<host::Message> out;
        for (const host::Message& m : host::messageLog())
            if (m.kind == host::MessageKind::Error) out.push_back(m);
        return out;
    }

    host::Session* session_ = nullptr;
    road::Scene scene_;
    MPointArray input_;  // the cylinder as built
};

double largestDistance(const MPointArray& a, const MPointArray& b)
{
    double d = 0.0;
    for (unsigned int i = 0; i < a.length(); ++i) d = std::max(d, a[i].distanceTo(b[i]));
    return d;
}

// The rings of the cylinder, found by their input positions along the chain.
struct Ring {
    double x;                   // input position along the chain
    std::vector<unsigned int> vertices;
};

std::vector<Ring> ringsOf(const MPointArray& input)
{
    std::vector<Ring> rings;
    for (unsigned int i = 0; i < input.length(); ++i) {
        auto found = std::find_if(rings.begin(), rings.end(),
                                  [&](const Ring& r) { return std::fabs(r.x - input[i].x) < 1e-6; });
        if (found == rings.end()) {
            rings.push_back(Ring{input[i].x, {}});
            found = rings.end() - 1;
        }
        found->vertices.push_back(i);
    }
    return rings;
}

// The ring's centre and its mean distance from it.
void measureRing(const MPointArray& points, const Ring& ring, MPoint* centre, double* radius)
{
    MVector sum(0, 0, 0);
    for (unsigned int v : ring.vertices) sum += MVector(points[v]);
    *centre = MPoint(sum / static_cast<double>(ring.vertices.size()));
    *radius = 0.0;
    for (unsigned int v : ring.vertices) *radius += points[v].distanceTo(*centre);
    *radius /= static_cast<double>(ring.vertices.size());
}

TEST_F(RoadTest, AtTheBindPoseTheMeshIsItsInput)
{
    const MPointArray points = scene_.points();
    ASSERT_EQ(points.length(), input_.length());
    EXPECT_LT(largestDistance(points, input_), 1e-4);
    EXPECT_TRUE(errors().empty());
}

TEST_F(RoadTest, ARigidMoveOfTheChainMovesTheMeshRigidly)
{
    scene_.points();
    MFnTransform socket(scene_.socket);
    ASSERT_EQ(socket.setTranslation(MVector(1, 2, 3), MSpace::kTransform), MS::kSuccess);
    ASSERT_EQ(socket.setRotation(MEulerRotation(0.2, -0.4, 0.7)), MS::kSuccess);
    const MPointArray points = scene_.points();

    MMatrix placement;
    ASSERT_EQ(road::worldMatrixPlug(scene_.socket).getValue(placement), MS::kSuccess);
    MMatrix toWorld;
    toWorld(3, 0) = road::kBoneLength;  // the cylinder's transform
    const MMatrix expectedMap = toWorld * placement * toWorld.inverse();
    double error = 0.0;
    for (unsigned int i = 0; i < points.length(); ++i)
        error = std::max(error, points[i].distanceTo(input_[i] * expectedMap));
    EXPECT_LT(error, 1e-4);

    // The current field was carried to its new place, not built again.
    MObject value = MPlug(scene_.currentField, TendrixDeformField::deformFieldOut).asMObject();
    const auto* field = dynamic_cast<const TendrixDeformFieldData*>(MFnPluginData(value).constData());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->rebuilt, 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(RoadTest, BendingTheMiddleJointBendsTheMeshAroundItAndBackAgain)
{
    const std::vector<Ring> rings = ringsOf(input_);
    ASSERT_EQ(rings.size(), 41u);
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    const MPointArray bent = scene_.points();

    // Object space: the joint sits at the origin, the first bone runs along x < 0 and stays,
    // the second is turned from x > 0 to y > 0. Every ring keeps its radius and stays on its
    // bone away from the rounded joint; rings far from the joint (the lattice eases the bend
    // in over the bone) turn with their bone, and the end rings sit where the rigidly turned
    // input would.
    auto turn = [](const MVector& v, bool secondBone) { return secondBone ? MVector(-v.y, v.x, v.z) : v; };
    for (const Ring& ring : rings) {
        MPoint centre, inputCentre;
        double radius = 0.0, inputRadius = 0.0;
        measureRing(bent, ring, &centre, &radius);
        measureRing(input_, ring, &inputCentre, &inputRadius);
        EXPECT_NEAR(radius, inputRadius, 0.05 * inputRadius) << "ring at " << ring.x;
        const bool secondBone = ring.x > 0;
        const double fromJoint = std::fabs(ring.x);
        if (fromJoint < 1.5) {
            EXPECT_TRUE(centre.x < 1e-3 && centre.y > -1e-3) << "ring at " << ring.x << " inside the bend";
            continue;
        }
        const MVector along = turn(MVector(1, 0, 0), secondBone);
        const MVector offBone = MVector(centre) - (MVector(centre) * along) * along;
        EXPECT_LT(offBone.length(), 0.01) << "ring at " << ring.x;
        if (fromJoint < 3.5) continue;
        for (unsigned int v : ring.vertices) {
            const MVector expected = turn(input_[v] - inputCentre, secondBone);
            EXPECT_LT((bent[v] - centre - expected).length(), 0.01) << "vertex " << v;
        }
        if (fromJoint > road::kBoneLength - 1e-6) {
            EXPECT_LT(centre.distanceTo(MPoint(turn(MVector(inputCentre), secondBone))), 1e-3) << "ring at " << ring.x;
        }
    }

    ASSERT_EQ(scene_.pose(1, 0.0), MS::kSuccess);
    EXPECT_LT(largestDistance(scene_.points(), input_), 1e-4);
    EXPECT_TRUE(errors().empty());
}

TEST_F(RoadTest, EnvelopeAndRebindModeBlendTowardsTheInput)
{
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    const MPointArray bent = scene_.points();
    ASSERT_GT(largestDistance(bent, input_), 1.0);

    MPlug envelope(scene_.deformer, MPxGeometryFilter::envelope);
    ASSERT_EQ(envelope.setValue(0.5f), MS::kSuccess);
    const MPointArray half = scene_.points();
    double error = 0.0;
    for (unsigned int i = 0; i < half.length(); ++i)
        error = std::max(error, half[i].distanceTo(input_[i] + (bent[i] - input_[i]) * 0.5));
    EXPECT_LT(error, 1e-9);
    ASSERT_EQ(envelope.setValue(1.0f), MS::kSuccess);

    // In rebind mode the chain moves and the mesh shows undeformed.
    setRebindMode(true);
    ASSERT_EQ(scene_.pose(1, 0.5 * kQuarterTurn), MS::kSuccess);
    EXPECT_LT(largestDistance(scene_.points(), input_), 1e-12);
    setRebindMode(false);
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    EXPECT_LT(largestDistance(scene_.points(), bent), 1e-9);
    EXPECT_TRUE(errors().empty());
}

TEST_F(RoadTest, ATransformInfluenceMovesOnlyThePaintedVertices)
{
    // A handle placed away from the chain, bound where it stands.
    MFnDagNode handleFn;
    MObject handle = handleFn.create("transform", "handle", MObject::kNullObj);
    ASSERT_EQ(MFnTransform(handle).setTranslation(MVector(2, 3, 0), MSpace::kTransform), MS::kSuccess);
    MMatrix bindInverse;
    ASSERT_EQ(MFnDependencyNode(handle).findPlug("worldInverseMatrix").elementByLogicalIndex(0).getValue(bindInverse),
              MS::kSuccess);
    ASSERT_EQ(road::influencePlug(scene_.deformer, 1, TendrixDeformer::influenceType).setValue(1), MS::kSuccess);
    ASSERT_EQ(road::influencePlug(scene_.deformer, 1, TendrixDeformer::bindTransformInf).setValue(bindInverse),
              MS::kSuccess);
    ASSERT_EQ(road::connect(road::worldMatrixPlug(handle),
                            road::influencePlug(scene_.deformer, 1, TendrixDeformer::transformInf)),
              MS::kSuccess);

    // The first ring of the cylinder wholly on the handle.
    const std::vector<Ring> rings = ringsOf(input_);
    const std::vector<unsigned int>& painted = rings.front().vertices;
    MPlug weights(scene_.deformer, TendrixDeformer::artWeightList);
    for (unsigned int v : painted) {
        MPlug vertex = weights.elementByLogicalIndex(v).child(TendrixDeformer::artWeights);
        ASSERT_EQ(vertex.elementByLogicalIndex(0).setValue(0.0), MS::kSuccess);
        ASSERT_EQ(vertex.elementByLogicalIndex(1).setValue(1.0), MS::kSuccess);
    }
    EXPECT_LT(largestDistance(scene_.points(), input_), 1e-4) << "nothing moved yet";

    ASSERT_EQ(MFnTransform(handle).setTranslation(MVector(2, 3, 2), MSpace::kTransform), MS::kSuccess);
    const MPointArray points = scene_.points();
    for (unsigned int i = 0; i < points.length(); ++i) {
        const bool onHandle = std::find(painted.begin(), painted.end(), i) != painted.end();
        const MPoint expected = onHandle ? input_[i] + MVector(0, 0, 2) : input_[i];
        EXPECT_LT(points[i].distanceTo(expected), 1e-4) << "vertex " << i;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(RoadTest, WithoutABindFieldTheDeformerReportsAndLeavesTheMeshAsInput)
{
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    const MPointArray bent = scene_.points();
    ASSERT_GT(largestDistance(bent, input_), 1.0);

    // The bind field's radius, driven to 0, makes it publish an unusable field.
    MObject driver = MFnDagNode().create("transform", "radiusDriver", MObject::kNullObj);
    const MPlug driverX = MFnDependencyNode(driver).findPlug("translateX");
    ASSERT_EQ(MPlug(driverX).setValue(1.0), MS::kSuccess);
    ASSERT_EQ(
        road::connect(driverX, MPlug(scene_.bindField, TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIUS])),
        MS::kSuccess);
    EXPECT_LT(largestDistance(scene_.points(), bent), 1e-9);
    ASSERT_EQ(MPlug(driverX).setValue(0.0), MS::kSuccess);
    EXPECT_LT(largestDistance(scene_.points(), input_), 1e-12);
    // The current field reads its layout from the bind field, which publishes none.
    std::vector<host::Message> shown = errors();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Error computing currentField: invalid bind data");
    EXPECT_EQ(shown[1].text,
              "limbDeformer can not deform as one or more of its deform field influences failed to compute.");

    // With its radius back the field and the deformer recover.
    ASSERT_EQ(MPlug(driverX).setValue(1.0), MS::kSuccess);
    EXPECT_LT(largestDistance(scene_.points(), bent), 1e-9);

    // A second influence given only its current field has no bind field at all.
    host::clearMessageLog();
    ASSERT_EQ(road::connect(MPlug(scene_.currentField, TendrixDeformField::deformFieldOut),
                            road::influencePlug(scene_.deformer, 1, TendrixDeformer::deformFieldInf)),
              MS::kSuccess);
    EXPECT_LT(largestDistance(scene_.points(), input_), 1e-12);
    shown = errors();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Error computing limbDeformer. Error code: 39");
}

TEST_F(RoadTest, AnEditMadeWhileTheEnvelopeIsZeroIsHonouredWhenItReturns)
{
    EXPECT_LT(largestDistance(scene_.points(), input_), 1e-4);  // bound to the first cylinder
    MPlug envelope(scene_.deformer, MPxGeometryFilter::envelope);
    ASSERT_EQ(envelope.setValue(0.0f), MS::kSuccess);
    ASSERT_EQ(scene_.pose(1, kQuarterTurn), MS::kSuccess);
    EXPECT_LT(largestDistance(scene_.points(), input_), 1e-12);

    // The cylinder grows while the deformer is off; back on, at the bind pose, the mesh is
    // the new cylinder, bound afresh.
    ASSERT_EQ(host::runCommand("setAttr polyCylinder1.radius 1.25"), MS::kSuccess);
    scene_.points();
    ASSERT_EQ(scene_.pose(1, 0.0), MS::kSuccess);
    ASSERT_EQ(envelope.setValue(1.0f), MS::kSuccess);
    const MPointArray grown = scene_.inputPoints();
    ASSERT_NEAR(MVector(grown[0].x - input_[0].x, grown[0].y, grown[0].z).length(), 1.25, 1e-9);
    EXPECT_LT(largestDistance(scene_.points(), grown), 1e-4);
    EXPECT_TRUE(errors().empty());
}

}  // namespace

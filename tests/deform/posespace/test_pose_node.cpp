// The pose node through the host: inputs set on its plugs or connected, the pose data read
// from outPose.
#include "deform/posespace/TendrixPose.h"
#include "deform/posespace/TendrixPoseData.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test registers the pose data type and then the pose node in a fresh session and creates a
// node named "smile", whose name the output must carry.
class PoseNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setEchoMessages(false);
        MFnPlugin plugin(host::pluginObject("posetest"));
        ASSERT_EQ(plugin.registerData(TendrixPoseData::typeName, TendrixPoseData::id, TendrixPoseData::creator),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerNode(TendrixPose::typeName, TendrixPose::id, TendrixPose::creator,
                                      TendrixPose::initialize),
                  MS::kSuccess);
        MStatus status;
        node_ = MFnDependencyNode().create(TendrixPose::typeName, "smile", &status);
        ASSERT_EQ(status, MS::kSuccess);
    }
    void TearDown() override { host::setEchoMessages(true); }

    // The published pose (evaluating it), or null.
    const TendrixPoseData* published()
    {
        outPose_ = MPlug(node_, TendrixPose::outPose).asMObject();
        if (outPose_.isNull()) return nullptr;
        // dynamic_cast yields null if the plug holds data of another type.
        return dynamic_cast<const TendrixPoseData*>(MFnPluginData(outPose_).constData());
    }

    host::Session session_;
    MObject node_;
    MObject outPose_;
};

TEST_F(PoseNodeTest, PacksTheInputsIntoPoseData)
{
    // The short name pn reaches poseName. The quotes keep the space in the value.
    ASSERT_EQ(host::runCommand("setAttr smile.pn -type string \"wide smile\""), MS::kSuccess);
    ASSERT_EQ(MPlug(node_, TendrixPose::baseGeometry).setValue(MFnMeshData().create()), MS::kSuccess);
    MPlug values(node_, TendrixPose::pose);
    // Elements are set out of order (3, 0, 1), leaving logical index 2 unset.
    ASSERT_EQ(values.elementByLogicalIndex(3).setValue(0.75), MS::kSuccess);
    ASSERT_EQ(values.elementByLogicalIndex(0).setValue(-1.0), MS::kSuccess);
    ASSERT_EQ(values.elementByLogicalIndex(1).setValue(2.5), MS::kSuccess);
    MMatrix frame;
    frame(3, 1) = 4.0;
    // A cell outside the translation row, so the whole matrix must pass through, not only the
    // translation.
    frame(0, 1) = 0.5;
    ASSERT_EQ(MPlug(node_, TendrixPose::poseFrameInverseMatrix).setValue(frame), MS::kSuccess);

    const TendrixPoseData* pose = published();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->poseName, "wide smile");
    EXPECT_EQ(pose->nodeName, "smile");
    // The geometry the plug holds, not a copy of it; an unconnected input gives no object.
    EXPECT_EQ(pose->baseGeometry, MPlug(node_, TendrixPose::baseGeometry).asMObject());
    EXPECT_EQ(pose->baseGeometry.apiType(), MFn::kMeshData);
    EXPECT_TRUE(pose->sculptedGeometry.isNull());
    // Values stand at their logical indices; the gap at 2 is 0.
    ASSERT_EQ(pose->poseValues.length(), 4u);
    const double expected[] = {-1.0, 2.5, 0.0, 0.75};
    for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(pose->poseValues[i], expected[i]) << i;
    EXPECT_EQ(pose->poseFrameInverseMatrix, frame);
    // A successful compute logs nothing.
    EXPECT_TRUE(host::messageLog().empty());

    // Every input reaches the output again.
    ASSERT_EQ(values.elementByLogicalIndex(1).setValue(9.0), MS::kSuccess);
    ASSERT_EQ(MPlug(node_, TendrixPose::sculptedGeometry).setValue(MFnMeshData().create()), MS::kSuccess);
    pose = published();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->poseValues[1], 9.0);
    EXPECT_FALSE(pose->sculptedGeometry.isNull());
    // Two separately created meshes are distinct objects.
    EXPECT_NE(pose->sculptedGeometry, pose->baseGeometry);
}

// With nothing set, the output still exists and holds the defaults.
TEST_F(PoseNodeTest, NoValuesGiveAnEmptyArray)
{
    const TendrixPoseData* pose = published();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->poseName, "");
    EXPECT_TRUE(pose->baseGeometry.isNull());
    EXPECT_EQ(pose->poseValues.length(), 0u);
    EXPECT_EQ(pose->poseFrameInverseMatrix, MMatrix::identity);
}

TEST_F(PoseNodeTest, ComputesOnlyOutPose)
{
    MPxNode* node = MFnDependencyNode(node_).userNode();
    MDataBlock block = node->forceCache();
    // Any plug other than outPose is handed back as unknown.
    EXPECT_EQ(node->compute(MPlug(node_, TendrixPose::poseName), block).statusCode(), MS::kUnknownParameter);
    EXPECT_EQ(node->schedulingType(), MPxNode::kParallel);
}

// A plug-in that registers the node but not its data type gets a failed compute and an empty
// output, not a crash.
TEST(PoseNodeWithoutData, FailsToCompute)
{
    host::setEchoMessages(false);
    host::Session session;
    MFnPlugin plugin(host::pluginObject("posenodata"));
    ASSERT_EQ(plugin.registerNode(TendrixPose::typeName, TendrixPose::id, TendrixPose::creator,
                                  TendrixPose::initialize),
              MS::kSuccess);
    MStatus status;
    const MObject node = MFnDependencyNode().create(TendrixPose::typeName, "lonely", &status);
    ASSERT_EQ(status, MS::kSuccess);
    MPxNode* pose = MFnDependencyNode(node).userNode();
    MDataBlock block = pose->forceCache();
    // Captures stdout so the test can check that an error message was printed.
    testing::internal::CaptureStdout();
    // MStatus converts to false on failure.
    EXPECT_FALSE(pose->compute(MPlug(node, TendrixPose::outPose), block));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: "), std::string::npos);
    // The failed compute leaves outPose empty.
    EXPECT_TRUE(MPlug(node, TendrixPose::outPose).asMObject().isNull());
    host::setEchoMessages(true);
}

}  // namespace

// The pose space node through the host: pose nodes connected to its poses, settings and
// current values set on its plugs, the pose-space data and values read from its outputs.
#include "deform/posespace/TendrixPose.h"
#include "deform/posespace/TendrixPoseData.h"
#include "deform/posespace/TendrixPoseSpace.h"
#include "deform/posespace/TendrixPoseSpaceData.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test registers both data types and both node types, then creates a pose space node named
// "face", the name the connect commands use.
class PoseSpaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setEchoMessages(false);
        MFnPlugin plugin(host::pluginObject("posespacetest"));
        ASSERT_EQ(plugin.registerData(TendrixPoseSpaceData::typeName, TendrixPoseSpaceData::id,
                                      TendrixPoseSpaceData::creator),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerData(TendrixPoseData::typeName, TendrixPoseData::id, TendrixPoseData::creator),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerNode(TendrixPoseSpace::typeName, TendrixPoseSpace::id, TendrixPoseSpace::creator,
                                      TendrixPoseSpace::initialize),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerNode(TendrixPose::typeName, TendrixPose::id, TendrixPose::creator,
                                      TendrixPose::initialize),
                  MS::kSuccess);
        MStatus status;
        node_ = MFnDependencyNode().create(TendrixPoseSpace::typeName, "face", &status);
        ASSERT_EQ(status, MS::kSuccess);
    }
    void TearDown() override { host::setEchoMessages(true); }

    // A pose node named `name` with one value, its own base mesh and a frame moved by `tag`,
    // connected to poses[index].
    MObject connectPose(const char* name, unsigned int index, double tag)
    {
        MStatus status;
        const MObject pose = MFnDependencyNode().create(TendrixPose::typeName, name, &status);
        EXPECT_EQ(status, MS::kSuccess);
        EXPECT_EQ(MPlug(pose, TendrixPose::poseName).setValue(MString(name)), MS::kSuccess);
        EXPECT_EQ(MPlug(pose, TendrixPose::pose).elementByLogicalIndex(0).setValue(tag), MS::kSuccess);
        EXPECT_EQ(MPlug(pose, TendrixPose::baseGeometry).setValue(MFnMeshData().create()), MS::kSuccess);
        MMatrix frame;
        frame(3, 0) = tag;
        EXPECT_EQ(MPlug(pose, TendrixPose::poseFrameInverseMatrix).setValue(frame), MS::kSuccess);
        // outPose (op) of the pose node goes into element `index` of poses (p).
        const std::string command =
            "connectAttr " + std::string(name) + ".op face.p[" + std::to_string(index) + "]";
        EXPECT_EQ(host::runCommand(command), MS::kSuccess);
        return pose;
    }

    // The published pose space (evaluating it), or null.
    const TendrixPoseSpaceData* published()
    {
        outData_ = MPlug(node_, TendrixPoseSpace::outPoseSpaceData).asMObject();
        if (outData_.isNull()) return nullptr;
        return dynamic_cast<const TendrixPoseSpaceData*>(MFnPluginData(outData_).constData());
    }

    host::Session session_;
    MObject node_;
    MObject outData_;
};

TEST_F(PoseSpaceTest, SettingsAndNoPoses)
{
    const TendrixPoseSpaceData* space = published();
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->poseSpaceName, "");
    EXPECT_EQ(space->nodeName, "face");  // for messages, whatever poseSpaceName says
    EXPECT_EQ(space->deltaType, 0);
    // Defaults the node publishes: deltaType 0, falloff 0.5, Gaussian.
    EXPECT_EQ(space->falloff, 0.5);
    EXPECT_EQ(space->radialBasisFunction, TendrixPoseSpaceData::kGaussian);
    EXPECT_TRUE(space->poses.empty());

    // Several setAttr commands run through one command string, separated by semicolons. rbf 3
    // selects kThinPlateSpline.
    ASSERT_EQ(host::runCommand("setAttr face.psn -type string brow; setAttr face.dt 1; setAttr face.f 2.5; "
                               "setAttr face.rbf 3"),
              MS::kSuccess);
    space = published();
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->poseSpaceName, "brow");
    EXPECT_EQ(space->deltaType, 1);
    EXPECT_EQ(space->falloff, 2.5);
    EXPECT_EQ(space->radialBasisFunction, TendrixPoseSpaceData::kThinPlateSpline);
    EXPECT_TRUE(space->poses.empty());

    // The falloff keeps clear of zero.
    ASSERT_EQ(host::runCommand("setAttr face.f 0"), MS::kSuccess);
    // Setting 0 reads back as 0.001, the clamped minimum.
    EXPECT_EQ(MPlug(node_, TendrixPoseSpace::falloff).asDouble(), 0.001);
    ASSERT_EQ(MPlug(node_, TendrixPoseSpace::falloff).setValue(-4.0), MS::kSuccess);
    // A negative value set through the API is clamped the same way, both on the plug and in the
    // published data.
    EXPECT_EQ(published()->falloff, 0.001);

    const char* fields[] = {"Gaussian", "Multiquadric", "Inverse Multiquadric", "Thin Plate Spline"};
    MFnEnumAttribute rbf(TendrixPoseSpace::radialBasisFunction);
    // The field names must match values 0 to 3 in this order.
    for (short v = 0; v < 4; ++v) EXPECT_EQ(rbf.fieldName(v), fields[v]) << v;
    // Shown in the channel box but not keyable.
    EXPECT_TRUE(rbf.isChannelBoxFlagSet());
    EXPECT_FALSE(rbf.isKeyable());
}

TEST_F(PoseSpaceTest, PosesInAscendingLogicalIndexAndGoneWhenDisconnected)
{
    // Connected in the order 2, 0, 7 to show that records follow logical index, not connection
    // order.
    const MObject late = connectPose("late", 2, 2.0);
    const MObject early = connectPose("early", 0, 1.0);
    connectPose("last", 7, 3.0);

    const TendrixPoseSpaceData* space = published();
    ASSERT_NE(space, nullptr);
    ASSERT_EQ(space->poses.size(), 3u);
    const char* names[] = {"early", "late", "last"};
    // Sorted by index the records are early (tag 1), late (tag 2) and last (tag 3), so record j
    // has value and x translation j + 1.
    for (size_t j = 0; j < 3; ++j) {
        const PoseRecord& record = space->poses[j];
        EXPECT_EQ(record.poseName, names[j]) << j;
        ASSERT_EQ(record.poseValues.length(), 1u) << j;
        EXPECT_EQ(record.poseValues[0], j + 1.0) << j;
        EXPECT_EQ(record.poseFrameInverseMatrix(3, 0), j + 1.0) << j;
        EXPECT_TRUE(record.sculptedGeometry.isNull()) << j;
    }
    // The record refers to the pose's geometry; it does not copy it.
    EXPECT_EQ(space->poses[0].baseGeometry, MPlug(early, TendrixPose::baseGeometry).asMObject());

    // A changed pose reaches the pose space.
    ASSERT_EQ(MPlug(late, TendrixPose::pose).elementByLogicalIndex(2).setValue(5.0), MS::kSuccess);
    space = published();
    ASSERT_EQ(space->poses.size(), 3u);
    ASSERT_EQ(space->poses[1].poseValues.length(), 3u);
    EXPECT_EQ(space->poses[1].poseValues[2], 5.0);

    // poses deletes an element on disconnect, so only two elements remain and late's record goes
    // with it.
    ASSERT_EQ(host::runCommand("disconnectAttr late.op face.p[2]"), MS::kSuccess);
    EXPECT_EQ(MPlug(node_, TendrixPoseSpace::poses).evaluateNumElements(), 2u);
    space = published();
    ASSERT_EQ(space->poses.size(), 2u);
    EXPECT_EQ(space->poses[0].poseName, "early");
    EXPECT_EQ(space->poses[1].poseName, "last");
}

// An element that carries no pose (made without a connection) is left out of the data.
TEST_F(PoseSpaceTest, ElementsWithoutPoseDataAreLeftOut)
{
    connectPose("only", 3, 1.0);
    // getAttr on p[1] creates that element without any connection, so the array then holds two
    // elements.
    ASSERT_EQ(host::runCommand("getAttr -type face.p[1]"), MS::kSuccess);
    ASSERT_EQ(MPlug(node_, TendrixPoseSpace::poses).evaluateNumElements(), 2u);
    const TendrixPoseSpaceData* space = published();
    ASSERT_NE(space, nullptr);
    // Only the connected element yields a record.
    ASSERT_EQ(space->poses.size(), 1u);
    EXPECT_EQ(space->poses[0].poseName, "only");
}

TEST_F(PoseSpaceTest, PoseValuesStandAtTheirLogicalIndices)
{
    MPlug values(node_, TendrixPoseSpace::poseValues);
    // Each call evaluates outPoseValues and returns its array.
    auto read = [&] {
        MFnDoubleArrayData fn(MPlug(node_, TendrixPoseSpace::outPoseValues).asMObject());
        return fn.array();
    };
    // No elements set gives an empty array.
    EXPECT_EQ(read().length(), 0u);

    ASSERT_EQ(values.elementByLogicalIndex(4).setValue(0.25), MS::kSuccess);
    ASSERT_EQ(values.elementByLogicalIndex(1).setValue(-2.0), MS::kSuccess);
    const MDoubleArray out = read();
    // Logical indices 1 and 4 give a dense array of length 5 with zeros in the gaps.
    ASSERT_EQ(out.length(), 5u);
    const double expected[] = {0.0, -2.0, 0.0, 0.0, 0.25};
    for (unsigned int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << i;

    // The values do not touch the pose-space data, nor the settings the values.
    MDataBlock block = MFnDependencyNode(node_).userNode()->forceCache();
    // Evaluating here leaves outPoseSpaceData clean before the value changes.
    published();
    ASSERT_EQ(values.elementByLogicalIndex(1).setValue(3.0), MS::kSuccess);
    EXPECT_TRUE(block.isClean(MPlug(node_, TendrixPoseSpace::outPoseSpaceData)));
    // This read cleans outPoseValues again, which the check after the deltaType change relies on.
    EXPECT_EQ(read()[1], 3.0);
    ASSERT_EQ(host::runCommand("setAttr face.dt 1"), MS::kSuccess);
    EXPECT_TRUE(block.isClean(MPlug(node_, TendrixPoseSpace::outPoseValues)));
}

// The names are part of the scene format.
TEST_F(PoseSpaceTest, AttributesOfThePoseAndPoseSpaceNodes)
{
    // An output attribute is expected to be neither writable nor storable, and an input both.
    struct Attribute {
        const char* longName;
        const char* shortName;
        bool array, output;
    };
    const Attribute poseSpace[] = {
        {"poseSpaceName", "psn", false, false}, {"deltaType", "dt", false, false},
        {"falloff", "f", false, false},         {"radialBasisFunction", "rbf", false, false},
        {"poses", "p", true, false},            {"poseValues", "pv", true, false},
        {"outPoseSpaceData", "opsd", false, true}, {"outPoseValues", "opv", false, true},
    };
    const Attribute pose[] = {
        {"poseName", "pn", false, false},         {"baseGeometry", "bg", false, false},
        {"sculptedGeometry", "sg", false, false}, {"pose", "p", true, false},
        {"poseFrameInverseMatrix", "pfim", false, false}, {"outPose", "op", false, true},
    };
    auto check = [](const MObject& node, const Attribute* attributes, size_t count) {
        const MFnDependencyNode fn(node);
        for (size_t i = 0; i < count; ++i) {
            const Attribute& a = attributes[i];
            MStatus status;
            const MFnAttribute attribute(fn.attribute(a.longName, &status));
            ASSERT_EQ(status, MS::kSuccess) << a.longName;
            EXPECT_EQ(attribute.shortName(), a.shortName) << a.longName;
            EXPECT_EQ(attribute.isArray(), a.array) << a.longName;
            EXPECT_EQ(attribute.isWritable(), !a.output) << a.longName;
            EXPECT_EQ(attribute.isStorable(), !a.output) << a.longName;
        }
    };
    check(node_, poseSpace, sizeof(poseSpace) / sizeof(poseSpace[0]));
    // The pose attributes are checked on a pose node created through connectPose.
    check(connectPose("any", 0, 0.0), pose, sizeof(pose) / sizeof(pose[0]));

    const MFnAttribute poses(TendrixPoseSpace::poses);
    // poses builds its array data as it goes and deletes elements on disconnect. poseValues builds
    // the same way but keeps its elements.
    EXPECT_TRUE(poses.usesArrayDataBuilder());
    EXPECT_EQ(poses.disconnectBehavior(), MFnAttribute::kDelete);
    EXPECT_TRUE(MFnAttribute(TendrixPoseSpace::poseValues).usesArrayDataBuilder());
    EXPECT_NE(MFnAttribute(TendrixPoseSpace::poseValues).disconnectBehavior(), MFnAttribute::kDelete);
}

TEST_F(PoseSpaceTest, ComputesOnlyItsTwoOutputs)
{
    MPxNode* node = MFnDependencyNode(node_).userNode();
    MDataBlock block = node->forceCache();
    // A compute request for an input such as falloff is handed back as unknown.
    EXPECT_EQ(node->compute(MPlug(node_, TendrixPoseSpace::falloff), block).statusCode(), MS::kUnknownParameter);
    EXPECT_EQ(node->schedulingType(), MPxNode::kParallel);
}

}  // namespace

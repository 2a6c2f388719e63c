// The pose-space deformer node through the host, on a 3 x 3 grid mesh: its attributes, the
// deform by the current pose values, what each change rebuilds, and its refusals.
#include "deform/posespace/TendrixPSDeformer.h"

#include "core/lapack.h"
#include "deform/posespace/TendrixPose.h"
#include "deform/posespace/TendrixPoseData.h"
#include "deform/posespace/TendrixPoseSpace.h"
#include "deform/posespace/TendrixPoseSpaceData.h"
#include "test_ps_support.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ps;

using Sculpt = std::map<int, MVector>;

// Drives the TendrixPSDeformer node through a host session that holds a single grid mesh. start()
// registers the pose-space data type and the deformer, creates the grid, deforms it with "psd" and
// sets the grid's triangle text. setPoseSpace and setValues write one element of the poseSpaces
// array, and reading points() evaluates the deform. Tests that need a fresh scene call stop() and
// start() again. Later tests also register pose and pose-space nodes and connect them to psd.
// nodeNamed looks up a dependency node by name and returns a null MObject when the name is not
// found.
MObject nodeNamed(const char* name)
{
    MSelectionList list;
    MObject found;
    if (list.add(name) && list.getDependNode(0, found)) return found;
    return MObject();
}

// Offsets are multiplied by `scale`, so a scale of 0.5 gives the points expected at envelope 0.5.
MPointArray sculpted(const Sculpt& sculpt, double scale = 1.0)
{
    MPointArray out = gridPoints();
    for (const auto& entry : sculpt) out[entry.first] += entry.second * scale;
    return out;
}

// Every pose built here has the unchanged grid as its base.
PoseRecord makePose(const std::vector<double>& values, const Sculpt& sculpt, const char* name = "p")
{
    PoseRecord record;
    record.poseName = name;
    record.baseGeometry = meshData(gridPoints());
    record.sculptedGeometry = meshData(sculpted(sculpt));
    for (double v : values) record.poseValues.append(v);
    return record;
}

struct PoseSpaceSetup {
    // The defaults are a rig-frame pose space with falloff 0.5 and basis function 0.
    int deltaType = kRigFrameDeltas;
    double falloff = 0.5;
    int radialBasisFunction = 0;
    std::vector<PoseRecord> poses;
};

// The rotation block of the identity matrix, passed to rowMatrix to give a matrix that is a pure
// translation.
const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Both sculpts move vertex 4, so a test that applies both expects the sum of the two offsets
// there.
const Sculpt kSculptA = {{4, MVector(0.1, 0.5, -0.2)}, {0, MVector(0.3, 0.0, 0.0)}};
const Sculpt kSculptB = {{4, MVector(-0.4, 0.2, 0.0)}, {8, MVector(0.0, 0.0, 0.7)}};

class PSDeformerNodeTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    // A session with the grid mesh deformed by "psd", whose triangle text is the grid's.
    void start()
    {
        host::setEchoMessages(false);
        session_ = new host::Session();
        ASSERT_EQ(load_lapack_library(lapackDirectory().c_str()), TENDRIX_NO_ERROR);
        // The plugin object is named for this test file. Every type the test uses is registered on
        // it before any node is created.
        MFnPlugin plugin(host::pluginObject("psdeformertest"));
        ASSERT_TRUE(plugin.registerData(TendrixPoseSpaceData::typeName, TendrixPoseSpaceData::id,
                                        TendrixPoseSpaceData::creator));
        ASSERT_TRUE(plugin.registerNode(TendrixPSDeformer::typeName, TendrixPSDeformer::id,
                                        TendrixPSDeformer::creator, TendrixPSDeformer::initialize,
                                        MPxNode::kDeformerNode));
        // meshData with `true` builds a transform whose first child is the mesh shape, and the
        // shape is the object whose points are read.
        const MObject transform = meshData(gridPoints(), true);
        shape_ = MFnDagNode(transform).child(0);
        const std::string meshName = MFnDependencyNode(transform).name().asChar();
        // The deformer is created by its node type name on the mesh's transform.
        ASSERT_TRUE(host::runCommand("deformer -type TendrixPSDeformer -n psd " + meshName));
        deformer_ = nodeNamed("psd");
        // The triangle text is set after the deformer exists, because it is written to an
        // attribute on the deformer node.
        setTriangleText(triangleTableText());
    }
    void stop()
    {
        // Deleting the session drops every node, so start() can be called again on an empty scene.
        delete session_;
        session_ = nullptr;
        host::setEchoMessages(true);
    }

    TendrixPSDeformer* node() const
    {
        // The host's MPxNode is cast to the deformer class so the test can read the deformer's
        // caches.
        return dynamic_cast<TendrixPSDeformer*>(MFnDependencyNode(deformer_).userNode());
    }

    MPlug element(unsigned int index, const MObject& child) const
    {
        // Logical indices allow sparse elements, such as indices 3 and 5, without filling the
        // indices in between.
        return MPlug(deformer_, TendrixPSDeformer::poseSpaces).elementByLogicalIndex(index).child(child);
    }

    void setPoseSpace(unsigned int index, const PoseSpaceSetup& setup) const
    {
        MFnPluginData fn;
        // A fresh data object is made on each call. The plug therefore receives new data even when
        // the setup is unchanged.
        MObject data = fn.create(TendrixPoseSpaceData::id);
        TendrixPoseSpaceData* poseSpace = dynamic_cast<TendrixPoseSpaceData*>(fn.data());
        // The pose space is named "space" followed by its index, for example "space0", the name
        // that appears in messages.
        poseSpace->poseSpaceName = "space" + MString() + static_cast<int>(index);
        poseSpace->deltaType = setup.deltaType;
        poseSpace->falloff = setup.falloff;
        poseSpace->radialBasisFunction = setup.radialBasisFunction;
        poseSpace->poses = setup.poses;
        ASSERT_TRUE(element(index, TendrixPSDeformer::poseSpacesData).setValue(data));
    }

    void setValues(unsigned int index, const std::vector<double>& values) const
    {
        MDoubleArray array;
        for (double v : values) array.append(v);
        const MObject data = MFnDoubleArrayData().create(array);
        // The values go into the element's pose-values child as a double-array object.
        ASSERT_TRUE(element(index, TendrixPSDeformer::poseSpacesPoseValues).setValue(data));
    }

    void setTriangleText(const std::string& text) const
    {
        ASSERT_TRUE(MPlug(deformer_, TendrixPSDeformer::triangleMeshData).setValue(MString(text.c_str())));
    }

    void setEnvelope(double envelope) const
    {
        // The envelope is written as a float.
        ASSERT_TRUE(MPlug(deformer_, MPxGeometryFilter::envelope).setValue(static_cast<float>(envelope)));
    }

    // Reading the shape's points pulls the deformer's evaluation.
    MPointArray points() const { return meshPoints(shape_); }

    static std::vector<std::string> errors()
    {
        std::vector<std::string> out;
        for (const host::Message& m : host::messageLog())
            if (m.kind == host::MessageKind::Error) out.push_back(m.text);
        return out;
    }

    host::Session* session_ = nullptr;
    MObject shape_;
    MObject deformer_;
};

TEST_F(PSDeformerNodeTest, AttributesAsDeclared)
{
    struct Case {
        const MObject* attribute;
        const char* longName;
        const char* shortName;
        bool array, internal;
        const MObject* parent;
    };
    // triangleMeshData is the only internal attribute, and poseSpaces is the only array. The other
    // three are children of poseSpaces.
    const Case cases[] = {
        {&TendrixPSDeformer::triangleMeshData, "triangleMeshData", "tmd", false, true, nullptr},
        {&TendrixPSDeformer::poseSpacesData, "poseSpacesData", "psd", false, false, &TendrixPSDeformer::poseSpaces},
        {&TendrixPSDeformer::poseSpacesPoseValues, "poseSpacesPoseValues", "pspv", false, false,
         &TendrixPSDeformer::poseSpaces},
        {&TendrixPSDeformer::poseSpacesRigFrameWorldMatrix, "poseSpacesRigFrameWorldMatrix", "psrfwm", false, false,
         &TendrixPSDeformer::poseSpaces},
        {&TendrixPSDeformer::poseSpaces, "poseSpaces", "ps", true, false, nullptr},
    };
    for (const Case& c : cases) {
        MFnAttribute fn(*c.attribute);
        EXPECT_EQ(fn.name().str(), c.longName);
        EXPECT_EQ(fn.shortName().str(), c.shortName) << c.longName;
        EXPECT_EQ(fn.isArray(), c.array) << c.longName;
        EXPECT_EQ(fn.isInternal(), c.internal) << c.longName;
        EXPECT_EQ(fn.parent() == (c.parent ? *c.parent : MObject()), true) << c.longName;
    }
    EXPECT_EQ(TendrixPSDeformer::id.id(), 0x111B8801u);
    EXPECT_EQ(node()->schedulingType(), MPxNode::kParallel);
    // Before any deform the count reads UINT64_MAX. Reading the points deforms all 9 vertices,
    // after which it reads 9.
    EXPECT_EQ(node()->deformedVertexCount(), UINT64_MAX);
    points();
    EXPECT_EQ(node()->deformedVertexCount(), static_cast<uint64_t>(kVertices));
}

TEST_F(PSDeformerNodeTest, DeformsByTheCurrentPoseValuesInBothSpaces)
{
    for (int deltaType : {kTangentSpaceDeltas, kRigFrameDeltas}) {
        PoseSpaceSetup setup;
        setup.deltaType = deltaType;
        // The third pose has a single value, which is compared with the two current values as if
        // padded to (0, 0).
        setup.poses = {makePose({1.0, 0.0}, kSculptA), makePose({0.0, 1.0}, kSculptB), makePose({0.0}, {})};
        setPoseSpace(0, setup);
        const std::string what = "delta type " + std::to_string(deltaType);
        setValues(0, {1.0, 0.0});
        expectPoints(points(), sculpted(kSculptA), what + " at pose 0");
        setValues(0, {0.0, 1.0});
        expectPoints(points(), sculpted(kSculptB), what + " at pose 1");
        setValues(0, {0.0, 0.0});
        expectPoints(points(), gridPoints(), what + " at pose 2");

        setValues(0, {1.0, 0.0});
        setEnvelope(0.5);
        expectPoints(points(), sculpted(kSculptA, 0.5), what + " at envelope 0.5");
        // At envelope 0 the grid comes back unchanged, while the pose values still sit at pose 0.
        setEnvelope(0.0);
        expectPoints(points(), gridPoints(), what + " at envelope 0");
        setEnvelope(1.0);
    }

    // A pose space of a single pose is refreshed but has no weights: it adds nothing.
    PoseSpaceSetup single;
    single.poses = {makePose({1.0}, kSculptB)};
    setPoseSpace(1, single);
    setValues(1, {1.0});
    expectPoints(points(), sculpted(kSculptA), "beside a single-pose pose space");
    // Each poseSpaces element gets its own cache, listed in element order.
    ASSERT_EQ(node()->poseSpaceCaches().size(), 2u);
    // The single pose's deltas are still computed, but one pose gets no weights, so index 1 adds
    // nothing.
    EXPECT_TRUE(node()->poseSpaceCaches()[1].hasPoseDeltas(0));
    EXPECT_FALSE(node()->poseSpaceCaches()[1].hasRbfWeights());
    EXPECT_TRUE(errors().empty()) << errors()[0];
}

TEST_F(PSDeformerNodeTest, EachChangeRebuildsWhatDependsOnIt)
{
    // The sculpt of pose 0 is edited in place, which no attribute sees: the deform shows the
    // new sculpt only once a change makes the node compute that pose's deltas again.
    const Sculpt edited = {{4, MVector(0.0, 1.0, 0.0)}};
    struct Case {
        const char* change;
        bool rebuildsPose0;
        std::function<void(PoseSpaceSetup&)> apply;
    };
    const Case cases[] = {
        {"nothing", false, [](PoseSpaceSetup&) {}},
        {"falloff", false, [](PoseSpaceSetup& s) { s.falloff = 0.8; }},
        {"basis function", false, [](PoseSpaceSetup& s) { s.radialBasisFunction = 1; }},
        {"another pose", false, [](PoseSpaceSetup& s) { s.poses.push_back(makePose({0.5, 0.5}, {})); }},
        {"pose name", true, [](PoseSpaceSetup& s) { s.poses[0].poseName = "renamed"; }},
        {"pose values as padded", false, [](PoseSpaceSetup& s) { s.poses[0].poseValues.append(0.0); }},
        {"pose values", true,
         [](PoseSpaceSetup& s) {
             // Three values, (1, 0, 0), differ from the stored (1) even once that is padded to
             // two, so pose 0 is rebuilt.
             s.poses[0].poseValues = MDoubleArray(3, 0.0);
             s.poses[0].poseValues[0] = 1.0;
         }},
        // Only the translation row differs, which turns no delta.
        {"pose frame", true,
         [](PoseSpaceSetup& s) { s.poses[0].poseFrameInverseMatrix = rowMatrix(kIdentity, MVector(1, 2, 3)); }},
        {"sculpt object", true, [&](PoseSpaceSetup& s) { s.poses[0].sculptedGeometry = meshData(sculpted(edited)); }},
        {"delta type", true, [](PoseSpaceSetup& s) { s.deltaType = kTangentSpaceDeltas; }},
    };
    for (const Case& c : cases) {
        PoseSpaceSetup setup;
        // Pose 0's values are padded with a zero to the length of the current values.
        setup.poses = {makePose({1.0}, kSculptA), makePose({0.0, 1.0}, kSculptB), makePose({0.0, 0.0}, {})};
        setPoseSpace(0, setup);
        setValues(0, {1.0, 0.0});
        expectPoints(points(), sculpted(kSculptA), c.change);

        // The points are edited before `apply` runs. The "sculpt object" case therefore replaces
        // the sculpt with an object that already holds the edited points.
        MFnMesh(setup.poses[0].sculptedGeometry).setPoints(sculpted(edited));
        c.apply(setup);
        setPoseSpace(0, setup);
        setValues(0, {1.0, 0.0});
        // Only the cases marked as rebuilding show the edited sculpt. The others still show sculpt
        // A from the deltas computed earlier.
        expectPoints(points(), sculpted(c.rebuildsPose0 ? edited : kSculptA), c.change);
        // The current values are read at every deform and rebuild nothing.
        setValues(0, {0.0, 1.0});
        // Moving to pose 1 shows sculpt B in every case, because pose 1 was never edited.
        expectPoints(points(), sculpted(kSculptB), c.change);
    }
    EXPECT_TRUE(errors().empty()) << errors()[0];
}

TEST_F(PSDeformerNodeTest, RefusalsWriteNoPointAndRepeatAtEveryDeform)
{
    std::string moreEntries = triangleTableText();
    // An entry for a tenth vertex is inserted before the closing brace. The grid has only 9
    // vertices.
    moreEntries.insert(moreEntries.size() - 1, ", \"9\": [[0, 3, 1]]");
    std::string badIndex = triangleTableText();
    // One triangle of vertex 0's list now names vertex 42, which is outside the grid's 9 vertices.
    badIndex.replace(badIndex.find("[0, 3, 1]"), 9, "[0, 3, 42]");
    struct Case {
        const char* what;
        int deltaType;
        std::string triangles;
        bool values, data;
        bool printed;  // on standard output as well as on the error display
        std::string message;
    };
    // Only the "no values" refusal is printed to standard output. The others are logged without
    // being printed.
    const Case cases[] = {
        {"no values", kRigFrameDeltas, "", false, true, true, "poseValues attribute is empty for pose space: space0"},
        {"no data", kRigFrameDeltas, "", true, false, false, "psd has no pose space data in pose space 0."},
        {"empty text", kTangentSpaceDeltas, "", true, true, false,
         "Failed to parse triangle mesh data. Json parsing error:1"},
        {"fewer entries", kTangentSpaceDeltas, triangleTableText(8), true, true, false,
         "psd has invalid triangle mesh data. It lacks entries for some of the vertices it deforms."},
        {"more entries", kTangentSpaceDeltas, moreEntries, true, true, false,
         "Cannot compute psd. The membership of pose deformers with tangent-space pose spaces must include all of "
         "the vertices of the mesh it is deforming."},
        {"index outside", kTangentSpaceDeltas, badIndex, true, true, false,
         "Invalid triangle mesh data. Triangle in list for vertex index 0 names vertex index 42, not one of the "
         "mesh's 9 vertices."},
    };
    for (const Case& c : cases) {
        stop();
        // Each case gets a fresh scene, so messages and caches from earlier cases do not carry
        // over.
        start();
        setTriangleText(c.triangles);
        PoseSpaceSetup setup;
        setup.deltaType = c.deltaType;
        setup.poses = {makePose({1.0}, kSculptA), makePose({0.0}, {})};
        // The data and values flags leave out the pose-space data or the pose values, which
        // produces the first two refusals.
        if (c.data) setPoseSpace(0, setup);
        if (c.values) setValues(0, {1.0});
        host::clearMessageLog();
        testing::internal::CaptureStdout();
        expectPoints(points(), gridPoints(), c.what);
        // Messages are not throttled; an envelope of 0 still refreshes.
        setEnvelope(0.0);
        // Setting the envelope makes the node deform again, so each refusal is reported twice:
        // once per deform.
        expectPoints(points(), gridPoints(), c.what);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(errors(), std::vector<std::string>(2, c.message)) << c.what;
        const std::string line = "Tendrix Error: " + c.message + "\n";
        EXPECT_EQ(out, c.printed ? line + line : "") << c.what;
    }
}

TEST_F(PSDeformerNodeTest, TriangleTextIsParsedAgainOnceItIsSet)
{
    PoseSpaceSetup setup;
    setup.deltaType = kTangentSpaceDeltas;
    setup.poses = {makePose({1.0}, kSculptA), makePose({0.0}, {})};
    setPoseSpace(0, setup);
    setValues(0, {1.0});
    expectPoints(points(), sculpted(kSculptA), "loaded");
    // Text of "{}" parses but has no members, so the deform is refused and the grid is left as it
    // was.
    setTriangleText("{}");
    expectPoints(points(), gridPoints(), "emptied");
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Failed to parse triangle mesh data. Top level object has no members."});
    // Setting the grid's text again is enough for the deform to show sculpt A.
    setTriangleText(triangleTableText());
    expectPoints(points(), sculpted(kSculptA), "loaded again");
}

TEST_F(PSDeformerNodeTest, CachesFollowPositionAndShareOneComponentCount)
{
    PoseSpaceSetup first, second;
    first.poses = {makePose({1.0}, kSculptA), makePose({0.0}, {})};
    second.poses = {makePose({1.0}, kSculptB), makePose({0.0}, {})};
    setPoseSpace(0, first);
    // The elements at logical indices 0 and 3 each add their sculpt, so vertex 4 moves by the sum
    // of both.
    setPoseSpace(3, second);
    setValues(0, {1.0});
    setValues(3, {1.0});
    Sculpt both = kSculptA;
    for (const auto& entry : kSculptB) both[entry.first] += entry.second;
    expectPoints(points(), sculpted(both), "both");

    // The remaining element takes the first cache.
    ASSERT_TRUE(host::runCommand("removeMultiInstance psd.poseSpaces[0]"));
    expectPoints(points(), sculpted(kSculptB), "second only");
    EXPECT_EQ(node()->poseSpaceCaches().size(), 1u);
    // The component count recorded for the mesh is still 9 after the removal.
    EXPECT_EQ(node()->poseSpaceMesh().poseComponentCount, kVertices);
    EXPECT_TRUE(errors().empty());

    // A pose geometry of 12 components after ones of 9, in a new pose space, stops the deform.
    MPointArray bigger = gridPoints();
    // The extra points give the "big" pose 12 components, where every earlier pose has 9.
    for (int k = 0; k < 3; ++k) bigger.append(5.0 + k, 0.0, 0.0);
    PoseSpaceSetup big;
    big.poses = {makePose({1.0}, {}), makePose({0.0}, {})};
    big.poses[1].poseName = "big";
    big.poses[1].baseGeometry = meshData(bigger);
    big.poses[1].sculptedGeometry = meshData(bigger);
    setPoseSpace(5, big);
    setValues(5, {1.0});
    // The whole deform is refused, so sculpts A and B vanish from the points as well.
    expectPoints(points(), gridPoints(), "refused");
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Geometry for pose big must have the same number of components as every other pose."});
}

TEST_F(PSDeformerNodeTest, OnlyTheFirstShapeIsDeformed)
{
    const MObject other = meshData(gridPoints(), true);
    const std::string otherName = MFnDependencyNode(other).name().asChar();
    // The first deformer is deleted and psd2 is set on two meshes at once.
    ASSERT_TRUE(host::runCommand("delete psd; deformer -type TendrixPSDeformer -n psd2 polySurface1 " + otherName));
    deformer_ = nodeNamed("psd2");
    PoseSpaceSetup setup;
    setup.poses = {makePose({1.0}, kSculptA), makePose({0.0}, {})};
    setPoseSpace(0, setup);
    setValues(0, {1.0});
    expectPoints(points(), sculpted(kSculptA), "first shape");
    // Only the first shape is deformed. The second keeps the grid, and one error names psd2.
    expectPoints(meshPoints(MFnDagNode(other).child(0)), gridPoints(), "second shape");
    EXPECT_EQ(errors(), std::vector<std::string>{"psd2 cannot deform components of more than one shape."});
}

// Pose nodes "bent" (value 1, sculpt A) and "rest" (value 0) in the rig-frame pose space node
// "space", whose data and values feed psd at position 0; the current value is 1.
void buildPoseNodes()
{
    // The pose data type and the two node types are registered on a second plugin object,
    // alongside those registered by start().
    MFnPlugin plugin(host::pluginObject("posenodes"));
    ASSERT_TRUE(plugin.registerData(TendrixPoseData::typeName, TendrixPoseData::id, TendrixPoseData::creator));
    ASSERT_TRUE(plugin.registerNode(TendrixPose::typeName, TendrixPose::id, TendrixPose::creator,
                                    TendrixPose::initialize));
    ASSERT_TRUE(plugin.registerNode(TendrixPoseSpace::typeName, TendrixPoseSpace::id, TendrixPoseSpace::creator,
                                    TendrixPoseSpace::initialize));
    const MObject base = MFnDagNode(meshData(gridPoints(), true)).child(0);
    const MObject sculpt = MFnDagNode(meshData(sculpted(kSculptA), true)).child(0);
    const std::string baseName = MFnDependencyNode(base).name().asChar();
    const std::string sculptName = MFnDependencyNode(sculpt).name().asChar();
    // bent and rest connect at sparse indices 2 and 4 of the pose space's poses. The pose space's
    // outputs then feed element 0 of psd.
    ASSERT_TRUE(host::runCommand(
        "createNode TendrixPose -n bent; createNode TendrixPose -n rest; createNode TendrixPoseSpace -n space; "
        "connectAttr " + sculptName + ".outMesh bent.sculptedGeometry; connectAttr " + baseName +
        ".outMesh bent.baseGeometry; connectAttr " + baseName + ".outMesh rest.sculptedGeometry; connectAttr " +
        baseName + ".outMesh rest.baseGeometry; setAttr bent.pose[0] 1; setAttr rest.pose[0] 0; "
        "connectAttr rest.outPose space.poses[4]; connectAttr bent.outPose space.poses[2]; "
        "setAttr space.deltaType 1; setAttr space.poseValues[0] 1; "
        "connectAttr space.outPoseSpaceData psd.poseSpaces[0].poseSpacesData; "
        "connectAttr space.outPoseValues psd.poseSpaces[0].poseSpacesPoseValues"));
}

MObject sculptShape()
{
    MSelectionList list;
    MObject found;
    list.add("bent");
    list.getDependNode(0, found);
    // Finds the mesh that feeds bent's sculptedGeometry, which is the shape made from sculpt A.
    return MPlug(found, TendrixPose::sculptedGeometry).source().node();
}

TEST_F(PSDeformerNodeTest, ACorrectiveSculptTravelsFromPoseNodesToTheMesh)
{
    buildPoseNodes();
    expectPoints(points(), sculpted(kSculptA), "at the bent pose");
    ASSERT_TRUE(host::runCommand("setAttr space.poseValues[0] 0"));
    expectPoints(points(), gridPoints(), "at rest");

    // A new sculpt reaches the mesh through the pose's geometry.
    ASSERT_TRUE(MFnMesh(sculptShape()).setPoints(sculpted(kSculptB)));
    ASSERT_TRUE(host::runCommand("setAttr space.poseValues[0] 1"));
    // Setting the current value back to 1 makes psd evaluate again, and the new sculpt B shows.
    expectPoints(points(), sculpted(kSculptB), "sculpted again");
    EXPECT_TRUE(errors().empty()) << errors()[0];
}

// What setAttr refuses, the API or a connection can still bring: each case is reported naming
// the pose space node (and the pose), and the mesh keeps its input points, no NaN among them.
TEST_F(PSDeformerNodeTest, PoseSpaceNodeFailuresNameTheNodeAndMoveNoPoint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string message;
    };
    const auto setDouble = [](const char* plugName, double value) {
        MSelectionList list;
        MPlug plug;
        ASSERT_TRUE(list.add(plugName) && list.getPlug(0, plug)) << plugName;
        ASSERT_TRUE(plug.setDouble(value)) << plugName;
    };
    const std::string lapack = "A lapack error occurred during weight calculation for pose space space";
    const std::string poseValue = "Cannot compute psd. Pose value 0 of pose space space is not a finite number.";
    const Case cases[] = {
        {"poses at the same values", [] { ASSERT_TRUE(host::runCommand("setAttr bent.pose[0] 0")); }, lapack},
        {"named poses at the same values",
         [] { ASSERT_TRUE(host::runCommand("setAttr -type \"string\" space.poseSpaceName \"elbow\"; "
                                           "setAttr bent.pose[0] 0")); },
         lapack},
        {"NaN current value", [&] { setDouble("space.poseValues[0]", nan); }, poseValue},
        {"infinite current value", [&] { setDouble("space.poseValues[0]", -inf); }, poseValue},
        {"NaN through a connection",
         [&] {
             ASSERT_TRUE(host::runCommand("createNode transform -n source"));
             // The NaN is written to the source transform before the connection, so it reaches the
             // pose value through the connection.
             setDouble("source.translateX", nan);
             ASSERT_TRUE(host::runCommand("connectAttr source.translateX space.poseValues[0]"));
         },
         poseValue},
        {"NaN in a renamed pose space",
         [&] {
             ASSERT_TRUE(host::runCommand("rename space elbowSpace"));
             setDouble("elbowSpace.poseValues[0]", nan);
         },
         "Cannot compute psd. Pose value 0 of pose space elbowSpace is not a finite number."},
        {"NaN pose value", [&] { setDouble("bent.pose[0]", nan); },
         "Cannot compute psd. Pose value 0 of pose bent in pose space space is not a finite number."},
        {"NaN falloff", [&] { setDouble("space.falloff", nan); },
         "Cannot compute psd. The falloff of pose space space is not a finite number above 0."},
    };
    for (const Case& c : cases) {
        stop();
        start();
        buildPoseNodes();
        // Each case starts from a fresh scene in which sculpt A shows at the bent pose.
        expectPoints(points(), sculpted(kSculptA), c.what);
        host::clearMessageLog();
        testing::internal::CaptureStdout();
        c.change();
        expectPoints(points(), gridPoints(), c.what);
        // The captured output is read and discarded, so printed lines are not checked in this
        // test.
        testing::internal::GetCapturedStdout();
        const std::vector<std::string> reported = errors();
        ASSERT_FALSE(reported.empty()) << c.what;
        // Only the last reported error is compared, because a case may log other errors before it.
        EXPECT_EQ(reported.back(), c.message) << c.what;
    }
}

// Finite values can still overflow the kernel: a multiquadric at a current value far from every
// pose weighs the deltas by infinity. The deform writes no point then.
TEST_F(PSDeformerNodeTest, DeltasThatAreNotFiniteMoveNoPoint)
{
    buildPoseNodes();
    ASSERT_TRUE(host::runCommand("setAttr space.radialBasisFunction 1"));
    expectPoints(points(), sculpted(kSculptA), "multiquadric");
    host::clearMessageLog();
    testing::internal::CaptureStdout();
    // The multiquadric grows with distance, so at 1e160 from the poses the squared distance,
    // 1e320, overflows a double to infinity.
    ASSERT_TRUE(host::runCommand("setAttr space.poseValues[0] 1e160"));
    expectPoints(points(), gridPoints(), "overflowing value");
    testing::internal::GetCapturedStdout();
    // Only one error is logged, and the points stay on the grid.
    EXPECT_EQ(errors(), std::vector<std::string>{"psd failed to calculate. A pose-space delta is not a finite number"});
}

}  // namespace

// The IK solver node through the host: a chain of plain transforms driven by its outputs, its
// messages, the intervening-transform array, and the scene watch it keeps through callbacks.
#include "deform/ik/TendrixIKSolver.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Looks a node up by name through a selection list and returns the first dependency node found. No
// status is checked, so a name that matches nothing is left to the caller's own checks, such as
// the MObjectHandle validity tests after a delete.
MObject nodeNamed(const std::string& name)
{
    MSelectionList list;
    list.add(name.c_str());
    MObject node;
    list.getDependNode(0, node);
    return node;
}

// Finds the networked plug for either a long or a short attribute name. The tests use both forms,
// for example "firstBoneStretch" and "fbs".
MPlug plugOf(const std::string& nodeName, const std::string& attribute)
{
    return MFnDependencyNode(nodeNamed(nodeName)).findPlug(attribute.c_str(), true);
}

// Each test gets a fresh host session with the solver registered under the plugin "iktest". SetUp
// and TearDown pair up: echo is turned off and the session is created, then the session is deleted
// and echo is restored.
class IKSolverNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With echo off, the errors and warnings the tests provoke are read back through
        // host::messageLog rather than shown.
        host::setEchoMessages(false);
        session_ = new host::Session();
        MFnPlugin plugin(host::pluginObject("iktest"));
        ASSERT_EQ(plugin.registerNode(TendrixIKSolver::typeName, TendrixIKSolver::id, TendrixIKSolver::creator,
                                      TendrixIKSolver::initialize),
                  MS::kSuccess);
    }
    void TearDown() override
    {
        delete session_;
        host::setEchoMessages(true);
    }

    // An ASSERT inside a void helper only returns from the helper. A failed command marks the test
    // failed, but the test body keeps running.
    void run(const std::string& command) { ASSERT_EQ(host::runCommand(command), MS::kSuccess) << command; }

    // Casts the node's user node to the solver so that tests can inspect its watch state directly.
    // Every test names its solver "ik", which is the default.
    TendrixIKSolver* solver(const std::string& name = "ik") const
    {
        return static_cast<TendrixIKSolver*>(MFnDependencyNode(nodeNamed(name)).userNode());
    }

    // Keeps the log's order and filters only by kind. Tests that count messages clear the log
    // first, so only what was reported since then is seen.
    std::vector<std::string> messages(host::MessageKind kind) const
    {
        std::vector<std::string> texts;
        for (const host::Message& m : host::messageLog())
            if (m.kind == kind) texts.push_back(m.text);
        return texts;
    }

    // A chain root -> j1 -> j2 -> j3 of plain transforms, bent at j2, with a handle and a pole;
    // the solver reads the joints' components and drives j1's and j2's rotations.
    void buildChain()
    {
        // The root is both offset and rotated, so every joint's world position depends on the
        // root's world matrix, which the solver reads through ikParentMatrix.
        run("createNode transform -n root");
        run("setAttr root.translate 1 2 3");
        // The rotation is given in radians and the unit is then set back to degrees. Later setAttr
        // calls in a test are therefore read in degrees unless the test switches units itself.
        run("currentUnit -a radian; setAttr root.rotate 0.3 0.2 0.1; currentUnit -a degree");
        run("createNode transform -n j1 -p root");
        run("setAttr j1.translate 0.5 0 0");
        run("createNode transform -n j2 -p j1");
        run("setAttr j2.translate 2 0 0");
        run("createNode transform -n j3 -p j2");
        run("setAttr j3.translate 1.5 0.5 0");
        run("createNode transform -n handle");
        run("createNode transform -n pole");
        run("createNode TendrixIKSolver -n ik");
        run("connectAttr root.worldMatrix[0] ik.ikParentMatrix");
        // Both joints feed the same six components to the solver, under the "ik.firstJoint" or
        // "ik.secondJoint" prefix. The third joint contributes only its translation.
        for (const char* joint : {"j1", "j2"}) {
            const std::string p = std::string(joint) == "j1" ? "ik.firstJoint" : "ik.secondJoint";
            const std::string j = joint;
            run("connectAttr " + j + ".translate " + p + "Translation");
            run("connectAttr " + j + ".scale " + p + "Scale");
            run("connectAttr " + j + ".rotatePivot " + p + "RotatePivot");
            run("connectAttr " + j + ".rotateAxis " + p + "RotationOrientation");
            run("connectAttr " + j + ".rotateOrder " + p + "RotateOrder");
            run("connectAttr " + j + ".shear " + p + "Shear");
        }
        run("connectAttr j3.translate ik.thirdJointTranslation");
        run("connectAttr handle.worldMatrix[0] ik.ikHandleWorldMatrix");
        run("connectAttr pole.worldMatrix[0] ik.poleVectorWorldMatrix");
        // Driving j1 and j2 from the solver's outputs closes the loop. Reading any joint's
        // worldMatrix pulls the solver's compute.
        run("connectAttr ik.firstJointRotationOut j1.rotate");
        run("connectAttr ik.secondJointRotationOut j2.rotate");
    }

    // Transforms the origin by the first worldMatrix element. With Maya's row-vector convention,
    // this yields the translation row, which is the node's world position.
    MPoint worldPosition(const std::string& node) const
    {
        MMatrix m;
        plugOf(node, "worldMatrix").elementByLogicalIndex(0).getValue(m);
        return MPoint::origin * m;
    }

    // Each axis must agree within 1e-7, which is tight enough that j3 has to land on the handle
    // itself and not merely near it.
    void expectAt(const std::string& node, const MPoint& expected) const
    {
        const MPoint p = worldPosition(node);
        EXPECT_NEAR(p.x, expected.x, 1e-7) << node;
        EXPECT_NEAR(p.y, expected.y, 1e-7) << node;
        EXPECT_NEAR(p.z, expected.z, 1e-7) << node;
    }

    host::Session* session_ = nullptr;
};

}  // namespace

TEST_F(IKSolverNodeTest, AttributesAndDefaults)
{
    run("createNode TendrixIKSolver -n ik");
    // The table mixes long and short names of the stretch, smooth, joint and twist attributes.
    // Both kinds resolve through findPlug.
    const struct {
        const char* name;
        double value;
    } defaults[] = {{"firstBoneStretch", 1.0}, {"sbs", 1.0},       {"autostretch", 0.0}, {"smoothStretch", 0.0},
                    {"fjsx", 0.0},             {"sjshyz", 0.0},    {"tbsj", 0.0},        {"tw", 0.0},
                    {"fbso", 1.0},             {"sjrorix", 0.0},   {"tjtz", 0.0},        {"sjirx", 0.0}};
    // An output is computed when read: a bare solver's chain is all at one point, so it is
    // unsolved and gives the stretch it is given.
    for (const auto& d : defaults) EXPECT_EQ(plugOf("ik", d.name).asDouble(), d.value) << d.name;

    // Limits clamp what is set.
    const struct {
        const char* name;
        double set;
        double expected;
    } limits[] = {{"fbs", 0.0, 0.001}, {"sbs", -1.0, 0.001}, {"ats", 2.0, 1.0}, {"sst", 9.0, 4.0}, {"sst", -1.0, 0.0}};
    for (const auto& l : limits) {
        plugOf("ik", l.name).setValue(l.set);
        EXPECT_EQ(plugOf("ik", l.name).asDouble(), l.expected) << l.name;
    }
    MFnDependencyNode fn(nodeNamed("ik"));
    // Only the existence of these names is checked, covering intervening-transform children and
    // joint inputs. Their types and defaults are not checked.
    for (const char* name : {"interveningTransforms", "transformType", "transformMatrix", "boneRotation",
                             "boneRotateOrder", "boneLength", "boneAxis", "firstJointShear", "secondJointShear",
                             "firstJointScalePivotTranslate", "secondJointRotatePivotTranslate",
                             "firstJointRotateOrder", "ikHandleWorldMatrix", "poleVectorWorldMatrix",
                             "secondJointRotationOut", "secondBoneStretchOut", "firstJointRotateOut",
                             "secondJointRotateOut"})
        EXPECT_TRUE(fn.hasAttribute(name)) << name;
    EXPECT_EQ(solver()->schedulingType(), MPxNode::kParallel);
}

TEST_F(IKSolverNodeTest, DrivesAChainOfTransformsOntoTheHandle)
{
    buildChain();
    MMatrix rootMatrix;
    plugOf("root", "worldMatrix").elementByLogicalIndex(0).getValue(rootMatrix);
    // The chain's bones are 2 long (j2's translate) and about 1.58 long (j3's translate of 1.5 and
    // 0.5, giving sqrt(2.5)). The test expects j3 to reach each handle exactly while j1 stays
    // fixed under the root.
    const MPoint handles[] = {MPoint(2.5, 3.5, 4.0), MPoint(1.0, 4.0, 2.0), MPoint(3.0, 1.0, 3.5)};
    for (const MPoint& h : handles) {
        // std::to_string prints six decimals, which is exact for these handle coordinates.
        run("setAttr handle.translate " + std::to_string(h.x) + " " + std::to_string(h.y) + " " + std::to_string(h.z));
        expectAt("j3", h);
        expectAt("j1", MPoint(0.5, 0.0, 0.0) * rootMatrix);
    }
    // Reaching every handle needed no stretch, so both stretch outputs stay at 1.0 after the last
    // solve.
    EXPECT_EQ(plugOf("ik", "fbso").asDouble(), 1.0);
    EXPECT_EQ(plugOf("ik", "sbso").asDouble(), 1.0);
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());

    // A zyx first joint gets zyx angles for the same pose.
    const MPoint before = worldPosition("j2");
    // Rotate order 5 is zyx, matching the order list used later. Changing j1's order must leave j2
    // and j3 where they were, so the solver has to recompute j1's angles for the new order.
    run("setAttr j1.rotateOrder 5");
    expectAt("j2", before);
    expectAt("j3", handles[2]);
}

TEST_F(IKSolverNodeTest, RefusedChainsShowTheirMessagesAndLeaveTheJointsUnsolved)
{
    buildChain();
    run("setAttr handle.translate 2.5 3.5 4");
    // Records the solved first-joint X rotation for the handle at (2.5, 3.5, 4). Each case must
    // restore exactly this value once its chain is fixed.
    const double solvedX = plugOf("ik", "fjrox").asDouble();
    MMatrix rootMatrix;
    plugOf("root", "worldMatrix").elementByLogicalIndex(0).getValue(rootMatrix);
    const MPoint firstJoint = MPoint(0.5, 0.0, 0.0) * rootMatrix;
    // Sets the pole one component at a time through its translate plugs.
    auto movePole = [](const MPoint& p) {
        plugOf("pole", "translateX").setValue(p.x);
        plugOf("pole", "translateY").setValue(p.y);
        plugOf("pole", "translateZ").setValue(p.z);
    };
    struct Case {
        std::function<void()> setup;
        std::function<void()> restore;
        const char* message;
    };
    // Each setup makes two chain points coincide: the pole with the first joint, j3 with j2, or j2
    // with j1. Each restore puts back what buildChain left, and the pole's original position is
    // the origin.
    const Case cases[] = {
        {[&] { movePole(firstJoint); }, [&] { movePole(MPoint()); },
         "ik cannot compute because the first joint and pole vector are coincident."},
        {[&] { run("setAttr j3.translate 0 0 0"); }, [&] { run("setAttr j3.translate 1.5 0.5 0"); },
         "ik cannot compute because the second joint and third joint are coincident."},
        {[&] { run("setAttr j2.translate 0 0 0"); }, [&] { run("setAttr j2.translate 2 0 0"); },
         "ik cannot compute because the first joint and second joint are coincident."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The log is cleared just before the setup, so each refusal must produce exactly one error
        // message.
        host::clearMessageLog();
        c.setup();
        // Unsolved, the first joint has its own rotation, not the last solve's.
        EXPECT_EQ(plugOf("ik", "fjrox").asDouble(), plugOf("ik", "fjirx").asDouble());
        // This only holds because the first joint's own X rotation differs from the solved one.
        EXPECT_NE(plugOf("ik", "fjrox").asDouble(), solvedX);
        EXPECT_EQ(messages(host::MessageKind::Error), std::vector<std::string>{c.message});
        c.restore();
        // Once the chain is valid again, the solve reproduces the earlier result exactly.
        EXPECT_EQ(plugOf("ik", "fjrox").asDouble(), solvedX);
    }
}

// Unsolved, each joint is where its own rotate values put it in its own rotate order: a twin
// hierarchy of plain transforms with those values is matched in every order.
TEST_F(IKSolverNodeTest, AnUnsolvedChainLeavesEachJointAtItsOwnRotationInEveryRotateOrder)
{
    buildChain();
    // Both the solver's initial rotations and the twin's rotate values are set in radians, so the
    // two hierarchies are given the same numbers.
    run("currentUnit -a radian");
    run("setAttr ik.firstJointInitialRotation 0.3 -0.5 0.7");
    run("setAttr ik.secondJointInitialRotation 0.2 0.4 -0.6");
    // own1 and own2 copy j1's and j2's translates under the same root, but they are plain
    // transforms with no solver attached.
    run("createNode transform -n own1 -p root");
    run("setAttr own1.translate 0.5 0 0");
    run("setAttr own1.rotate 0.3 -0.5 0.7");
    run("createNode transform -n own2 -p own1");
    run("setAttr own2.translate 2 0 0");
    run("setAttr own2.rotate 0.2 0.4 -0.6");
    run("currentUnit -a degree");
    MMatrix rootMatrix;
    plugOf("root", "worldMatrix").elementByLogicalIndex(0).getValue(rootMatrix);
    // The pole on the first joint: the solver cannot compute.
    const MPoint firstJoint = MPoint(0.5, 0.0, 0.0) * rootMatrix;
    // Placing the pole on j1 makes the solver refuse. It then outputs each joint's initial
    // rotation unchanged.
    plugOf("pole", "translateX").setValue(firstJoint.x);
    plugOf("pole", "translateY").setValue(firstJoint.y);
    plugOf("pole", "translateZ").setValue(firstJoint.z);

    const char* const orders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
    // All four nodes take the same order in each pass, numbered 0 to 5 as listed, so driven and
    // own matrices must match for every order.
    for (int order = 0; order < 6; ++order) {
        SCOPED_TRACE(orders[order]);
        for (const char* node : {"j1", "j2", "own1", "own2"})
            run(std::string("setAttr ") + node + ".rotateOrder " + std::to_string(order));
        for (const auto& pair : {std::make_pair("j1", "own1"), std::make_pair("j2", "own2")}) {
            MMatrix driven, own;
            plugOf(pair.first, "worldMatrix").elementByLogicalIndex(0).getValue(driven);
            plugOf(pair.second, "worldMatrix").elementByLogicalIndex(0).getValue(own);
            // All sixteen matrix entries are compared at 1e-12, so the rotate order must be
            // honoured exactly and not approximately.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) EXPECT_NEAR(driven(r, c), own(r, c), 1e-12) << pair.first;
        }
    }
    // The log is never cleared in this test, so the first error recorded is the refusal caused by
    // the pole placement.
    EXPECT_EQ(messages(host::MessageKind::Error).front(),
              "ik cannot compute because the first joint and pole vector are coincident.");
}

TEST_F(IKSolverNodeTest, InterveningTransformsGatherOrFail)
{
    run("createNode TendrixIKSolver -n ik");
    // Elements at 0, 1 and 3, then a bad type: each fails with its message; an empty array
    // and contiguous elements gather.
    run("setAttr ik.secondJointScale 1 1 1");
    run("setAttr ik.firstJointScale 1 1 1");
    run("setAttr ik.thirdJointTranslation 1 0 0");
    run("setAttr ik.secondJointTranslation 1 0 0");
    run("setAttr ik.firstJointInitialRotation 0 0 0.5");
    MMatrix pole;
    pole.matrix[3][1] = 2.0;
    plugOf("ik", "poleVectorWorldMatrix").setValue(pole);
    MMatrix handle;
    handle.matrix[3][0] = 1.0;
    handle.matrix[3][1] = 1.0;
    plugOf("ik", "ikHandleWorldMatrix").setValue(handle);

    struct Case {
        const char* name;
        std::vector<std::string> setup;
        std::string error;
    };
    // The cases build on one another because no setup is undone. The gap case adds element 3
    // beside elements 0 and 1. The bad-type case removes element 3 and gives element 1 type 7.
    const Case cases[] = {
        {"empty", {}, ""},
        {"contiguous",
         {"setAttr ik.interveningTransforms[0].transformType 1", "setAttr ik.interveningTransforms[0].boneLength 1",
          "setAttr ik.interveningTransforms[1].transformType 0"},
         ""},
        {"gap at 2", {"setAttr ik.interveningTransforms[3].transformType 0"},
         "IK solver ik intervening transforms are not in contiguous array elements."},
        {"bad type",
         {"removeMultiInstance ik.interveningTransforms[3]", "setAttr ik.interveningTransforms[1].transformType 7"},
         "Invalid intervening transform type in ik"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& command : c.setup) run(command);
        host::clearMessageLog();
        // Reading an output pulls the compute that gathers the intervening-transform array, which
        // is where its errors are reported.
        plugOf("ik", "sbso").asDouble();
        const std::vector<std::string> errors = messages(host::MessageKind::Error);
        // For the passing cases, an empty error list is the whole check. The size is printed only
        // if that list unexpectedly contains something.
        if (c.error.empty())
            EXPECT_TRUE(errors.empty()) << errors.size();
        else
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
}

TEST_F(IKSolverNodeTest, NonUniformScaleWarnsOnceUntilTheChainIsClean)
{
    buildChain();
    run("setAttr handle.translate 2.5 3.5 4");
    const std::string warning =
        "ik has nodes within its IK chain that have non-uniform scale or shear. The IK result will probably be "
        "incorrect.";
    // The log is never cleared, so the counts are cumulative. Scaling warns once. Moving the
    // handle with the same scale adds nothing. A uniform scale re-arms the warning. The shear then
    // warns again, making two.
    const char* steps[] = {"setAttr j1.scale 1 2 1", "setAttr handle.translate 2 3 4", "setAttr j1.scale 1 1 1",
                           "setAttr j2.shear 0.5 0 0"};
    const size_t expectedWarnings[] = {1, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(steps[i]);
        run(steps[i]);
        // Reading an output forces the compute that checks the chain's scale and shear.
        plugOf("ik", "fjrox").asDouble();
        size_t count = 0;
        for (const std::string& w : messages(host::MessageKind::Warning)) count += w == warning;
        EXPECT_EQ(count, expectedWarnings[i]);
    }
}

TEST_F(IKSolverNodeTest, HierarchyAttributes)
{
    run("createNode TendrixIKSolver -n ik");
    const struct {
        const char* plug;
        bool expected;
    } cases[] = {{"secondJointRotatePivotY", true},
                 {"thirdJointTranslation", true},
                 {"secondJointShearXZ", true},
                 {"secondJointRotateOrder", true},
                 {"firstJointTranslation", false},
                 {"ikHandleWorldMatrix", false},
                 {"transformsBeforeSecondJoint", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TendrixIKSolver::isIKHierarchyAttribute(plugOf("ik", c.plug)), c.expected) << c.plug;
    const MPlug element = plugOf("ik", "interveningTransforms").elementByLogicalIndex(0);
    EXPECT_TRUE(TendrixIKSolver::isIKHierarchyAttribute(element.child(TendrixIKSolver::boneLength)));
    EXPECT_TRUE(TendrixIKSolver::isIKHierarchyAttribute(element.child(TendrixIKSolver::transformMatrix)));
    EXPECT_FALSE(TendrixIKSolver::isIKHierarchyAttribute(element));
}

TEST_F(IKSolverNodeTest, ConnectionsRecordHierarchySourcesOnce)
{
    run("createNode TendrixIKSolver -n ik");
    run("createNode transform -n a");
    run("createNode transform -n b");
    // A bare solver holds no child-removed callback, so an id of 0 means none has been registered.
    EXPECT_EQ(solver()->watch().childRemovedCallbackId, 0u);
    run("connectAttr a.translateX ik.firstJointTranslationX");
    run("connectAttr a.worldMatrix[0] ik.ikHandleWorldMatrix");
    EXPECT_TRUE(solver()->watch().watchedHierarchyNodes.empty());
    // The callback is registered after these two connections, even though neither of them records
    // a hierarchy node.
    EXPECT_NE(solver()->watch().childRemovedCallbackId, 0u);
    run("connectAttr a.translateY ik.secondJointRotatePivotY");
    run("connectAttr a.translate ik.thirdJointTranslation");
    run("connectAttr b.matrix ik.interveningTransforms[0].transformMatrix");
    // Node a reaches two hierarchy inputs but is recorded once. Nodes are listed in the order of
    // their first hierarchy connection.
    ASSERT_EQ(solver()->watch().watchedHierarchyNodes.size(), 2u);
    EXPECT_EQ(solver()->watch().watchedHierarchyNodes[0], nodeNamed("a"));
    EXPECT_EQ(solver()->watch().watchedHierarchyNodes[1], nodeNamed("b"));
    // Breaking one of a's two hierarchy connections forgets it; b keeps its place.
    run("disconnectAttr a.translate ik.thirdJointTranslation");
    ASSERT_EQ(solver()->watch().watchedHierarchyNodes.size(), 1u);
    EXPECT_EQ(solver()->watch().watchedHierarchyNodes[0], nodeNamed("b"));
}

TEST_F(IKSolverNodeTest, ReparentingARecordedNodeWarnsOnceAtIdle)
{
    buildChain();
    run("createNode transform -n other");
    run("createNode transform -n elsewhere");
    const std::string warning = "IK hierarchy of ik changed. IK is probably now broken.";
    // Counts only the exact hierarchy-changed warning, ignoring any other warnings in the log.
    auto warnings = [&] {
        size_t count = 0;
        for (const std::string& w : messages(host::MessageKind::Warning)) count += w == warning;
        return count;
    };
    struct Case {
        const char* name;
        std::vector<std::string> commands;
        size_t expected;
    };
    // Every case leaves j3 back under j2. j3 is recorded through thirdJointTranslation, whereas
    // "other" feeds the solver nothing.
    const Case cases[] = {{"recorded node twice", {"parent j3 elsewhere", "parent j3 j2"}, 1},
                          {"undone reparent", {"parent j3 elsewhere", "undo"}, 1},
                          {"unrecorded node", {"parent other elsewhere"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reparent during undo arms nothing; the one before it arms the warning.
        for (const std::string& command : c.commands) run(command);
        host::clearMessageLog();
        // Flushing idle fires the armed callback. It must warn the expected number of times and
        // then remove itself, so the second flush reports nothing.
        host::flushIdle();
        EXPECT_EQ(warnings(), c.expected);
        EXPECT_EQ(solver()->watch().idleCallbackId, 0u);
        host::clearMessageLog();
        host::flushIdle();
        EXPECT_EQ(warnings(), 0u);
    }
    // An undo alone arms nothing.
    run("parent j3 elsewhere");
    host::flushIdle();
    host::clearMessageLog();
    run("undo");
    host::flushIdle();
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(IKSolverNodeTest, DeletingTheHandleDeletesTheSolverUndoably)
{
    buildChain();
    // The -f flag replaces the pole's existing connection, so the handle now drives two solver
    // inputs.
    run("connectAttr -f handle.worldMatrix[0] ik.poleVectorWorldMatrix");
    // The deletion watch is kept per source node, so two connections from the handle still hold
    // one callback.
    EXPECT_EQ(solver()->watch().deletionCallbacks.size(), 1u);
    run("delete handle");
    EXPECT_FALSE(MObjectHandle(nodeNamed("ik")).isValid());
    // Undo brings back the solver and its connection together with a single deletion callback for
    // the handle.
    run("undo");
    ASSERT_TRUE(MObjectHandle(nodeNamed("ik")).isValid());
    EXPECT_TRUE(MObjectHandle(nodeNamed("handle")).isValid());
    EXPECT_TRUE(plugOf("ik", "ikHandleWorldMatrix").isConnected());
    EXPECT_EQ(solver()->watch().deletionCallbacks.size(), 1u);
    // Breaking either connection of a node that drives both stops the watch.
    run("disconnectAttr handle.worldMatrix[0] ik.poleVectorWorldMatrix");
    EXPECT_TRUE(solver()->watch().deletionCallbacks.empty());
}

TEST_F(IKSolverNodeTest, DestroyingTheSolverLeavesNoCallbackBehind)
{
    run("createNode transform -n handle");
    // The baseline is taken after the handle exists, so only the solver's own callbacks are
    // measured against it.
    const size_t before = host::liveCallbackCount();
    struct Case {
        const char* name;
        bool connectHandle;
        bool pendingWarning;
    };
    const Case cases[] = {{"never connected", false, false},
                          {"handle still connected", true, false},
                          {"warning pending at idle", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("createNode TendrixIKSolver -n ik");
        if (!c.connectHandle) {
            // The solver watches its own attributes and its own deletion.
            EXPECT_EQ(host::liveCallbackCount(), before + 2);
        }
        if (c.connectHandle) run("connectAttr handle.worldMatrix[0] ik.ikHandleWorldMatrix");
        if (c.pendingWarning) {
            // Node a is recorded through thirdJointTranslation. Reparenting it to the world then
            // arms the idle warning.
            run("createNode transform -n b");
            run("createNode transform -n a -p b");
            run("connectAttr a.translate ik.thirdJointTranslation");
            run("parent -w a");
            EXPECT_NE(solver()->watch().idleCallbackId, 0u);
        }
        // The solver is deleted while its handle source stays; it is destroyed once the
        // delete leaves the undo queue.
        run("delete ik");
        host::flushUndoQueue();
        EXPECT_EQ(host::callbacksOnDestroyedNodes(), 0u);
        host::clearMessageLog();
        // Even with a warning armed, flushing idle after the solver is destroyed reports nothing
        // and leaves the callback count back at the baseline.
        host::flushIdle();
        EXPECT_TRUE(host::messageLog().empty());
        EXPECT_EQ(host::liveCallbackCount(), before);
        // The handle is recreated under the same name so that the next case starts from the same
        // scene.
        run("delete handle");
        host::flushUndoQueue();
        run("createNode transform -n handle");
        if (c.pendingWarning) {
            // a and b are removed so the next case can create them again under the same names.
            run("delete a b");
            host::flushUndoQueue();
        }
    }
}

TEST(IKTeardown, RemovesEveryCallbackStillHeld)
{
    host::setEchoMessages(false);
    host::Session session;
    ASSERT_EQ(host::runCommand("createNode transform -n source"), MS::kSuccess);
    const size_t before = host::liveCallbackCount();
    MObject source = nodeNamed("source");
    // Builds a watch by hand with one idle callback, one deletion callback and one watched node.
    // Teardown must remove both callbacks and empty all three holders.
    IKSolverWatch watch;
    auto nothing = [](void*) {};
    watch.idleCallbackId = MEventMessage::addEventCallback("idle", nothing);
    watch.deletionCallbacks[source] =
        MNodeMessage::addNodeAboutToDeleteCallback(source, [](MObject&, MDGModifier&, void*) {});
    watch.watchedHierarchyNodes.push_back(source);
    ASSERT_EQ(host::liveCallbackCount(), before + 2);
    tearDownIKSolverWatch(watch);
    EXPECT_EQ(host::liveCallbackCount(), before);
    EXPECT_EQ(watch.idleCallbackId, 0u);
    EXPECT_TRUE(watch.deletionCallbacks.empty());
    EXPECT_TRUE(watch.watchedHierarchyNodes.empty());
    host::setEchoMessages(true);
}

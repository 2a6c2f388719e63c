// Unloading the plug-in while its nodes and commands are alive: refused, so that nothing runs
// code of a closed library; forced, it deletes them first and a reload starts clean.
#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <string>

namespace {

void python(const std::string& code) { ASSERT_TRUE(MGlobal::executePythonCommand(code.c_str())) << code; }

// The staged package and the host's Python face first on the path.
void usePackage()
{
    python("import sys\n"
           "for k in [k for k in sys.modules if k.split('.')[0] in ('Tendrixlib', 'pymel', 'maya')]:\n"
           "    del sys.modules[k]\n"
           "sys.path[:] = [p for p in sys.path if p not in ('" TENDRIX_PACKAGE_DIR "', '" TENDRIX_HOST_PYTHON_DIR "')]\n"
           "sys.path[:0] = ['" TENDRIX_PACKAGE_DIR "', '" TENDRIX_HOST_PYTHON_DIR "']");
}

MPoint firstPoint()
{
    MSelectionList list;
    MObject shape;
    MPointArray points;
    if (list.add("bodyShape") && list.getDependNode(0, shape)) MFnMesh(shape).getPoints(points);
    return points.length() ? points[0] : MPoint(1e9, 1e9, 1e9);
}

MStatus moveInfluence(double x)
{
    return host::runCommand("setAttr skin.influences[0].transformInf -type matrix 1 0 0 0 0 1 0 0 0 0 1 0 " +
                            std::to_string(x) + " 0 0 1");
}

// The cylinder's deformer, following one transform influence moved 2 along x.
MStatus deformCylinder()
{
    MStatus status = host::runCommand("deformer -type TendrixDeformer -n skin body; "
                                      "setAttr skin.influences[0].influenceType 1");
    return status ? moveInfluence(2.0) : status;
}

// An undoable command of the plug-in's own: an element for a vertex the cylinder lacks.
const char* const kAddElement = "TendrixUndoableAddMultiInstance \"skin.artWeightList[100]\"";

class PluginUnload : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setEchoMessages(false);
        ASSERT_TRUE(host::pythonAvailable());
        usePackage();
        ASSERT_TRUE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
        session.flushIdle();
        ASSERT_EQ(host::runCommand("polyCylinder -n body -sx 8 -sy 1"), MS::kSuccess);
        rest = firstPoint();
        ASSERT_EQ(deformCylinder(), MS::kSuccess);
    }
    void TearDown() override
    {
        session.stop();
        host::setEchoMessages(true);
    }
    // How far the mesh's first point lies from where the cylinder put it, along x.
    double shift() const { return firstPoint().x - rest.x; }

    host::Session session{MGlobal::kBatch};
    MPoint rest;
};

TEST_F(PluginUnload, InUseItStaysLoadedAndItsDeformerKeepsWorking)
{
    ASSERT_NEAR(shift(), 2.0, 1e-9);
    ASSERT_EQ(host::runCommand(kAddElement), MS::kSuccess);

    const MStatus refused = session.unloadPlugin("Tendrix");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.errorString().str(),
              "Plug-in Tendrix is in use and cannot be unloaded: node skin; 1 command of its own on the undo queue. "
              "A forced unload deletes them.");
    EXPECT_TRUE(session.isPluginLoaded("Tendrix"));

    // A reload while loaded changes nothing, and the deformer still follows its influence.
    EXPECT_TRUE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
    ASSERT_EQ(moveInfluence(3.0), MS::kSuccess);
    EXPECT_NEAR(shift(), 3.0, 1e-9);
    // Undone and redone, its command still runs.
    EXPECT_EQ(host::runCommand("undo; redo"), MS::kSuccess);
}

TEST_F(PluginUnload, ForcedItDeletesItsNodesAndCommandsAndReloadsClean)
{
    ASSERT_EQ(host::runCommand(std::string(kAddElement) + "; createNode TendrixSpline -n curve; delete curve"),
              MS::kSuccess);
    ASSERT_NEAR(shift(), 2.0, 1e-9);

    ASSERT_TRUE(session.unloadPlugin("Tendrix", true));
    EXPECT_FALSE(session.isPluginLoaded("Tendrix"));
    EXPECT_EQ(host::undoQueueLength() + host::redoQueueLength(), 0u);
    // The deformer went as the delete command takes it: the mesh shows its input again.
    EXPECT_NEAR(shift(), 0.0, 1e-9);
    for (const std::string& name : host::nodeNames()) EXPECT_TRUE(name != "skin" && name != "curve") << name;

    ASSERT_TRUE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
    ASSERT_EQ(deformCylinder(), MS::kSuccess);
    EXPECT_NEAR(shift(), 2.0, 1e-9);
}

TEST_F(PluginUnload, TheCommandRefusesAPlugInInUseAndForcesItWithItsFlag)
{
    EXPECT_NE(host::runCommand("unloadPlugin Tendrix"), MS::kSuccess);
    EXPECT_TRUE(session.isPluginLoaded("Tendrix"));
    EXPECT_NEAR(shift(), 2.0, 1e-9);

    ASSERT_EQ(host::runCommand("unloadPlugin -force Tendrix"), MS::kSuccess);
    EXPECT_FALSE(session.isPluginLoaded("Tendrix"));
    EXPECT_NEAR(shift(), 0.0, 1e-9);
}

}  // namespace

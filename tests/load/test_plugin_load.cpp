// The plug-in's entry points through the host: Python start-up, LAPACKE, the registration
// table in order, failures part-way, and unloading.
#include <host/Registry.h>
#include <host/Session.h>
#include <maya/MGlobal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The order in which the journal must record registrations on load: data types, nodes and shapes,
// draw classifications, more nodes, the context and manipulator, then commands. The unload order
// checked in the first test is not the reverse of this: data types go last there, and the
// manipulator comes before its context.
const std::vector<std::string> kRegistrationOrder = {
    "TendrixSplineData", "TendrixDeformFieldData", "TendrixPoseSpaceData", "TendrixPoseData",
    "TendrixJoint", "TendrixBone", "TendrixBoneCV", "TendrixBoneCVSocket", "TendrixJointSocket",
    "TendrixBoneShape", "TendrixBoneCVShape", "TendrixJointShape", "TendrixJointSocketShape",
    "drawdb/subscene/TendrixBoneShape", "drawdb/subscene/TendrixBoneCVShape", "drawdb/subscene/TendrixJointShape",
    "drawdb/subscene/TendrixJointSocketShape", "TendrixSpline", "TendrixDeformField", "TendrixDeformer",
    "TendrixDeformFieldConstraint", "TendrixSplineConstraint", "TendrixIKSolver", "TendrixJointPose", "TendrixPose",
    "TendrixPoseSpace", "TendrixPSDeformer", "TendrixJointCtx", "TendrixJointManip", "TendrixStatus",
    "TendrixUndoableAddMultiInstance", "TendrixInternalPaintUndo"};

// An ASSERT inside a helper returns only from the helper. The failure is still recorded, and the
// message shows the code that failed.
void python(const std::string& code) { ASSERT_TRUE(MGlobal::executePythonCommand(code.c_str())) << code; }

std::string pythonValue(const std::string& expression)
{
    // Runs a Python expression and returns its result as text, e.g. "True" or "False".
    return MGlobal::executePythonCommandStringResult(expression.c_str()).asChar();
}

// Puts the staged package and the host's Python face first on the path and forgets any
// earlier import, so each test starts from the same interpreter state.
void resetPython(bool withPackage = true)
{
    python("import sys\n"
           "for k in [k for k in sys.modules if k.split('.')[0] in ('Tendrixlib', 'pymel', 'maya')]:\n"
           "    del sys.modules[k]\n"
           "sys.path[:] = [p for p in sys.path if p not in ('" TENDRIX_PACKAGE_DIR "', '" TENDRIX_HOST_PYTHON_DIR "')]\n"
           "sys.path[:0] = ['" TENDRIX_HOST_PYTHON_DIR "']");
    // The package directory is inserted after the host's directory, so it ends up first. With
    // withPackage false, Tendrixlib cannot be imported at all.
    if (withPackage) python("import sys; sys.path.insert(0, '" TENDRIX_PACKAGE_DIR "')");
}

std::vector<std::string> journal(bool registrations)
{
    std::vector<std::string> names;
    // Keeps the journal's order and picks only registrations or only deregistrations.
    for (const host::RegistrationEvent& e : host::registrationJournal())
        if (e.registering == registrations) names.push_back(e.name);
    return names;
}

bool hasError(const std::string& text)
{
    // Only Error messages count, and the text must match exactly.
    for (const host::Message& m : host::messageLog())
        if (m.kind == host::MessageKind::Error && m.text == text) return true;
    return false;
}

class PluginLoad : public ::testing::Test {
protected:
    // Clearing the journal makes it hold only the events of the test that follows.
    void SetUp() override
    {
        host::setEchoMessages(false);
        ASSERT_TRUE(host::pythonAvailable());
        resetPython();
        host::clearRegistrationJournal();
    }
    void TearDown() override
    {
        // Failures a test injected are cleared before stop(), so none is still pending when the
        // session stops.
        host::clearInjectedFailures();
        session.stop();
        host::setEchoMessages(true);
    }
    host::Session session{MGlobal::kBatch};
};

TEST_F(PluginLoad, RegistersTheTableInOrderAndUnloadsInTheUnloadOrder)
{
    ASSERT_TRUE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
    EXPECT_EQ(journal(true), kRegistrationOrder);
    const auto joint = host::findNodeType("TendrixJoint");
    ASSERT_TRUE(joint);
    EXPECT_EQ(host::findNodeType("TendrixBoneShape")->classification, "drawdb/subscene/TendrixBoneShape");
    // Loading alone leaves the Python side uninitialised; it becomes initialised on the next idle
    // flush.
    EXPECT_EQ(pythonValue("import Tendrixlib.nodes.plugin as p; p.initialized"), "False");
    session.flushIdle();
    EXPECT_EQ(pythonValue("import Tendrixlib.nodes.plugin as p; p.initialized"), "True");

    host::clearRegistrationJournal();
    ASSERT_TRUE(session.unloadPlugin(TENDRIX_PLUGIN_PATH));
    const std::vector<std::string> expected = {
        "TendrixJoint", "TendrixBone", "TendrixBoneCV", "TendrixBoneCVSocket", "TendrixJointSocket",
        "TendrixBoneShape", "TendrixJointShape", "TendrixBoneCVShape", "TendrixJointSocketShape", "TendrixSpline",
        "TendrixDeformField", "TendrixDeformer", "TendrixDeformFieldConstraint", "TendrixSplineConstraint",
        "TendrixIKSolver", "TendrixJointPose", "TendrixPose", "TendrixPoseSpace", "TendrixPSDeformer",
        "TendrixJointManip", "TendrixJointCtx", "drawdb/subscene/TendrixBoneShape",
        "drawdb/subscene/TendrixBoneCVShape", "drawdb/subscene/TendrixJointShape",
        "drawdb/subscene/TendrixJointSocketShape", "TendrixStatus", "TendrixUndoableAddMultiInstance",
        "TendrixInternalPaintUndo", "TendrixSplineData", "TendrixDeformFieldData", "TendrixPoseSpaceData",
        "TendrixPoseData"};
    EXPECT_EQ(journal(false), expected);
    session.flushIdle();
    // After the unload and an idle flush, the Python side reports it is no longer initialised.
    EXPECT_EQ(pythonValue("import Tendrixlib.nodes.plugin as p; p.initialized"), "False");
}

TEST_F(PluginLoad, WithoutThePackageNothingIsRegistered)
{
    resetPython(false);
    // Without the package the load fails before any registration.
    EXPECT_FALSE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
    EXPECT_TRUE(journal(true).empty());
    bool shown = false;
    for (const host::Message& m : host::messageLog())
        shown |= m.text.rfind("Tendrix Error: Failed to load the Tendrixlib python package.", 0) == 0;
    EXPECT_TRUE(shown);
    EXPECT_EQ(pythonValue("import sys; 'pymel.core' in sys.modules"), "False");  // PyMEL never tried
}

TEST_F(PluginLoad, PyMELFailureIsReportedWithItsOwnText)
{
    // Python treats a None entry in sys.modules as a failed import, so importing pymel.core
    // raises.
    python("import sys; sys.modules['pymel.core'] = None");
    EXPECT_FALSE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
    EXPECT_TRUE(journal(true).empty());
    bool shown = false;
    for (const host::Message& m : host::messageLog())
        shown |= m.text.rfind("Tendrix Error: Failed to load PyMEL.", 0) == 0;
    EXPECT_TRUE(shown);
}

TEST_F(PluginLoad, LapackWithoutItsFunctionsFailsBeforeTheThreadPool)
{
    // An extensions directory whose liblapacke.so is some other library.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tendrix_fake_extensions";
    std::filesystem::create_directories(dir);
    // create_symlink fails if the link already exists, so any link left by an earlier run is
    // removed first.
    std::filesystem::remove(dir / "liblapacke.so");
    std::filesystem::create_symlink("/lib/x86_64-linux-gnu/libm.so.6", dir / "liblapacke.so");
    python("import types, sys; m = types.ModuleType('Tendrixlib.extensions'); m.__file__ = '" + dir.string() +
           "/__init__.py'; import Tendrixlib; sys.modules['Tendrixlib.extensions'] = m; Tendrixlib.extensions = m");
    host::failNextThreadPoolInit(true);  // would show its own message if it were reached
    EXPECT_FALSE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
    host::failNextThreadPoolInit(false);
    EXPECT_TRUE(hasError("The Tendrix plugin failed to load because the necessary functions could not be found in "
                         "liblapacke.so"));
    for (const host::Message& m : host::messageLog())
        EXPECT_EQ(m.text.find("MThreadPool"), std::string::npos) << m.text;
    EXPECT_TRUE(journal(true).empty());
    std::filesystem::remove_all(dir);
}

TEST_F(PluginLoad, AFailedRegistrationKeepsWhatCameBefore)
{
    host::failRegistration("TendrixJointSocket", MStatus::kInvalidParameter);
    const MStatus status = session.loadPlugin(TENDRIX_PLUGIN_PATH);
    // The injected status code comes back from loadPlugin unchanged.
    EXPECT_EQ(status.statusCode(), MStatus::kInvalidParameter);
    EXPECT_TRUE(hasError("Failed to register: TendrixJointSocket"));
    // Nodes registered before the failing one stay registered, and so do the data types registered
    // earlier.
    for (const char* kept : {"TendrixJoint", "TendrixBone", "TendrixBoneCV", "TendrixBoneCVSocket"})
        EXPECT_TRUE(host::findNodeType(kept)) << kept;
    EXPECT_TRUE(host::findDataType("TendrixPoseData"));
    EXPECT_FALSE(host::findNodeType("TendrixJointSocket"));
    session.flushIdle();
    // A failed load never initialises the Python side, even after idle.
    EXPECT_EQ(pythonValue("import Tendrixlib.nodes.plugin as p; p.initialized"), "False");
}

TEST_F(PluginLoad, AFailedCommandTakesBackTheCommandsBeforeIt)
{
    // With no status given, only the failure itself is checked. The commands before it are
    // removed, while the earlier node types and the context command remain.
    host::failRegistration("TendrixInternalPaintUndo");
    EXPECT_FALSE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
    EXPECT_TRUE(hasError("Failed to register: TendrixInternalPaintUndo"));
    EXPECT_FALSE(host::findCommand("TendrixStatus"));
    EXPECT_FALSE(host::findCommand("TendrixUndoableAddMultiInstance"));
    EXPECT_TRUE(host::findNodeType("TendrixPSDeformer"));
    EXPECT_TRUE(host::findContextCommand("TendrixJointCtx"));
}

TEST_F(PluginLoad, AFailedDeregistrationStopsTheUnload)
{
    ASSERT_TRUE(session.loadPlugin(TENDRIX_PLUGIN_PATH));
    session.flushIdle();
    host::failDeregistration("TendrixJointManip");
    EXPECT_FALSE(session.unloadPlugin(TENDRIX_PLUGIN_PATH));
    // The error names TendrixJointToolContext, although the failure was injected under
    // TendrixJointManip.
    EXPECT_TRUE(hasError("Failed to deregister: TendrixJointToolContext"));
    // The context, the commands and the data types are all still registered after the refused
    // unload.
    EXPECT_TRUE(host::findContextCommand("TendrixJointCtx"));
    EXPECT_TRUE(host::findCommand("TendrixStatus"));
    EXPECT_TRUE(host::findDataType("TendrixSplineData"));
    session.flushIdle();
    // The Python side stays initialised.
    EXPECT_EQ(pythonValue("import Tendrixlib.nodes.plugin as p; p.initialized"), "True");
    host::clearInjectedFailures();
}

}  // namespace

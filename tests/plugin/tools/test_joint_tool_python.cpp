// The joint tool with its Python side running in the host's interpreter: the manipulator
// container Python makes becomes the TendrixJointManip node's object, every failure to get
// one still makes a node, and callbacks registered from Python hear the context.
#include "plugin/tools/JointToolPython.h"
#include "plugin/tools/TendrixJointManip.h"
#include "plugin/tools/TendrixJointToolContextCommand.h"

#include <host/Session.h>
#include <host/Tool.h>
#include <maya/MEvent.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxManipContainer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The staged package and the host's Python face, first on the interpreter's path.
void putPackagesOnPath()
{
    // When TENDRIX_BUILD_DIR is set, its python folder is used as the package location instead of
    // the build folder under the source tree.
    const char* build = std::getenv("TENDRIX_BUILD_DIR");
    std::string source = __FILE__;
    // This cuts the path at the last "/tests/" to get the source root, so
    // "/repo/tests/plugin/tools/x.cpp" gives "/repo". Without "/tests/", rfind gives npos and the
    // whole path is kept.
    source = source.substr(0, source.rfind("/tests/"));
    const std::string package = build ? std::string(build) + "/python" : source + "/build/python";
    const std::string face = source + "/host/python";
    // Each entry is inserted at index 0, face first and then package, so the package ends up ahead
    // of the face. Entries already on sys.path are skipped, so repeated SetUp calls add no
    // duplicates, but they also do not move an entry to the front.
    ASSERT_TRUE(MGlobal::executePythonCommand(
        ("import sys\nfor _p in ('" + face + "', '" + package + "'):\n    if _p not in sys.path: sys.path.insert(0, _p)")
            .c_str()));
}

std::string python(const std::string& expression)
{
    MStatus status;
    MString result = MGlobal::executePythonCommandStringResult(expression.c_str(), false, false, &status);
    // EXPECT rather than ASSERT lets the text still come back for comparison, and the streamed
    // expression names which query failed.
    EXPECT_TRUE(status) << expression;
    // Callers compare this text with Python's printed form, for example a tuple's repr or "True".
    return result.asChar();
}

class JointToolPython : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host::pythonAvailable(&error)) << error;
        putPackagesOnPath();
        // The original factory is kept as jointToolCreate so tests can wrap or replace it and
        // TearDown can put it back. Clearing states drops per-context entries left by earlier
        // tests.
        ASSERT_TRUE(MGlobal::executePythonCommand(
            "import Tendrixlib.nodes.TendrixJointTool as jointTool\n"
            "jointToolCreate = jointTool.createManipContainer\n"
            "jointTool.states.clear()"));
        MFnPlugin plugin(host::pluginObject("jointToolPythonTests"));
        // The manipulator node and the context command are registered under the test plug-in
        // object before any test creates a manipulator or runs TendrixJointCtx.
        ASSERT_TRUE(plugin.registerNode(TendrixJointManip::typeName, TendrixJointManip::id, TendrixJointManip::creator,
                                        MPxManipContainer::initialize, MPxNode::kManipContainer));
        ASSERT_TRUE(plugin.registerContextCommand(TendrixJointToolContextCommand::kCommandName,
                                                  TendrixJointToolContextCommand::creator));
    }
    void TearDown() override
    {
        session.stop();
        // Without this, a factory replaced by one test would remain in the module for the tests
        // after it.
        MGlobal::executePythonCommand("jointTool.createManipContainer = jointToolCreate");
        // This calls the wrapper initializer with a null in each of its eleven arguments. It is
        // the same entry point the callbacks test hands to Python.
        initializeTendrixJointToolPythonWrapper(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
    }

    // The batch session collects the info and error messages that the tests inspect with
    // messages().
    host::Session session{MGlobal::kBatch};
};

TEST_F(JointToolPython, TheNodeTakesTheContainerPythonMade)
{
    // The wrapper calls the real factory and parses its hex text into an int, so the test can see
    // which address Python returned.
    ASSERT_TRUE(MGlobal::executePythonCommand(
        "made = []\n"
        "def recording():\n"
        "    text = jointToolCreate()\n"
        "    made.append(int(text, 16))\n"
        "    return text\n"
        "jointTool.createManipContainer = recording"));
    MObject node;
    MPxManipContainer* container = MPxManipContainer::newManipulator(TendrixJointManip::typeName, node);
    ASSERT_NE(container, nullptr);
    // Python holds the address as an int and prints it in decimal, so equality here means the node
    // wraps the very container Python made.
    EXPECT_EQ(python("made[-1]"), std::to_string(reinterpret_cast<std::uintptr_t>(container)));
    EXPECT_TRUE(node.hasFn(MFn::kPluginManipContainer));
    EXPECT_TRUE(session.messages().empty());
}

TEST_F(JointToolPython, AnyFailureStillMakesANodeWithAnEmptyContainer)
{
    const std::string error =
        "Failed to create joint manipulators. Please make sure your copy of Tendrix is installed correctly.";
    struct Case {
        const char* replacement;
        std::string info;
    };
    // The cases cover a raising factory, a zero address, text that is not hex, a valid address
    // with trailing text, and None.
    const Case cases[] = {
        {"def broken():\n    raise RuntimeError('no manipulators')",
         "Error creating TendrixJointManip in Python. Error code: 1 (Python command failed)"},
        {"def broken():\n    return '0'", "Error parsing result of Python createManipContainer(): 0"},
        {"def broken():\n    return 'not a pointer'",
         "Error parsing result of Python createManipContainer(): not a pointer"},
        {"def broken():\n    return jointToolCreate() + ' trailing'", "Error parsing result of Python createManipContainer(): 0x"},
        {"def broken():\n    return None", "Error parsing result of Python createManipContainer(): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        session.clearMessages();
        ASSERT_TRUE(MGlobal::executePythonCommand((std::string(c.replacement) +
                                                   "\njointTool.createManipContainer = broken").c_str()));
        // Capturing stderr keeps the Python error output of these cases out of the test log; the
        // capture is thrown away at the end.
        testing::internal::CaptureStderr();
        MObject node;
        MStatus status;
        MPxManipContainer* container = MPxManipContainer::newManipulator(TendrixJointManip::typeName, node, &status);
        testing::internal::GetCapturedStderr();
        // Even when the factory fails, creation succeeds: the status is good, the container is
        // non-null and a node exists.
        EXPECT_TRUE(status);
        EXPECT_NE(container, nullptr);
        EXPECT_FALSE(node.isNull());
        const auto messages = session.messages();
        // Each case yields exactly one info message followed by the fixed error message.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].kind, host::MessageKind::Info);
        // rfind at position 0 checks for a prefix. The trailing-text case can only match "…: 0x"
        // because the real address differs from run to run.
        EXPECT_EQ(messages[0].text.rfind(c.info, 0), 0u) << messages[0].text;
        EXPECT_EQ(messages[1].kind, host::MessageKind::Error);
        EXPECT_EQ(messages[1].text, error);
    }
}

TEST_F(JointToolPython, AnAddressOfNoContainerMakesNoNode)
{
    // Well-formed text that names no container Python made: the host refuses it rather than
    // take whatever lies there for a node.
    ASSERT_TRUE(MGlobal::executePythonCommand("jointTool.createManipContainer = lambda: '0x1000'"));
    MObject node;
    MStatus status;
    EXPECT_EQ(MPxManipContainer::newManipulator(TendrixJointManip::typeName, node, &status), nullptr);
    // Unlike a parse failure, a well-formed address the factory never produced gives a null
    // container, a failed status and no node.
    EXPECT_FALSE(status);
    EXPECT_TRUE(node.isNull());
}

TEST_F(JointToolPython, CallbacksRegisteredFromPythonHearTheContext)
{
    // Python receives the wrapper initializer's own address and calls it through ctypes, with the
    // argument types CALLBACK_TYPES lists and no return value.
    const auto address = reinterpret_cast<std::uintptr_t>(&initializeTendrixJointToolPythonWrapper);
    ASSERT_TRUE(MGlobal::executePythonCommand(
        ("import ctypes\n"
         "jointTool.registerCallbacks(ctypes.CFUNCTYPE(None, *jointTool.CALLBACK_TYPES)(" +
         std::to_string(address) + "))")
            .c_str()));
    MString name;
    // -ba sets the bone axis to "-y", and the command returns the new context's name.
    ASSERT_TRUE(MGlobal::executeCommand("TendrixJointCtx -ba \"-y\"", name));
    const auto context = reinterpret_cast<std::uintptr_t>(host::findContext(name.asChar()));
    ASSERT_NE(context, 0u);
    // Python keys each context's state by the context's address as an integer.
    const std::string state = "jointTool.states[" + std::to_string(context) + "]";
    // The expected tuple follows these flags: -hcj off gives False, -djr 0.3 gives 0.3, -dcr 2
    // reads back as 2.0, and -si on gives True.
    ASSERT_TRUE(MGlobal::executeCommand(("TendrixJointCtx -e -hcj off -djr 0.3 -dcr 2 -si on " + name).asChar()));
    ASSERT_TRUE(host::setCurrentTool(name.asChar()));
    EXPECT_EQ(python(state + ".active"), "True");
    // A control-key press at (120, 45) is recorded as the presses entry (120, 45, True).
    ASSERT_TRUE(host::pressInView(120, 45, MEvent::controlKey));
    ASSERT_TRUE(host::deleteInTool());
    EXPECT_EQ(python("s = " + state + "\n(s.boneAxis, s.holdChildJoints, s.defaultJointRadius, "
                     "s.defaultJointChainRadius, s.showInstructions, s.presses, s.deletes)"),
              "('-y', False, 0.3, 2.0, True, [(120, 45, True)], 1)");
    ASSERT_TRUE(host::deleteContext(name.asChar()));
    // Deleting the context must remove its entry from states.
    EXPECT_EQ(python(std::to_string(context) + " in jointTool.states"), "False");
}

}  // namespace

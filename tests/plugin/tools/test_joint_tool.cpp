// The joint tool's shell: TendrixJointCtx settings and the order they reach the callbacks,
// the context's events, what it shows, and the exports the Python side calls.
#include "plugin/tools/JointToolPython.h"
#include "plugin/tools/TendrixJointManip.h"
#include "plugin/tools/TendrixJointToolContext.h"
#include "plugin/tools/TendrixJointToolContextCommand.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <host/Tool.h>
#include <maya/MEvent.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxManipContainer.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Every callback appends one line of the form "name address [value]" here; tests compare the whole
// sequence.
std::vector<std::string> calls;

// The address is printed the way the stream writes pointers, or as "null", so a context pointer
// can be compared with the recorded lines.
std::string who(void* context)
{
    std::ostringstream out;
    out << context;
    return context ? out.str() : std::string("null");
}

// The value and its space are left out when the value is empty.
void record(const std::string& what, void* context, const std::string& value = std::string())
{
    calls.push_back(what + " " + who(context) + (value.empty() ? "" : " " + value));
}

// Uses default stream formatting, so 0.75 prints as "0.75" and 2.0 prints as "2".
std::string number(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

void onCreate(void* c) { record("onCreate", c); }
void onDestroy(void* c) { record("onDestroy", c); }
void setBoneAxis(void* c, const char* v) { record("setBoneAxis", c, v); }
void setHoldChildJoints(void* c, bool v) { record("setHoldChildJoints", c, v ? "1" : "0"); }
void setDefaultJointRadius(void* c, double v) { record("setDefaultJointRadius", c, number(v)); }
void setDefaultJointChainRadius(void* c, double v) { record("setDefaultJointChainRadius", c, number(v)); }
void setShowInstructions(void* c, bool v) { record("setShowInstructions", c, v ? "1" : "0"); }
void toolOnSetup(void* c) { record("toolOnSetup", c); }
void toolOffCleanup(void* c) { record("toolOffCleanup", c); }
void doPress(void* c, int x, int y, bool control)
{
    record("doPress", c, std::to_string(x) + " " + std::to_string(y) + " " + (control ? "1" : "0"));
}
void deleteAction(void* c) { record("deleteAction", c); }

// Hands all eleven recorders to the wrapper, in the order the wrapper takes them.
void registerRecorders()
{
    initializeTendrixJointToolPythonWrapper(onCreate, onDestroy, setBoneAxis, setHoldChildJoints,
                                            setDefaultJointRadius, setDefaultJointChainRadius, setShowInstructions,
                                            toolOnSetup, toolOffCleanup, doPress, deleteAction);
}

// Clears every callback; TearDown uses it so later code cannot reach the recorders, and one test
// uses it to run with no callbacks at all.
void registerNothing()
{
    initializeTendrixJointToolPythonWrapper(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
}

// Creator for a bare manipulator container node, used by the export test.
void* plainContainer() { return new MPxManipContainer(); }

class JointTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        registerRecorders();
        MFnPlugin plugin(host::pluginObject("jointToolTests"));
        ASSERT_TRUE(plugin.registerContextCommand(TendrixJointToolContextCommand::kCommandName,
                                                  TendrixJointToolContextCommand::creator));
        ASSERT_TRUE(plugin.registerNode("plainManip", MTypeId(0x7F200, 1), plainContainer,
                                        MPxManipContainer::initialize, MPxNode::kManipContainer));
    }
    void TearDown() override
    {
        session.stop();
        registerNothing();
    }

    std::string run(const std::string& line)
    {
        MString result;
        EXPECT_TRUE(MGlobal::executeCommand(line.c_str(), result)) << line;
        return result.asChar();
    }
    std::string makeContext()
    {
        // Creating the context returns its name; the pointer is looked up so it can be compared
        // with recorded addresses.
        std::string name = run("TendrixJointCtx");
        context = host::findContext(name);
        return name;
    }

    host::Session session;
    MPxContext* context = nullptr;
};

TEST_F(JointTool, SettingsAnswerTheirDefaultsThenTheirLastEdit)
{
    const std::string ctx = makeContext();
    struct Case {
        const char* flag;
        const char* before;
        const char* edit;
        const char* after;
    };
    // The defaults are bone axis x, hold child joints 1, joint radius 0.5, chain radius 1 and show
    // instructions 1. Booleans answer "1" or "0" whatever word set them, such as off or false.
    const Case cases[] = {
        {"-ba", "x", "-boneAxis \"-z\"", "-z"},
        {"-hcj", "1", "-holdChildJoints off", "0"},
        {"-djr", "0.5", "-defaultJointRadius 0.25", "0.25"},
        {"-dcr", "1", "-defaultJointChainRadius 3.5", "3.5"},
        {"-si", "1", "-showInstructions false", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run("TendrixJointCtx -q " + std::string(c.flag) + " " + ctx), c.before) << c.flag;
        run("TendrixJointCtx -e " + std::string(c.edit) + " " + ctx);
        EXPECT_EQ(run("TendrixJointCtx -q " + std::string(c.flag) + " " + ctx), c.after) << c.flag;
    }
    // The first flag in the command's own order answers; no flag, no answer.
    EXPECT_EQ(run("TendrixJointCtx -q -si -djr " + ctx), "0.25");
    // With no flag, the query answers an empty string.
    EXPECT_EQ(run("TendrixJointCtx -q " + ctx), "");
}

TEST_F(JointTool, AnEditCallsTheCallbacksInFlagOrder)
{
    const std::string ctx = makeContext();
    calls.clear();
    // The flags are given in reverse order, yet the callbacks fire in a fixed order: bone axis,
    // hold child joints, joint radius, chain radius, show instructions.
    run("TendrixJointCtx -e -si on -dcr 2 -hcj false -djr 0.75 -ba y " + ctx);
    const std::string c = who(context);
    EXPECT_EQ(calls, (std::vector<std::string>{"setBoneAxis " + c + " y", "setHoldChildJoints " + c + " 0",
                                               "setDefaultJointRadius " + c + " 0.75",
                                               "setDefaultJointChainRadius " + c + " 2",
                                               "setShowInstructions " + c + " 1"}));
    EXPECT_EQ(run("TendrixJointCtx -q -dcr " + ctx), "2");
    EXPECT_EQ(run("TendrixJointCtx -q -ba " + ctx), "y");

    // Flags at creation reach the new context's callbacks after its onCreate.
    calls.clear();
    // Creating with a flag calls onCreate first, then the setter, both with the new context's
    // address.
    const std::string other = run("TendrixJointCtx -ba z");
    const std::string o = who(host::findContext(other));
    EXPECT_EQ(calls, (std::vector<std::string>{"onCreate " + o, "setBoneAxis " + o + " z"}));
}

TEST_F(JointTool, TheContextForwardsItsLifeAndEvents)
{
    const std::string ctx = makeContext();
    ASSERT_NE(context, nullptr);
    const std::string c = who(context);
    ASSERT_TRUE(host::setCurrentTool(ctx));
    // The control press reports control as 1; the shift press reports 0 because only the control
    // key is passed on.
    EXPECT_EQ(host::pressInView(120, 45, MEvent::controlKey), MStatus::kSuccess);
    EXPECT_EQ(host::pressInView(3, 4, MEvent::shiftKey), MStatus::kSuccess);
    EXPECT_TRUE(host::deleteInTool());
    ASSERT_TRUE(host::deleteContext(ctx));
    // Activating the tool brings toolOnSetup, and deleting the context brings toolOffCleanup, then
    // onDestroy.
    EXPECT_EQ(calls, (std::vector<std::string>{"onCreate " + c, "toolOnSetup " + c, "doPress " + c + " 120 45 1",
                                               "doPress " + c + " 3 4 0", "deleteAction " + c, "toolOffCleanup " + c,
                                               "onDestroy " + c}));
}

TEST_F(JointTool, WithoutCallbacksEveryHostCallSucceedsAndDoesNothing)
{
    // Overrides the recorders that SetUp registered.
    registerNothing();
    const std::string ctx = makeContext();
    ASSERT_TRUE(host::setCurrentTool(ctx));
    EXPECT_EQ(host::pressInView(10, 10, MEvent::controlKey), MStatus::kSuccess);
    EXPECT_TRUE(host::deleteInTool());
    run("TendrixJointCtx -e -ba y -si off " + ctx);
    // Settings are still stored and answered when no callback is registered.
    EXPECT_EQ(run("TendrixJointCtx -q -ba " + ctx), "y");
    EXPECT_TRUE(host::deleteContext(ctx));
    EXPECT_TRUE(calls.empty());
}

TEST_F(JointTool, AnEditWithoutALiveContextNamesNone)
{
    // A command that has made no context yet, and one whose context the host has deleted.
    TendrixJointToolContextCommand fresh;
    TendrixJointToolContextCommand orphaned;
    // makeObj hands back the context, and deleting it leaves the command with no live context.
    delete orphaned.makeObj();
    for (TendrixJointToolContextCommand* command : {&fresh, &orphaned}) {
        ASSERT_TRUE(command->appendSyntax());
        ASSERT_TRUE(host::setEditFlags(*command, "-ba y -djr 2"));
        calls.clear();
        EXPECT_EQ(command->doEditFlags(), MStatus::kSuccess);
        // With no live context the setters receive a null address, still in flag order.
        EXPECT_EQ(calls, (std::vector<std::string>{"setBoneAxis null y", "setDefaultJointRadius null 2"}));
    }
}

TEST_F(JointTool, TheContextShowsTheToolsCursorIconTitleAndHelp)
{
    makeContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->image(MPxContext::kImage1), "tendrixJointDraw.png");
    EXPECT_EQ(context->titleString(), "Tendrix Joint Tool");
    EXPECT_EQ(context->helpString(),
              "Click and select a joint to edit its position and orientation. Control clickwith nothing selected to "
              "start a new joint chain. Control click with a jointselected to insert a new joint directly after the "
              "selected joint.");
    EXPECT_EQ(context->stringClassName(), "TendrixJointTool");
    MString name;
    context->getClassName(name);
    EXPECT_EQ(name, "TendrixJointTool");

    const MCursor& cursor = context->cursor();
    // The context uses the shared static jointToolCursor.
    EXPECT_EQ(cursor, TendrixJointToolContext::jointToolCursor);
    EXPECT_EQ(cursor.width(), 32);
    EXPECT_EQ(cursor.height(), 32);
    EXPECT_EQ(cursor.hotSpotX(), 13);
    EXPECT_EQ(cursor.hotSpotY(), 13);
    // 32 by 32 pixels at one bit each is 128 bytes, for both the image and the mask.
    ASSERT_EQ(cursor.bits().size(), 128u);
    ASSERT_EQ(cursor.mask().size(), 128u);
    struct Pixel {
        int x, y;
        bool image, mask;
    };
    // In every case a drawn pixel is also masked, while a masked pixel may be undrawn.
    const Pixel pixels[] = {
        {11, 0, true, true},    // top bar: outline column
        {12, 0, true, true},    // its end line
        {12, 4, false, true},   // inside the bar: masked only
        {13, 8, true, true},    // the bar's other end
        {12, 9, false, false},  // between bar and ring
        {12, 10, true, true},   // ring top
        {10, 10, false, false}, // ring corner
        {10, 12, true, true},   // ring side
        {12, 12, false, true},  // ring centre
        {14, 11, true, true},   // ring side
        {0, 11, true, true},    // left bar end
        {4, 12, false, true},   // inside the left bar
        {24, 13, true, true},   // right bar, far end
        {25, 12, false, false}, // past it
        {12, 16, true, true},   // bottom bar, near end
        {12, 24, true, true},   // bottom bar, far end
        {12, 20, false, true},  // inside it
        {12, 25, false, false}, // past it
        {0, 0, false, false},
        {31, 31, false, false},
    };
    for (const Pixel& p : pixels) {
        EXPECT_EQ(cursor.bit(p.x, p.y), p.image) << p.x << ", " << p.y;
        EXPECT_EQ(cursor.maskBit(p.x, p.y), p.mask) << p.x << ", " << p.y;
    }
}

TEST_F(JointTool, ASyntaxThatCannotBeHadFailsTheCommand)
{
    // The next syntax request fails, so the command fails, reports one error and leaves no context
    // behind.
    host::failNextContextSyntax();
    MString result;
    EXPECT_FALSE(MGlobal::executeCommand("TendrixJointCtx", result));
    ASSERT_FALSE(session.messages().empty());
    EXPECT_EQ(session.messages().back().kind, host::MessageKind::Error);
    EXPECT_EQ(session.messages().back().text, "Could not set TendrixJointToolContextCommand syntax");
    EXPECT_TRUE(host::contextNames().empty());
}

TEST_F(JointTool, TheExportsActOnlyOnLiveContexts)
{
    const std::string ctx = makeContext();
    MObject manip;
    ASSERT_NE(MPxManipContainer::newManipulator("plainManip", manip), nullptr);
    int stray = 0;
    // An address that is no live context is ignored by both exports, as is a null address, so the
    // context still has no manipulators.
    addManipulator(&stray, &manip);
    deleteManipulators(&stray);
    addManipulator(nullptr, &manip);
    EXPECT_TRUE(context->manipulators().empty());

    addManipulator(context, &manip);
    // A null manipulator is ignored, so only one is attached.
    addManipulator(context, nullptr);
    ASSERT_EQ(context->manipulators().size(), 1u);
    // The manipulator node stays in the scene while attached; deleteManipulators removes it from
    // the context and from the scene.
    EXPECT_EQ(host::nodeNames().size(), 1u);
    deleteManipulators(context);
    EXPECT_TRUE(context->manipulators().empty());
    EXPECT_TRUE(host::nodeNames().empty());

    // The raw address is kept so it can be used after the context is deleted.
    void* gone = context;
    ASSERT_TRUE(host::deleteContext(ctx));
    deleteManipulators(gone);  // ignored, not a crash
    // Once the context is gone, fromAddress answers null for its old address.
    EXPECT_EQ(TendrixJointToolContext::fromAddress(gone), nullptr);
}

TEST_F(JointTool, TheContainerAddressIsReadWholeOrNotAtAll)
{
    int here = 0;
    std::ostringstream text;
    // The address is written in the stream's pointer format, the form parseContainerAddress reads
    // back.
    text << static_cast<void*>(&here);
    struct Case {
        std::string text;
        void* address;
    };
    // Only the exact text of an address parses. "0", empty text, other words and trailing words or
    // characters all give null, as does a null string.
    const Case cases[] = {
        {text.str(), &here},
        {"0", nullptr},
        {"", nullptr},
        {"not a pointer", nullptr},
        {text.str() + " and more", nullptr},
        {text.str() + "zz", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(TendrixJointManip::parseContainerAddress(c.text.c_str()), c.address) << c.text;
    EXPECT_EQ(TendrixJointManip::parseContainerAddress(nullptr), nullptr);
}

}  // namespace

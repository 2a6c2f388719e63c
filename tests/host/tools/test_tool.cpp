// Tools: context commands make, edit and query named contexts; the tool driver activates
// them and delivers presses and the delete key; manipulator containers become nodes and
// leave with deleteManipulators; a node creator's result is checked before it is used.
#include <host/Scene.h>
#include <host/Session.h>
#include <host/Tool.h>
#include <maya/MArgParser.h>
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxManipContainer.h>
#include <maya/MPxNode.h>
#include <maya/MSyntax.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every ProbeContext appends one line per callback here; tests compare the whole list in order,
// and SetUp clears it so each test starts empty.
std::vector<std::string> events;
// Serial handed to each context the command makes; SetUp resets it, so the first context a test
// makes through the command is tagged #1.
int contextsMade = 0;

// Records each callback the tool driver delivers as a line in events, tagged with the serial it
// was built with.
class ProbeContext : public MPxContext {
public:
    explicit ProbeContext(int serial) : serial_(serial) { events.push_back("create " + tag()); }
    ~ProbeContext() override { events.push_back("destroy " + tag()); }
    void toolOnSetup(MEvent&) override { events.push_back("setup " + tag()); }
    void toolOffCleanup() override { events.push_back("cleanup " + tag()); }
    // Coordinates arrive as shorts and the modifier words are appended in a fixed order, control
    // then shift; a press at (120, 45) with control held gives "press #1 120 45 ctrl".
    MStatus doPress(MEvent& event) override
    {
        short x = 0, y = 0;
        event.getPosition(x, y);
        events.push_back("press " + tag() + " " + std::to_string(x) + " " + std::to_string(y) +
                         (event.isModifierControl() ? " ctrl" : "") + (event.isModifierShift() ? " shift" : ""));
        return MS::kSuccess;
    }
    void deleteAction() override { events.push_back("delete " + tag()); }

private:
    // Serial 2 gives "#2"; contexts built directly with serial 0 are tagged "#0".
    std::string tag() const { return "#" + std::to_string(serial_); }
    int serial_;
};

// Keeps one number per context; "-v" sets it (edit or creation), "-q -v" answers it.
class ProbeContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new ProbeContextCommand(); }
    // Adds a single flag, -v or -value, taking a long integer; if the syntax object cannot be had,
    // its failing status is returned and no flag is added.
    MStatus appendSyntax() override
    {
        MStatus status;
        MSyntax& s = syntax(&status);
        if (!status) return status;
        return s.addFlag("-v", "-value", MSyntax::kLong);
    }
    // Pre-increment, so the first context made after SetUp gets serial 1, matching the "#1" lines
    // the driver test expects.
    MPxContext* makeObj() override
    {
        return new ProbeContext(++contextsMade);
    }
    // The status of getFlagArgument is returned as the command's status, so a non-numeric argument
    // such as "many" makes the edit fail.
    MStatus doEditFlags() override
    {
        MArgParser args = parser();
        if (args.isFlagSet("-v")) return args.getFlagArgument("-v", 0, value_);
        return MS::kSuccess;
    }
    // Without -v a query succeeds but sets no result.
    MStatus doQueryFlags() override
    {
        if (parser().isFlagSet("-v")) setResult(value_);
        return MS::kSuccess;
    }

private:
    int value_ = 0;
};

// Only its address is used, as a creator result that is not a node at all.
int notANode = 0;
// Set by the last test to a node already made by an earlier newManipulator call.
MPxNode* ownedNode = nullptr;

// Creator for the "plainManip" type registered in SetUp: a genuine manipulator container.
void* plainContainer() { return new MPxManipContainer(); }
void* strayAddress() { return &notANode; }
void* someoneElsesNode() { return ownedNode; }
struct PlainNode : MPxNode {};
void* plainNode() { return new PlainNode(); }

class Tools : public ::testing::Test {
protected:
    // Globals are reset before registering, because the driver test compares event serials against
    // the count starting at zero.
    void SetUp() override
    {
        events.clear();
        contextsMade = 0;
        MFnPlugin plugin(host::pluginObject("toolTests"));
        ASSERT_TRUE(plugin.registerContextCommand("probeCtx", ProbeContextCommand::creator));
        ASSERT_TRUE(plugin.registerNode("plainManip", MTypeId(0x7F100, 1), plainContainer,
                                        MPxManipContainer::initialize, MPxNode::kManipContainer));
    }

    // With a status pointer the caller judges failure itself; without one, any failing command
    // fails the test and prints the line.
    std::string run(const std::string& line, MStatus* status = nullptr)
    {
        MString result;
        MStatus s = MGlobal::executeCommand(line.c_str(), result);
        if (status) *status = s;
        else EXPECT_TRUE(s) << line;
        return result.asChar();
    }

    host::Session session;
};

// Context names come from the command name plus a running count when none is given, so the first
// two unnamed calls give probeCtx1 and probeCtx2, while an explicit last argument such as myTool
// is used as given.
TEST_F(Tools, ContextCommandsNameTheirContextsAndRouteEditsAndQueries)
{
    EXPECT_EQ(run("probeCtx"), "probeCtx1");
    EXPECT_EQ(run("probeCtx -v 7"), "probeCtx2");  // creation flags go to doEditFlags
    EXPECT_EQ(run("probeCtx -value 9 myTool"), "myTool");
    EXPECT_EQ(host::contextNames(), (std::vector<std::string>{"probeCtx1", "probeCtx2", "myTool"}));

    run("probeCtx -e -v 3 probeCtx1");
    EXPECT_EQ(run("probeCtx -q -v probeCtx1"), "3");
    EXPECT_EQ(run("probeCtx -q -v probeCtx2"), "7");
    EXPECT_EQ(run("probeCtx -q -value myTool"), "9");

    struct Case {
        const char* line;
        const char* message;
    };
    const Case failures[] = {
        {"probeCtx -e -v 1 noSuchCtx", "Object not found: noSuchCtx"},
        {"probeCtx -q -v", "Object not found"},
        {"probeCtx myTool", "Object's name is not unique: myTool"},
        {"probeCtx -e -v many probeCtx1", "Invalid argument 'many'"},
    };
    // Each failure is matched by substring against the last message the session logged.
    for (const Case& c : failures) {
        // Cleared first, so back() is the message from this command and not from an earlier one.
        session.clearMessages();
        MStatus status;
        run(c.line, &status);
        EXPECT_FALSE(status) << c.line;
        ASSERT_FALSE(session.messages().empty()) << c.line;
        EXPECT_NE(session.messages().back().text.find(c.message), std::string::npos) << session.messages().back().text;
    }
    // The failed commands changed nothing: probeCtx1 keeps 3 and no context was added.
    EXPECT_EQ(run("probeCtx -q -v probeCtx1"), "3");
    EXPECT_EQ(host::contextNames().size(), 3u);
}

TEST_F(Tools, TheDriverActivatesContextsAndDeliversEvents)
{
    run("probeCtx");
    run("probeCtx");
    // Drops the "create" lines from the two commands, so the list below starts at the first
    // activation.
    events.clear();
    ASSERT_TRUE(host::setCurrentTool("probeCtx1"));
    EXPECT_EQ(host::pressInView(120, 45, MEvent::controlKey), MStatus::kSuccess);
    EXPECT_EQ(host::pressInView(-3, 7, MEvent::shiftKey), MStatus::kSuccess);
    // The delete key goes to the active context's deleteAction.
    EXPECT_TRUE(host::deleteInTool());
    ASSERT_TRUE(host::setCurrentTool("probeCtx2"));
    EXPECT_EQ(host::currentTool(), "probeCtx2");
    // Deleting the active context first leaves it (cleanup), then destroys it, and leaves no
    // current tool.
    ASSERT_TRUE(host::deleteContext("probeCtx2"));
    EXPECT_EQ(host::currentTool(), "");
    // With no current tool a press is not delivered and fails.
    EXPECT_FALSE(host::pressInView(1, 1));
    EXPECT_FALSE(host::setCurrentTool("probeCtx2"));
    EXPECT_EQ(events, (std::vector<std::string>{"setup #1", "press #1 120 45 ctrl", "press #1 -3 7 shift", "delete #1",
                                                "cleanup #1", "setup #2", "cleanup #2", "destroy #2"}));
    events.clear();
    ASSERT_TRUE(host::setCurrentTool("probeCtx1"));
    session.stop();  // leaves the tool and deletes the contexts before the plug-ins go
    EXPECT_EQ(events, (std::vector<std::string>{"setup #1", "cleanup #1", "destroy #1"}));
}

TEST_F(Tools, ContextsKeepWhatTheyShow)
{
    const unsigned char bits[2 * 2] = {0x01, 0x80, 0x00, 0x02};
    const unsigned char mask[2 * 2] = {0xff, 0xff, 0x0f, 0x00};
    // Two rows need four bytes because ten pixels take two bytes per row.
    const MCursor cursor(10, 2, 4, 1, bits, mask);
    EXPECT_TRUE(cursor.bit(0, 0));
    EXPECT_TRUE(cursor.bit(15, 0) == false);  // outside the 10 pixels of a row
    EXPECT_TRUE(cursor.bit(9, 1));
    EXPECT_FALSE(cursor.bit(1, 0));
    EXPECT_TRUE(cursor.maskBit(3, 1));
    EXPECT_FALSE(cursor.maskBit(4, 1));
    EXPECT_NE(cursor, MCursor::defaultCursor);

    // Built directly, not through the command, so contextsMade stays unchanged; a new context
    // starts with the default cursor and no images.
    ProbeContext context(0);
    EXPECT_EQ(context.cursor(), MCursor::defaultCursor);
    context.setCursor(cursor);
    context.setImage("tool.png", MPxContext::kImage1);
    context.setTitleString("Title");
    context.setHelpString("Help");
    EXPECT_EQ(context.cursor(), cursor);
    EXPECT_EQ(context.image(MPxContext::kImage1), "tool.png");
    EXPECT_EQ(context.image(MPxContext::kImage2), "");
    EXPECT_EQ(context.titleString(), "Title");
    EXPECT_EQ(context.helpString(), "Help");
}

TEST_F(Tools, ManipulatorsAreNodesThatTheirContextDeletes)
{
    MObject first, second;
    ASSERT_NE(MPxManipContainer::newManipulator("plainManip", first), nullptr);
    ASSERT_NE(MPxManipContainer::newManipulator("plainManip", second), nullptr);
    EXPECT_TRUE(first.hasFn(MFn::kManipContainer));
    MObject none;
    MStatus status;
    // A context command's name is no node type, so creation fails, returns null and leaves the
    // object null.
    EXPECT_EQ(MPxManipContainer::newManipulator("probeCtx", none, &status), nullptr);
    EXPECT_FALSE(status);
    EXPECT_TRUE(none.isNull());

    ProbeContext context(0);
    EXPECT_TRUE(context.addManipulator(first));
    EXPECT_TRUE(context.addManipulator(second));
    // A null object is refused and not added, so two manipulators remain.
    EXPECT_FALSE(context.addManipulator(MObject()));
    EXPECT_EQ(context.manipulators().size(), 2u);
    EXPECT_EQ(host::nodeNames().size(), 2u);
    // Removes the manipulators from the scene as well as from the context's list.
    EXPECT_TRUE(context.deleteManipulators());
    EXPECT_TRUE(context.manipulators().empty());
    EXPECT_TRUE(host::nodeNames().empty());
}

TEST_F(Tools, ANodeIsMadeOnlyFromANewNodeObjectOfItsKind)
{
    MObject owner;
    ASSERT_NE(MPxManipContainer::newManipulator("plainManip", owner), nullptr);
    // Makes a second manipulator and keeps only the raw pointer to its user node, so
    // someoneElsesNode returns a node the scene already holds.
    ownedNode = nullptr;
    {
        MObject again;
        MPxManipContainer::newManipulator("plainManip", again);
        ownedNode = MFnDependencyNode(again).userNode();
    }
    ASSERT_NE(ownedNode, nullptr);

    struct Case {
        const char* what;
        MCreatorFunction creator;
    };
    const Case cases[] = {
        {"an address that is no node", strayAddress},
        {"a node another node owns", someoneElsesNode},
        {"a node of another kind", plainNode},
    };
    MFnPlugin plugin(host::pluginObject("toolTests"));
    // Starts at 2 because plainManip took 1 under the same first part of the id.
    unsigned int id = 2;
    for (const Case& c : cases) {
        const std::string name = "badManip" + std::to_string(id);
        ASSERT_TRUE(plugin.registerNode(name.c_str(), MTypeId(0x7F100, id++), c.creator,
                                        MPxManipContainer::initialize, MPxNode::kManipContainer));
        // Counted before the call, so a refused creator must also leave no node behind.
        const size_t before = host::nodeNames().size();
        MObject made;
        MStatus status;
        EXPECT_EQ(MPxManipContainer::newManipulator(name.c_str(), made, &status), nullptr) << c.what;
        EXPECT_FALSE(status) << c.what;
        EXPECT_EQ(host::nodeNames().size(), before) << c.what;
    }
}

}  // namespace

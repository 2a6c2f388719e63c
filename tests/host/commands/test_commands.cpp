// Commands: the command-line parser, syntaxes, the built-in commands, the undo queue and
// node deletion through it.
#include "graph/test_graph_nodes.h"

#include <maya/MArgDatabase.h>
#include <maya/MCommandMessage.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>
#include <maya/MGlobal.h>
#include <maya/MObjectHandle.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MSyntax.h>

using namespace graphtest;

namespace {

// Remembers what it parsed; undoable: adds its -amount to a counter, undo takes it away.
class CounterCommand : public MPxCommand {
public:
    // Summed across all instances: each doIt or redoIt adds its amount and each undoIt subtracts
    // it, so it shows how many steps the queue has applied; SetUp resets it because a static
    // outlives each test.
    static int counter;
    // Instance count kept by the constructor and destructor; a nonzero value after TearDown means
    // the undo queue still holds a kept command.
    static int live;
    // Rebuilt on each non-query doIt, so it reflects only the last such command; it stays empty
    // when neither -n nor -enabled is given.
    static std::string parsed;
    static std::string sawUndoing;
    CounterCommand() { ++live; }
    ~CounterCommand() override { --live; }
    static void* creator() { return new CounterCommand(); }
    // -a takes a long, -n a string and -on a boolean, while -v takes no argument; enableQuery
    // allows -q, which db.isQuery reports.
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-a", "-amount", MSyntax::kLong);
        syntax.addFlag("-n", "-note", MSyntax::kString);
        syntax.addFlag("-on", "-enabled", MSyntax::kBoolean);
        syntax.addFlag("-v", "-value");
        syntax.enableQuery();
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MStatus status;
        // A line that does not fit the syntax (unknown flag, missing or mistyped argument) fails
        // here, before the counter is touched, which is why failed commands change nothing.
        MArgDatabase db(syntax(), args, &status);
        if (!status) return status;
        // Queries set query_ so isUndoable answers false and the host does not keep them; the
        // counter is answered only when -value is also given.
        if (db.isQuery()) {
            if (db.isFlagSet("-value")) setResult(counter);
            query_ = true;
            return MS::kSuccess;
        }
        parsed.clear();
        if (db.isFlagSet("-n")) parsed += "note=" + db.flagArgumentString("-n", 0).str() + ";";
        if (db.isFlagSet("-enabled")) parsed += std::string("enabled=") + (db.flagArgumentBool("-on", 0) ? "1" : "0") + ";";
        // Without -a, amount_ keeps its initial 0, so the command changes nothing: the third
        // parser case leaves the counter at 5.
        db.getFlagArgument("-a", 0, amount_);
        // The first run goes through redoIt, so a redo repeats exactly what doIt did.
        return redoIt();
    }
    MStatus redoIt() override
    {
        counter += amount_;
        return MS::kSuccess;
    }
    MStatus undoIt() override
    {
        // Recorded while undoIt runs; the undo test expects "undoing" here and isUndoing false
        // once undo has returned.
        sawUndoing = MGlobal::isUndoing() ? "undoing" : "not undoing";
        counter -= amount_;
        return MS::kSuccess;
    }
    bool isUndoable() const override { return !query_; }

private:
    int amount_ = 0;
    bool query_ = false;
};

// Creates one array element as an undoable step, through nested commands that are not kept.
class AddElementCommand : public MPxCommand {
public:
    static void* creator() { return new AddElementCommand(); }
    MStatus doIt(const MArgList& args) override
    {
        // Kept so that redoIt and undoIt can name the same element; with no syntax the argument
        // arrives unparsed.
        plug_ = args.asString(0);
        return redoIt();
    }
    // getAttr -type creates a missing element; the last argument turns undo off for the nested
    // command, so only this outer command lands on the queue.
    MStatus redoIt() override { return MGlobal::executeCommand("getAttr -type \"" + plug_ + "\"", false, false); }
    // Undo removes the element that redoIt created, again without queueing the nested command.
    MStatus undoIt() override { return MGlobal::executeCommand("removeMultiInstance \"" + plug_ + "\"", false, false); }
    bool isUndoable() const override { return true; }
    bool hasSyntax() const override { return false; }

private:
    MString plug_;
};

// What the command callbacks saw: each command's text, with the counter as it was then.
std::vector<std::string> commandsSeen;
// The counter is read when the callback fires, before the command runs, so "undo @2" shows the
// value the undo is about to take back.
void onCommand(const MString& command, void*)
{
    commandsSeen.push_back(command.str() + " @" + std::to_string(CounterCommand::counter));
}

int CounterCommand::counter = 0;
int CounterCommand::live = 0;
std::string CounterCommand::parsed;
std::string CounterCommand::sawUndoing;

class CommandTest : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        // Static state survives from one test to the next, so it is reset before each test.
        CounterCommand::counter = 0;
        MFnPlugin plugin(host::pluginObject("graphtest"));
        ASSERT_EQ(plugin.registerCommand("counter", CounterCommand::creator, CounterCommand::newSyntax), MS::kSuccess);
        ASSERT_EQ(plugin.registerCommand("addElement", AddElementCommand::creator), MS::kSuccess);
    }
    void TearDown() override
    {
        GraphTest::TearDown();
        // Checked after the base TearDown, so every command the undo queue still held has been
        // destroyed by then.
        EXPECT_EQ(CounterCommand::live, 0);
    }
};

}  // namespace

TEST_F(CommandTest, CommandLinesAreParsedIntoFlagsAndQuotedStrings)
{
    struct Case {
        const char* line;
        const char* parsed;
        int counter;
    };
    // The counter accumulates across cases: 2, then 2+3=5, then 5 because no -a is given, then
    // 5-4=1. Quoted text keeps its spaces and semicolons, and backslash escapes a quote or a
    // backslash.
    const Case cases[] = {
        {"counter -a 2", "", 2},
        {"counter -amount 3 -note \"a b;c\"", "note=a b;c;", 5},
        {"counter -n \"say \\\"hi\\\" \\\\ done\" -on off", "note=say \"hi\" \\ done;enabled=0;", 5},
        {"counter -on true; counter -a -4", "", 1},
    };
    for (const Case& c : cases) {
        MStatus status;
        run(c.line, &status);
        EXPECT_EQ(status, MS::kSuccess) << c.line;
        EXPECT_EQ(CounterCommand::counter, c.counter) << c.line;
        // Skipped only for a line that holds several commands and expects nothing parsed, where
        // parsed reflects only the last command.
        if (std::string(c.line).find(';') == std::string::npos || std::string(c.parsed).size()) {
            EXPECT_EQ(CounterCommand::parsed, c.parsed) << c.line;
        }
    }
    EXPECT_EQ(run("counter -q -value"), "1");
    // The five lines are: an unknown flag, a flag with its argument missing, a mistyped argument,
    // an unterminated string and an unknown command.
    for (const char* bad : {"counter -bogus", "counter -a", "counter -a x", "counter \"unterminated", "nosuchcommand"}) {
        MStatus status;
        run(bad, &status);
        EXPECT_FALSE(status) << bad;
    }
    EXPECT_EQ(CounterCommand::counter, 1) << "failed commands change nothing";
}

TEST_F(CommandTest, UndoAndRedoOfSetAttrConnectAttrAndCustomCommands)
{
    create("Doubler", "a");
    create("Doubler", "b");
    run("setAttr a.input 5");
    run("connectAttr a.output b.input");
    run("counter -a 7");
    // a.input 5 gives a.output 10, which reaches b.input through the connection, so b.output is
    // 2*10=20.
    EXPECT_EQ(run("getAttr b.output"), "20");
    EXPECT_EQ(host::undoQueueLength(), 3u);

    // The first undo takes back the last step, counter -a 7.
    run("undo");
    EXPECT_EQ(CounterCommand::counter, 0);
    EXPECT_EQ(CounterCommand::sawUndoing, "undoing");
    EXPECT_FALSE(MGlobal::isUndoing());
    run("undo");
    EXPECT_EQ(run("getAttr b.output"), "20") << "a disconnected destination keeps its value";
    run("undo");
    // Once the connection is undone, resetting a.input no longer reaches b, which still shows 20.
    EXPECT_EQ(run("getAttr a.input"), "0");
    EXPECT_EQ(run("getAttr b.output"), "20");
    EXPECT_EQ(host::redoQueueLength(), 3u);

    // Two redos repeat the setAttr and then the connectAttr, and b.output is recomputed to 20
    // again.
    run("redo; redo");
    EXPECT_EQ(run("getAttr a.input"), "5");
    EXPECT_EQ(run("getAttr b.output"), "20");
    run("redo");
    EXPECT_EQ(CounterCommand::counter, 7);
    // A new command ends what could be redone; flushing destroys the commands.
    run("setAttr a.input 1");
    EXPECT_EQ(host::redoQueueLength(), 0u);
    // Flushing empties the queue, so the counter command it held is destroyed.
    host::flushUndoQueue();
    EXPECT_EQ(CounterCommand::live, 0);
    // Queries are not undoable and are not kept.
    run("counter -q -value");
    EXPECT_EQ(host::undoQueueLength(), 0u);
}

TEST_F(CommandTest, DeletingANodeAndUndoingTheDeletion)
{
    MObject a = create("Doubler", "a");
    create("Doubler", "b");
    run("setAttr a.input 4; connectAttr a.output b.input");
    run("delete a");
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(MObjectHandle(a).isValid());
    // Doubler::live is 2 because a is kept alive along with b.
    EXPECT_EQ(Doubler::live, 2) << "the node object lives while the deletion can be undone";
    MPlugArray sources;
    // A new node after the deletion starts with no incoming connection.
    EXPECT_FALSE(plug(create("Doubler", "c"), "input").connectedTo(sources, true, false));
    run("delete c");

    run("undo");  // c comes back
    // b.output: a.input 4 gives a.output 8, so b.input is 8 and b.output 16. After setAttr a.input
    // 1, b.output is 2*2=4.
    run("undo");  // a comes back, connected, with its value
    EXPECT_TRUE(MObjectHandle(a).isValid());
    EXPECT_EQ(run("getAttr a.input"), "4");
    EXPECT_EQ(run("getAttr b.output"), "16");
    run("setAttr a.input 1");
    EXPECT_EQ(run("getAttr b.output"), "4");

    run("delete a");
    host::flushUndoQueue();
    // Flushing destroys the kept deletion and a with it, leaving b and c alive.
    EXPECT_EQ(Doubler::live, 2) << "b and c stay; a is destroyed with its deletion";
}

TEST_F(CommandTest, CreateNodeNamesGetAttrTypeAndMultiInstances)
{
    EXPECT_EQ(run("createNode Doubler"), "doubler1");
    EXPECT_EQ(run("createNode Doubler"), "doubler2");
    // doubler1 is taken, so the requested name gives way to the next free number, 3.
    EXPECT_EQ(run("createNode Doubler -n doubler1"), "doubler3");
    EXPECT_EQ(run("createNode Doubler -n node5"), "node5");

    // Asking for the type of a missing element creates it.
    EXPECT_EQ(run("getAttr -size doubler1.values"), "0");
    EXPECT_EQ(run("getAttr -type doubler1.values[5]"), "double");
    // Asking for values[5] created one element, so the size goes from 0 to 1.
    EXPECT_EQ(run("getAttr -size doubler1.values"), "1");
    EXPECT_EQ(run("getAttr -type doubler1.items[2].weight"), "double");
    EXPECT_EQ(run("getAttr -type doubler1.items"), "TdataCompound");
    EXPECT_EQ(run("getAttr -type doubler1.lazy"), "bool");
    // Elements are listed by index: values[1]=3, then the created values[5]=0.
    EXPECT_EQ(run("setAttr doubler1.values[1] 3; getAttr doubler1.values"), "3 0");
    MStatus status;
    run("removeMultiInstance doubler1.values[5]", &status);
    EXPECT_EQ(status, MS::kSuccess);
    EXPECT_EQ(run("getAttr doubler1.values"), "3");
    run("undo");
    // Undo brings values[5] back, next to values[1].
    EXPECT_EQ(run("getAttr -size doubler1.values"), "2");

    for (const char* bad : {"getAttr nobody.input", "getAttr doubler1.nothing", "setAttr doubler1.output 2",
                            "setAttr doubler1.input", "connectAttr doubler1.input doubler2.values"}) {
        run(bad, &status);
        EXPECT_FALSE(status) << bad;
    }
}

TEST_F(CommandTest, UndoTakesAwayTheElementASetOrAConnectionMade)
{
    create("Doubler", "a");
    create("Doubler", "b");
    run("setAttr b.items[0].weight 1");
    // A child of a new element: undo removes the element, not only the child's value.
    run("setAttr b.items[3].weight 2");
    // Undo removes the element items[3] that the set created, leaving only items[0].
    run("undo");
    EXPECT_EQ(run("getAttr -size b.items"), "1");
    run("connectAttr a.output b.items[4].weight");
    run("undo");
    EXPECT_EQ(run("getAttr -size b.items"), "1");
    // An element that was there stays.
    run("connectAttr a.output b.items[0].weight");
    run("undo");
    EXPECT_EQ(run("getAttr -size b.items"), "1");
}

TEST_F(CommandTest, NestedCommandsAreNotKeptAndTypedResultsReachTheCaller)
{
    create("Doubler", "a");
    run("setAttr a.values[0] 1; setAttr a.values[1] 2");
    host::flushUndoQueue();
    run("addElement a.values[5]");
    // The nested getAttr and removeMultiInstance run with undo off, so only addElement itself is
    // counted.
    EXPECT_EQ(host::undoQueueLength(), 1u) << "only the outer command is kept";
    MDoubleArray values;
    ASSERT_EQ(MGlobal::executeCommand("getAttr a.values", values), MS::kSuccess);
    // The two set elements plus values[5] make three.
    EXPECT_EQ(values.length(), 3u);
    run("undo");
    ASSERT_EQ(MGlobal::executeCommand("getAttr a.values", values), MS::kSuccess);
    EXPECT_EQ(values.length(), 2u);
    run("redo");
    int size = 0;
    ASSERT_EQ(MGlobal::executeCommand("getAttr -size a.values", size), MS::kSuccess);
    EXPECT_EQ(size, 3);
    double input = -1.0;
    ASSERT_EQ(MGlobal::executeCommand("getAttr a.input", input), MS::kSuccess);
    EXPECT_EQ(input, 0.0);
    MStringArray names;
    // The values are doubles, so they cannot be returned as a string array; the call answers
    // kInvalidParameter.
    EXPECT_EQ(MGlobal::executeCommand("getAttr a.values", names), MS::kInvalidParameter);
    MString text;
    ASSERT_EQ(MGlobal::executeCommand("getAttr a.values", text), MS::kSuccess);
    EXPECT_EQ(text, "1 2 0");
}

TEST_F(CommandTest, CommandCallbacksSeeEachCommandBeforeItRuns)
{
    create("Doubler", "a");
    commandsSeen.clear();
    const MCallbackId id = MCommandMessage::addCommandCallback(onCommand);
    ASSERT_NE(id, 0u);
    // The counter is 0 before the first command, and 2 when undo is seen. The structured call
    // arrives as the text "counter -a 3" while the counter is back at 0. The nested getAttr is
    // reported too, with the counter then at 3.
    run("counter -a 2 -n \"say \\\"hi\\\"\"; undo");
    ASSERT_EQ(host::runCommandArgs("counter", {host::CommandArgument::flag("a"), host::CommandArgument::integer(3)}),
              MS::kSuccess);
    run("addElement a.values[1]");
    MStatus status;
    run("nosuchcommand", &status);
    EXPECT_FALSE(status);
    EXPECT_EQ(commandsSeen, std::vector<std::string>({"counter -a 2 -n \"say \\\"hi\\\"\" @0", "undo @2",
                                                      "counter -a 3 @0", "addElement a.values[1] @3",
                                                      "getAttr -type \"a.values[1]\" @3"}))
        << "typed, structured and nested commands, each before it runs; none for an unknown name";

    ASSERT_EQ(MMessage::removeCallback(id), MS::kSuccess);
    run("counter -a 1");
    // After removeCallback the next command adds nothing, so five entries remain.
    EXPECT_EQ(commandsSeen.size(), 5u);
}

TEST_F(CommandTest, SelectionListsFindPlugsByTheirCommandLanguageName)
{
    create("Doubler", "a");
    MSelectionList list;
    ASSERT_EQ(list.add("a.items[2].weight"), MS::kSuccess);
    ASSERT_EQ(list.add("a"), MS::kSuccess);
    ASSERT_EQ(list.length(), 2u);

    MPlug plug;
    ASSERT_EQ(list.getPlug(0, plug), MS::kSuccess);
    // The plug is named with the short forms of its attributes, although it was added by their
    // long names.
    EXPECT_EQ(plug.name(), "a.it[2].w");
    EXPECT_TRUE(plug == Doubler::weight);
    EXPECT_TRUE(plug.isChild());
    EXPECT_EQ(plug.parent().logicalIndex(), 2u);
    MObject node;
    ASSERT_EQ(list.getDependNode(0, node), MS::kSuccess);
    EXPECT_EQ(MFnDependencyNode(node).name(), "a");
    EXPECT_EQ(list.getPlug(1, plug), MS::kInvalidParameter) << "a node is no plug";

    for (const char* bad : {"a.nothing", "nobody.input", "a.input[1]", "a.values[x]"})
        EXPECT_EQ(list.add(bad), MS::kInvalidParameter) << bad;
    EXPECT_EQ(list.length(), 2u);
}

// undoInfo documentation: with -infinity off, steps older than -length are dropped; a dropped
// deletion takes its node with it. flushUndo empties both queues.
TEST_F(CommandTest, AFiniteUndoQueueDropsItsOldestStepsAndWhatTheyKept)
{
    create("Doubler", "a");
    create("Doubler", "b");
    host::flushUndoQueue();
    run("delete a");
    run("counter -a 1");
    run("counter -a 2");
    // The three steps are: delete a, counter 1 and counter 2.
    EXPECT_EQ(run("undoInfo -q"), "3");
    EXPECT_EQ(Doubler::live, 2) << "a is kept while its deletion can be undone";
    // Shrinking to two steps drops the oldest step, the deletion, so a is destroyed at once.
    run("undoInfo -infinity off -length 2");
    EXPECT_EQ(run("undoInfo -q"), "2");
    EXPECT_EQ(Doubler::live, 1) << "the dropped deletion destroyed a";
    run("undo");
    // These undos take back counter 2 and then counter 1, bringing the counter to 0; the third has
    // nothing left to undo.
    run("undo");
    run("undo");  // nothing left: the deletion of a cannot be undone
    EXPECT_EQ(CounterCommand::counter, 0);
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"b"}));
    run("redo");
    EXPECT_EQ(CounterCommand::counter, 1);
    // The redo put counter 1 back on the queue, so it holds one step.
    EXPECT_EQ(run("undoInfo -q"), "1");
    run("flushUndo");
    EXPECT_EQ(run("undoInfo -q"), "0");
    EXPECT_EQ(host::redoQueueLength(), 0u);
    EXPECT_EQ(CounterCommand::live, 0);
    // Turning -infinity back on leaves the stored -length of 2 unchanged.
    run("undoInfo -in on");
    EXPECT_EQ(run("undoInfo -q -infinity"), "1");
    EXPECT_EQ(run("undoInfo -q -l"), "2");
}

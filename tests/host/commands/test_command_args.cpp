// Structured command calls: a command by name with typed arguments that are never read as
// command text; results, errors, and plug-in commands through both paths.
#include "graph/test_graph_nodes.h"

#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

#include <cmath>

using namespace graphtest;
using host::CommandArgument;

namespace {

// Records the string and number it was given; undoable: adds -amount to a total.
class RecordCommand : public MPxCommand {
public:
    // Static so the test can read it after the host has made and dropped instances; SetUp resets
    // it. Do and redo add -amount, undo subtracts it.
    static int total;
    // The last -note value given to any instance; empty when no call passed one.
    static std::string note;
    static void* creator() { return new RecordCommand(); }
    // The bad-call cases rely on these types: a string "4" or 1.5 for the long -amount, and 2 for
    // the boolean -enabled, are all refused.
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-a", "-amount", MSyntax::kLong);
        syntax.addFlag("-s", "-scale", MSyntax::kDouble);
        syntax.addFlag("-n", "-note", MSyntax::kString);
        syntax.addFlag("-on", "-enabled", MSyntax::kBoolean);
        syntax.setObjectType(MSyntax::kStringObjects, 0, 2);
        return syntax;
    }
    // Each object is appended to the result as a string. A boolean result is set only when
    // -enabled comes with no objects. The total changes only through redoIt, so do and redo share
    // one path.
    MStatus doIt(const MArgList& args) override
    {
        MStatus status;
        MArgDatabase db(syntax(), args, &status);
        // A refused parse returns before the total is touched, which keeps total at 0 in the
        // bad-call test.
        if (!status) return status;
        if (db.isFlagSet("-note")) note = db.flagArgumentString("-note", 0).str();
        MStringArray objects;
        db.getObjects(objects);
        for (unsigned int i = 0; i < objects.length(); ++i) appendToResult(objects[i]);
        db.getFlagArgument("-a", 0, amount_);
        if (db.isFlagSet("-enabled") && objects.length() == 0) setResult(db.flagArgumentBool("-enabled", 0));
        return redoIt();
    }
    MStatus redoIt() override
    {
        total += amount_;
        return MS::kSuccess;
    }
    // Subtracts the amount this instance stored, so undo reverses exactly its own redoIt.
    MStatus undoIt() override
    {
        total -= amount_;
        return MS::kSuccess;
    }
    // Makes the host keep the instance for undo, which the undo-queue length checks count.
    bool isUndoable() const override { return true; }

private:
    int amount_ = 0;
};

int RecordCommand::total = 0;
std::string RecordCommand::note;

class CommandArgsTest : public GraphTest {
protected:
    // The statics outlive each test, so they are reset here, and the command is registered again
    // under the test's plug-in.
    void SetUp() override
    {
        GraphTest::SetUp();
        RecordCommand::total = 0;
        RecordCommand::note.clear();
        MFnPlugin plugin(host::pluginObject("argstest"));
        ASSERT_EQ(plugin.registerCommand("record", RecordCommand::creator, RecordCommand::newSyntax), MS::kSuccess);
    }

    static MStatus call(const std::string& command, const std::vector<CommandArgument>& args,
                        host::CommandResult* result = nullptr, std::string* error = nullptr)
    {
        return host::runCommandArgs(command, args, result, error);
    }
};

// Flag names may be given with or without the leading dash, as the tests pass both "note" and
// "-n"; errors show the dashed form, such as '-bogus'.
CommandArgument flag(const char* name) { return CommandArgument::flag(name); }
CommandArgument str(const std::string& text) { return CommandArgument::string(text); }

}  // namespace

TEST_F(CommandArgsTest, ANameWithBlanksQuotesOrSemicolonsIsOneArgumentAndRunsNothingElse)
{
    const char* const hostile[] = {
        "a b", "x\"; createNode Doubler -n evil; \"", "x; delete keep", "-note", "tab\there", "\\\" ;",
    };
    create("Doubler", "keep");
    for (const char* name : hostile) {
        SCOPED_TRACE(name);
        host::CommandResult result;
        // As a command argument (an object) and as a flag's string value.
        ASSERT_EQ(call("record", {flag("note"), str(name), str(name)}, &result), MS::kSuccess);
        EXPECT_EQ(RecordCommand::note, name);
        EXPECT_EQ(result.strings, std::vector<std::string>{name});
        // As a node name the whole text is the name, which no node may have: nothing is made.
        std::string error;
        EXPECT_FALSE(call("createNode", {flag("-n"), str(name), str("Doubler")}, &result, &error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // As an object or plug name it names no node: a failure, nothing run.
        EXPECT_FALSE(call("delete", {str(name)}, nullptr, &error));
        EXPECT_NE(error.find("No object matches name: " + std::string(name)), std::string::npos) << error;
        EXPECT_FALSE(call("getAttr", {str(std::string(name) + ".input")}, nullptr, &error));
        EXPECT_NE(error.find("No object matches name"), std::string::npos) << error;
    }
    // Only "keep" exists at the end, so no createNode or delete embedded in a name ever ran.
    EXPECT_EQ(host::nodeNames(), std::vector<std::string>{"keep"}) << "no second command ran";
}

TEST_F(CommandArgsTest, TypedValuesReachBuiltinAndPluginCommands)
{
    create("Doubler", "a");
    host::CommandResult result;
    ASSERT_EQ(call("setAttr", {str("a.input"), CommandArgument::number(2.5)}), MS::kSuccess);
    // getAttr returns a single double as a scalar, with isArray false.
    ASSERT_EQ(call("getAttr", {str("a.output")}, &result), MS::kSuccess);
    EXPECT_EQ(result.kind, host::CommandResult::Kind::Double);
    EXPECT_EQ(result.doubles, std::vector<double>{5.0});
    EXPECT_FALSE(result.isArray);

    // Mixes long flags (amount, on) with a short one (s). The total gains 4, and the result comes
    // from -enabled because no objects were passed.
    ASSERT_EQ(call("record", {flag("amount"), CommandArgument::integer(4), flag("s"), CommandArgument::number(0.5),
                              flag("on"), CommandArgument::boolean(true)},
                   &result),
              MS::kSuccess);
    EXPECT_EQ(RecordCommand::total, 4);
    EXPECT_EQ(result.kind, host::CommandResult::Kind::Int);
    EXPECT_TRUE(result.isBool) << "a boolean result tells itself apart from an int";
    EXPECT_EQ(result.ints, std::vector<int>{1});
    // Both paths keep the command for undo.
    EXPECT_EQ(host::undoQueueLength(), 2u);
    // Undo removes the 4 added by record, and the text-command path then adds 3 through the same
    // command.
    ASSERT_EQ(call("undo", {}), MS::kSuccess);
    EXPECT_EQ(RecordCommand::total, 0);
    host::runCommand("record -a 3");
    EXPECT_EQ(RecordCommand::total, 3);
}

// Each case must fail with an error containing its text and leave the total, a.input and the undo
// queue unchanged. Strings such as "4" or "7" are not coerced to numbers.
TEST_F(CommandArgsTest, BadCallsFailWithTheCommandsMessageAndChangeNothing)
{
    create("Doubler", "a");
    host::runCommand("setAttr a.input 3");
    struct Case {
        std::string command;
        std::vector<CommandArgument> args;
        const char* message;
    };
    const Case cases[] = {
        {"noSuchCommand", {}, "noSuchCommand"},
        {"record", {flag("bogus")}, "Invalid flag '-bogus'"},
        {"record", {flag("amount"), str("4")}, "Invalid argument '4'"},
        {"record", {flag("amount"), CommandArgument::number(1.5)}, "Invalid argument"},
        {"record", {flag("enabled"), CommandArgument::integer(2)}, "Invalid argument"},
        {"record", {flag("a b")}, "Invalid flag"},
        {"setAttr", {str("a.input"), CommandArgument::number(std::nan(""))}, "Invalid value"},
        {"setAttr", {str("nobody.input"), CommandArgument::number(1)}, "No object matches name: nobody.input"},
        {"setAttr", {str("a.input"), flag("type"), str("string"), str("text")}, "setAttr"},
        {"setAttr", {str("a.input"), str("7")}, "setAttr"},
        {"getAttr", {str("a.nothing")}, "nothing"},
    };
    // Measured after the setAttr above, so the final comparison sees only what the failing cases
    // might have queued.
    const size_t queued = host::undoQueueLength();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.message);
        std::string error;
        EXPECT_FALSE(call(c.command, c.args, nullptr, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_EQ(RecordCommand::total, 0);
    // Still 3 from the text-command setAttr before the cases ran.
    EXPECT_EQ(run("getAttr a.input"), "3");
    EXPECT_EQ(host::undoQueueLength(), queued);
}

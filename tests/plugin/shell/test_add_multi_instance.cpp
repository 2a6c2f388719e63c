/*
 * Tests the TendrixUndoableAddMultiInstance command against a test node whose sparse array
 * n.values starts with elements 0 and 1. SetUp registers the node type, the command under test and
 * RecordArgument in a plugin, then creates node n. Each test runs command lines through
 * host::runCommand and reads the existing elements back with elements(). The cases check that undo
 * and redo remove and re-add only an element the command created, and that a quoted plug text
 * reaches a command as one unchanged argument and runs nothing else. They also check that a wrong
 * argument count fails with one message and no undo entry.
 */
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/TendrixUndoableAddMultiInstance.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A node with a sparse array of numbers and a plain output to connect from.
class MultiTestNode : public MPxNode {
public:
    static void* creator() { return new MultiTestNode(); }
    static MStatus initialize()
    {
        // values is a sparse array input, so a single element such as values[5] can exist without
        // the ones between it and 1; a failed status ends initialize before source is added.
        MStatus status = createDoubleAttribute(values, addAttribute, "values", "v", 0.0, AttrArrayInput());
        if (!status) return status;
        return createDoubleAttribute(source, addAttribute, "source", "src", 0.0, AttrInput());
    }
    static MObject values;
    static MObject source;
};
MObject MultiTestNode::values;
MObject MultiTestNode::source;

// Keeps the one argument it was given, to see what a command line hands on.
class RecordArgument : public MPxCommand {
public:
    static void* creator() { return new RecordArgument(); }
    MStatus doIt(const MArgList& args) override
    {
        arguments.clear();
        // Cleared first so the vector holds only the latest call's arguments, each copied as text
        // for comparison with the string a test quoted.
        for (unsigned int i = 0; i < args.length(); ++i) arguments.push_back(args.asString(i).asChar());
        return MS::kSuccess;
    }
    static std::vector<std::string> arguments;
};
std::vector<std::string> RecordArgument::arguments;

class AddMultiInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        MFnPlugin plugin(host::pluginObject("multiInstanceTests"));
        ASSERT_TRUE(plugin.registerNode("multiTestNode", MTypeId(0x7F000, 2), MultiTestNode::creator,
                                        MultiTestNode::initialize));
        ASSERT_TRUE(plugin.registerCommand(TendrixUndoableAddMultiInstance::kCommandName,
                                           TendrixUndoableAddMultiInstance::creator));
        ASSERT_TRUE(plugin.registerCommand("recordArgument", RecordArgument::creator));
        ASSERT_TRUE(host::runCommand("createNode multiTestNode -n n"));
        // Every test starts from existing elements 0 and 1, the baseline {0, 1} that the
        // expectations compare against.
        ASSERT_TRUE(host::runCommand("setAttr n.values[0] 1; setAttr n.values[1] 2"));
    }

    static MPlug plugNamed(const char* name)
    {
        MSelectionList list;
        MPlug plug;
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a void function; on a bad
        // name the returned plug stays null.
        EXPECT_TRUE(list.add(name)) << name;
        list.getPlug(0, plug);
        return plug;
    }

    // Logical indices of the existing elements of n.values.
    static std::vector<int> elements()
    {
        MIntArray indices;
        // Indices come back in ascending logical order, e.g. {0, 1, 5} after adding values[5].
        plugNamed("n.values").getExistingArrayAttributeIndices(indices);
        std::vector<int> result;
        for (unsigned int i = 0; i < indices.length(); ++i) result.push_back(indices[i]);
        return result;
    }

    host::Session session;
};

TEST_F(AddMultiInstance, CreatesTheElementUndoRemovesItRedoAddsItAgain)
{
    // Element 5 is new, so each undo must remove it and each redo must create it again.
    ASSERT_TRUE(host::runCommand("TendrixUndoableAddMultiInstance n.values[5]"));
    EXPECT_EQ(elements(), (std::vector<int>{0, 1, 5}));
    ASSERT_TRUE(host::runCommand("undo"));
    EXPECT_EQ(elements(), (std::vector<int>{0, 1}));
    ASSERT_TRUE(host::runCommand("redo"));
    EXPECT_EQ(elements(), (std::vector<int>{0, 1, 5}));
    ASSERT_TRUE(host::runCommand("undo"));
    EXPECT_EQ(elements(), (std::vector<int>{0, 1}));
}

TEST_F(AddMultiInstance, UndoLeavesAnElementThatWasAlreadyThere)
{
    ASSERT_TRUE(host::runCommand("createNode multiTestNode -n up; setAttr up.source 7"));
    ASSERT_TRUE(host::runCommand("connectAttr up.source n.values[1]"));
    // Element 1 already exists and is driven by up.source, so the command has nothing to create.
    ASSERT_TRUE(host::runCommand("TendrixUndoableAddMultiInstance \"n.values[1]\""));
    ASSERT_TRUE(host::runCommand("undo"));
    // Undo keeps element 1, its value 7 from the connection, and the connection itself.
    EXPECT_EQ(elements(), (std::vector<int>{0, 1}));
    host::CommandResult result;
    ASSERT_TRUE(host::runCommand("getAttr n.values[1]", &result));
    EXPECT_EQ(result.text(), "7");
    EXPECT_EQ(plugNamed("n.values[1]").source(), plugNamed("up.source"));
}

TEST_F(AddMultiInstance, ThePlugTextCanOnlyEverNameAPlug)
{
    // Whatever the text holds, it reaches the command as one argument, unchanged.
    const char* texts[] = {"n.values[2]", "a\"b", "back\\slash", "semi;colon", "line\nbreak", "tab\there",
                           "\\\"; setAttr n.values[0] 99; \"", "end\\"};
    // Each text holds a quote, backslash, semicolon or control character; a single recorded
    // argument equal to the text shows the quoting kept it whole.
    for (const char* text : texts) {
        ASSERT_TRUE(MGlobal::executeCommand("recordArgument " + quotedCommandString(text))) << text;
        EXPECT_EQ(RecordArgument::arguments, std::vector<std::string>{text});
    }

    // A plug text that tries to end the literal runs nothing else, on doIt or on undo.
    ASSERT_TRUE(host::runCommand("TendrixUndoableAddMultiInstance \"n.values[0]\\\"; setAttr n.values[0] 99; \\\"\""));
    // The text embeds a setAttr that would put 99 into element 0; value 1 and the unchanged {0, 1}
    // show it never ran, and undo leaves the already existing element 0.
    host::runCommand("undo");
    host::CommandResult result;
    ASSERT_TRUE(host::runCommand("getAttr n.values[0]", &result));
    EXPECT_EQ(result.text(), "1");
    EXPECT_EQ(elements(), (std::vector<int>{0, 1}));
}

TEST_F(AddMultiInstance, NeedsExactlyOneArgument)
{
    for (const char* line :
         {"TendrixUndoableAddMultiInstance", "TendrixUndoableAddMultiInstance n.values[3] n.values[4]"}) {
        host::clearMessageLog();
        // A failed command must add nothing to the undo queue and leave the elements as they were.
        const size_t before = host::undoQueueLength();
        EXPECT_EQ(host::runCommand(line), MS::kFailure) << line;
        ASSERT_EQ(host::messageLog().size(), 1u);
        EXPECT_EQ(host::messageLog()[0].text, "Wrong number of arguments to TendrixUndoableAddMultiInstance");
        EXPECT_EQ(host::undoQueueLength(), before);
        EXPECT_EQ(elements(), (std::vector<int>{0, 1}));
    }
}

}  // namespace

// Commands from several threads run one at a time: threads that create, set, connect, read
// and delete nodes in the one scene, some through a command that runs commands itself, each
// read back what they wrote, and the scene ends as it began.
#include "graph/test_graph_nodes.h"

#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace graphtest;

namespace {

// setAndRead node value: sets node.input through a nested command and answers node.output,
// read through another; the nested commands run on the thread that holds the scene.
class SetAndReadCommand : public MPxCommand {
public:
    static void* creator() { return new SetAndReadCommand; }
    MStatus doIt(const MArgList& args) override
    {
        const MString node = args.asString(0);
        MStatus status = MGlobal::executeCommand("setAttr " + node + ".input " + args.asString(1));
        if (!status) return status;
        double output = 0.0;
        status = MGlobal::executeCommand("getAttr " + node + ".output", output);
        if (status) setResult(output);
        return status;
    }
};

class CommandThreads : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        MFnPlugin plugin(host::pluginObject("graphtest"));
        ASSERT_EQ(plugin.registerCommand("setAndRead", SetAndReadCommand::creator), MS::kSuccess);
    }
};

// Runs a command; its result as text, or "failed: <command>" in `failures`.
std::string runOrNote(const std::string& command, std::vector<std::string>& failures)
{
    host::CommandResult result;
    if (!host::runCommand(command, &result)) failures.push_back("failed: " + command);
    return result.text();
}

// One thread's share: a while of create, set, connect, read and delete on nodes of its own.
void issueCommands(int thread, std::vector<std::string>& failures)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(400);
    const int leastRounds = 20;
    for (int round = 0; round < leastRounds || Clock::now() < end; ++round) {
        const int value = (round * 7 + thread) % 50;
        const std::string doubler = runOrNote("createNode Doubler -n worker" + std::to_string(thread) + "_#", failures);
        const std::string driver = runOrNote("createNode transform", failures);
        const std::string nested = runOrNote("setAndRead " + doubler + " " + std::to_string(value), failures);
        if (nested != std::to_string(2 * value)) failures.push_back("setAndRead gave " + nested);
        runOrNote("connectAttr " + driver + ".tx " + doubler + ".input", failures);
        runOrNote("setAttr " + driver + ".tx " + std::to_string(value + 1), failures);
        const std::string output = runOrNote("getAttr " + doubler + ".output", failures);
        if (output != std::to_string(2 * (value + 1))) failures.push_back("getAttr gave " + output);
        runOrNote("ls -type Doubler", failures);
        runOrNote("delete " + doubler + " " + driver, failures);
        if (failures.size() > 10) return;
    }
}

}  // namespace

TEST_F(CommandThreads, CommandsFromTwoThreadsRunOneAtATime)
{
    const std::string before = run("ls -l");
    std::vector<std::string> failures[2];
    std::thread first(issueCommands, 0, std::ref(failures[0]));
    std::thread second(issueCommands, 1, std::ref(failures[1]));
    first.join();
    second.join();
    for (const auto& thread : failures) EXPECT_TRUE(thread.empty()) << thread.front();
    EXPECT_EQ(run("ls -l"), before);
    // Both threads' commands are on the one undo queue, and undo takes them all back.
    while (host::undoQueueLength() > 0) ASSERT_TRUE(host::runCommand("undo"));
    EXPECT_EQ(run("ls -l"), before);
}

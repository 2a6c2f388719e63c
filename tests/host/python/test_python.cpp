// Python through MGlobal on the interpreter the host starts in a C++ process, the idle queue
// and the other MGlobal services.
#include <host/Session.h>
#include <maya/MGlobal.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class Python : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so a host without Python
        // shows up as one failure carrying the reason, not as a run of failed commands.
        ASSERT_TRUE(host::pythonAvailable(&error)) << error;
    }
    // A member is built before SetUp runs. It lives for the whole test, so each test gets a fresh
    // batch-mode session.
    host::Session session{MGlobal::kBatch};
};

TEST_F(Python, StringResultIsTheValueOfTheLastExpression)
{
    struct Case {
        const char* command;
        const char* result;
    };
    // The cases cover the shape of the result. An expression gives its text, and a
    // newline-separated block gives the value of its last line. An assignment or None gives empty
    // text, and non-ASCII text comes back as UTF-8 bytes.
    const Case cases[] = {
        {"1 + 2", "3"},
        {"'text'", "text"},
        {"import os.path; os.path.dirname('/a/b/c.py')", "/a/b"},
        {"values = [1, 2]\nvalues.append(3)\nvalues", "[1, 2, 3]"},
        {"hosttest_unused = 4", ""},
        {"None", ""},
        {"'\\u00e9t\\u00e9'", "\xc3\xa9t\xc3\xa9"},
    };
    for (const Case& c : cases) {
        MStatus status;
        EXPECT_EQ(MGlobal::executePythonCommandStringResult(c.command, false, false, &status), c.result) << c.command;
        EXPECT_EQ(status, MStatus::kSuccess) << c.command;
        // Seeding "stale" proves that this overload overwrites its output even when the answer is
        // empty, as for "None".
        MString result("stale");
        // Each command runs a second time here. The "values" case rebuilds its list before
        // appending, so it still reads [1, 2, 3] and not [1, 2, 3, 3].
        EXPECT_EQ(MGlobal::executePythonCommand(c.command, result), MStatus::kSuccess);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Python, ExceptionsPrintTheirTracebackAndFail)
{
    struct Case {
        const char* command;
        const char* printed;
        // Bad() evaluates without error. Only str() on it raises, so the plain call, which never
        // asks for text, succeeds.
        bool onlyAsText;  // fails only where the value is turned into text
    };
    // SystemExit is reported as a failed command like any other exception. The test process goes
    // on past it.
    const Case cases[] = {
        {"1 / 0", "ZeroDivisionError: division by zero", false},
        {"import hosttest_no_such_module", "ModuleNotFoundError: No module named 'hosttest_no_such_module'", false},
        {"def broken(:", "SyntaxError", false},
        {"raise SystemExit(3)", "SystemExit: 3", false},
        {"class Bad:\n    def __str__(self): raise ValueError('no text')\nBad()", "ValueError: no text", true},
    };
    for (const Case& c : cases) {
        for (bool stringResult : {false, true}) {
            // The text-only case is skipped for the plain call, because it would succeed there.
            if (c.onlyAsText && !stringResult) continue;
            SCOPED_TRACE(c.command);
            // Capture has to start before the command runs and be collected before the next
            // iteration starts a new one, because the traceback is written to standard error.
            testing::internal::CaptureStderr();
            MStatus status;
            MString result;
            if (stringResult) {
                result = MGlobal::executePythonCommandStringResult(c.command, false, false, &status);
            } else {
                status = MGlobal::executePythonCommand(c.command);
            }
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(status, MStatus::kFailure);
            EXPECT_EQ(result, "");
            EXPECT_NE(err.find(c.printed), std::string::npos) << err;
        }
    }
    // The interpreter goes on working, and the failures left nothing in the message log.
    EXPECT_EQ(MGlobal::executePythonCommandStringResult("2 * 21"), "42");
    // Tracebacks go to standard error only. None of the ten failing runs above may add an entry to
    // the host's message log.
    EXPECT_TRUE(host::messageLog().empty());
}

TEST_F(Python, CommandsShareTheMainNamespace)
{
    ASSERT_TRUE(MGlobal::executePythonCommand("hosttest_value = 41"));
    EXPECT_EQ(MGlobal::executePythonCommandStringResult("hosttest_value + 1"), "42");
    // Reading the value back through the __main__ module shows that commands run in that module's
    // globals and not in a private dictionary.
    EXPECT_EQ(MGlobal::executePythonCommandStringResult("import __main__; __main__.hosttest_value"), "41");
}

TEST_F(Python, AnyThreadCanRunPython)
{
    // The vector is sized before any thread starts, so it never reallocates. Each thread writes
    // only its own slot, so no lock is needed.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([i, &results] {
            // Thread i sums 0..1000*(i+1)-1. For i = 0 this is sum(range(1000)) = 499500.
            std::string command = "sum(range(" + std::to_string(1000 * (i + 1)) + "))";
            results[i] = MGlobal::executePythonCommandStringResult(command.c_str()).str();
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
        long n = 1000L * (i + 1);
        // This is n*(n-1)/2 in long. For the last thread, n = 4000 gives 7998000.
        EXPECT_EQ(results[i], std::to_string(n * (n - 1) / 2));
    }
}

TEST_F(Python, IdleWorkRunsInOrderWhenFlushed)
{
    ASSERT_TRUE(MGlobal::executePythonCommand("hosttest_idle = []"));
    EXPECT_EQ(MGlobal::executePythonCommandOnIdle("hosttest_idle.append('first')"), MStatus::kSuccess);
    // Queuing succeeds even though this command will raise. The error only appears when the queue
    // is flushed, on standard error.
    EXPECT_EQ(MGlobal::executePythonCommandOnIdle("hosttest_idle.append(1 / 0)"), MStatus::kSuccess);
    // This queued task adds another Python command while it is itself running during a flush.
    host::addIdleTask([] { MGlobal::executePythonCommandOnIdle("hosttest_idle.append('queued while idle')"); });
    EXPECT_EQ(MGlobal::executePythonCommandOnIdle("hosttest_idle.append('last')"), MStatus::kSuccess);
    // Four entries are queued: three Python commands and the task.
    EXPECT_EQ(host::idleTaskCount(), 4u);
    // Nothing has run yet, because queued work waits for a flush.
    EXPECT_EQ(MGlobal::executePythonCommandStringResult("hosttest_idle"), "[]");

    testing::internal::CaptureStderr();
    // Five entries run: the four queued ones plus the one the task added mid-flush. The added
    // entry joins the tail, after 'last', and the ZeroDivisionError does not stop the entries
    // after it.
    EXPECT_EQ(session.flushIdle(), 5u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ZeroDivisionError"), std::string::npos) << err;
    EXPECT_EQ(MGlobal::executePythonCommandStringResult("hosttest_idle"), "['first', 'last', 'queued while idle']");
    EXPECT_EQ(session.flushIdle(), 0u);

    // A new session starts with an empty queue.
    MGlobal::executePythonCommandOnIdle("hosttest_idle.append('dropped')");
    // Starting a session again drops the 'dropped' command that was still waiting.
    host::startSession(MGlobal::kBatch);
    EXPECT_EQ(host::idleTaskCount(), 0u);
}

// This test uses no fixture, because it needs no Python, and it makes its own session.
TEST(HostState, StateFlagsAndCommandSeam)
{
    host::Session session(MGlobal::kBatch);
    EXPECT_EQ(MGlobal::mayaState(), MGlobal::kBatch);
    // setMayaState overrides the mode the session was started with.
    host::setMayaState(MGlobal::kBaseUIMode);
    EXPECT_EQ(MGlobal::mayaState(), MGlobal::kBaseUIMode);

    EXPECT_FALSE(MGlobal::isUndoing() || MGlobal::isRedoing());
    host::setUndoing(true);
    EXPECT_TRUE(MGlobal::isUndoing());
    host::setRedoing(true);
    EXPECT_TRUE(MGlobal::isRedoing());

    // With no executor installed, a command fails. The error names only the first word of the
    // command line.
    MStatus unknown = MGlobal::executeCommand("hostTestCommand -flag");
    EXPECT_EQ(unknown, MStatus::kFailure);
    EXPECT_EQ(unknown.errorString(), "unknown command: hostTestCommand");

    std::string seen;
    // The executor receives the command text, an optional result, and the display and undo flags.
    // The result is null for the overload without a result argument, so it is checked before
    // writing.
    host::setCommandExecutor([&](const MString& command, MString* result, bool display, bool undo) {
        seen = command.str() + (display ? " display" : "") + (undo ? " undo" : "");
        if (result) *result = "done";
        return MStatus(MStatus::kSuccess);
    });
    EXPECT_EQ(MGlobal::executeCommand("first", true, false), MStatus::kSuccess);
    EXPECT_EQ(seen, "first display");
    MString result;
    EXPECT_EQ(MGlobal::executeCommand("second", result, false, true), MStatus::kSuccess);
    EXPECT_EQ(seen, "second undo");
    EXPECT_EQ(result, "done");
    // Removing the executor restores the failing default for anything run after this test.
    host::setCommandExecutor(nullptr);

    // Stopping the session clears the undo and redo flags set above.
    session.stop();
    EXPECT_FALSE(MGlobal::isUndoing() || MGlobal::isRedoing());
}

}  // namespace

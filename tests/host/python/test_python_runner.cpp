// The hostpy launcher: scripts and -c commands in a host session, their arguments and exit
// status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct RunResult {
    int status;
    std::string output;  // standard output and standard error together
};

// Runs HOST_RUNNER, a macro defined outside this file, through the shell with the arguments
// appended as they are, so callers write shell quoting. The 2>&1 merges standard error into the
// captured text.
RunResult runHostpy(const std::string& arguments)
{
    std::string command = std::string(HOST_RUNNER) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // The status stays -1 when popen fails, and is set to -1 when the child ends by a signal
    // rather than by exiting.
    RunResult run{-1, ""};
    if (!pipe) return run;
    char buffer[4096];
    // The pipe is read to its end before pclose waits, so the child never blocks on a full pipe.
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    // WEXITSTATUS holds a meaning only for a normal exit, which WIFEXITED checks first.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(PythonRunner, RunsCommandsWithTheirArgumentsAndExitStatus)
{
    struct Case {
        std::string arguments;
        int status;
        std::string printed;
    };
    // As in python, argv[0] is '-c'. A string given to sys.exit is printed and gives status 1, an
    // uncaught exception gives 1, and missing arguments give usage with 2. An empty expected text
    // always matches.
    const Case cases[] = {
        {"-c 'import sys; print(sys.argv, __name__)' a \"b c\"", 0, "['-c', 'a', 'b c'] __main__"},
        {"-c 'raise SystemExit(4)'", 4, ""},
        {"-c 'import sys; sys.exit(\"stopped\")'", 1, "stopped"},
        {"-c '1 / 0'", 1, "ZeroDivisionError: division by zero"},
        {"-c 'print(\"it\\x27s\\\\n\")'", 0, "it's\\n"},  // backslashes in the source survive
        {"/nonexistent/script.py", 1, "FileNotFoundError"},
        {"", 2, "usage: hostpy"},
        // The session runs interactive only when asked to.
        {"-c 'from maya import _host; print(\"interactive\", _host.session_interactive())'", 0, "interactive False"},
        {"--interactive -c 'from maya import _host; print(\"interactive\", _host.session_interactive())'", 0,
         "interactive True"},
        {"--interactive", 2, "usage: hostpy [--interactive]"},
    };
    for (const Case& c : cases) {
        RunResult run = runHostpy(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.printed), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

TEST(PythonRunner, RunsScriptsAsMainBesideTheirModules)
{
    // mkdtemp replaces the XXXXXX in this buffer with the created directory's name.
    char directory[] = "/tmp/hostpy_testXXXXXX";
    ASSERT_TRUE(mkdtemp(directory));
    const std::string dir = directory;
    std::ofstream(dir + "/hostpy_helper.py") << "VALUE = 'helper'\n";
    std::ofstream(dir + "/main.py") << "import os, sys, hostpy_helper\n"
                                       "print(os.path.basename(__file__), sys.argv[1:], hostpy_helper.VALUE)\n"
                                       "if __name__ == '__main__':\n"
                                       "    sys.exit(7)\n";
    // The import of hostpy_helper works only if the script's directory is on sys.path. Exit 7 is
    // reached only when __name__ is '__main__'.
    RunResult run = runHostpy(dir + "/main.py one");
    EXPECT_EQ(run.status, 7) << run.output;
    EXPECT_NE(run.output.find("main.py ['one'] helper"), std::string::npos) << run.output;
    // The EXPECTs above do not return, so cleanup always runs once the directory exists.
    std::remove((dir + "/hostpy_helper.py").c_str());
    std::remove((dir + "/main.py").c_str());
    std::remove(dir.c_str());
}

}  // namespace

// A process may end with a session still running and work on the undo queue: its exit is
// clean (no abort in static destruction).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

TEST(SessionExit, AProcessEndingWithCommandsOnTheUndoQueueExitsCleanly)
{
    int status = std::system(HOST_EXIT_CHILD);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

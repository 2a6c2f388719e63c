#include "plugin/shell/ProcessFlags.h"
#include "plugin/shell/TendrixStatus.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class TendrixStatusCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        setRebindMode(false);
        resetPaintingError();
        MFnPlugin plugin(host::pluginObject("statusTests"));
        ASSERT_TRUE(plugin.registerCommand(TendrixStatus::kCommandName, TendrixStatus::creator,
                                           TendrixStatus::newSyntax));
    }
    void TearDown() override
    {
        setRebindMode(false);
        resetPaintingError();
    }

    // The command's result as the command language prints it ("" for none).
    std::string run(const std::string& line)
    {
        MString result;
        EXPECT_TRUE(MGlobal::executeCommand(line.c_str(), result)) << line;
        return result.asChar();
    }

    host::Session session;
};

TEST_F(TendrixStatusCommand, RebindModeIsSetAndQueried)
{
    EXPECT_EQ(run("TendrixStatus -q -rebindMode"), "0");
    EXPECT_FALSE(getRebindMode());
    run("TendrixStatus -internalSetRebindMode true");
    EXPECT_TRUE(getRebindMode());
    EXPECT_EQ(run("TendrixStatus -q -r"), "1");
    run("TendrixStatus -isr false");
    EXPECT_FALSE(getRebindMode());
}

TEST_F(TendrixStatusCommand, PaintingErrorIsQueriedAndResetUnderItsLock)
{
    // Painting raises the flag from wherever it runs.
    std::vector<std::thread> painters;
    for (int i = 0; i < 4; ++i) painters.emplace_back(setPaintingErrorOccurred);
    for (std::thread& t : painters) t.join();
    EXPECT_EQ(run("TendrixStatus -q -paintingErrorOccurred"), "1");
    EXPECT_EQ(run("TendrixStatus -q -peo"), "1");
    run("TendrixStatus -resetPaintingError");
    EXPECT_EQ(run("TendrixStatus -q -peo"), "0");
    EXPECT_FALSE(paintingErrorOccurred());
}

TEST_F(TendrixStatusCommand, TheFirstFlagInItsModeWinsAndOthersDoNothing)
{
    setPaintingErrorOccurred();
    const struct {
        const char* line;
        const char* result;
        bool rebindAfter;
        bool paintingErrorAfter;
    } cases[] = {
        // Query mode: rebind mode is tested before the painting error.
        {"TendrixStatus -q -rebindMode -paintingErrorOccurred", "0", false, true},
        {"TendrixStatus -q -paintingErrorOccurred -rebindMode", "0", false, true},
        // Without a flag, or with a query flag outside query mode, nothing happens.
        {"TendrixStatus -q", "", false, true},
        {"TendrixStatus", "", false, true},
        {"TendrixStatus -rebindMode", "", false, true},
        // Edit flags are ignored in query mode.
        {"TendrixStatus -q -resetPaintingError", "", false, true},
        // Setting the rebind mode wins over the reset.
        {"TendrixStatus -internalSetRebindMode true -resetPaintingError", "", true, true},
        // An unreadable argument leaves the mode as it is.
        {"TendrixStatus -internalSetRebindMode maybe", "", true, true},
        {"TendrixStatus -resetPaintingError", "", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), c.result) << c.line;
        EXPECT_EQ(getRebindMode(), c.rebindAfter) << c.line;
        EXPECT_EQ(paintingErrorOccurred(), c.paintingErrorAfter) << c.line;
    }
}

TEST_F(TendrixStatusCommand, IsNotPlacedOnTheUndoQueue)
{
    const size_t before = host::undoQueueLength();
    ASSERT_TRUE(host::runCommand("TendrixStatus -internalSetRebindMode true"));
    EXPECT_EQ(host::undoQueueLength(), before);
    host::runCommand("undo");
    EXPECT_TRUE(getRebindMode());
}

}  // namespace

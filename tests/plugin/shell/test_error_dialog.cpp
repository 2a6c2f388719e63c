// The load-failure display: one line on the error display always, a modal box only when the
// host runs with its interface.
#include "plugin/shell/ErrorDialog.h"

#include <host/Session.h>

#include <gtest/gtest.h>

namespace {

// Holds the content from the most recent call to recordBox, so after a loop it shows only the last
// case that opened a box.
ErrorDialogContent g_shown;
int g_boxes = 0;
bool g_pressAction = false;

// Dialog runner the fixture installs: it records the content and counts boxes without opening any,
// and answers true only when the test asked for the action press and the content has action button
// text, so an empty action text always reads as not pressed.
bool recordBox(const ErrorDialogContent& content)
{
    g_shown = content;
    ++g_boxes;
    return g_pressAction && !content.actionButtonText.isEmpty();
}

class ErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps whatever runner was installed so TearDown can put it back; without that, recordBox
        // would stay in place for later tests in the process.
        previous_ = setErrorDialogRunner(recordBox);
        g_boxes = 0;
        g_pressAction = false;
        // Echo is turned off and the message log emptied so each test counts only its own lines.
        host::setEchoMessages(false);
        host::clearMessageLog();
    }
    void TearDown() override
    {
        setErrorDialogRunner(previous_);
        host::setEchoMessages(true);
        // Returns to the interactive state because a test may leave another state set, such as the
        // library state from the last loop case.
        host::setMayaState(MGlobal::kInteractive);
    }
    ErrorDialogRunner previous_ = nullptr;
};

TEST_F(ErrorDialogTest, ShowsTheLineAndABoxOnlyWithTheInterface)
{
    const struct {
        MGlobal::MMayaState state;
        int boxes;
    } cases[] = {{MGlobal::kInteractive, 1}, {MGlobal::kBaseUIMode, 1}, {MGlobal::kBatch, 0}, {MGlobal::kLibraryApp, 0}};
    for (const auto& c : cases) {
        host::setMayaState(c.state);
        host::clearMessageLog();
        g_boxes = 0;
        EXPECT_FALSE(showErrorDialog("Tendrix Error", "Failed to load.", "", ""));
        EXPECT_EQ(g_boxes, c.boxes) << c.state;
        const auto log = host::messageLog();
        // The log line appears in every state, with the title and message joined by ": ".
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].text, "Tendrix Error: Failed to load.");
    }
    // The batch and library cases never call the runner, so g_shown still holds the base UI case's
    // content.
    EXPECT_EQ(g_shown.windowTitle, "Tendrix Error");
    EXPECT_EQ(g_shown.text, "Tendrix Error");  // the title is the main text ...
    EXPECT_EQ(g_shown.informativeText, "Failed to load.");  // ... and the message the informative one
}

TEST_F(ErrorDialogTest, WithoutATitleTheTextStandsAlone)
{
    host::setMayaState(MGlobal::kInteractive);
    showErrorDialog("", "Plain text.", "", "");
    EXPECT_EQ(host::messageLog().at(0).text, "Plain text.");
    EXPECT_EQ(g_shown.text, "Plain text.");
    EXPECT_TRUE(g_shown.informativeText.isEmpty());
}

TEST_F(ErrorDialogTest, OnlyTheActionButtonAnswersTrue)
{
    host::setMayaState(MGlobal::kInteractive);
    g_pressAction = true;
    EXPECT_TRUE(showErrorDialog("T", "x", "Close", "Retry"));
    EXPECT_EQ(g_shown.acceptButtonText, "Close");
    EXPECT_EQ(g_shown.actionButtonText, "Retry");
    EXPECT_FALSE(showErrorDialog("T", "x", "Close", ""));
}

// A plain test, so recordBox is not installed; echo is switched off and back on here because no
// TearDown runs.
TEST(ErrorDialogWithoutWidgets, NoApplicationMeansNoBox)
{
    // The default runner refuses to open a box where the host has no widget application.
    host::setEchoMessages(false);
    host::setMayaState(MGlobal::kInteractive);
    EXPECT_FALSE(showErrorDialog("T", "x", "", "Retry"));
    host::setEchoMessages(true);
}

}  // namespace

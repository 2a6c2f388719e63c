// The message throttle of failing computes: one message per new code, repeats only after the
// quiet time, moved forward on the message clock instead of waiting.
#include "plugin/shell/MessageThrottle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds every code, in order, to the one throttle, so each call's answer depends on the calls
// before it; the result holds one shown flag per code.
std::vector<bool> shownShiftingLastTwo(MessageThrottle& throttle, const std::vector<int>& codes)
{
    std::vector<bool> shown;
    for (int code : codes) shown.push_back(throttle.noteShiftingLastTwo(code));
    return shown;
}

TEST(SplineMessageThrottle, ShowsNewCodesAndRepeatsOnlyAfterTheQuietTime)
{
    struct Case {
        const char* name;
        std::vector<int> codes;
        std::vector<bool> shown;
    };
    // In "alternating two codes", 17 and 32 are both new, and each later repeat is one of the last
    // two codes, so it stays hidden. In "a third code is new", 12 pushes 17 out of the last two,
    // so the final 17 is shown again. A success (0) is never shown, yet it still takes a place
    // among the last two.
    const Case cases[] = {
        {"same failure ten times", {23, 23, 23, 23, 23, 23, 23, 23, 23, 23},
         {true, false, false, false, false, false, false, false, false, false}},
        {"alternating two codes", {17, 32, 17, 32, 17, 32}, {true, true, false, false, false, false}},
        {"a success between keeps the code remembered", {17, 0, 17}, {true, false, false}},
        {"a third code is new", {17, 32, 12, 17}, {true, true, true, true}},
        {"success shows nothing", {0, 0}, {false, false}},
    };
    for (const Case& c : cases) {
        // A fresh throttle per case, so no code remembered from one case can hide a message in the
        // next.
        MessageThrottle throttle;
        EXPECT_EQ(shownShiftingLastTwo(throttle, c.codes), c.shown) << c.name;
    }
}

TEST(SplineMessageThrottle, RemembersBothCodesAlsoWhenNothingWasShown)
{
    MessageThrottle throttle;
    // The third 17 is hidden, yet it still shifts 32 into the previous slot.
    shownShiftingLastTwo(throttle, {17, 32, 17});
    EXPECT_EQ(throttle.lastErrorCode(), 17);
    EXPECT_EQ(throttle.previousErrorCode(), 32);
    throttle.noteShiftingLastTwo(0);
    EXPECT_EQ(throttle.lastErrorCode(), 0);
    EXPECT_EQ(throttle.previousErrorCode(), 17);
}

TEST(SplineMessageThrottle, ShowsARepeatedCodeAgainOnceTheClockPassesTheQuietTime)
{
    MessageThrottle throttle;
    EXPECT_TRUE(throttle.noteShiftingLastTwo(23));
    // The message clock is moved by hand. 4000 ms is still inside the quiet time; 5000 ms in total
    // is past it.
    advanceMessageClock(4000);
    EXPECT_FALSE(throttle.noteShiftingLastTwo(23));
    advanceMessageClock(1000);
    EXPECT_TRUE(throttle.noteShiftingLastTwo(23));
    // Showing restarts the timer.
    EXPECT_FALSE(throttle.noteShiftingLastTwo(23));
    // Counted from the last shown message, since showing restarted the timer.
    advanceMessageClock(MessageThrottle::kQuietMilliseconds + 1);
    EXPECT_TRUE(throttle.noteShiftingLastTwo(23));
}

// Under this rule only the last shown code is remembered. A success clears it, so 28 shows again;
// 29 then replaces it, so 28 after 29 is new once more.
TEST(SplineMessageThrottle, TheRuleThatRemembersOnlyShownCodesForgetsThemOnSuccess)
{
    MessageThrottle throttle;
    EXPECT_TRUE(throttle.noteRememberingShown(28));
    EXPECT_FALSE(throttle.noteRememberingShown(28));
    EXPECT_FALSE(throttle.noteRememberingShown(0));
    EXPECT_TRUE(throttle.noteRememberingShown(28));
    EXPECT_TRUE(throttle.noteRememberingShown(29));
    EXPECT_TRUE(throttle.noteRememberingShown(28));
    advanceMessageClock(MessageThrottle::kQuietMilliseconds + 1);
    EXPECT_TRUE(throttle.noteRememberingShown(28));
}

}  // namespace

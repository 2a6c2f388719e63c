/*
 * Each timer adds to its QElapsedTimer reading the process-wide offset gained since its last
 * restart. Each throttle decides from its remembered codes and that timer whether a failure
 * message is shown.
 */
#include "plugin/shell/MessageThrottle.h"

#include <atomic>

namespace {
std::atomic<qint64> advancedMilliseconds{0};
}

void advanceMessageClock(qint64 milliseconds) { advancedMilliseconds.fetch_add(milliseconds); }

MessageTimer::MessageTimer()
{
    timer_.invalidate();
    restart();
}

void MessageTimer::restart()
{
    advancedAtStart_ = advancedMilliseconds.load();
    timer_.start();
}

qint64 MessageTimer::elapsed() const { return timer_.elapsed() + (advancedMilliseconds.load() - advancedAtStart_); }

bool MessageThrottle::noteShiftingLastTwo(int code)
{
    bool show = false;
    // A code equal to either of the last two stays quiet until the quiet time passes; with last 3
    // and previous 7, code 7 is suppressed and code 5 is shown at once.
    if (code != 0 && ((code != lastErrorCode_ && code != previousErrorCode_) || quietTimeOver())) {
        messageTimer_.restart();
        show = true;
    }
    // The shift runs on every call, success included, so two successes clear both remembered
    // codes.
    previousErrorCode_ = lastErrorCode_;
    lastErrorCode_ = code;
    return show;
}

bool MessageThrottle::noteRememberingShown(int code)
{
    if (code == 0) {
        lastErrorCode_ = 0;
        return false;
    }
    // Only the last shown code is compared, so alternating between two failing codes shows each
    // one every time.
    if (code == lastErrorCode_ && !quietTimeOver()) return false;
    messageTimer_.restart();
    lastErrorCode_ = code;
    return true;
}

#pragma once
// Throttling of the message a node shows for a failing compute. A failure that repeats on
// every evaluation is shown once, and again only when more than 4999 ms have passed on the
// node's timer since the last message it showed; a new code is shown at once.
//
// The timer runs on Qt's monotonic clock. advanceMessageClock moves every timer forward, so
// that the five-second rule can be checked without waiting.
#include <QElapsedTimer>

// Adds `milliseconds` to the readings of every MessageTimer, process-wide.
void advanceMessageClock(qint64 milliseconds);

// A QElapsedTimer whose readings include the time added by advanceMessageClock since it was
// last started.
class MessageTimer {
public:
    // Invalidated, then started: a new node's timer runs from its creation.
    MessageTimer();
    void restart();
    qint64 elapsed() const;

private:
    QElapsedTimer timer_;
    qint64 advancedAtStart_ = 0;
};

class MessageThrottle {
public:
    // A remembered code is shown again once the timer reads more than this.
    static constexpr qint64 kQuietMilliseconds = 4999;

    // For nodes that remember their last two codes and shift them on every compute, success
    // included. Whether a failing `code` is to be shown (which restarts the timer); then the
    // code is shifted in.
    bool noteShiftingLastTwo(int code);
    // For nodes that remember a code only when they show it and forget it on success.
    // Whether a failing `code` is to be shown (which restarts the timer and remembers it).
    bool noteRememberingShown(int code);

    int lastErrorCode() const { return lastErrorCode_; }
    int previousErrorCode() const { return previousErrorCode_; }

private:
    bool quietTimeOver() const { return messageTimer_.elapsed() > kQuietMilliseconds; }

    int lastErrorCode_ = 0;
    int previousErrorCode_ = 0;
    MessageTimer messageTimer_;
};

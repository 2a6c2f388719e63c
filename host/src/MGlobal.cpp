/*
 * Collects every message shown through displayError, displayWarning and displayInfo in one
 * process-wide log, guarded by a mutex and optionally echoed to standard error with a prefix. The
 * host functions below read, clear and set echo on that same log, and set the state that mayaState
 * reports.
 */
#include <host/Session.h>
#include <maya/MGlobal.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

struct Log {
    std::mutex mutex;
    std::vector<host::Message> messages;
    bool echo = true;
};

Log& log()
{
    // A function-local static is built on first use, so messages displayed during static
    // initialization of other files still find a constructed log.
    static Log instance;
    return instance;
}

// Holds the MMayaState as an int so any thread can read or set it without the log mutex; it is
// interactive until setMayaState changes it.
std::atomic<int> g_state{MGlobal::kInteractive};

void record(host::MessageKind kind, const MString& text, const char* prefix)
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.messages.push_back({kind, text.str()});
    // The prefix goes only to standard error; the log keeps the bare text with its kind.
    if (l.echo) std::fprintf(stderr, "%s%s\n", prefix, text.asChar());
}

}  // namespace

void MGlobal::displayError(const MString& text) { record(host::MessageKind::Error, text, "// Error: "); }
void MGlobal::displayWarning(const MString& text) { record(host::MessageKind::Warning, text, "// Warning: "); }
void MGlobal::displayInfo(const MString& text) { record(host::MessageKind::Info, text, ""); }

MGlobal::MMayaState MGlobal::mayaState(MStatus* status)
{
    if (status) *status = MStatus::kSuccess;
    return static_cast<MMayaState>(g_state.load());
}

namespace host {

std::vector<Message> messageLog()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    // Returns a copy, so callers can walk the messages after the lock is released.
    return l.messages;
}

void clearMessageLog()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.messages.clear();
}

void setEchoMessages(bool echo)
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.echo = echo;
}

void setMayaState(MGlobal::MMayaState state) { g_state = state; }

}  // namespace host

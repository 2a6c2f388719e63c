/*
 * Keeps the session's message log, its state flags and the command executor, and routes the
 * MGlobal display, state and command calls through them. Display calls append to a mutex-guarded
 * log and may echo it to stderr, and host functions read, clear or silence that log. The state,
 * undo and redo flags are atomics that the host sets and MGlobal reads. Command calls forward to
 * whatever executor the host installed, and fail with an unknown-command status when none is set.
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
    // When true, each recorded message is also printed to stderr after its prefix; setEchoMessages
    // turns this off without stopping the log.
    bool echo = true;
};

Log& log()
{
    static Log instance;
    return instance;
}

std::atomic<int> g_state{MGlobal::kInteractive};
std::atomic<bool> g_undoing{false};
std::atomic<bool> g_redoing{false};

std::mutex g_executorMutex;
// Empty until setCommandExecutor installs one; always read and written under g_executorMutex.
host::CommandExecutor g_executor;

void record(host::MessageKind kind, const MString& text, const char* prefix)
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.messages.push_back({kind, text.str()});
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

MStatus MGlobal::executeCommand(const MString& command, bool displayEnabled, bool undoEnabled)
{
    // The executor is copied under the lock and called outside it, so an executor that runs
    // another command or replaces itself cannot deadlock on the non-recursive mutex.
    host::CommandExecutor executor;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        executor = g_executor;
    }
    if (!executor) return MStatus(MStatus::kFailure, "unknown command: " + command.str());
    return executor(command, nullptr, displayEnabled, undoEnabled);
}

MStatus MGlobal::executeCommand(const MString& command, MString& result, bool displayEnabled, bool undoEnabled)
{
    host::CommandExecutor executor;
    {
        std::lock_guard<std::mutex> lock(g_executorMutex);
        executor = g_executor;
    }
    // Cleared before the executor check, so a failed call never leaves an earlier value in result.
    result.clear();
    if (!executor) return MStatus(MStatus::kFailure, "unknown command: " + command.str());
    return executor(command, &result, displayEnabled, undoEnabled);
}

bool MGlobal::isUndoing() { return g_undoing; }
bool MGlobal::isRedoing() { return g_redoing; }

namespace host {

std::vector<Message> messageLog()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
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
void setUndoing(bool undoing) { g_undoing = undoing; }
void setRedoing(bool redoing) { g_redoing = redoing; }

void setCommandExecutor(CommandExecutor executor)
{
    std::lock_guard<std::mutex> lock(g_executorMutex);
    g_executor = std::move(executor);
}

}  // namespace host

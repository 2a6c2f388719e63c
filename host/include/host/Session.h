#pragma once
// Host stand-in: what tests and tools see of the host beyond its API: the session, plug-in
// loading, the message log, the idle queue and the settable host state.
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace host {

enum class MessageKind { Error, Warning, Info };

struct Message {
    MessageKind kind;
    std::string text;
};

// Messages shown through MGlobal::display*, oldest first.
std::vector<Message> messageLog();
void clearMessageLog();
// Whether display* also echo to standard error (on by default).
void setEchoMessages(bool echo);

void setMayaState(MGlobal::MMayaState state);
// What MGlobal::isUndoing/isRedoing answer (set by the undo queue).
void setUndoing(bool undoing);
void setRedoing(bool redoing);

// Makes the next MThreadPool::init() fail (for tests of start-up failure handling).
void failNextThreadPoolInit(bool fail);

// ---- Idle queue ----
// Work for when the host is next idle (MGlobal::executePythonCommandOnIdle queues here).
void addIdleTask(std::function<void()> task);
// Runs the queued work, oldest first, including work queued while it runs; returns the
// number of tasks run.
std::size_t flushIdle();
std::size_t idleTaskCount();

// ---- Commands ----
// What MGlobal::executeCommand hands the command line to; `result` may be null. Without an
// executor every command is unknown.
using CommandExecutor = std::function<MStatus(const MString& command, MString* result, bool displayEnabled,
                                              bool undoEnabled)>;
void setCommandExecutor(CommandExecutor executor);

// ---- Python ----
// Whether Python can run (starting it when needed); on failure `error` says why.
bool pythonAvailable(std::string* error = nullptr);

// ---- Plug-ins ----
// A plug-in is named by its file name without extension. A name without a slash is looked
// up as <directory>/<name> and <directory>/<name>.so in the search directories: those added
// here in the order added, then those of MAYA_PLUG_IN_PATH (colon separated), which a
// session reads when it starts, then the host's own plug-in folder (<build>/plug-ins) unless
// the environment variable TENDRIX_HIDE_HOST_PLUGINS hides it (read at each look-up; set to
// anything but "" or "0"). A path with a slash is taken as it is.
void addPluginSearchPath(const std::string& directory);
// Reads MAYA_PLUG_IN_PATH again (startSession does).
void readPluginPathVariable();
// Every directory a plug-in name is looked up in, in order.
std::vector<std::string> pluginSearchPath();
MStatus loadPlugin(const std::string& pathOrName);
// A plug-in whose code is still in use (nodes of its types in the scene or kept by the undo
// queue, commands of its own on the undo queue, tool contexts of its context commands) is
// not unloaded: the unload fails with a message naming what uses it. With `force` those are
// deleted first (the tool contexts, then the undo queue, then its nodes) and the plug-in is
// unloaded.
MStatus unloadPlugin(const std::string& nameOrPath, bool force = false);
bool isPluginLoaded(const std::string& nameOrPath);
std::vector<std::string> loadedPlugins();
// A plug-in object that no library stands behind, for registering single classes.
MObject pluginObject(const std::string& name);

// ---- Session ----
// Starting resets the host: empty registries, message log and idle queue, the given state,
// no undo or redo running. Stopping empties the tools, the undo queue and the scene, then
// unloads the plug-ins still loaded (last loaded first) and resets the host again. The
// Python interpreter stays up across sessions.
void startSession(MGlobal::MMayaState state = MGlobal::kLibraryApp);
void stopSession();
// Whether a session was started and not stopped since.
bool sessionRunning();

class Session {
public:
    explicit Session(MGlobal::MMayaState state = MGlobal::kLibraryApp) { startSession(state); }
    ~Session() { stop(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    MStatus loadPlugin(const std::string& pathOrName) { return host::loadPlugin(pathOrName); }
    MStatus unloadPlugin(const std::string& nameOrPath, bool force = false)
    {
        return host::unloadPlugin(nameOrPath, force);
    }
    bool isPluginLoaded(const std::string& nameOrPath) const { return host::isPluginLoaded(nameOrPath); }
    std::size_t flushIdle() { return host::flushIdle(); }
    std::vector<Message> messages() const { return messageLog(); }
    void clearMessages() { clearMessageLog(); }
    void stop()
    {
        if (running_) stopSession();
        running_ = false;
    }

private:
    bool running_ = true;
};

}  // namespace host

#pragma once
// Host stand-in: what tests and tools see of the dependency graph and the command engine
// beyond the API: commands run as the user would (recorded for undo), the undo queue, and
// counters that make leaks visible.
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class MDagPath;
class MSyntax;

namespace host {

// The result of a command: nothing, or a list of values of one kind.
struct CommandResult {
    enum class Kind { None, Int, Double, String };
    Kind kind = Kind::None;
    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    // More than one value was set, or an array was set (the result is a list).
    bool isArray = false;
    // The single int was set as a boolean (MPxCommand::setResult(bool)): 0 or 1.
    bool isBool = false;

    // The result as the command language prints it (values separated by blanks).
    std::string text() const;
};

// Runs a command line (one or more commands separated by ";") as typed by the user: an
// undoable command that succeeds is kept on the undo queue. `result` receives the result
// of the last command.
MStatus runCommand(const std::string& commandLine, CommandResult* result = nullptr, bool undoEnabled = true);

// One word of a structured command call: a flag or a typed value. A value is handed to the
// command as it is, never read as command text: a string holding blanks, quotes or ";" is
// one argument, and a string never counts as a flag.
struct CommandArgument {
    enum class Kind { Flag, Bool, Int, Double, String };
    Kind kind = Kind::String;
    bool boolValue = false;
    long long intValue = 0;
    double doubleValue = 0.0;
    std::string text;  // the flag's name (with or without its "-") or the string

    static CommandArgument flag(const std::string& name);
    static CommandArgument boolean(bool value);
    static CommandArgument integer(long long value);
    static CommandArgument number(double value);
    static CommandArgument string(const std::string& value);
};

// Runs one command by name with a structured argument vector, as the user would (an
// undoable command that succeeds is kept on the undo queue). `error` receives what the
// command displayed as errors (or the failure's own text); an unknown command fails with
// a message naming it. A failed built-in command leaves the scene as it was.
MStatus runCommandArgs(const std::string& command, const std::vector<CommandArgument>& args,
                       CommandResult* result = nullptr, std::string* error = nullptr, bool undoEnabled = true);

// The scene lock. Commands run one at a time whichever thread runs them: the engine holds it
// around every command, undo and redo, and other ways into the scene from several threads
// (the Python binding) take it too. It is recursive, so a command that runs a script that
// runs commands goes on, on the same thread. Compute on the thread pool's workers runs
// inside a command or call that holds it, and never takes it.
std::recursive_mutex& sceneMutex();

size_t undoQueueLength();
size_t redoQueueLength();
// Destroys every command on the undo and redo queues.
void flushUndoQueue();

// Message callbacks registered and not removed.
size_t liveCallbackCount();
// Of those, the ones registered on nodes that have been destroyed (a leak).
size_t callbacksOnDestroyedNodes();
// Handles made by MPlug::asMDataHandle and not given back with destructHandle.
long outstandingPlugHandles();

// Names of the nodes in the scene, in creation order, without the default nodes every
// scene starts with (the cameras persp, top, front and side and their shapes).
std::vector<std::string> nodeNames();
// Whether the node of that name is one of the default nodes.
bool isDefaultNode(const std::string& name);

// Whether the engine knows a command by this name (built-in, plug-in or context command);
// `syntax` receives its syntax (flags with their argument types).
bool commandSyntax(const std::string& command, MSyntax* syntax = nullptr);

// Fires the host event (what MEventMessage::addEventCallback listens to).
void sendEvent(const std::string& event);
// Tells the child-removed callbacks that a DAG child left its parent.
void sendChildRemoved(MDagPath& child, MDagPath& parent);

// Empties the graph: undo queue, nodes, callbacks (a session's start and stop).
void resetGraph();

}  // namespace host

#pragma once
// Host stand-in, internal: the command engine shared by the built-in commands.
#include <host/Scene.h>
#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <memory>
#include <string>
#include <vector>

class MPxCommand;

struct MPxCommandAccess {
    static void setSyntax(MPxCommand& command, const MSyntax& syntax, const std::string& name);
};

namespace host {

class NodeImpl;
struct PlugPath;

// One command of a command line: its name and arguments.
struct Statement {
    std::string name;
    MArgList args;
};

// Splits a command line into statements (";" separates them). Words are separated by
// blanks; "quoted strings" keep blanks and semicolons and understand \" \\ \n \t \r.
MStatus parseCommandLine(const std::string& line, std::vector<Statement>& statements);

struct BuiltinCommand {
    MPxCommand* (*creator)() = nullptr;
    MSyntax (*syntax)() = nullptr;
};
void registerBuiltinCommand(const std::string& name, BuiltinCommand command);
void registerBuiltinCommands();

// Resolves a plug named as in the command language ("node.attribute[3].child") to its node
// and plug path.
MStatus resolvePlug(const std::string& text, std::shared_ptr<NodeImpl>& node, PlugPath& path);

struct ContextCommandType;
// Runs a context command: creates a context, or edits or queries one (ToolContext.cpp).
MStatus runContextCommand(const ContextCommandType& type, const MArgList& args);

MStatus undoLast();
MStatus redoLast();
// The text of the step that undo (redo) would take next; empty when there is none.
std::string undoName();
std::string redoName();
// Commands on the undo and redo queues that the plug-in's creators made.
size_t queuedCommandsOf(const std::string& plugin);

// Undo chunks: every command kept while one is open goes into it; closing the outermost
// puts them on the undo queue as one step. False when no chunk is open.
void openUndoChunk();
bool closeUndoChunk();
size_t openUndoChunks();
// The undo queue's length (undoInfo -length) and whether it is ignored (-infinity); a finite
// queue drops its oldest steps past the length.
int undoLength();
bool undoInfinite();
void setUndoLength(int length, bool infinite);
// Whether commands are kept for undo (undoInfo -state); turning it off flushes the queue.
bool undoState();
void setUndoState(bool on);

// A command whose changes are one modifier: undo and redo replay it.
class ModifierCommand : public MPxCommand {
public:
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }

protected:
    // Runs the modifier; on a failure what it did is undone, so a failed command changes
    // nothing.
    MStatus commit();

    MDagModifier modifier_;
};

// The node of a name or DAG path; null after the error "No object matches name: <name>"
// or, for a name several DAG nodes share, "More than one object matches name: <name>".
std::shared_ptr<NodeImpl> requireNode(const std::string& name);
// A node as commands name it: a DAG node by its full path with `fullPath`, else by its
// partial path (the shortest that names it alone); any other node by its name.
std::string commandNodeName(NodeImpl& node, bool fullPath);
// Whether the node is a DAG node with intermediateObject on (a deformer's original shape).
bool isIntermediateObject(NodeImpl& node);
// "node.attribute" with long attribute names; compound parents appear only where an array
// index needs them ("node.items[3].weight").
std::string commandPlugName(NodeImpl& node, const PlugPath& path);
// The node's type and the types it derives from, the most general first.
std::vector<std::string> inheritedTypes(const NodeImpl& node);
bool isOfType(const NodeImpl& node, const std::string& type);
// Whether `text` matches the pattern of "*" (any run) and "?" (one character).
bool matchesWildcard(const std::string& pattern, const std::string& text);
// The nodes a name, DAG path or wildcard pattern names (patterns with "|" match full paths);
// every node of a name several share.
std::vector<std::shared_ptr<NodeImpl>> nodesMatching(const std::string& pattern);

// The built-in commands, by area.
void registerPluginCommands();
void registerSceneCommands();
void registerDagCommands();
void registerUndoCommands();

}  // namespace host

#pragma once
// Host stand-in, internal: the command engine shared by the built-in commands.
#include <host/Scene.h>
#include <maya/MArgList.h>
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
// Commands on the undo and redo queues that the plug-in's creators made.
size_t queuedCommandsOf(const std::string& plugin);

}  // namespace host

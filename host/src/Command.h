#pragma once
// Host stand-in, internal: the command engine shared by the built-in commands.
#include <host/Scene.h>
#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <string>
#include <vector>

class MPxCommand;

struct MPxCommandAccess {
    static void setSyntax(MPxCommand& command, const MSyntax& syntax, const std::string& name);
};

namespace host {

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

MStatus undoLast();
MStatus redoLast();

}  // namespace host

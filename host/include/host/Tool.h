#pragma once
// Host stand-in: the tool driver, what tests use in place of a user at the viewport. Tool
// contexts are made by context commands (run through the command engine) and named; one
// of them is the current tool. Events go to the current tool.
#include <maya/MEvent.h>
#include <maya/MStatus.h>

#include <string>
#include <vector>

class MPxContext;
class MPxContextCommand;

namespace host {

// The context of that name; null when there is none.
MPxContext* findContext(const std::string& name);
// Context names in creation order.
std::vector<std::string> contextNames();
// Names of the contexts that the plug-in's context commands made, in creation order.
std::vector<std::string> contextsOfPlugin(const std::string& plugin);
// Makes the context the current tool: the previous tool's toolOffCleanup, then the new
// one's toolOnSetup. An empty name leaves the current tool (back to the host's own).
MStatus setCurrentTool(const std::string& name);
std::string currentTool();
// A press in the current tool's view, delivered as Viewport 2.0 delivers it.
MStatus pressInView(short x, short y, int modifiers = 0, MEvent::MouseButtonType button = MEvent::kLeftMouse);
// The delete key in the current tool.
MStatus deleteInTool();
// Deletes the context (leaving it first when it is the current tool) and the command that
// made it.
MStatus deleteContext(const std::string& name);
// Gives a command object that the test holds the flags of an edit ("-ba y -djr 2"), parsed
// against its syntax (after appendSyntax), as the host does before doEditFlags.
MStatus setEditFlags(MPxContextCommand& command, const std::string& flags);
// Makes the syntax of the next context command that appends its flags report a failure.
void failNextContextSyntax();
// Deletes every context (a session's start and stop).
void resetTools();

}  // namespace host

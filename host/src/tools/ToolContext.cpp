// Tools: cursors, tool contexts, the context commands that make, edit and query them, the
// current tool and the events it receives.
#include "commands/Command.h"
#include "graph/Graph.h"

#include <host/Registry.h>
#include <host/Tool.h>
#include <maya/MArgDatabase.h>
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxManipContainer.h>
#include <maya/MUIDrawManager.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------
// MCursor

const MCursor MCursor::defaultCursor;

namespace {

// Bytes per cursor row at one bit per pixel, rounded up: width 10 gives (10 + 7) / 8 = 2; zero or
// negative widths give 0.
size_t rowBytes(short width) { return width > 0 ? (static_cast<size_t>(width) + 7) / 8 : 0; }

}  // namespace

MCursor::MCursor(short width, short height, short hotSpotX, short hotSpotY, const unsigned char* bits,
                 const unsigned char* mask)
    : width_(width), height_(height), hotSpotX_(hotSpotX), hotSpotY_(hotSpotY)
{
    // A 10 by 16 cursor copies 2 * 16 = 32 bytes from each of bits and mask; a null pointer leaves
    // that plane empty.
    const size_t size = height > 0 ? rowBytes(width) * static_cast<size_t>(height) : 0;
    if (bits) bits_.assign(bits, bits + size);
    if (mask) mask_.assign(mask, mask + size);
}

bool MCursor::operator==(const MCursor& other) const
{
    // Equal only when size, hot spot and both bit planes match byte for byte.
    return width_ == other.width_ && height_ == other.height_ && hotSpotX_ == other.hotSpotX_ &&
           hotSpotY_ == other.hotSpotY_ && bits_ == other.bits_ && mask_ == other.mask_;
}

bool MCursor::pixel(const std::vector<unsigned char>& rows, int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // Bits run least significant first within each byte: for width 10, pixel (9, 3) is byte 3 * 2
    // + 1 = 7, bit 1. The size check makes every pixel of an empty plane false.
    const size_t at = static_cast<size_t>(y) * rowBytes(width_) + static_cast<size_t>(x) / 8;
    return at < rows.size() && ((rows[at] >> (x % 8)) & 1) != 0;
}

// ---------------------------------------------------------------------------------------
// MPxContext

MPxContext::MPxContext() = default;

MPxContext::~MPxContext() = default;

void MPxContext::toolOnSetup(MEvent&) {}
void MPxContext::toolOffCleanup() {}
MStatus MPxContext::doPress(MEvent&) { return MS::kSuccess; }

// Forwards to the one-argument doPress, so a context that overrides only that form still receives
// the presses sent by pressInView.
MStatus MPxContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&)
{
    return doPress(event);
}

void MPxContext::deleteAction() {}

MString MPxContext::stringClassName() const { return MString(); }

void MPxContext::getClassName(MString& name) const { name = stringClassName(); }

MStatus MPxContext::setCursor(const MCursor& cursor)
{
    cursor_ = cursor;
    return MS::kSuccess;
}

MStatus MPxContext::setImage(const MString& image, ImageIndex index)
{
    // Only the three slots kImage1 to kImage3 exist; image() returns an empty string for any other
    // index.
    if (index < kImage1 || index > kImage3) return MS::kInvalidParameter;
    images_[index] = image;
    return MS::kSuccess;
}

MString MPxContext::image(ImageIndex index) const
{
    return index >= kImage1 && index <= kImage3 ? images_[index] : MString();
}

MStatus MPxContext::setTitleString(const MString& title)
{
    title_ = title;
    return MS::kSuccess;
}

MStatus MPxContext::setHelpString(const MString& help)
{
    help_ = help;
    return MS::kSuccess;
}

MStatus MPxContext::addManipulator(const MObject& manipulator)
{
    // Anything that is not a manipulator container is refused; adding the same object again
    // succeeds and changes nothing.
    if (!manipulator.hasFn(MFn::kManipContainer)) return MStatus(MS::kInvalidParameter, "not a manipulator");
    if (std::find(manipulators_.begin(), manipulators_.end(), manipulator) == manipulators_.end()) {
        manipulators_.push_back(manipulator);
    }
    return MS::kSuccess;
}

MStatus MPxContext::deleteManipulators()
{
    std::vector<MObject> gone;
    // Swapping first empties the list before any node is destroyed; nodes that are gone or not in
    // the scene are skipped, and destroyed nodes are released once after the loop.
    gone.swap(manipulators_);
    for (const MObject& manipulator : gone) {
        std::shared_ptr<host::NodeImpl> node = host::nodeOf(manipulator);
        if (!node || !node->inScene) continue;
        host::removeFromScene(*node);
        node->destroy();
    }
    host::forgetDestroyedNodes();
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MPxManipContainer

MPxManipContainer::MPxManipContainer() = default;
MPxManipContainer::~MPxManipContainer() = default;

MStatus MPxManipContainer::initialize() { return MS::kSuccess; }

MPxManipContainer* MPxManipContainer::newManipulator(const MString& manipName, MObject& manipObject,
                                                     MStatus* ReturnStatus)
{
    auto fail = [&](MStatus status) -> MPxManipContainer* {
        if (ReturnStatus) *ReturnStatus = status;
        manipObject = MObject();
        return nullptr;
    };
    std::shared_ptr<host::NodeClass> cls = host::findClass(manipName.str());
    // The name must be registered as a manipulator container type; otherwise manipObject is reset
    // to a null object and null is returned.
    if (!cls || cls->kind != MPxNode::kManipContainer) {
        return fail(MStatus(MS::kInvalidParameter, "no manipulator container type " + manipName.str()));
    }
    MStatus status;
    std::shared_ptr<host::NodeImpl> node = host::createNode(cls, std::string(), &status);
    if (!node) return fail(status);
    manipObject = node->object();
    if (ReturnStatus) *ReturnStatus = MS::kSuccess;
    // The pointer returned is the node's user object; the node itself is reached through
    // manipObject.
    return static_cast<MPxManipContainer*>(node->user.get());
}

// ---------------------------------------------------------------------------------------
// MPxContextCommand

struct MPxContextCommandAccess {
    // Lets the engine hand over parsed arguments, force a syntax failure and read the syntax of a
    // context command without going through its own calls.
    static void setParser(MPxContextCommand& command, const MArgParser& parser) { command.parser_ = parser; }
    static void failSyntax(MPxContextCommand& command, bool fail) { command.syntaxFails_ = fail; }
    static const MSyntax& syntax(const MPxContextCommand& command) { return command.syntax_; }
};

MPxContextCommand::MPxContextCommand() = default;
MPxContextCommand::~MPxContextCommand() = default;

MStatus MPxContextCommand::doEditFlags() { return MS::kSuccess; }
MStatus MPxContextCommand::doQueryFlags() { return MS::kSuccess; }
MPxContext* MPxContextCommand::makeObj() { return nullptr; }
MStatus MPxContextCommand::appendSyntax() { return MS::kSuccess; }

MSyntax& MPxContextCommand::syntax(MStatus* ReturnStatus)
{
    // The syntax is returned even when failure is reported, so callers must check ReturnStatus.
    if (ReturnStatus) *ReturnStatus = syntaxFails_ ? MStatus(MS::kFailure, "no syntax") : MStatus(MS::kSuccess);
    return syntax_;
}

MArgParser MPxContextCommand::parser(MStatus* ReturnStatus)
{
    if (ReturnStatus) *ReturnStatus = MS::kSuccess;
    // A copy of the arguments last handed over by setParser, for doEditFlags and doQueryFlags to
    // read.
    return parser_;
}

void MPxContextCommand::setResult(bool value) { MPxCommand::setResult(value); }
void MPxContextCommand::setResult(int value) { MPxCommand::setResult(value); }
void MPxContextCommand::setResult(double value) { MPxCommand::setResult(value); }
void MPxContextCommand::setResult(const MString& value) { MPxCommand::setResult(value); }

// ---------------------------------------------------------------------------------------
// Contexts, the current tool and the engine's side of context commands.

namespace host {

namespace {

struct ContextEntry {
    std::string name;
    std::string commandName;
    std::string plugin;  // whose context command made it
    std::unique_ptr<MPxContextCommand> command;
    // Owned by the entry and destroyed before command; see destroyEntry.
    std::unique_ptr<MPxContext> context;
};

struct Tools {
    std::vector<std::unique_ptr<ContextEntry>> contexts;  // in creation order
    // Name of the active context, empty when no tool is active. Contexts made by createContext
    // always get a non-empty name, so findEntry on an empty name finds nothing.
    std::string current;
    // Set by failNextContextSyntax and consumed by the next createContext, whose appendSyntax then
    // sees syntax() fail.
    bool failNextSyntax = false;
};

Tools& tools()
{
    // Never destroyed: contexts left at exit hold plug-in objects and nodes.
    static Tools* t = new Tools;
    return *t;
}

ContextEntry* findEntry(const std::string& name)
{
    for (auto& entry : tools().contexts) {
        if (entry->name == name) return entry.get();
    }
    return nullptr;
}

std::string freeContextName(const std::string& commandName)
{
    for (unsigned long n = 1;; ++n) {
        // Numbering starts at 1 and checks contexts of every command: with myCtx1 taken, type
        // myCtx gets myCtx2.
        std::string candidate = commandName + std::to_string(n);
        if (!findEntry(candidate)) return candidate;
    }
}

MStatus failWith(const std::string& message, MStatus::MStatusCode code = MS::kFailure)
{
    // The message goes into the session log as an error as well as into the returned status.
    MGlobal::displayError(message.c_str());
    return MStatus(code, message.c_str());
}

// The context goes first (its destructor may still talk to what the command set up), then
// its command.
void destroyEntry(std::unique_ptr<ContextEntry> entry)
{
    entry->context.reset();
    entry->command.reset();
}

MStatus createContext(const ContextCommandType& type, const MArgList& args)
{
    // A fresh command object is made on every call; for a query or edit it is used only for its
    // syntax and then discarded.
    std::unique_ptr<MPxContextCommand> command(static_cast<MPxContextCommand*>(type.creator ? type.creator() : nullptr));
    if (!command) return failWith("The context command " + type.name + " made no command object");
    MSyntax& syntax = command->syntax();
    syntax.enableQuery(true);
    syntax.enableEdit(true);
    // Every context command accepts query and edit and at most one string object, the context
    // name.
    syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
    MPxContextCommandAccess::failSyntax(*command, tools().failNextSyntax);
    tools().failNextSyntax = false;
    // The forced failure is in effect only during appendSyntax and is cleared right after; a
    // failing appendSyntax status is returned as is, with no error displayed here.
    MStatus status = command->appendSyntax();
    MPxContextCommandAccess::failSyntax(*command, false);
    if (!status) return status;

    MStatus parsed;
    MArgDatabase database(MPxContextCommandAccess::syntax(*command), args, &parsed);
    if (!parsed) return failWith(parsed.errorString().str(), MS::kInvalidParameter);
    MStringArray objects;
    database.getObjects(objects);
    const std::string wanted = objects.length() > 0 ? objects[0].str() : std::string();

    if (database.isQuery() || database.isEdit()) {
        ContextEntry* entry = findEntry(wanted);
        // A query or edit must name an existing context made by this same command type; a context
        // made by another command is reported as not found.
        if (!entry || entry->commandName != type.name) {
            return failWith("Object not found: " + (wanted.empty() ? std::string("(no context named)") : wanted),
                            MS::kInvalidParameter);
        }
        // The parsed flags go to the stored command that made the context, not to the new one.
        MPxContextCommandAccess::setParser(*entry->command, database);
        return database.isQuery() ? entry->command->doQueryFlags() : entry->command->doEditFlags();
    }

    // Creation with an explicit name refuses any name already used by a context of any command.
    if (!wanted.empty() && findEntry(wanted)) return failWith("Object's name is not unique: " + wanted);
    auto entry = std::make_unique<ContextEntry>();
    entry->name = wanted.empty() ? freeContextName(type.name) : wanted;
    entry->commandName = type.name;
    entry->plugin = type.plugin;
    entry->context.reset(command->makeObj());
    // If makeObj yields nothing, the command object is dropped with the entry and nothing is
    // registered.
    if (!entry->context) return failWith("The context command " + type.name + " made no context");
    entry->command = std::move(command);
    // The reference stays valid after the push because the vector holds pointers, and growing it
    // moves only those.
    ContextEntry& made = *entry;
    tools().contexts.push_back(std::move(entry));
    // Flags given at creation set the new context up as an edit would.
    if (database.numberOfFlagsUsed() > 0) {
        MPxContextCommandAccess::setParser(*made.command, database);
        status = made.command->doEditFlags();
        if (!status) return status;
    }
    // The command's result is the context name, whether given or generated.
    MPxCommand::setResult(MString(made.name.c_str()));
    return MS::kSuccess;
}

}  // namespace

MStatus runContextCommand(const ContextCommandType& type, const MArgList& args) { return createContext(type, args); }

MPxContext* findContext(const std::string& name)
{
    ContextEntry* entry = findEntry(name);
    return entry ? entry->context.get() : nullptr;
}

std::vector<std::string> contextNames()
{
    std::vector<std::string> names;
    for (const auto& entry : tools().contexts) names.push_back(entry->name);
    return names;
}

std::vector<std::string> contextsOfPlugin(const std::string& plugin)
{
    std::vector<std::string> names;
    for (const auto& entry : tools().contexts)
        if (entry->plugin == plugin) names.push_back(entry->name);
    return names;
}

MStatus setCurrentTool(const std::string& name)
{
    ContextEntry* next = name.empty() ? nullptr : findEntry(name);
    if (!name.empty() && !next) return failWith("Object not found: " + name, MS::kInvalidParameter);
    // The old tool is switched off even when the same name is chosen again, so reselecting runs
    // toolOffCleanup then toolOnSetup. An unknown name fails before this and leaves the current
    // tool as it was.
    if (ContextEntry* previous = findEntry(tools().current)) previous->context->toolOffCleanup();
    tools().current = name;
    if (next) {
        MEvent event;
        // toolOnSetup receives a default-constructed event.
        next->context->toolOnSetup(event);
    }
    return MS::kSuccess;
}

std::string currentTool() { return tools().current; }

MStatus pressInView(short x, short y, int modifiers, MEvent::MouseButtonType button)
{
    ContextEntry* entry = findEntry(tools().current);
    if (!entry) return MStatus(MS::kFailure, "no tool is active");
    MEvent event(x, y, modifiers, button);
    // Each press gets a fresh draw manager and frame context.
    MHWRender::MUIDrawManager drawManager;
    MHWRender::MFrameContext frameContext;
    return entry->context->doPress(event, drawManager, frameContext);
}

MStatus deleteInTool()
{
    ContextEntry* entry = findEntry(tools().current);
    if (!entry) return MStatus(MS::kFailure, "no tool is active");
    entry->context->deleteAction();
    return MS::kSuccess;
}

MStatus deleteContext(const std::string& name)
{
    if (!findEntry(name)) return failWith("Object not found: " + name, MS::kInvalidParameter);
    // Deactivating first lets toolOffCleanup run while the context still exists.
    if (tools().current == name) setCurrentTool(std::string());
    auto& contexts = tools().contexts;
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        if ((*it)->name != name) continue;
        // The entry leaves the list before it is destroyed, so lookups made from its destructors
        // no longer find it.
        std::unique_ptr<ContextEntry> entry = std::move(*it);
        contexts.erase(it);
        destroyEntry(std::move(entry));
        break;
    }
    return MS::kSuccess;
}

MStatus setEditFlags(MPxContextCommand& command, const std::string& flags)
{
    std::vector<Statement> statements;
    // Example: flags "-radius 2" is parsed as "edit -radius 2"; input that splits into anything
    // other than one statement is refused.
    MStatus parsed = parseCommandLine("edit " + flags, statements);
    if (!parsed) return parsed;
    if (statements.size() != 1) return MS::kInvalidParameter;
    // A copy of the command's syntax with editing enabled; the command's parser is replaced only
    // when the flags parse against it.
    MSyntax syntax = MPxContextCommandAccess::syntax(command);
    syntax.enableEdit(true);
    MArgDatabase database(syntax, statements[0].args, &parsed);
    if (parsed) MPxContextCommandAccess::setParser(command, database);
    return parsed;
}

void failNextContextSyntax() { tools().failNextSyntax = true; }

void resetTools()
{
    Tools& t = tools();
    // The current tool gets toolOffCleanup before any context is destroyed.
    if (!t.current.empty()) setCurrentTool(std::string());
    // Newest first, so a context goes before the ones made before it.
    while (!t.contexts.empty()) {
        std::unique_ptr<ContextEntry> entry = std::move(t.contexts.back());
        t.contexts.pop_back();
        destroyEntry(std::move(entry));
    }
    // Also clears a forced syntax failure that no context command consumed.
    t.failNextSyntax = false;
}

}  // namespace host

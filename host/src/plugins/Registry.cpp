// The registration tables, and the MFnPlugin and MDrawRegistry calls that fill them.
#include "viewport/ViewportInternal.h"

#include <host/Object.h>
#include <host/Registry.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace host {
namespace {

// Process-wide registry state behind one mutex. The five tables hold shared pointers, so an entry
// handed out by a lookup stays alive after it is removed from its table. The journal keeps one
// event for each register or deregister call, whether it succeeded or failed.
struct Tables {
    std::mutex mutex;
    std::vector<std::shared_ptr<NodeType>> nodes;
    std::vector<std::shared_ptr<DataType>> data;
    std::vector<std::shared_ptr<CommandType>> commands;
    std::vector<std::shared_ptr<ContextCommandType>> contextCommands;
    std::vector<std::shared_ptr<SubSceneOverrideEntry>> overrides;
    std::vector<RegistrationEvent> journal;
    // One-shot injected results, keyed by name or by numeric type id. The first register or
    // deregister call that matches a key consumes it, and the map entry is erased.
    std::map<std::string, MStatus> failRegisterName, failDeregisterName;
    std::map<unsigned int, MStatus> failRegisterId, failDeregisterId;
    // The node type whose initialize function is running, or null when none is running.
    // registerNodeType saves and restores it around each call, so a nested registration unwinds
    // back to the outer type.
    std::shared_ptr<NodeType> initializing;
    // Owner stamped on sub-scene override entries, because the MDrawRegistry calls carry no
    // plug-in object to take an owner from.
    std::string activePlugin;
};

Tables& tables()
{
    // Function-local static, built on the first call and shared by every function in this file.
    static Tables instance;
    return instance;
}

// Linear scan that returns the first entry satisfying `match`, or null. Callers must already hold
// the tables' mutex or own the vector.
template <class Entry, class Match>
std::shared_ptr<Entry> findIn(const std::vector<std::shared_ptr<Entry>>& entries, Match match)
{
    auto it = std::find_if(entries.begin(), entries.end(), [&](const std::shared_ptr<Entry>& e) { return match(*e); });
    return it == entries.end() ? nullptr : *it;
}

// Erases every element that points to the same object as `entry`; the comparison is by pointer,
// not by name or id.
template <class Entry>
void removeFrom(std::vector<std::shared_ptr<Entry>>& entries, const std::shared_ptr<Entry>& entry)
{
    entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
}

// Takes the injected failure for `name` or `id` out of the maps, if there is one.
bool takeInjected(std::map<std::string, MStatus>& byName, std::map<unsigned int, MStatus>& byId,
                  const std::string& name, const MTypeId* id, MStatus& status)
{
    // The name is checked first. If both the name and the id have injected failures, only the
    // name's is consumed, and the id's waits for a later call.
    auto n = byName.find(name);
    if (n != byName.end()) {
        status = n->second;
        byName.erase(n);
        return true;
    }
    // Commands, context commands and overrides pass a null id, so only name keys apply to them.
    if (id) {
        auto i = byId.find(id->id());
        if (i != byId.end()) {
            status = i->second;
            byId.erase(i);
            return true;
        }
    }
    return false;
}

// Appends to the journal and hands `status` back unchanged, so callers can write `return
// record(...)`. The caller must hold the mutex.
MStatus record(Tables& t, bool registering, EntryKind kind, const std::string& name, MStatus status)
{
    t.journal.push_back({registering, kind, name, status});
    return status;
}

// Formats the id as eight zero-padded hex digits. For example, id 0x1234 gives "0x00001234": 10
// characters plus the terminator, which fits in 16 bytes.
std::string idText(MTypeId id)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", id.id());
    return text;
}

// Ids are checked across both node and data tables, so a data type cannot reuse a node type's id
// and the reverse is also refused.
bool typeIdInUse(const Tables& t, MTypeId id)
{
    return findIn(t.nodes, [&](const NodeType& e) { return e.id == id; }) ||
           findIn(t.data, [&](const DataType& e) { return e.id == id; });
}

// Names share one space across node and data types, just as ids do.
bool typeNameInUse(const Tables& t, const std::string& name)
{
    return findIn(t.nodes, [&](const NodeType& e) { return e.name == name; }) ||
           findIn(t.data, [&](const DataType& e) { return e.name == name; });
}

// Commands and context commands share one name space; each kind's registration checks both tables.
bool commandNameInUse(const Tables& t, const std::string& name)
{
    return findIn(t.commands, [&](const CommandType& e) { return e.name == name; }) ||
           findIn(t.contextCommands, [&](const ContextCommandType& e) { return e.name == name; });
}

MStatus failure(const std::string& text) { return MStatus(MStatus::kFailure, text); }

// The registration of a node type: checks, the injected failure, then the type's own
// initialize function, which runs without the tables' lock (it adds attributes and may
// look things up).
MStatus registerNodeType(std::shared_ptr<NodeType> type)
{
    Tables& t = tables();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        MStatus status;
        // Checks run in order: required fields, name clash, id clash, then the injected failure.
        // An injection is consumed only when every earlier check passes. When none is found,
        // `status` keeps its default success value.
        if (type->name.empty() || !type->creator) {
            status = MStatus(MStatus::kInvalidParameter, "node type needs a name and a creator");
        } else if (typeNameInUse(t, type->name)) {
            status = failure("type name \"" + type->name + "\" is already registered");
        } else if (typeIdInUse(t, type->id)) {
            status = failure("type id " + idText(type->id) + " is already registered");
        } else {
            takeInjected(t.failRegisterName, t.failRegisterId, type->name, &type->id, status);
        }
        // A refused type is journaled here and never reaches its initialize function or the table.
        if (!status) return record(t, true, EntryKind::Node, type->name, status);
    }

    MStatus status;
    // A type without an initialize function goes straight to the table with a success status.
    if (type->initialize) {
        // The outer value is kept so that an initialize function that registers another node type
        // leaves `initializing` pointing back at this type afterwards.
        std::shared_ptr<NodeType> outer = t.initializing;
        t.initializing = type;
        // Runs without the mutex held, so the initialize function may call the locked lookups and
        // registrations in this file.
        status = type->initialize();
        t.initializing = outer;
    }

    std::lock_guard<std::mutex> lock(t.mutex);
    // Only a successful initialize adds the type; a failing one is still journaled, with the
    // status it returned.
    if (status) t.nodes.push_back(type);
    return record(t, true, EntryKind::Node, type->name, status);
}

// One lookup or copy of a table, under the tables' lock.
template <class Entry, class Match>
std::shared_ptr<Entry> findLocked(std::vector<std::shared_ptr<Entry>> Tables::*table, Match match)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return findIn(t.*table, match);
}

// Returns a snapshot of the pointers, not of the entries. Callers can iterate it without the lock,
// and later registrations or removals do not show up in it.
template <class Entry>
std::vector<std::shared_ptr<Entry>> copyLocked(std::vector<std::shared_ptr<Entry>> Tables::*table)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.*table;
}

}  // namespace

// Lookups compare names exactly and return null when nothing matches.
std::shared_ptr<NodeType> findNodeType(const std::string& name)
{
    return findLocked(&Tables::nodes, [&](const NodeType& e) { return e.name == name; });
}

std::shared_ptr<NodeType> findNodeType(MTypeId id)
{
    return findLocked(&Tables::nodes, [&](const NodeType& e) { return e.id == id; });
}

std::shared_ptr<DataType> findDataType(const std::string& name)
{
    return findLocked(&Tables::data, [&](const DataType& e) { return e.name == name; });
}

std::shared_ptr<DataType> findDataType(MTypeId id)
{
    return findLocked(&Tables::data, [&](const DataType& e) { return e.id == id; });
}

std::shared_ptr<CommandType> findCommand(const std::string& name)
{
    return findLocked(&Tables::commands, [&](const CommandType& e) { return e.name == name; });
}

std::shared_ptr<ContextCommandType> findContextCommand(const std::string& name)
{
    return findLocked(&Tables::contextCommands, [&](const ContextCommandType& e) { return e.name == name; });
}

// Several registrants may share a classification; this returns the earliest one still registered.
std::shared_ptr<SubSceneOverrideEntry> findSubSceneOverride(const std::string& classification)
{
    return findLocked(&Tables::overrides, [&](const SubSceneOverrideEntry& e) { return e.classification == classification; });
}

std::vector<std::shared_ptr<NodeType>> nodeTypes() { return copyLocked(&Tables::nodes); }

std::vector<std::shared_ptr<DataType>> dataTypes() { return copyLocked(&Tables::data); }

std::vector<std::shared_ptr<CommandType>> commands() { return copyLocked(&Tables::commands); }

std::vector<std::shared_ptr<ContextCommandType>> contextCommands() { return copyLocked(&Tables::contextCommands); }

std::vector<std::shared_ptr<SubSceneOverrideEntry>> subSceneOverrides() { return copyLocked(&Tables::overrides); }

// Reads the field that registerNodeType sets during an initialize call, without taking the mutex;
// it is null when no initialize is running.
std::shared_ptr<NodeType> initializingNodeType() { return tables().initializing; }

// Returns a copy, so the caller can read it while registrations go on.
std::vector<RegistrationEvent> registrationJournal()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.journal;
}

void clearRegistrationJournal()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.journal.clear();
}

// Overwrites any earlier injection for the same name. The next registration of any kind whose name
// or classification matches consumes it.
void failRegistration(const std::string& name, MStatus status)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.failRegisterName[name] = status;
}

// Id injections apply only to node and data types, since only those registrations pass an id.
void failRegistration(MTypeId id, MStatus status)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.failRegisterId[id.id()] = status;
}

// Consumed only when the deregistration finds an entry owned by the calling plug-in; refusals for
// other reasons leave it in place.
void failDeregistration(const std::string& name, MStatus status)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.failDeregisterName[name] = status;
}

void failDeregistration(MTypeId id, MStatus status)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.failDeregisterId[id.id()] = status;
}

// Leaves the tables and the journal untouched.
void clearInjectedFailures()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.failRegisterName.clear();
    t.failRegisterId.clear();
    t.failDeregisterName.clear();
    t.failDeregisterId.clear();
}

// Resets everything except `initializing` and `activePlugin`.
void clearRegistries()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.nodes.clear();
    t.data.clear();
    t.commands.clear();
    t.contextCommands.clear();
    t.overrides.clear();
    t.journal.clear();
    t.failRegisterName.clear();
    t.failRegisterId.clear();
    t.failDeregisterName.clear();
    t.failDeregisterId.clear();
}

// Overrides count under the plug-in that was active when they were registered, because their owner
// is taken from `activePlugin`.
bool pluginHasRegistrations(const std::string& plugin)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Generic lambda: each of the five entry types has a `plugin` member compared against the
    // name.
    auto owned = [&](const auto& e) { return e->plugin == plugin; };
    return std::any_of(t.nodes.begin(), t.nodes.end(), owned) || std::any_of(t.data.begin(), t.data.end(), owned) ||
           std::any_of(t.commands.begin(), t.commands.end(), owned) ||
           std::any_of(t.contextCommands.begin(), t.contextCommands.end(), owned) ||
           std::any_of(t.overrides.begin(), t.overrides.end(), owned);
}

// Every override registered after this call is stamped with `plugin` until the active plug-in is
// set again.
void setActivePlugin(const std::string& plugin)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.activePlugin = plugin;
}

}  // namespace host

using host::EntryKind;
using host::tables;

// ---- MFnPlugin ----

namespace {

// The name of the plug-in behind `object`, or null when it is no plug-in object.
const host::PluginObject* pluginOf(const MObject& object) { return host::objectAs<host::PluginObject>(object); }

MStatus noPlugin() { return MStatus(MStatus::kInvalidParameter, "the function set has no plug-in object"); }

// Removes an entry of one table that the plug-in behind `pluginObject` registered; refused
// without a plug-in object, for an entry of another plug-in or none, or by an injected failure.
// `name` is what the journal and the failure text call it when no entry matches.
template <class Entry, class Match>
MStatus deregisterOwned(const MObject& pluginObject, std::vector<std::shared_ptr<Entry>> host::Tables::*table,
                        EntryKind kind, const char* what, std::string name, const MTypeId* id, Match match)
{
    // The lookup, ownership check, injection and removal all happen under one lock.
    host::Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    const host::PluginObject* plugin = pluginOf(pluginObject);
    std::shared_ptr<Entry> entry = host::findIn(t.*table, match);
    // When an entry matches, the journal and messages use its registered name instead of the
    // caller's text. For example, deregisterNode(0x10) for type "foo" journals "foo", but with no
    // match it journals "0x00000010".
    if (entry) name = entry->name;
    MStatus status;
    if (!plugin) {
        status = noPlugin();
    } else if (!entry || entry->plugin != plugin->name()) {
        status = host::failure(std::string("no ") + what + " " + name + " registered by this plug-in");
    } else if (!host::takeInjected(t.failDeregisterName, t.failDeregisterId, name, id, status)) {
        host::removeFrom(t.*table, entry);
    }
    return host::record(t, false, kind, name, status);
}

}  // namespace

// The object is stored even when it is not a plug-in object, so every later call reports noPlugin.
// A null vendor or version becomes an empty string.
MFnPlugin::MFnPlugin(const MObject& object, const char* vendor, const char* version, const char* requiredApiVersion,
                     MStatus* ReturnStatus)
    : plugin_(object)
{
    MStatus status;
    host::PluginObject* plugin = host::objectAs<host::PluginObject>(object);
    if (!plugin) {
        status = noPlugin();
    } else {
        plugin->vendor = vendor ? vendor : "";
        plugin->version = version ? version : "";
        // A plug-in that needs a newer interface than this host's cannot work here.
        std::string required = requiredApiVersion ? requiredApiVersion : "Any";
        // A null version or "Any" skips the check. Otherwise strtol reads the leading digits, so a
        // string with no digits reads as 0 and passes. Vendor and version are set even when this
        // check fails.
        if (required != "Any" && std::strtol(required.c_str(), nullptr, 10) > MAYA_API_VERSION) {
            status = MStatus(MStatus::kFailure, "the plug-in requires API version " + required);
        }
    }
    // The status pointer is optional; with a null pointer the result is dropped.
    if (ReturnStatus) *ReturnStatus = status;
}

MFnPlugin::~MFnPlugin() = default;

// An empty string comes back when the function set has no plug-in object.
MString MFnPlugin::name() const
{
    const host::PluginObject* plugin = pluginOf(plugin_);
    return plugin ? MString(plugin->name()) : MString();
}

MString MFnPlugin::vendor() const
{
    const host::PluginObject* plugin = pluginOf(plugin_);
    return plugin ? MString(plugin->vendor) : MString();
}

MString MFnPlugin::version() const
{
    const host::PluginObject* plugin = pluginOf(plugin_);
    return plugin ? MString(plugin->version) : MString();
}

// Returns the plug-in path's directory without a trailing slash. For example, "/a/b/p.so" gives
// "/a/b", and a path with no slash gives ".". A path directly under the root, such as "/p.so",
// gives an empty string.
MString MFnPlugin::loadPath() const
{
    const host::PluginObject* plugin = pluginOf(plugin_);
    if (!plugin) return MString();
    std::string path = plugin->path();
    size_t slash = path.find_last_of('/');
    return MString(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
}

// Data types have no initialize step, so the whole registration runs under one lock, with the same
// check order as node types.
MStatus MFnPlugin::registerData(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                MPxData::Type type)
{
    host::Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    const host::PluginObject* plugin = pluginOf(plugin_);
    const std::string name = typeName.str();
    MStatus status;
    if (!plugin) {
        status = noPlugin();
    } else if (name.empty() || !creatorFunction) {
        status = MStatus(MStatus::kInvalidParameter, "data type needs a name and a creator");
    } else if (host::typeNameInUse(t, name)) {
        status = host::failure("type name \"" + name + "\" is already registered");
    } else if (host::typeIdInUse(t, typeId)) {
        status = host::failure("type id " + host::idText(typeId) + " is already registered");
    } else if (!host::takeInjected(t.failRegisterName, t.failRegisterId, name, &typeId, status)) {
        // The entry records the owning plug-in's name, which deregisterOwned later compares.
        t.data.push_back(std::make_shared<host::DataType>(host::DataType{name, typeId, creatorFunction, type, plugin->name()}));
    }
    return host::record(t, true, EntryKind::Data, name, status);
}

MStatus MFnPlugin::deregisterData(const MTypeId& typeId)
{
    return deregisterOwned(plugin_, &host::Tables::data, EntryKind::Data, "data type", host::idText(typeId), &typeId,
                           [&](const host::DataType& e) { return e.id == typeId; });
}

// A missing plug-in object is journaled at once, before any field is checked. Otherwise the entry
// is built without the lock and registerNodeType does the locking, validation and initialize call.
MStatus MFnPlugin::registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                MInitializeFunction initFunction, MPxNode::Type type, const MString* classification)
{
    const host::PluginObject* plugin = pluginOf(plugin_);
    if (!plugin) {
        host::Tables& t = tables();
        std::lock_guard<std::mutex> lock(t.mutex);
        return host::record(t, true, EntryKind::Node, typeName.str(), noPlugin());
    }
    auto entry = std::make_shared<host::NodeType>();
    entry->name = typeName.str();
    entry->id = typeId;
    entry->creator = creatorFunction;
    entry->initialize = initFunction;
    // The node kind is taken as given by the caller.
    entry->kind = type;
    entry->classification = classification ? classification->str() : std::string();
    entry->plugin = plugin->name();
    return host::registerNodeType(entry);
}

// Like registerNode, but the kind is always kTransformNode and a matrix creator is required. The
// matrix id is stored without any clash check.
MStatus MFnPlugin::registerTransform(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                     MInitializeFunction initFunction, MCreateXformMatrixFunction xformCreatorFunction,
                                     const MTypeId& xformId, const MString* classification)
{
    const host::PluginObject* plugin = pluginOf(plugin_);
    if (!plugin || !xformCreatorFunction) {
        host::Tables& t = tables();
        std::lock_guard<std::mutex> lock(t.mutex);
        // With no plug-in object, that refusal is reported even if the matrix creator is also
        // missing.
        MStatus status = plugin ? MStatus(MStatus::kInvalidParameter, "transform needs a matrix creator") : noPlugin();
        return host::record(t, true, EntryKind::Node, typeName.str(), status);
    }
    auto entry = std::make_shared<host::NodeType>();
    entry->name = typeName.str();
    entry->id = typeId;
    entry->creator = creatorFunction;
    entry->initialize = initFunction;
    entry->kind = MPxNode::kTransformNode;
    entry->classification = classification ? classification->str() : std::string();
    entry->matrixCreator = xformCreatorFunction;
    entry->matrixId = xformId;
    entry->plugin = plugin->name();
    return host::registerNodeType(entry);
}

MStatus MFnPlugin::deregisterNode(const MTypeId& typeId)
{
    return deregisterOwned(plugin_, &host::Tables::nodes, EntryKind::Node, "node type", host::idText(typeId), &typeId,
                           [&](const host::NodeType& e) { return e.id == typeId; });
}

// The name must be free among both plain and context commands.
MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction)
{
    host::Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    const host::PluginObject* plugin = pluginOf(plugin_);
    const std::string name = commandName.str();
    MStatus status;
    if (!plugin) {
        status = noPlugin();
    } else if (name.empty() || !creatorFunction) {
        status = MStatus(MStatus::kInvalidParameter, "context command needs a name and a creator");
    } else if (host::commandNameInUse(t, name)) {
        status = host::failure("command \"" + name + "\" is already registered");
    } else if (!host::takeInjected(t.failRegisterName, t.failRegisterId, name, nullptr, status)) {
        t.contextCommands.push_back(
            std::make_shared<host::ContextCommandType>(host::ContextCommandType{name, creatorFunction, plugin->name()}));
    }
    return host::record(t, true, EntryKind::ContextCommand, name, status);
}

MStatus MFnPlugin::deregisterContextCommand(const MString& commandName)
{
    const std::string name = commandName.str();
    return deregisterOwned(plugin_, &host::Tables::contextCommands, EntryKind::ContextCommand, "context command", name,
                           nullptr, [&](const host::ContextCommandType& e) { return e.name == name; });
}

// Only the name and the creator are required; the syntax function is stored as given, null or not.
MStatus MFnPlugin::registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                   MCreateSyntaxFunction createSyntaxFunction)
{
    host::Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    const host::PluginObject* plugin = pluginOf(plugin_);
    const std::string name = commandName.str();
    MStatus status;
    if (!plugin) {
        status = noPlugin();
    } else if (name.empty() || !creatorFunction) {
        status = MStatus(MStatus::kInvalidParameter, "command needs a name and a creator");
    } else if (host::commandNameInUse(t, name)) {
        status = host::failure("command \"" + name + "\" is already registered");
    } else if (!host::takeInjected(t.failRegisterName, t.failRegisterId, name, nullptr, status)) {
        t.commands.push_back(std::make_shared<host::CommandType>(
            host::CommandType{name, creatorFunction, createSyntaxFunction, plugin->name()}));
    }
    return host::record(t, true, EntryKind::Command, name, status);
}

MStatus MFnPlugin::deregisterCommand(const MString& commandName)
{
    const std::string name = commandName.str();
    return deregisterOwned(plugin_, &host::Tables::commands, EntryKind::Command, "command", name, nullptr,
                           [&](const host::CommandType& e) { return e.name == name; });
}

// ---- MDrawRegistry ----

namespace MHWRender {

// Refuses only a duplicate of the same classification and registrant pair, so different
// registrants can share one classification. The injected failure is looked up by classification in
// the same name map that the other registrations use.
MStatus MDrawRegistry::registerSubSceneOverrideCreator(const MString& drawClassification, const MString& registrantId,
                                                       SubSceneOverrideCreator creator)
{
    host::Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    const std::string classification = drawClassification.str();
    const std::string registrant = registrantId.str();
    MStatus status;
    if (classification.empty() || !creator) {
        status = MStatus(MStatus::kInvalidParameter, "override needs a classification and a creator");
    } else if (host::findIn(t.overrides, [&](const host::SubSceneOverrideEntry& e) {
                   return e.classification == classification && e.registrant == registrant;
               })) {
        status = host::failure("an override for \"" + classification + "\" is already registered by " + registrant);
    } else if (!host::takeInjected(t.failRegisterName, t.failRegisterId, classification, nullptr, status)) {
        t.overrides.push_back(
            std::make_shared<host::SubSceneOverrideEntry>(host::SubSceneOverrideEntry{classification, registrant, creator, t.activePlugin}));
    }
    return host::record(t, true, EntryKind::SubSceneOverride, classification, status);
}

// The lookup and journal entry happen under the lock; the viewport teardown runs after the lock is
// released.
MStatus MDrawRegistry::deregisterSubSceneOverrideCreator(const MString& drawClassification, const MString& registrantId)
{
    host::Tables& t = tables();
    const std::string classification = drawClassification.str();
    MStatus status;
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        const std::string registrant = registrantId.str();
        std::shared_ptr<host::SubSceneOverrideEntry> entry =
            host::findIn(t.overrides, [&](const host::SubSceneOverrideEntry& e) {
                return e.classification == classification && e.registrant == registrant;
            });
        // A missing pair is refused without consuming any injected failure.
        if (!entry) {
            status = host::failure("no override for \"" + classification + "\" registered by " + registrant);
        } else if (!host::takeInjected(t.failDeregisterName, t.failDeregisterId, classification, nullptr, status)) {
            host::removeFrom(t.overrides, entry);
            removed = true;
        }
        // The journal is written for every outcome, and the status it hands back is the one
        // returned.
        status = host::record(t, false, EntryKind::SubSceneOverride, classification, status);
    }
    // The overrides it made run the deregistering plug-in's code: they go with it.
    if (removed) host::viewport::destroyOverrides(classification);
    return status;
}

}  // namespace MHWRender

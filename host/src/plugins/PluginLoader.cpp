// Loading and unloading plug-in libraries.
#include "commands/Command.h"
#include "graph/Graph.h"

#include <host/Object.h>
#include <host/Registry.h>
#include <host/Scene.h>
#include <host/Session.h>
#include <host/Tool.h>
#include <maya/MDGModifier.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>

// The folder of the host's own plug-ins (matrixNodes), fixed when libhost is built.
#ifndef HOST_PLUGIN_FOLDER
#define HOST_PLUGIN_FOLDER "plug-ins"
#endif

namespace host {
namespace {

// Set (to anything but "" or "0") it hides the host's own plug-in folder, so that tests can
// reach a host whose own plug-ins are missing without touching MAYA_PLUG_IN_PATH.
const char* const kHideHostPluginsVariable = "TENDRIX_HIDE_HOST_PLUGINS";

typedef MStatus (*EntryPoint)(MObject);

struct LoadedPlugin {
    std::string name;
    std::string path;
    void* library = nullptr;  // null for plug-in objects without a library
    MObject object;
};

struct Plugins {
    std::mutex mutex;
    std::vector<LoadedPlugin> loaded;
    std::vector<std::string> searchPath;
    // MAYA_PLUG_IN_PATH as it was when the session started (read on first use without one).
    std::vector<std::string> variablePath;
    bool variableRead = false;
    std::vector<void*> retained;  // libraries of unloaded plug-ins that left registrations
};

Plugins& plugins()
{
    static Plugins instance;
    return instance;
}

bool isFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.find('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

std::vector<std::string> splitPath(const char* value)
{
    std::vector<std::string> directories;
    std::string text = value ? value : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t colon = text.find(':', start);
        std::string directory = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!directory.empty()) directories.push_back(directory);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return directories;
}

void readVariable(Plugins& p)
{
    p.variablePath = splitPath(std::getenv("MAYA_PLUG_IN_PATH"));
    p.variableRead = true;
}

bool hostPluginsHidden()
{
    const char* hide = std::getenv(kHideHostPluginsVariable);
    return hide && *hide && std::string(hide) != "0";
}

// The directories a name is looked up in: those added by the host, those of
// MAYA_PLUG_IN_PATH, then the host's own folder, which an installed host always searches.
std::vector<std::string> searchDirectories(Plugins& p)
{
    if (!p.variableRead) readVariable(p);
    std::vector<std::string> directories = p.searchPath;
    directories.insert(directories.end(), p.variablePath.begin(), p.variablePath.end());
    if (!hostPluginsHidden()) directories.push_back(HOST_PLUGIN_FOLDER);
    return directories;
}

// The file a plug-in name or path stands for; empty when there is none.
std::string resolvePath(const std::string& pathOrName)
{
    if (pathOrName.find('/') != std::string::npos) return isFile(pathOrName) ? pathOrName : std::string();
    if (pathOrName.empty() || pathOrName == "." || pathOrName == "..") return std::string();
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    for (const std::string& directory : searchDirectories(p)) {
        for (const std::string& file : {pathOrName, pathOrName + ".so"}) {
            std::string candidate = directory + "/" + file;
            if (isFile(candidate)) return candidate;
        }
    }
    return isFile(pathOrName) ? pathOrName : std::string();
}

// The loaded plug-in named `nameOrPath` (by name or by the path it was loaded from).
std::vector<LoadedPlugin>::iterator findLoaded(Plugins& p, const std::string& nameOrPath)
{
    return std::find_if(p.loaded.begin(), p.loaded.end(), [&](const LoadedPlugin& plugin) {
        return plugin.name == nameOrPath || plugin.path == nameOrPath;
    });
}

MStatus loadFailure(const std::string& text)
{
    MGlobal::displayError(MString(text));
    return MStatus(MStatus::kFailure, text);
}

// A library that still has something registered stays open: the tables point into it.
void release(void* library, const std::string& name)
{
    if (!library) return;
    if (!pluginHasRegistrations(name)) {
        dlclose(library);
        return;
    }
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.retained.push_back(library);
}

// What still runs the plug-in's code: while any of it exists the library cannot close.
struct PluginUse {
    std::vector<std::shared_ptr<NodeImpl>> nodes;  // in the scene
    size_t heldNodes = 0;                          // out of the scene, kept for undo
    size_t queuedCommands = 0;                     // its own commands on the undo queue
    std::vector<std::string> contexts;

    bool empty() const { return nodes.empty() && heldNodes == 0 && queuedCommands == 0 && contexts.empty(); }
};

PluginUse pluginUse(const std::string& plugin)
{
    PluginUse use;
    for (const auto& node : allNodes())
        if (pluginOfNode(*node) == plugin) use.nodes.push_back(node);
    for (const auto& node : heldNodes())
        if (pluginOfNode(*node) == plugin) ++use.heldNodes;
    use.queuedCommands = queuedCommandsOf(plugin);
    use.contexts = contextsOfPlugin(plugin);
    return use;
}

// Names at most this many nodes; a scene may hold thousands.
const size_t kNamedNodes = 10;

std::string describeUse(const std::string& plugin, const PluginUse& use, bool forced)
{
    std::ostringstream text;
    text << "Plug-in " << plugin << " is in use and cannot be unloaded:";
    const char* separator = " ";
    if (!use.nodes.empty()) {
        text << separator << (use.nodes.size() == 1 ? "node " : "nodes ");
        for (size_t i = 0; i < use.nodes.size() && i < kNamedNodes; ++i) text << (i ? ", " : "") << use.nodes[i]->name;
        if (use.nodes.size() > kNamedNodes) text << " and " << use.nodes.size() - kNamedNodes << " more";
        separator = "; ";
    }
    if (use.heldNodes) {
        text << separator << use.heldNodes << (use.heldNodes == 1 ? " node" : " nodes") << " kept for undo";
        separator = "; ";
    }
    if (use.queuedCommands) {
        text << separator << use.queuedCommands << (use.queuedCommands == 1 ? " command" : " commands")
             << " of its own on the undo queue";
        separator = "; ";
    }
    if (!use.contexts.empty()) {
        text << separator << (use.contexts.size() == 1 ? "tool context " : "tool contexts ");
        for (size_t i = 0; i < use.contexts.size(); ++i) text << (i ? ", " : "") << use.contexts[i];
    }
    text << (forced ? "." : ". A forced unload deletes them.");
    return text.str();
}

// Deletes what uses the plug-in: its tool contexts (a tool may hold manipulators, which are
// nodes), the undo queue (which destroys the nodes it kept), then its nodes in the scene as
// the delete command does, but not undoably.
void releaseUse(const std::string& plugin)
{
    for (const std::string& context : contextsOfPlugin(plugin)) deleteContext(context);
    flushUndoQueue();
    std::vector<std::shared_ptr<NodeImpl>> nodes = pluginUse(plugin).nodes;
    if (nodes.empty()) return;
    MDGModifier modifier;
    for (const auto& node : nodes) modifier.deleteNode(node->object());
    modifier.doIt();
}

// Calls an entry point with the plug-in as the active one (the owner of what it registers).
MStatus callEntryPoint(EntryPoint entry, const LoadedPlugin& plugin)
{
    setActivePlugin(plugin.name);
    MStatus status = entry(plugin.object);
    setActivePlugin(std::string());
    return status;
}

}  // namespace

void addPluginSearchPath(const std::string& directory)
{
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.searchPath.push_back(directory);
}

void readPluginPathVariable()
{
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    readVariable(p);
}

std::vector<std::string> pluginSearchPath()
{
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    return searchDirectories(p);
}

MStatus loadPlugin(const std::string& pathOrName)
{
    const std::string path = resolvePath(pathOrName);
    if (path.empty()) return loadFailure("Plug-in not found: " + pathOrName);
    LoadedPlugin plugin;
    plugin.name = baseName(path);
    plugin.path = path;
    if (isPluginLoaded(plugin.name)) {
        MGlobal::displayWarning(MString("Plug-in " + plugin.name + " is already loaded"));
        return MStatus::kSuccess;
    }

    plugin.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin.library) return loadFailure("Cannot load plug-in " + path + ": " + dlerror());

    // The interface version the plug-in was built against: this host takes the plug-ins of
    // its own release (the year, the first four digits).
    const char* version = static_cast<const char*>(dlsym(plugin.library, "MApiVersion"));
    if (!version || std::atol(version) / 10000 != MAYA_API_VERSION / 10000) {
        dlclose(plugin.library);
        std::string found = version ? std::string("API version ") + version : "no API version";
        return loadFailure("Plug-in " + path + " was not built for this host (" + found + ")");
    }
    auto initialize = reinterpret_cast<EntryPoint>(dlsym(plugin.library, "initializePlugin"));
    if (!initialize) {
        dlclose(plugin.library);
        return loadFailure("Plug-in " + path + " has no initializePlugin function");
    }

    plugin.object = MObject(std::make_shared<PluginObject>(plugin.name, path));
    MStatus status = callEntryPoint(initialize, plugin);
    if (!status) {
        // What the failed load registered stays registered, and with it the library.
        MGlobal::displayError(MString("initializePlugin function failed (" + plugin.name + ")"));
        release(plugin.library, plugin.name);
        return status;
    }
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.loaded.push_back(plugin);
    return status;
}

MStatus unloadPlugin(const std::string& nameOrPath, bool force)
{
    LoadedPlugin plugin;
    {
        Plugins& p = plugins();
        std::lock_guard<std::mutex> lock(p.mutex);
        auto it = findLoaded(p, nameOrPath);
        if (it == p.loaded.end()) return loadFailure("Plug-in " + nameOrPath + " is not loaded");
        plugin = *it;
    }
    if (force) releaseUse(plugin.name);
    // Closing the library under objects that still run its code would leave them pointing
    // into unmapped memory.
    const PluginUse use = pluginUse(plugin.name);
    if (!use.empty()) return loadFailure(describeUse(plugin.name, use, force));
    auto uninitialize =
        plugin.library ? reinterpret_cast<EntryPoint>(dlsym(plugin.library, "uninitializePlugin")) : nullptr;
    if (uninitialize) {
        MStatus status = callEntryPoint(uninitialize, plugin);
        if (!status) {
            // The plug-in stays loaded with whatever it could not deregister.
            MGlobal::displayError(MString("uninitializePlugin function failed (" + plugin.name + ")"));
            return status;
        }
    }
    {
        Plugins& p = plugins();
        std::lock_guard<std::mutex> lock(p.mutex);
        auto it = findLoaded(p, plugin.name);
        if (it != p.loaded.end()) p.loaded.erase(it);
    }
    release(plugin.library, plugin.name);
    return MStatus::kSuccess;
}

bool isPluginLoaded(const std::string& nameOrPath)
{
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    return findLoaded(p, nameOrPath) != p.loaded.end();
}

std::vector<std::string> loadedPlugins()
{
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    std::vector<std::string> names;
    for (const LoadedPlugin& plugin : p.loaded) names.push_back(plugin.name);
    return names;
}

MObject pluginObject(const std::string& name) { return MObject(std::make_shared<PluginObject>(name, std::string())); }

// Closes the libraries kept open for their registrations, once the tables are emptied.
void closeRetainedPlugins()
{
    std::vector<void*> retained;
    {
        Plugins& p = plugins();
        std::lock_guard<std::mutex> lock(p.mutex);
        retained.swap(p.retained);
    }
    for (void* library : retained) dlclose(library);
}

// Unloads every plug-in, last loaded first, whatever their uninitializePlugin answers (a
// session's stop).
void stopLoadedPlugins()
{
    for (;;) {
        LoadedPlugin plugin;
        {
            Plugins& p = plugins();
            std::lock_guard<std::mutex> lock(p.mutex);
            if (p.loaded.empty()) return;
            plugin = p.loaded.back();
            p.loaded.pop_back();
        }
        releaseUse(plugin.name);
        auto uninitialize =
            plugin.library ? reinterpret_cast<EntryPoint>(dlsym(plugin.library, "uninitializePlugin")) : nullptr;
        if (uninitialize) callEntryPoint(uninitialize, plugin);
        release(plugin.library, plugin.name);
    }
}

}  // namespace host

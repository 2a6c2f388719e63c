// Loading and unloading plug-in libraries.
#include <host/Object.h>
#include <host/Registry.h>
#include <host/Session.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace host {
namespace {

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

// The file a plug-in name or path stands for; empty when there is none.
std::string resolvePath(const std::string& pathOrName)
{
    if (pathOrName.find('/') != std::string::npos) return isFile(pathOrName) ? pathOrName : std::string();
    Plugins& p = plugins();
    std::lock_guard<std::mutex> lock(p.mutex);
    for (const std::string& directory : p.searchPath) {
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

MStatus unloadPlugin(const std::string& nameOrPath)
{
    LoadedPlugin plugin;
    {
        Plugins& p = plugins();
        std::lock_guard<std::mutex> lock(p.mutex);
        auto it = findLoaded(p, nameOrPath);
        if (it == p.loaded.end()) return loadFailure("Plug-in " + nameOrPath + " is not loaded");
        plugin = *it;
    }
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
        auto uninitialize =
            plugin.library ? reinterpret_cast<EntryPoint>(dlsym(plugin.library, "uninitializePlugin")) : nullptr;
        if (uninitialize) callEntryPoint(uninitialize, plugin);
        release(plugin.library, plugin.name);
    }
}

}  // namespace host

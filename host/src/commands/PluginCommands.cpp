// loadPlugin, unloadPlugin and pluginInfo: thin callers of the host's plug-in loader (which
// finds plug-ins by name through the search path and shows its own errors).
#include "commands/Command.h"

#include <host/Session.h>
#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <string>

namespace {

// The file name without directories and extensions: the plug-in's name.
std::string pluginName(const std::string& nameOrPath)
{
    // With no '/', find_last_of returns npos, and npos + 1 wraps to 0, keeping the whole string.
    // "/a/b/foo.so" gives "foo". Cutting at the first dot turns "foo.bar.so" into "foo".
    std::string file = nameOrPath.substr(nameOrPath.find_last_of('/') + 1);
    return file.substr(0, file.find('.'));
}

MStatus objectsOf(const MSyntax& syntax, const MArgList& args, MArgDatabase& db, MStringArray& objects)
{
    MStatus status;
    // Assigns a new database into the caller's db. Objects are read only when parsing succeeded.
    db = MArgDatabase(syntax, args, &status);
    if (status) db.getObjects(objects);
    return status;
}

class LoadPluginCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new LoadPluginCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-qt", "-quiet");
        // Takes one to 1000 names or paths.
        syntax.setObjectType(MSyntax::kStringObjects, 1, 1000);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray plugins;
        MStatus status = objectsOf(syntax(), args, db, plugins);
        if (!status) return status;
        MStringArray loaded;
        for (unsigned int i = 0; i < plugins.length(); ++i) {
            const std::string name = pluginName(plugins[i].str());
            // Quiet: a plug-in already loaded is no news.
            if (db.isFlagSet("-quiet") && host::isPluginLoaded(name)) {
                loaded.append(MString(name));
                continue;
            }
            // The word goes to the loader unchanged, whether it is a name or a path. The first
            // failure stops the loop, plug-ins loaded before it stay loaded, and no result is set.
            status = host::loadPlugin(plugins[i].str());
            if (!status) return status;
            // The result lists derived names, not the words given.
            loaded.append(MString(name));
        }
        setResult(loaded);
        return MS::kSuccess;
    }
};

class UnloadPluginCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new UnloadPluginCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-f", "-force");
        syntax.setObjectType(MSyntax::kStringObjects, 1, 1000);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray plugins;
        MStatus status = objectsOf(syntax(), args, db, plugins);
        if (!status) return status;
        const bool force = db.isFlagSet("-force");
        MStringArray unloaded;
        for (unsigned int i = 0; i < plugins.length(); ++i) {
            // -force is passed through unchanged. As with loading, the first failure stops the
            // loop and earlier unloads stay.
            status = host::unloadPlugin(plugins[i].str(), force);
            if (!status) return status;
            unloaded.append(MString(pluginName(plugins[i].str())));
        }
        setResult(unloaded);
        return MS::kSuccess;
    }
};

class PluginInfoCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new PluginInfoCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        // Query mode is required; without -query the command fails.
        syntax.enableQuery();
        syntax.addFlag("-l", "-loaded");
        syntax.addFlag("-lp", "-listPlugins");
        syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = objectsOf(syntax(), args, db, objects);
        if (!status) return status;
        if (!db.isQuery()) {
            MGlobal::displayError("pluginInfo: Use -query with -loaded or -listPlugins");
            return MS::kInvalidParameter;
        }
        // When both flags are set, -listPlugins wins and the object is ignored.
        if (db.isFlagSet("-listPlugins")) {
            MStringArray names;
            for (const std::string& name : host::loadedPlugins()) names.append(MString(name));
            setResult(names);
            return MS::kSuccess;
        }
        if (db.isFlagSet("-loaded")) {
            if (objects.length() != 1) {
                MGlobal::displayError("pluginInfo: Name the plug-in to query");
                return MS::kInvalidParameter;
            }
            // Tries the derived name first, then the word as given, so "foo", "foo.so" and
            // "/p/foo.so" all find a plug-in named foo.
            setResult(host::isPluginLoaded(pluginName(objects[0].str())) || host::isPluginLoaded(objects[0].str()));
            return MS::kSuccess;
        }
        MGlobal::displayError("pluginInfo: Query -loaded or -listPlugins");
        return MS::kInvalidParameter;
    }
};

}  // namespace

namespace host {

// Registers the three commands by name with their factories and syntax functions.
void registerPluginCommands()
{
    registerBuiltinCommand("loadPlugin", {&LoadPluginCommand::creator, &LoadPluginCommand::newSyntax});
    registerBuiltinCommand("unloadPlugin", {&UnloadPluginCommand::creator, &UnloadPluginCommand::newSyntax});
    registerBuiltinCommand("pluginInfo", {&PluginInfoCommand::creator, &PluginInfoCommand::newSyntax});
}

}  // namespace host

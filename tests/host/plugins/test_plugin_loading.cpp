// Loading the test plug-in through a session: registration order and tables, failures at
// registration and deregistration, the Python work around load and unload, and libraries
// that are no plug-ins.
#include <host/Registry.h>
#include <host/Scene.h>
#include <host/Session.h>
#include <host/Tool.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using host::EntryKind;

// A full path to the test plug-in library, fixed at build time.
const char* const kPlugin = HOST_TEST_PLUGIN;
// The name the session reports for the plug-in loaded from kPlugin, usable in place of the path.
const char* const kPluginName = "hosttestplugin";

// One journal entry, reduced to the fields the tests compare. Equality compares all three fields
// together.
struct Step {
    bool registering;
    EntryKind kind;
    std::string name;
    bool operator==(const Step& o) const { return std::tie(registering, kind, name) == std::tie(o.registering, o.kind, o.name); }
};

// Lets gtest print a Step in failure messages, showing the kind as its integer value.
std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << (s.registering ? "register " : "deregister ") << static_cast<int>(s.kind) << " " << s.name;
}

// Copies the host's registration journal into Steps, so that whole sequences compare with ==.
std::vector<Step> journal()
{
    std::vector<Step> steps;
    for (const host::RegistrationEvent& e : host::registrationJournal()) steps.push_back({e.registering, e.kind, e.name});
    return steps;
}

// The exact order in which loading is expected to register the plug-in's entries, with data first
// and the commands last.
const std::vector<Step> kRegistrations = {
    {true, EntryKind::Data, "HostTestData"},
    {true, EntryKind::Node, "HostTestNode"},
    {true, EntryKind::Node, "HostTestTransform"},
    {true, EntryKind::Node, "HostTestLocator"},
    {true, EntryKind::SubSceneOverride, "drawdb/subscene/HostTestLocator"},
    {true, EntryKind::ContextCommand, "hostTestCtx"},
    {true, EntryKind::Command, "hostTestCommand"},
    {true, EntryKind::Command, "hostTestPlainCommand"},
};

// Unloading expects the nodes in reverse order of registration, then the context command, the
// override and the commands, and the data type last.
const std::vector<Step> kDeregistrations = {
    {false, EntryKind::Node, "HostTestLocator"},
    {false, EntryKind::Node, "HostTestTransform"},
    {false, EntryKind::Node, "HostTestNode"},
    {false, EntryKind::ContextCommand, "hostTestCtx"},
    {false, EntryKind::SubSceneOverride, "drawdb/subscene/HostTestLocator"},
    {false, EntryKind::Command, "hostTestCommand"},
    {false, EntryKind::Command, "hostTestPlainCommand"},
    {false, EntryKind::Data, "HostTestData"},
};

// Asks the table that matches the entry's kind whether the name is present. Any kind outside the
// switch counts as unregistered.
bool registered(const Step& s)
{
    switch (s.kind) {
    case EntryKind::Data: return host::findDataType(s.name) != nullptr;
    case EntryKind::Node: return host::findNodeType(s.name) != nullptr;
    case EntryKind::Command: return host::findCommand(s.name) != nullptr;
    case EntryKind::ContextCommand: return host::findContextCommand(s.name) != nullptr;
    case EntryKind::SubSceneOverride: return host::findSubSceneOverride(s.name) != nullptr;
    }
    return false;
}

// A linear scan of the whole log that needs an exact match of both kind and text.
bool logHas(host::MessageKind kind, const std::string& text)
{
    for (const host::Message& m : host::messageLog()) {
        if (m.kind == kind && m.text == text) return true;
    }
    return false;
}

// Whether the process has the test plug-in's library open.
bool libraryOpen()
{
    // With RTLD_NOLOAD, dlopen returns a handle only if the library is already in the process and
    // never loads it. The dlclose undoes the reference count that the probe added.
    void* handle = dlopen(kPlugin, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Returns Python's text form of the hosttest_events list, such as "[]" or "['initialized']".
std::string pythonEvents() { return MGlobal::executePythonCommandStringResult("hosttest_events").str(); }

class PluginLoading : public ::testing::Test {
protected:
    // Clears the variables the plug-in reads at load time and empties the Python event list, so no
    // case leaks into the next.
    void SetUp() override
    {
        host::setEchoMessages(false);
        unsetenv("HOSTTEST_IMPORT");
        unsetenv("HOSTTEST_FAIL_INITIALIZE");
        ASSERT_TRUE(MGlobal::executePythonCommand("hosttest_events = []"));
    }
    void TearDown() override { host::setEchoMessages(true); }

    // Built as a member, it starts in batch mode before SetUp runs.
    host::Session session{MGlobal::kBatch};
};

TEST_F(PluginLoading, LoadRegistersInOrderAndUnloadDeregistersEverything)
{
    ASSERT_EQ(session.loadPlugin(kPlugin), MStatus::kSuccess);
    EXPECT_TRUE(session.isPluginLoaded(kPluginName));
    // The loaded-check accepts either the plug-in name or the path it was loaded from.
    EXPECT_TRUE(session.isPluginLoaded(kPlugin));
    EXPECT_EQ(journal(), kRegistrations);
    EXPECT_TRUE(logHas(host::MessageKind::Info, "HostTestNode initialize"));

    // The tables, as the rest of the host reads them.
    auto node = host::findNodeType("HostTestNode");
    ASSERT_TRUE(node);
    // Lookup by type id returns the same entry as lookup by name.
    EXPECT_EQ(host::findNodeType(MTypeId(0x7f001, 2)), node);
    EXPECT_EQ(node->kind, MPxNode::kDependNode);
    EXPECT_TRUE(node->creator && node->initialize);
    EXPECT_EQ(node->plugin, kPluginName);
    // The creator hands back a raw pointer. The test casts it to MPxNode, checks it, and deletes
    // it, since it owns the instance.
    void* instance = node->creator();
    EXPECT_NE(dynamic_cast<MPxNode*>(static_cast<MPxNode*>(instance)), nullptr);
    delete static_cast<MPxNode*>(instance);

    auto transform = host::findNodeType("HostTestTransform");
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->kind, MPxNode::kTransformNode);
    EXPECT_EQ(transform->matrixId, MTypeId(0x7f001, 4));
    ASSERT_TRUE(transform->matrixCreator);
    delete transform->matrixCreator();

    auto locator = host::findNodeType(MTypeId(0x7f001, 5));
    ASSERT_TRUE(locator);
    EXPECT_EQ(locator->kind, MPxNode::kLocatorNode);
    EXPECT_EQ(locator->classification, "drawdb/subscene/HostTestLocator");
    // The locator's classification is the key under which its draw override is registered.
    auto drawOverride = host::findSubSceneOverride(locator->classification);
    ASSERT_TRUE(drawOverride);
    EXPECT_EQ(drawOverride->registrant, "HostTestPlugin");
    EXPECT_EQ(drawOverride->plugin, kPluginName);

    auto data = host::findDataType(MTypeId(0x7f001, 1));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->name, "HostTestData");
    EXPECT_EQ(data->kind, MPxData::kData);
    EXPECT_NE(host::findCommand("hostTestCommand")->syntax, nullptr);
    EXPECT_EQ(host::findCommand("hostTestPlainCommand")->syntax, nullptr);
    EXPECT_TRUE(host::findContextCommand("hostTestCtx"));

    // The Python start-up runs when the host is idle, after the entry point returned.
    EXPECT_EQ(pythonEvents(), "[]");
    // flushIdle returns the number of idle tasks it ran; here it runs the one deferred Python
    // start-up task.
    EXPECT_EQ(session.flushIdle(), 1u);
    EXPECT_EQ(pythonEvents(), "['initialized']");

    // A second load of a loaded plug-in changes nothing.
    host::clearRegistrationJournal();
    EXPECT_EQ(session.loadPlugin(kPlugin), MStatus::kSuccess);
    EXPECT_TRUE(journal().empty());

    ASSERT_EQ(session.unloadPlugin(kPluginName), MStatus::kSuccess);
    EXPECT_EQ(journal(), kDeregistrations);
    EXPECT_FALSE(session.isPluginLoaded(kPluginName));
    // Every table is empty after the unload.
    EXPECT_TRUE(host::nodeTypes().empty() && host::dataTypes().empty() && host::commands().empty() &&
                host::contextCommands().empty() && host::subSceneOverrides().empty());
    // The Python shutdown is also deferred to idle time, which is why this flush is needed before
    // checking the events.
    session.flushIdle();
    EXPECT_EQ(pythonEvents(), "['initialized', 'uninitialized']");

    // Unloaded, it loads again.
    EXPECT_EQ(session.loadPlugin(kPlugin), MStatus::kSuccess);
    EXPECT_TRUE(host::findNodeType("HostTestNode"));
}

// Nothing that runs the plug-in's code may outlive its library: nodes of its types (in the
// scene or kept for undo), its commands on the undo queue and its tool contexts keep it
// loaded; a forced unload deletes them first.
TEST_F(PluginLoading, UnloadIsRefusedWhileThePluginIsInUseUnlessForced)
{
    ASSERT_EQ(session.loadPlugin(kPlugin), MStatus::kSuccess);
    const std::string refused = "Plug-in hosttestplugin is in use and cannot be unloaded: ";
    // Each refused unload must fail with a message listing the uses, log that same message as an
    // error, and leave the plug-in loaded and its library open, with nothing deregistered.
    auto tryUnload = [&](const std::string& uses) {
        host::clearMessageLog();
        host::clearRegistrationJournal();
        MStatus status = session.unloadPlugin(kPluginName);
        EXPECT_EQ(status, MStatus::kFailure) << uses;
        EXPECT_EQ(status.errorString().str(), refused + uses + ". A forced unload deletes them.");
        EXPECT_TRUE(logHas(host::MessageKind::Error, refused + uses + ". A forced unload deletes them."));
        EXPECT_TRUE(session.isPluginLoaded(kPluginName) && libraryOpen() && journal().empty()) << uses;
    };

    ASSERT_EQ(host::runCommand("createNode HostTestNode -n probe"), MStatus::kSuccess);
    ASSERT_EQ(host::runCommand("createNode HostTestTransform -n mover"), MStatus::kSuccess);
    tryUnload("nodes probe, mover");
    ASSERT_EQ(host::runCommand("delete probe mover"), MStatus::kSuccess);
    // Deleted nodes are still counted, because undo could bring them back.
    tryUnload("2 nodes kept for undo");
    ASSERT_EQ(host::runCommand("hostTestCommand"), MStatus::kSuccess);
    ASSERT_EQ(host::runCommand("hostTestCtx"), MStatus::kSuccess);
    ASSERT_EQ(host::runCommand("createNode HostTestNode -n probe"), MStatus::kSuccess);
    // The uses are joined with "; " in this order: live nodes, nodes kept for undo, commands on
    // the undo queue, tool contexts.
    tryUnload("node probe; 2 nodes kept for undo; 1 command of its own on the undo queue; tool context hostTestCtx1");
    // The nodes still work: the library was not closed under them.
    ASSERT_EQ(host::runCommand("undo; undo; undo"), MStatus::kSuccess);
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"probe", "mover"}));

    // The second argument forces the unload, which clears the nodes, both undo queues and the tool
    // contexts before deregistering.
    ASSERT_EQ(session.unloadPlugin(kPluginName, true), MStatus::kSuccess);
    EXPECT_FALSE(session.isPluginLoaded(kPluginName));
    EXPECT_FALSE(libraryOpen());
    EXPECT_EQ(journal(), kDeregistrations);
    EXPECT_TRUE(host::nodeNames().empty());
    EXPECT_EQ(host::undoQueueLength() + host::redoQueueLength(), 0u);
    EXPECT_TRUE(host::contextNames().empty());

    // Loaded again, it starts from a scene without its old nodes.
    ASSERT_EQ(session.loadPlugin(kPlugin), MStatus::kSuccess);
    ASSERT_EQ(host::runCommand("createNode HostTestNode -n probe"), MStatus::kSuccess);
    EXPECT_EQ(host::nodeNames(), std::vector<std::string>{"probe"});
}

// A failing registration ends the load with its own status; what came before stays.
TEST_F(PluginLoading, FailedRegistrationEndsTheLoadAndKeepsEarlierEntries)
{
    // Each case names the entry made to fail, how the failure is injected, that entry's index in
    // kRegistrations, and the status code the load must return.
    struct Case {
        const char* what;
        std::function<void()> inject;
        size_t failing;  // index in kRegistrations
        MStatus::MStatusCode code;
    };
    const std::vector<Case> cases = {
        {"data by type id", [] { host::failRegistration(MTypeId(0x7f001, 1), MStatus::kNotFound); }, 0,
         MStatus::kNotFound},
        {"node initialize", [] { setenv("HOSTTEST_FAIL_INITIALIZE", "1", 1); }, 1, MStatus::kInvalidParameter},
        {"transform by name", [] { host::failRegistration("HostTestTransform"); }, 2, MStatus::kFailure},
        {"override by classification",
         [] { host::failRegistration("drawdb/subscene/HostTestLocator", MStatus::kInsufficientMemory); }, 4,
         MStatus::kInsufficientMemory},
        {"context command", [] { host::failRegistration("hostTestCtx"); }, 5, MStatus::kFailure},
        {"last command", [] { host::failRegistration("hostTestPlainCommand"); }, 7, MStatus::kFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts over with a fresh batch session. The variable is then cleared again,
        // because the previous case's injection may have set it.
        host::startSession(MGlobal::kBatch);
        unsetenv("HOSTTEST_FAIL_INITIALIZE");
        c.inject();

        MStatus status = session.loadPlugin(kPlugin);
        EXPECT_EQ(status.statusCode(), c.code);
        EXPECT_FALSE(session.isPluginLoaded(kPluginName));
        // The override's failure is reported under the locator's node name, not under its
        // classification.
        const std::string name = c.failing == 4 ? "HostTestLocator" : kRegistrations[c.failing].name;
        EXPECT_TRUE(logHas(host::MessageKind::Error, "Failed to register: " + name));
        EXPECT_TRUE(logHas(host::MessageKind::Error, "initializePlugin function failed (hosttestplugin)"));
        for (size_t i = 0; i < kRegistrations.size(); ++i) {
            // Entries before the failing index stay registered and none from it onwards are. For
            // example, with failing = 2 the data type and HostTestNode remain while
            // HostTestTransform and everything after it are absent.
            EXPECT_EQ(registered(kRegistrations[i]), i < c.failing) << kRegistrations[i];
        }
        // A failed load queues no Python start-up task.
        EXPECT_EQ(host::idleTaskCount(), 0u);
        // The library stays open while the tables point into it.
        EXPECT_EQ(libraryOpen(), c.failing > 0);
    }
    unsetenv("HOSTTEST_FAIL_INITIALIZE");
}

TEST_F(PluginLoading, FailedDeregistrationKeepsThePluginAndTheRest)
{
    ASSERT_EQ(session.loadPlugin(kPlugin), MStatus::kSuccess);
    session.flushIdle();
    host::clearRegistrationJournal();
    // The type id of HostTestNode, the third node to be deregistered.
    host::failDeregistration(MTypeId(0x7f001, 2), MStatus::kNotImplemented);

    EXPECT_EQ(session.unloadPlugin(kPluginName).statusCode(), MStatus::kNotImplemented);
    EXPECT_TRUE(session.isPluginLoaded(kPluginName));
    EXPECT_TRUE(logHas(host::MessageKind::Error, "Failed to deregister: HostTestNode"));
    const std::vector<Step> tried(kDeregistrations.begin(), kDeregistrations.begin() + 3);
    // The journal records the locator, the transform and the failing HostTestNode, so
    // deregistration stops at the failure.
    EXPECT_EQ(journal(), tried);
    for (size_t i = 0; i < kDeregistrations.size(); ++i) {
        // HostTestNode and every later entry stay registered; only the first two are gone.
        EXPECT_EQ(registered(kDeregistrations[i]), i >= 2) << kDeregistrations[i];
    }
    // The failed unload queues no Python shutdown, so the events still show only the start-up.
    EXPECT_EQ(session.flushIdle(), 0u);
    EXPECT_EQ(pythonEvents(), "['initialized']");
}

TEST_F(PluginLoading, FailingPythonImportFailsTheLoad)
{
    // The plug-in imports the module this variable names. A missing module must fail the load,
    // print a traceback on stderr, and log an error before any registration happens.
    setenv("HOSTTEST_IMPORT", "hosttest_no_such_module", 1);
    testing::internal::CaptureStderr();
    MStatus status = session.loadPlugin(kPlugin);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, MStatus::kFailure);
    EXPECT_NE(err.find("ModuleNotFoundError: No module named 'hosttest_no_such_module'"), std::string::npos) << err;
    EXPECT_NE(err.find("Traceback"), std::string::npos) << err;
    EXPECT_TRUE(logHas(host::MessageKind::Error, "Failed to import hosttest_no_such_module"));
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(session.isPluginLoaded(kPluginName));

    // A module that imports fine lets the same plug-in load. The variable is cleared afterwards so
    // later tests do not inherit it.
    setenv("HOSTTEST_IMPORT", "json", 1);
    EXPECT_EQ(session.loadPlugin(kPlugin), MStatus::kSuccess);
    unsetenv("HOSTTEST_IMPORT");
}

TEST_F(PluginLoading, LibrariesThatAreNoPluginsAreRefused)
{
    struct Case {
        std::string path;
        std::string error;
    };
    // Three cases: a path with no file behind it, this source file (which is no library), and a
    // library that lacks the API version.
    const std::vector<Case> cases = {
        {"/nonexistent/hosttestplugin.so", "Plug-in not found: /nonexistent/hosttestplugin.so"},
        {__FILE__, "Cannot load plug-in " + std::string(__FILE__) + ": "},
        {HOST_TEST_PLUGIN_NO_VERSION,
         "Plug-in " + std::string(HOST_TEST_PLUGIN_NO_VERSION) + " was not built for this host (no API version)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host::clearMessageLog();
        EXPECT_EQ(session.loadPlugin(c.path), MStatus::kFailure);
        std::vector<host::Message> log = host::messageLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].kind, host::MessageKind::Error);
        // Only a prefix is compared, since the loader's own error text follows the ": " in the
        // second case.
        EXPECT_EQ(log[0].text.substr(0, c.error.size()), c.error);
    }
    // None of the refused loads leaves a plug-in behind.
    EXPECT_TRUE(session.isPluginLoaded(kPluginName) == false && host::loadedPlugins().empty());
    EXPECT_TRUE(journal().empty());
    // Unloading a plug-in that is not loaded fails.
    EXPECT_EQ(session.unloadPlugin(kPluginName), MStatus::kFailure);
}

TEST_F(PluginLoading, NamesResolveThroughTheSearchPathAndStopUnloads)
{
    std::string path = kPlugin;
    // The plug-in's folder is added to the search path, so its bare name resolves.
    host::addPluginSearchPath(path.substr(0, path.find_last_of('/')));
    ASSERT_EQ(session.loadPlugin(kPluginName), MStatus::kSuccess);
    EXPECT_EQ(host::loadedPlugins(), std::vector<std::string>{kPluginName});

    // Stopping the session unloads every plug-in. Afterwards the global state reads as
    // interactive, although the session was started in batch mode.
    session.stop();
    EXPECT_FALSE(libraryOpen());  // uninitializePlugin deregistered everything
    EXPECT_TRUE(host::loadedPlugins().empty());
    EXPECT_TRUE(host::nodeTypes().empty());
    EXPECT_EQ(MGlobal::mayaState(), MGlobal::kInteractive);
}

// Registration without a library, as tests of single classes do it.
struct Probe {
    // The creator returns null; registration accepts any non-null creator function.
    static void* creator() { return nullptr; }
    static MStatus initialize()
    {
        // Records which node type the host reports as being initialised while initialize runs, or
        // "none" if no type is reported.
        seen = host::initializingNodeType() ? host::initializingNodeType()->name : std::string("none");
        return MStatus::kSuccess;
    }
    static std::string seen;
};
std::string Probe::seen;

TEST_F(PluginLoading, RegistrationChecksNamesIdsAndOwners)
{
    MFnPlugin mine(host::pluginObject("mine"));
    MFnPlugin other(host::pluginObject("other"));

    // Registration runs initialize with this type reported as being initialised, and clears that
    // afterwards.
    ASSERT_EQ(mine.registerNode("ProbeNode", MTypeId(0x7f002, 1), Probe::creator, Probe::initialize), MStatus::kSuccess);
    EXPECT_EQ(Probe::seen, "ProbeNode");
    EXPECT_EQ(host::initializingNodeType(), nullptr);

    struct Case {
        const char* what;
        MStatus status;
        MStatus::MStatusCode expected;
    };
    // Each status is computed while the vector is built, in the listed order. This order matters:
    // the final "own node" deregistration runs after the other plug-in's attempt has failed.
    const std::vector<Case> cases = {
        {"same node name", other.registerNode("ProbeNode", MTypeId(0x7f002, 2), Probe::creator, Probe::initialize),
         MStatus::kFailure},
        {"same id for data", other.registerData("ProbeData", MTypeId(0x7f002, 1), Probe::creator), MStatus::kFailure},
        {"no creator", mine.registerNode("NoCreator", MTypeId(0x7f002, 3), nullptr, Probe::initialize),
         MStatus::kInvalidParameter},
        {"command named like a context command",
         (mine.registerContextCommand("probeCtx", Probe::creator), other.registerCommand("probeCtx", Probe::creator)),
         MStatus::kFailure},
        {"deregistering another plug-in's node", other.deregisterNode(MTypeId(0x7f002, 1)), MStatus::kFailure},
        {"deregistering an unknown id", mine.deregisterNode(MTypeId(0x7f002, 9)), MStatus::kFailure},
        {"no plug-in object", MFnPlugin(MObject::kNullObj).registerCommand("probe", Probe::creator),
         MStatus::kInvalidParameter},
        {"own node", mine.deregisterNode(MTypeId(0x7f002, 1)), MStatus::kSuccess},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status.statusCode(), c.expected) << c.what;
    // The node's own deregistration removed it; the context command stays, and the clashing
    // command was never added.
    EXPECT_FALSE(host::findNodeType("ProbeNode"));
    EXPECT_TRUE(host::findContextCommand("probeCtx"));
    EXPECT_FALSE(host::findCommand("probeCtx"));
}

}  // namespace

TEST_F(PluginLoading, NamesResolveThroughThePlugInPathVariableReadAtSessionStart)
{
    // A copy of the test plug-in under a name of its own, in the second of two directories.
    char pattern[] = "/tmp/hostpluginpathXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string directory = root + "/second";
    const std::string copy = directory + "/hostpathplugin.so";
    // The first directory stays empty, so the name must be found in the second.
    ASSERT_EQ(std::system(("mkdir -p " + root + "/first " + directory + " && cp " + kPlugin + " " + copy).c_str()), 0);
    // The value is copied into saved right away; previous itself is used only to test whether the
    // variable was set.
    const char* previous = std::getenv("MAYA_PLUG_IN_PATH");
    const std::string saved = previous ? previous : "";

    // The two directories are separated by an empty entry, so "::" must not stop the search.
    setenv("MAYA_PLUG_IN_PATH", (root + "/first::" + directory).c_str(), 1);
    // The fixture's session started before the variable was set, so the name does not resolve in
    // it.
    EXPECT_EQ(session.loadPlugin("hostpathplugin"), MStatus::kFailure) << "read when the session starts";
    session.stop();
    // A new session reads the variable as it starts.
    host::Session withPath(MGlobal::kBatch);
    const std::vector<std::string> searched = host::pluginSearchPath();
    EXPECT_NE(std::find(searched.begin(), searched.end(), directory), searched.end());
    ASSERT_EQ(withPath.loadPlugin("hostpathplugin"), MStatus::kSuccess);
    EXPECT_TRUE(withPath.isPluginLoaded("hostpathplugin"));
    ASSERT_EQ(withPath.unloadPlugin("hostpathplugin"), MStatus::kSuccess);
    // Loading by full path needs no search path.
    ASSERT_EQ(withPath.loadPlugin(copy), MStatus::kSuccess) << "a full path needs no search";
    withPath.stop();

    // Without the variable, a new session cannot find the copy by name.
    unsetenv("MAYA_PLUG_IN_PATH");
    host::Session without(MGlobal::kBatch);
    host::clearMessageLog();
    EXPECT_EQ(without.loadPlugin("hostpathplugin"), MStatus::kFailure);
    ASSERT_FALSE(host::messageLog().empty());
    EXPECT_EQ(host::messageLog().back().text, "Plug-in not found: hostpathplugin");
    without.stop();

    // The earlier value is restored only if there was one. Otherwise the variable stays unset from
    // the unsetenv call above.
    if (previous) setenv("MAYA_PLUG_IN_PATH", saved.c_str(), 1);
    EXPECT_EQ(std::system(("rm -rf " + root).c_str()), 0);
}

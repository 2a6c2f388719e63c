// A small plug-in for the host's own tests: one entry of every kind, registered in a fixed
// order, with the start-up and shut-down Python work a real plug-in does.
//
// Environment switches read at load: HOSTTEST_IMPORT names a Python module to import first
// (the load fails when the import does); HOSTTEST_FAIL_INITIALIZE makes HostTestNode's
// initialize fail.
#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MPxSubSceneOverride.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MSyntax.h>

#include <cstdlib>
#include <cstring>

namespace {

class HostTestData : public MPxData {
public:
    static void* creator() { return new HostTestData(); }
    // The type holds no fields, so copying has nothing to do.
    void copy(const MPxData&) override {}
    // This id has to match the one given to registerData and deregisterData below.
    MTypeId typeId() const override { return MTypeId(0x7f001, 1); }
    MString name() const override { return "HostTestData"; }
};

class HostTestNode : public MPxNode {
public:
    static void* creator() { return new HostTestNode(); }
    static MStatus initialize()
    {
        // The message is shown before the outcome is decided, so tests see that initialize ran
        // even when it fails.
        MGlobal::displayInfo("HostTestNode initialize");
        // Only the presence of the variable is checked. Any value, empty included, makes
        // initialize return kInvalidParameter.
        return std::getenv("HOSTTEST_FAIL_INITIALIZE") ? MStatus(MStatus::kInvalidParameter) : MStatus();
    }
};

class HostTestMatrix : public MPxTransformationMatrix {
public:
    // Given to registerTransform as the matrix creator for HostTestTransform, under its own type
    // id.
    static MPxTransformationMatrix* creator() { return new HostTestMatrix(); }
};

class HostTestTransform : public MPxTransform {
public:
    static void* creator() { return new HostTestTransform(); }
    static MStatus initialize() { return MStatus::kSuccess; }
};

// This is a plain MPxNode, registered as a locator with the drawdb classification that ties it to
// HostTestOverride.
class HostTestLocator : public MPxNode {
public:
    static void* creator() { return new HostTestLocator(); }
    static MStatus initialize() { return MStatus::kSuccess; }
};

class HostTestOverride : public MHWRender::MPxSubSceneOverride {
public:
    explicit HostTestOverride(const MObject& obj) : MPxSubSceneOverride(obj) {}
    static MHWRender::MPxSubSceneOverride* creator(const MObject& obj) { return new HostTestOverride(obj); }
    bool requiresUpdate(const MHWRender::MSubSceneContainer&, const MHWRender::MFrameContext&) const override
    {
        // Since no update is ever requested, update adds no draw items.
        return false;
    }
    void update(MHWRender::MSubSceneContainer&, const MHWRender::MFrameContext&) override {}
};

class HostTestContext : public MPxContext {};

class HostTestContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new HostTestContextCommand(); }
    // Each call hands the caller a new context object.
    MPxContext* makeObj() override { return new HostTestContext(); }
};

// Kept on the undo queue, as a plug-in's edits are.
class HostTestCommand : public MPxCommand {
public:
    static void* creator() { return new HostTestCommand(); }
    // The syntax declares no flags or arguments.
    static MSyntax newSyntax() { return MSyntax(); }
    bool isUndoable() const override { return true; }
};

// The same string classifies the locator node and keys the subscene override creator, both at
// registration and at deregistration.
const MString kLocatorClassification("drawdb/subscene/HostTestLocator");
// The registrant name is paired with the classification, and the same pair is used to deregister
// the override creator.
const MString kRegistrant("HostTestPlugin");

// Evaluates the call once. On failure it shows the prefix and name as an error and returns that
// status from the enclosing function, so the registrations after it are skipped. The do/while
// makes the macro a single statement.
#define RETURN_ON_FAILURE(call, prefix, name)                  \
    do {                                                       \
        MStatus status_ = (call);                              \
        if (!status_) {                                        \
            MGlobal::displayError(MString(prefix) + (name));   \
            return status_;                                    \
        }                                                      \
    } while (0)

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj)
{
    MFnPlugin plugin(obj, "Tendrix Tests", "1.0", "Any");

    // The import runs before any registration, so a failed import returns kFailure with nothing
    // registered.
    if (const char* module = std::getenv("HOSTTEST_IMPORT")) {
        if (!MGlobal::executePythonCommand(MString("import ") + module)) {
            MGlobal::displayError(MString("Failed to import ") + module);
            return MStatus::kFailure;
        }
    }

    const char* reg = "Failed to register: ";
    RETURN_ON_FAILURE(plugin.registerData("HostTestData", MTypeId(0x7f001, 1), HostTestData::creator), reg,
                      "HostTestData");
    RETURN_ON_FAILURE(plugin.registerNode("HostTestNode", MTypeId(0x7f001, 2), HostTestNode::creator,
                                          HostTestNode::initialize),
                      reg, "HostTestNode");
    RETURN_ON_FAILURE(plugin.registerTransform("HostTestTransform", MTypeId(0x7f001, 3), HostTestTransform::creator,
                                               HostTestTransform::initialize, HostTestMatrix::creator,
                                               MTypeId(0x7f001, 4)),
                      reg, "HostTestTransform");
    RETURN_ON_FAILURE(plugin.registerNode("HostTestLocator", MTypeId(0x7f001, 5), HostTestLocator::creator,
                                          HostTestLocator::initialize, MPxNode::kLocatorNode, &kLocatorClassification),
                      reg, "HostTestLocator");
    // A failure here is reported under HostTestLocator, because the override draws that locator.
    RETURN_ON_FAILURE(MHWRender::MDrawRegistry::registerSubSceneOverrideCreator(kLocatorClassification, kRegistrant,
                                                                                HostTestOverride::creator),
                      reg, "HostTestLocator");
    RETURN_ON_FAILURE(plugin.registerContextCommand("hostTestCtx", HostTestContextCommand::creator), reg,
                      "hostTestCtx");
    // One command class is registered under two names. The second name is registered without a
    // syntax function.
    RETURN_ON_FAILURE(plugin.registerCommand("hostTestCommand", HostTestCommand::creator, HostTestCommand::newSyntax),
                      reg, "hostTestCommand");
    RETURN_ON_FAILURE(plugin.registerCommand("hostTestPlainCommand", HostTestCommand::creator), reg,
                      "hostTestPlainCommand");

    // This is queued, not run. It appends only when idle work is flushed, and only if
    // hosttest_events exists in __main__ by then.
    MGlobal::executePythonCommandOnIdle("hosttest_events.append('initialized')");
    return MStatus::kSuccess;
}

// Teardown order differs from load order. Nodes go by type id, locator first, and the data type
// goes last.
PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj)
{
    MFnPlugin plugin(obj);
    const char* dereg = "Failed to deregister: ";
    RETURN_ON_FAILURE(plugin.deregisterNode(MTypeId(0x7f001, 5)), dereg, "HostTestLocator");
    RETURN_ON_FAILURE(plugin.deregisterNode(MTypeId(0x7f001, 3)), dereg, "HostTestTransform");
    RETURN_ON_FAILURE(plugin.deregisterNode(MTypeId(0x7f001, 2)), dereg, "HostTestNode");
    RETURN_ON_FAILURE(plugin.deregisterContextCommand("hostTestCtx"), dereg, "hostTestCtx");
    RETURN_ON_FAILURE(MHWRender::MDrawRegistry::deregisterSubSceneOverrideCreator(kLocatorClassification, kRegistrant),
                      dereg, "HostTestLocator");
    RETURN_ON_FAILURE(plugin.deregisterCommand("hostTestCommand"), dereg, "hostTestCommand");
    RETURN_ON_FAILURE(plugin.deregisterCommand("hostTestPlainCommand"), dereg, "hostTestPlainCommand");
    RETURN_ON_FAILURE(plugin.deregisterData(MTypeId(0x7f001, 1)), dereg, "HostTestData");

    // Like the load event, this runs only at the next idle flush.
    MGlobal::executePythonCommandOnIdle("hosttest_events.append('uninitialized')");
    return MStatus::kSuccess;
}

// For Python processes that load this library through ctypes: runs `code` on the host's
// Python and copies the text of its value into `out`. Returns 0 on success.
extern "C" __attribute__((visibility("default"))) int hostTestEvaluatePython(const char* code, char* out, int size)
{
    MStatus status;
    // The code runs even when there is nowhere to copy the result.
    MString result = MGlobal::executePythonCommandStringResult(code, false, false, &status);
    if (out && size > 0) {
        // At most size-1 bytes are copied and the buffer is always terminated. For example,
        // "hello" with size 4 gives "hel".
        std::strncpy(out, result.asChar(), static_cast<size_t>(size) - 1);
        out[size - 1] = '\0';
    }
    // The MStatus converts to bool, which maps success to 0 and failure to 1.
    return status ? 0 : 1;
}

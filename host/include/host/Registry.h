#pragma once
// Host stand-in: the registration tables that MFnPlugin and MDrawRegistry fill, as the rest
// of the host (and the tests) read them, and the failure injection of registrations.
#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

struct NodeType {
    std::string name;
    MTypeId id;
    MCreatorFunction creator = nullptr;
    MInitializeFunction initialize = nullptr;
    MPxNode::Type kind = MPxNode::kDependNode;
    std::string classification;
    // Transforms only: the creator and type id of the matrix class.
    MCreateXformMatrixFunction matrixCreator = nullptr;
    MTypeId matrixId;
    std::string plugin;
};

struct DataType {
    std::string name;
    MTypeId id;
    MCreatorFunction creator = nullptr;
    MPxData::Type kind = MPxData::kData;
    std::string plugin;
};

struct CommandType {
    std::string name;
    MCreatorFunction creator = nullptr;
    MCreateSyntaxFunction syntax = nullptr;
    std::string plugin;
};

struct ContextCommandType {
    std::string name;
    MCreatorFunction creator = nullptr;
    std::string plugin;
};

struct SubSceneOverrideEntry {
    std::string classification;
    std::string registrant;
    MHWRender::MDrawRegistry::SubSceneOverrideCreator creator = nullptr;
    std::string plugin;  // the plug-in whose entry point registered it
};

// Lookups; null when nothing of that name or id is registered. Entries stay alive while
// held, also past their deregistration.
std::shared_ptr<NodeType> findNodeType(const std::string& name);
std::shared_ptr<NodeType> findNodeType(MTypeId id);
std::shared_ptr<DataType> findDataType(const std::string& name);
std::shared_ptr<DataType> findDataType(MTypeId id);
std::shared_ptr<CommandType> findCommand(const std::string& name);
std::shared_ptr<ContextCommandType> findContextCommand(const std::string& name);
std::shared_ptr<SubSceneOverrideEntry> findSubSceneOverride(const std::string& classification);

// Everything registered, in registration order.
std::vector<std::shared_ptr<NodeType>> nodeTypes();
std::vector<std::shared_ptr<DataType>> dataTypes();
std::vector<std::shared_ptr<CommandType>> commands();
std::vector<std::shared_ptr<ContextCommandType>> contextCommands();
std::vector<std::shared_ptr<SubSceneOverrideEntry>> subSceneOverrides();

// The node type whose initialize function is running (null outside registration): the type
// that attributes added now belong to.
std::shared_ptr<NodeType> initializingNodeType();

// Every registration and deregistration call, in call order, failed ones included.
enum class EntryKind { Data, Node, Command, ContextCommand, SubSceneOverride };
struct RegistrationEvent {
    bool registering;  // false: a deregistration
    EntryKind kind;
    std::string name;  // type or command name; the classification for overrides
    MStatus status;
};
std::vector<RegistrationEvent> registrationJournal();
void clearRegistrationJournal();

// Makes the next registration (or deregistration) of the entry with this name or type id
// fail with `status`; overrides are named by their classification. Each injected failure
// fires once.
void failRegistration(const std::string& name, MStatus status = MStatus::kFailure);
void failRegistration(MTypeId id, MStatus status = MStatus::kFailure);
void failDeregistration(const std::string& name, MStatus status = MStatus::kFailure);
void failDeregistration(MTypeId id, MStatus status = MStatus::kFailure);
void clearInjectedFailures();

// Whether the plug-in still has anything registered.
bool pluginHasRegistrations(const std::string& plugin);
// The plug-in whose entry point is running (the owner of override creators registered
// now); empty outside the entry points.
void setActivePlugin(const std::string& plugin);

// Empties every table, the journal and the injected failures (a session's stop).
void clearRegistries();

}  // namespace host

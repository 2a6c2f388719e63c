// The plug-in's entry points: Python start-up, LAPACKE, the thread pool, the shared viewport
// resources and the one registration table of every data type, node, draw override, tool
// context and command. Names and type ids end up in scene files and never change.
// It sits above every area of the plug-in (shell, rig, drawing, tools, deform) and is the only
// file that sees them all.
#include "core/lapack.h"
#include "core/parallel.h"
#include "core/records.h"
#include "deform/field/DeformFieldSettingsCheck.h"
#include "deform/field/TendrixDeformField.h"
#include "deform/constraints/TendrixDeformFieldConstraint.h"
#include "deform/field/TendrixDeformFieldData.h"
#include "deform/deformer/TendrixDeformer.h"
#include "deform/ik/TendrixIKSolver.h"
#include "deform/deformer/TendrixInternalPaintUndo.h"
#include "deform/deformer/WeightStore.h"
#include "deform/posespace/TendrixJointPose.h"
#include "deform/posespace/TendrixPSDeformer.h"
#include "deform/posespace/TendrixPose.h"
#include "deform/posespace/TendrixPoseData.h"
#include "deform/posespace/TendrixPoseSpace.h"
#include "deform/posespace/TendrixPoseSpaceData.h"
#include "deform/constraints/TendrixSplineConstraint.h"
#include "plugin/shell/ErrorDialog.h"
#include "plugin/shell/FieldSettingCheck.h"
#include "plugin/rig/TendrixBone.h"
#include "plugin/rig/TendrixBoneMatrix.h"
#include "plugin/rig/TendrixBoneCV.h"
#include "plugin/drawing/TendrixBoneCVShape.h"
#include "plugin/drawing/TendrixBoneCVShapeSubSceneOverride.h"
#include "plugin/rig/TendrixBoneCVSocket.h"
#include "plugin/rig/TendrixBoneCVSocketMatrix.h"
#include "plugin/drawing/TendrixBoneShape.h"
#include "plugin/drawing/TendrixBoneShapeSubSceneOverride.h"
#include "plugin/rig/TendrixJoint.h"
#include "plugin/rig/TendrixJointMatrix.h"
#include "plugin/tools/TendrixJointManip.h"
#include "plugin/drawing/TendrixJointShape.h"
#include "plugin/drawing/TendrixJointShapeSubSceneOverride.h"
#include "plugin/rig/TendrixJointSocket.h"
#include "plugin/drawing/TendrixJointSocketShape.h"
#include "plugin/drawing/TendrixJointSocketShapeSubSceneOverride.h"
#include "plugin/tools/TendrixJointToolContextCommand.h"
#include "plugin/shell/TendrixPluginStrings.h"
#include "plugin/rig/TendrixSpline.h"
#include "plugin/rig/TendrixSplineData.h"
#include "plugin/shell/TendrixStatus.h"
#include "plugin/rig/TendrixTransformMechanism.h"
#include "plugin/shell/TendrixUndoableAddMultiInstance.h"
#include "plugin/drawing/ViewportResources.h"

#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxManipContainer.h>
#include <maya/MPxTransformationMatrix.h>

#include <QObject>

namespace {

const char* const kVendor = "Ostreval Inc";
const char* const kVersion = "1.0";
const char* const kRequiredApiVersion = "Any";
const char* const kUnknown = "Unknown";
// Registering and deregistering the override creators must use the same registrant name.
const char* const kOverrideRegistrant = "TendrixPlugin";
// Locator classifications and override creators both go through classificationOf, so a locator and
// its override always share one string.
const char* const kDrawClassificationPrefix = "drawdb/subscene/";
// These are queued with executePythonCommandOnIdle at the end of load and unload, not run
// immediately.
const char* const kInitializeOnIdle =
    "import Tendrixlib.nodes.plugin; Tendrixlib.nodes.plugin.initializeTendrixPlugin()";
const char* const kUninitializeOnIdle =
    "import Tendrixlib.nodes.plugin; Tendrixlib.nodes.plugin.uninitializeTendrixPlugin()";
// The directory this returns is passed to load_lapack_library.
const char* const kExtensionsDirectoryQuery =
    "import Tendrixlib.extensions; import os.path; os.path.dirname(Tendrixlib.extensions.__file__)";

// The kind selects which registration call registerEntry makes.
enum class Kind { Data, Transform, Locator, Override, Node, ContextCommand, ManipContainer, Command };

// Fields a kind does not use are left null. The builder functions below fill each entry in field
// order.
struct Entry {
    Kind kind;
    const char* name;        // the registered name (locators: also their classification's tail)
    const char* loadReport;  // the name a failed registration reports
    const MTypeId* id;
    MCreatorFunction creator;
    MInitializeFunction initialize;
    MCreateXformMatrixFunction matrixCreator;
    const MTypeId* matrixId;
    MPxNode::Type nodeType;
    MHWRender::MDrawRegistry::SubSceneOverrideCreator overrideCreator;
    MCreateSyntaxFunction syntax;
};

Entry data(const char* name, const MTypeId& id, MCreatorFunction creator)
{
    return {Kind::Data, name, name, &id, creator, nullptr, nullptr, nullptr, MPxNode::kDependNode, nullptr, nullptr};
}

Entry transform(const char* name, const MTypeId& id, MCreatorFunction creator, MInitializeFunction initialize,
                MCreateXformMatrixFunction matrixCreator, const MTypeId& matrixId)
{
    return {Kind::Transform, name,    name, &id, creator, initialize, matrixCreator, &matrixId, MPxNode::kTransformNode,
            nullptr,         nullptr};
}

// Used for locators, plain nodes and the manipulator container; type is used only by Node and
// ManipContainer entries.
Entry node(Kind kind, const char* name, const MTypeId& id, MCreatorFunction creator, MInitializeFunction initialize,
           MPxNode::Type type)
{
    return {kind, name, name, &id, creator, initialize, nullptr, nullptr, type, nullptr, nullptr};
}

// Uses the locator's name, so classificationOf produces the same string the locator was registered
// under.
Entry drawOverride(const char* locatorName, MHWRender::MDrawRegistry::SubSceneOverrideCreator creator)
{
    return {Kind::Override, locatorName, locatorName, nullptr, nullptr, nullptr, nullptr, nullptr,
            MPxNode::kLocatorNode, creator, nullptr};
}

// loadReport can differ from name: the context command reports failures under the name of its
// command class.
Entry command(Kind kind, const char* name, const char* loadReport, MCreatorFunction creator,
              MCreateSyntaxFunction syntax)
{
    return {kind, name, loadReport, nullptr, creator, nullptr, nullptr, nullptr, MPxNode::kDependNode, nullptr, syntax};
}

// In registration order.
const std::vector<Entry>& registrationTable()
{
    // Each locator comes before the override for its classification. deregisterEarlierCommands
    // walks the table in this same order.
    static const std::vector<Entry> table = {
        data("TendrixSplineData", TendrixSplineData::id, TendrixSplineData::creator),
        data("TendrixDeformFieldData", TendrixDeformFieldData::id, TendrixDeformFieldData::creator),
        data("TendrixPoseSpaceData", TendrixPoseSpaceData::id, TendrixPoseSpaceData::creator),
        data("TendrixPoseData", TendrixPoseData::id, TendrixPoseData::creator),
        transform("TendrixJoint", TendrixJoint::id, TendrixJoint::creator, TendrixJoint::initialize,
                  TendrixJointMatrix::creator, TendrixJointMatrix::id),
        transform("TendrixBone", TendrixBone::id, TendrixBone::creator, TendrixBone::initialize,
                  TendrixBoneMatrix::creator, TendrixBoneMatrix::id),
        transform("TendrixBoneCV", TendrixBoneCV::id, TendrixBoneCV::creator, TendrixBoneCV::initialize,
                  createBaseTransformationMatrix, MPxTransformationMatrix::baseTransformationMatrixId),
        transform("TendrixBoneCVSocket", TendrixBoneCVSocket::id, TendrixBoneCVSocket::creator,
                  TendrixBoneCVSocket::initialize, TendrixBoneCVSocketMatrix::creator,
                  MPxTransformationMatrix::baseTransformationMatrixId),
        transform("TendrixJointSocket", TendrixJointSocket::id, TendrixJointSocket::creator,
                  TendrixJointSocket::initialize, createBaseTransformationMatrix,
                  MPxTransformationMatrix::baseTransformationMatrixId),
        node(Kind::Locator, "TendrixBoneShape", TendrixBoneShape::id, TendrixBoneShape::creator,
             TendrixBoneShape::initialize, MPxNode::kLocatorNode),
        node(Kind::Locator, "TendrixBoneCVShape", TendrixBoneCVShape::id, TendrixBoneCVShape::creator,
             TendrixBoneCVShape::initialize, MPxNode::kLocatorNode),
        node(Kind::Locator, "TendrixJointShape", TendrixJointShape::id, TendrixJointShape::creator,
             TendrixJointShape::initialize, MPxNode::kLocatorNode),
        node(Kind::Locator, "TendrixJointSocketShape", TendrixJointSocketShape::id, TendrixJointSocketShape::creator,
             TendrixJointSocketShape::initialize, MPxNode::kLocatorNode),
        drawOverride("TendrixBoneShape", TendrixBoneShapeSubSceneOverride::creator),
        drawOverride("TendrixBoneCVShape", TendrixBoneCVShapeSubSceneOverride::creator),
        drawOverride("TendrixJointShape", TendrixJointShapeSubSceneOverride::creator),
        drawOverride("TendrixJointSocketShape", TendrixJointSocketShapeSubSceneOverride::creator),
        node(Kind::Node, "TendrixSpline", TendrixSpline::id, TendrixSpline::creator, TendrixSpline::initialize,
             MPxNode::kDependNode),
        node(Kind::Node, "TendrixDeformField", TendrixDeformField::id, TendrixDeformField::creator,
             TendrixDeformField::initialize, MPxNode::kDependNode),
        node(Kind::Node, "TendrixDeformer", TendrixDeformer::id, TendrixDeformer::creator, TendrixDeformer::initialize,
             MPxNode::kDeformerNode),
        node(Kind::Node, "TendrixDeformFieldConstraint", TendrixDeformFieldConstraint::id,
             TendrixDeformFieldConstraint::creator, TendrixDeformFieldConstraint::initialize,
             MPxNode::kConstraintNode),
        node(Kind::Node, "TendrixSplineConstraint", TendrixSplineConstraint::id, TendrixSplineConstraint::creator,
             TendrixSplineConstraint::initialize, MPxNode::kConstraintNode),
        node(Kind::Node, "TendrixIKSolver", TendrixIKSolver::id, TendrixIKSolver::creator,
             TendrixIKSolver::initialize, MPxNode::kDependNode),
        node(Kind::Node, "TendrixJointPose", TendrixJointPose::id, TendrixJointPose::creator,
             TendrixJointPose::initialize, MPxNode::kDependNode),
        node(Kind::Node, "TendrixPose", TendrixPose::id, TendrixPose::creator, TendrixPose::initialize,
             MPxNode::kDependNode),
        node(Kind::Node, "TendrixPoseSpace", TendrixPoseSpace::id, TendrixPoseSpace::creator,
             TendrixPoseSpace::initialize, MPxNode::kDependNode),
        node(Kind::Node, "TendrixPSDeformer", TendrixPSDeformer::id, TendrixPSDeformer::creator,
             TendrixPSDeformer::initialize, MPxNode::kDeformerNode),
        command(Kind::ContextCommand, "TendrixJointCtx", "TendrixJointToolContextCommand",
                TendrixJointToolContextCommand::creator, nullptr),
        node(Kind::ManipContainer, "TendrixJointManip", TendrixJointManip::id, TendrixJointManip::creator,
             MPxManipContainer::initialize, MPxNode::kManipContainer),
        command(Kind::Command, "TendrixStatus", "TendrixStatus", TendrixStatus::creator, TendrixStatus::newSyntax),
        command(Kind::Command, "TendrixUndoableAddMultiInstance", "TendrixUndoableAddMultiInstance",
                TendrixUndoableAddMultiInstance::creator, nullptr),
        command(Kind::Command, "TendrixInternalPaintUndo", "TendrixInternalPaintUndo",
                TendrixInternalPaintUndo::creator, nullptr),
    };
    return table;
}

// A locator named X gets the classification prefix + X.
MString classificationOf(const char* locatorName) { return MString(kDrawClassificationPrefix) + locatorName; }

MStatus registerEntry(MFnPlugin& plugin, const Entry& e)
{
    switch (e.kind) {
    case Kind::Data: return plugin.registerData(e.name, *e.id, e.creator, MPxData::kData);
    case Kind::Transform:
        return plugin.registerTransform(e.name, *e.id, e.creator, e.initialize, e.matrixCreator, *e.matrixId);
    // Passing the classification is what connects a locator type to its override creator.
    case Kind::Locator: {
        const MString classification = classificationOf(e.name);
        return plugin.registerNode(e.name, *e.id, e.creator, e.initialize, MPxNode::kLocatorNode, &classification);
    }
    case Kind::Override:
        return MHWRender::MDrawRegistry::registerSubSceneOverrideCreator(classificationOf(e.name),
                                                                        kOverrideRegistrant, e.overrideCreator);
    case Kind::Node:
    case Kind::ManipContainer: return plugin.registerNode(e.name, *e.id, e.creator, e.initialize, e.nodeType);
    case Kind::ContextCommand: return plugin.registerContextCommand(e.name, e.creator);
    case Kind::Command: return plugin.registerCommand(e.name, e.creator, e.syntax);
    }
    // Reached only for a kind the switch does not handle.
    return MStatus::kFailure;
}

// A failing command registration first takes back the commands registered before it.
void deregisterEarlierCommands(MFnPlugin& plugin, const Entry& failed)
{
    for (const Entry& e : registrationTable()) {
        if (&e == &failed) break;
        if (e.kind == Kind::Command) plugin.deregisterCommand(e.name);
    }
}

bool runPythonImport(const char* command, const QString& failureText)
{
    if (MGlobal::executePythonCommand(command, false, false)) return true;
    // A failed import shows an error dialog with the given text; the caller then aborts loading.
    showErrorDialog(QObject::tr("Tendrix Error"), failureText, QString(), QString());
    return false;
}

// Shows the error and passes the status through unchanged.
MStatus deregistrationFailure(const MStatus& status, const char* reportName)
{
    MGlobal::displayError(MString("Failed to deregister: ") + reportName);
    return status;
}

// Deregisters node types by id in the unload order; the manipulator container reports
// under the tool context's name.
MStatus deregisterNodes(MFnPlugin& plugin)
{
    struct NodeToRemove {
        const MTypeId& id;
        const char* report;
    };
    const NodeToRemove nodes[] = {
        {TendrixJoint::id, "TendrixJoint"},
        {TendrixBone::id, "TendrixBone"},
        {TendrixBoneCV::id, "TendrixBoneCV"},
        {TendrixBoneCVSocket::id, "TendrixBoneCVSocket"},
        {TendrixJointSocket::id, "TendrixJointSocket"},
        {TendrixBoneShape::id, "TendrixBoneShape"},
        {TendrixJointShape::id, "TendrixJointShape"},
        {TendrixBoneCVShape::id, "TendrixBoneCVShape"},
        {TendrixJointSocketShape::id, "TendrixJointSocketShape"},
        {TendrixSpline::id, "TendrixSpline"},
        {TendrixDeformField::id, "TendrixDeformField"},
        {TendrixDeformer::id, "TendrixDeformer"},
        {TendrixDeformFieldConstraint::id, "TendrixDeformFieldConstraint"},
        {TendrixSplineConstraint::id, "TendrixSplineConstraint"},
        {TendrixIKSolver::id, "TendrixIKSolver"},
        {TendrixJointPose::id, "TendrixJointPose"},
        {TendrixPose::id, "TendrixPose"},
        {TendrixPoseSpace::id, "TendrixPoseSpace"},
        {TendrixPSDeformer::id, "TendrixPSDeformer"},
        {TendrixJointManip::id, "TendrixJointToolContext"},
    };
    for (const NodeToRemove& n : nodes) {
        const MStatus status = plugin.deregisterNode(n.id);
        // Stops at the first failure, so types later in the list stay registered.
        if (!status) return deregistrationFailure(status, n.report);
    }
    return MStatus::kSuccess;
}

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject object)
{
    MFnPlugin plugin(object, kVendor, kVersion, kRequiredApiVersion);

    // These imports run before anything is registered, so a failure here leaves nothing to undo.
    if (!runPythonImport("import Tendrixlib", tendrixPackageImportFailureText())) return MStatus::kFailure;
    if (!runPythonImport("import pymel.core", pymelImportFailureText())) return MStatus::kFailure;

    const MString directory = MGlobal::executePythonCommandStringResult(kExtensionsDirectoryQuery, false, false);
    const int lapack = load_lapack_library(directory.asChar());
    // A library with missing functions gets its own message; any other non-success code gets the
    // generic load-failure text.
    if (lapack == LAPACK_SYMBOL_ERROR) {
        MGlobal::displayError(lapackMissingFunctionsText());
        return MStatus::kFailure;
    }
    if (lapack != TENDRIX_NO_ERROR) {
        MGlobal::displayError(lapackLoadFailureText());
        return MStatus::kFailure;
    }

    if (initializeThreadPool() != TENDRIX_NO_ERROR) return MStatus::kFailure;
    createSharedDrawResources();

    for (const Entry& e : registrationTable()) {
        const MStatus status = registerEntry(plugin, e);
        // Only a failed command rolls back earlier registrations. Other failures return with the
        // earlier entries still registered.
        if (!status) {
            MGlobal::displayError(MString("Failed to register: ") + e.loadReport);
            if (e.kind == Kind::Command) deregisterEarlierCommands(plugin, e);
            return status;
        }
    }
    // The joint socket's deform-field settings are judged by the fields they feed.
    setFieldSettingCheck(checkDeformFieldSetting);

    MGlobal::executePythonCommandOnIdle(kInitializeOnIdle, false);
    return MStatus::kSuccess;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject object)
{
    MFnPlugin plugin(object, kUnknown, kUnknown, kRequiredApiVersion);
    // The thread pool and draw resources are released before any deregistration, so they are gone
    // even if a later step fails.
    releaseThreadPool();
    releaseSharedDrawResources();

    MStatus status = deregisterNodes(plugin);
    // A node failure returns here, and the field check, commands, overrides and data types all
    // stay as they were.
    if (!status) return status;
    setFieldSettingCheck(nullptr);

    status = plugin.deregisterContextCommand("TendrixJointCtx");
    if (!status) return deregistrationFailure(status, "TendrixJointToolContextCommand");

    // Override creators are removed after the locator types, using the same classification and
    // registrant as at registration.
    for (const char* locator : {"TendrixBoneShape", "TendrixBoneCVShape", "TendrixJointShape", "TendrixJointSocketShape"}) {
        status = MHWRender::MDrawRegistry::deregisterSubSceneOverrideCreator(classificationOf(locator),
                                                                            kOverrideRegistrant);
        if (!status) return deregistrationFailure(status, locator);
    }

    for (const char* name : {"TendrixStatus", "TendrixUndoableAddMultiInstance", "TendrixInternalPaintUndo"}) {
        status = plugin.deregisterCommand(name);
        if (!status) return deregistrationFailure(status, name);
    }

    struct DataToRemove {
        const MTypeId& id;
        const char* report;
    };
    const DataToRemove dataTypes[] = {
        {TendrixSplineData::id, "TendrixSplineData"},
        {TendrixDeformFieldData::id, "TendrixDeformFieldData"},
        {TendrixPoseSpaceData::id, "TendrixPoseSpaceData"},
        {TendrixPoseData::id, "TendrixPoseData"},
    };
    // Data types are deregistered last, after every node and command.
    for (const DataToRemove& d : dataTypes) {
        status = plugin.deregisterData(d.id);
        if (!status) return deregistrationFailure(status, d.report);
    }
    // The host deleted every deformer before unloading: their stores' registry goes with the
    // library instead of being left unreachable once it closes.
    WeightStore::releaseRegistry();

    MGlobal::executePythonCommandOnIdle(kUninitializeOnIdle, false);
    return MStatus::kSuccess;
}

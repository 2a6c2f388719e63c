/*
 * Implements the context command that makes joint tool contexts and keeps the tool's five
 * settings. The host calls appendSyntax to declare one typed argument per flag, makeObj to make
 * each context, and doEditFlags or doQueryFlags for edits and queries. The settings live in the
 * command, so a query answers what was last stored here, not what the Python side holds.
 */
#include "plugin/tools/TendrixJointToolContextCommand.h"

#include "plugin/tools/JointToolPython.h"

#include <maya/MArgParser.h>
#include <maya/MGlobal.h>
#include <maya/MSyntax.h>

const char* const TendrixJointToolContextCommand::kCommandName = "TendrixJointCtx";

namespace {

const char* const kBoneAxisShort = "-ba";
const char* const kBoneAxisLong = "-boneAxis";
const char* const kHoldChildJointsShort = "-hcj";
const char* const kHoldChildJointsLong = "-holdChildJoints";
const char* const kDefaultJointRadiusShort = "-djr";
const char* const kDefaultJointRadiusLong = "-defaultJointRadius";
const char* const kDefaultJointChainRadiusShort = "-dcr";
const char* const kDefaultJointChainRadiusLong = "-defaultJointChainRadius";
const char* const kShowInstructionsShort = "-si";
const char* const kShowInstructionsLong = "-showInstructions";

}  // namespace

void* TendrixJointToolContextCommand::creator() { return new TendrixJointToolContextCommand(); }

TendrixJointToolContextCommand::TendrixJointToolContextCommand() = default;
TendrixJointToolContextCommand::~TendrixJointToolContextCommand() = default;

// Goes through fromAddress, because the stored pointer is never cleared and can outlive its
// context.
TendrixJointToolContext* TendrixJointToolContextCommand::currentContext() const
{
    return TendrixJointToolContext::fromAddress(context);
}

MStatus TendrixJointToolContextCommand::doEditFlags()
{
    MArgParser argData = parser();
    const JointToolCallbacks& callbacks = jointToolCallbacks();
    // A value that cannot be read fails the edit before anything is stored or sent.
    MStatus status;
    // Flags are handled one after another, so if -djr cannot be read, a -ba given in the same call
    // is already stored and sent.
    if (argData.isFlagSet(kBoneAxisShort)) {
        MString value;
        status = argData.getFlagArgument(kBoneAxisShort, 0, value);
        if (!status) return status;
        boneAxis = value;
        // currentContext() is null when no context was made or the last one is gone, and the
        // setting is still stored and sent with that null context.
        if (callbacks.setBoneAxis) callbacks.setBoneAxis(currentContext(), boneAxis.asChar());
    }
    if (argData.isFlagSet(kHoldChildJointsShort)) {
        bool value = false;
        status = argData.getFlagArgument(kHoldChildJointsShort, 0, value);
        if (!status) return status;
        holdChildJoints = value;
        if (callbacks.setHoldChildJoints) callbacks.setHoldChildJoints(currentContext(), holdChildJoints);
    }
    if (argData.isFlagSet(kDefaultJointRadiusShort)) {
        double value = 0.0;
        status = argData.getFlagArgument(kDefaultJointRadiusShort, 0, value);
        if (!status) return status;
        defaultJointRadius = value;
        if (callbacks.setDefaultJointRadius) callbacks.setDefaultJointRadius(currentContext(), defaultJointRadius);
    }
    if (argData.isFlagSet(kDefaultJointChainRadiusShort)) {
        double value = 0.0;
        status = argData.getFlagArgument(kDefaultJointChainRadiusShort, 0, value);
        if (!status) return status;
        defaultJointChainRadius = value;
        if (callbacks.setDefaultJointChainRadius) {
            callbacks.setDefaultJointChainRadius(currentContext(), defaultJointChainRadius);
        }
    }
    if (argData.isFlagSet(kShowInstructionsShort)) {
        bool value = false;
        status = argData.getFlagArgument(kShowInstructionsShort, 0, value);
        if (!status) return status;
        showInstructions = value;
        if (callbacks.setShowInstructions) callbacks.setShowInstructions(currentContext(), showInstructions);
    }
    return MS::kSuccess;
}

MStatus TendrixJointToolContextCommand::doQueryFlags()
{
    MArgParser argData = parser();
    // Only one setting is answered: with -ba and -djr both asked, only boneAxis comes back, and
    // with no flag no result is set and the call still succeeds.
    if (argData.isFlagSet(kBoneAxisShort)) {
        setResult(boneAxis);
    } else if (argData.isFlagSet(kHoldChildJointsShort)) {
        setResult(holdChildJoints);
    } else if (argData.isFlagSet(kDefaultJointRadiusShort)) {
        setResult(defaultJointRadius);
    } else if (argData.isFlagSet(kDefaultJointChainRadiusShort)) {
        setResult(defaultJointChainRadius);
    } else if (argData.isFlagSet(kShowInstructionsShort)) {
        setResult(showInstructions);
    }
    return MS::kSuccess;
}

MPxContext* TendrixJointToolContextCommand::makeObj()
{
    // Each call makes a new context and replaces the previous one's address, so later edits reach
    // only the latest context.
    context = new TendrixJointToolContext();
    return context;
}

MStatus TendrixJointToolContextCommand::appendSyntax()
{
    MStatus status;
    // Fails when the host gives no syntax object, before any flag is declared.
    MSyntax& mySyntax = syntax(&status);
    if (!status) {
        MGlobal::displayError("Could not set TendrixJointToolContextCommand syntax");
        return status;
    }
    // Each flag takes exactly one argument of the given type, which the edit reads back as
    // argument 0.
    mySyntax.addFlag(kBoneAxisShort, kBoneAxisLong, MSyntax::kString);
    mySyntax.addFlag(kHoldChildJointsShort, kHoldChildJointsLong, MSyntax::kBoolean);
    mySyntax.addFlag(kDefaultJointRadiusShort, kDefaultJointRadiusLong, MSyntax::kDouble);
    mySyntax.addFlag(kDefaultJointChainRadiusShort, kDefaultJointChainRadiusLong, MSyntax::kDouble);
    mySyntax.addFlag(kShowInstructionsShort, kShowInstructionsLong, MSyntax::kBoolean);
    return MS::kSuccess;
}

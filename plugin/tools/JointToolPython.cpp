/*
 * Holds the one table of Python callbacks that every joint tool context forwards its events to,
 * and lets Python reach a context again by the address it was given. Events are dropped until the
 * table is filled, and addManipulator and deleteManipulators act only on an address that is still
 * a live context.
 */
#include "plugin/tools/JointToolPython.h"

#include "plugin/tools/TendrixJointToolContext.h"

#include <maya/MObject.h>

namespace {

// Value-initialized, so every entry is null until the Python side registers, and each forward is
// skipped until then.
JointToolCallbacks callbackTable = {};

}  // namespace

const JointToolCallbacks& jointToolCallbacks() { return callbackTable; }

void initializeTendrixJointToolPythonWrapper(JointToolContextCallback onCreate, JointToolContextCallback onDestroy,
                                             JointToolTextCallback setBoneAxis,
                                             JointToolBoolCallback setHoldChildJoints,
                                             JointToolDoubleCallback setDefaultJointRadius,
                                             JointToolDoubleCallback setDefaultJointChainRadius,
                                             JointToolBoolCallback setShowInstructions,
                                             JointToolContextCallback toolOnSetup,
                                             JointToolContextCallback toolOffCleanup, JointToolPressCallback doPress,
                                             JointToolContextCallback deleteAction)
{
    // Replaces all eleven entries at once, so a second call with null for one callback switches
    // that event off.
    callbackTable = JointToolCallbacks{onCreate,
                                       onDestroy,
                                       setBoneAxis,
                                       setHoldChildJoints,
                                       setDefaultJointRadius,
                                       setDefaultJointChainRadius,
                                       setShowInstructions,
                                       toolOnSetup,
                                       toolOffCleanup,
                                       doPress,
                                       deleteAction};
}

void addManipulator(void* context, const MObject* manipulator)
{
    TendrixJointToolContext* live = TendrixJointToolContext::fromAddress(context);
    // A null manipulator is ignored as well, since it is dereferenced next.
    if (!live || !manipulator) return;
    live->addManipulator(*manipulator);
}

void deleteManipulators(void* context)
{
    TendrixJointToolContext* live = TendrixJointToolContext::fromAddress(context);
    if (!live) return;
    live->deleteManipulators();
}

#pragma once
// The joint tool's Python side drives the host-side shell through eleven callbacks it hands
// to initializeTendrixJointToolPythonWrapper and through addManipulator and
// deleteManipulators. The callbacks are written and read on the host's main thread only.
#include "core/export.h"

class MObject;

// Every callback gets the address of the TendrixJointToolContext it speaks for first.
typedef void (*JointToolContextCallback)(void* context);
typedef void (*JointToolTextCallback)(void* context, const char* value);
typedef void (*JointToolBoolCallback)(void* context, bool value);
typedef void (*JointToolDoubleCallback)(void* context, double value);
typedef void (*JointToolPressCallback)(void* context, int x, int y, bool control);

// The table the Python side registered; a null entry is skipped.
struct JointToolCallbacks {
    JointToolContextCallback onCreate;
    JointToolContextCallback onDestroy;
    JointToolTextCallback setBoneAxis;
    JointToolBoolCallback setHoldChildJoints;
    JointToolDoubleCallback setDefaultJointRadius;
    JointToolDoubleCallback setDefaultJointChainRadius;
    JointToolBoolCallback setShowInstructions;
    JointToolContextCallback toolOnSetup;
    JointToolContextCallback toolOffCleanup;
    JointToolPressCallback doPress;
    JointToolContextCallback deleteAction;
};

const JointToolCallbacks& jointToolCallbacks();

TENDRIX_EXPORT void initializeTendrixJointToolPythonWrapper(
    JointToolContextCallback onCreate, JointToolContextCallback onDestroy, JointToolTextCallback setBoneAxis,
    JointToolBoolCallback setHoldChildJoints, JointToolDoubleCallback setDefaultJointRadius,
    JointToolDoubleCallback setDefaultJointChainRadius, JointToolBoolCallback setShowInstructions,
    JointToolContextCallback toolOnSetup, JointToolContextCallback toolOffCleanup, JointToolPressCallback doPress,
    JointToolContextCallback deleteAction);

// `context` must be a live joint tool context; any other address is ignored, since it comes
// from Python.
TENDRIX_EXPORT void addManipulator(void* context, const MObject* manipulator);
TENDRIX_EXPORT void deleteManipulators(void* context);

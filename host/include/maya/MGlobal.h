#pragma once
// Host stand-in: process-wide host services. Messages go to the message log (which the
// session and the tests read, see <host/Session.h>) and to standard error. Python runs on
// the process's CPython interpreter: the one already running when the process is Python,
// otherwise one the host starts on first use.
#include <maya/MStatus.h>
#include <maya/MString.h>

class MDoubleArray;
class MIntArray;
class MSelectionList;
class MStringArray;

class MGlobal {
public:
    enum MMayaState { kInteractive, kBatch, kLibraryApp, kBaseUIMode };

    static void displayError(const MString& text);
    static void displayWarning(const MString& text);
    static void displayInfo(const MString& text);

    static MMayaState mayaState(MStatus* status = nullptr);

    // Runs a host command line.
    static MStatus executeCommand(const MString& command, bool displayEnabled = false, bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MString& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    // As above, with the command's result as numbers or strings (from the host's command
    // engine; a result of another kind fails the call).
    static MStatus executeCommand(const MString& command, int& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, double& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MIntArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MStringArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);

    // Runs Python statements in the namespace of __main__. A Python exception prints its
    // traceback to standard error and makes the call fail.
    static MStatus executePythonCommand(const MString& command, bool displayEnabled = false, bool undoEnabled = false);
    // As above; `result` receives the value of the last statement when it is an expression.
    static MStatus executePythonCommand(const MString& command, MString& result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MString executePythonCommandStringResult(const MString& command, bool displayEnabled = false,
                                                    bool undoEnabled = false, MStatus* ReturnStatus = nullptr);
    // Queues the statements to run when the host is next idle.
    static MStatus executePythonCommandOnIdle(const MString& command, bool displayEnabled = false);

    // Whether the undo queue is undoing or redoing a command right now.
    static bool isUndoing();
    static bool isRedoing();

    // The nodes selected (the select command), in the order they were selected.
    static MStatus getActiveSelectionList(MSelectionList& list, bool orderedSelectionIfAvailable = false);
};

#pragma once
// Host stand-in: process-wide host services. Messages go to the message log (which the
// session and the tests read, see <host/Session.h>) and to standard error.
#include <maya/MStatus.h>
#include <maya/MString.h>

class MGlobal {
public:
    enum MMayaState { kInteractive, kBatch, kLibraryApp, kBaseUIMode };

    static void displayError(const MString& text);
    static void displayWarning(const MString& text);
    static void displayInfo(const MString& text);

    static MMayaState mayaState(MStatus* status = nullptr);
};

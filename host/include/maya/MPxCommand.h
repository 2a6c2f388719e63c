#pragma once
// Host stand-in: base class of plug-in commands. The host creates one command object per
// invocation, runs doIt and, when the command is undoable and doIt succeeded, keeps the
// object on its undo queue for undoIt and redoIt; it destroys the object when the object
// leaves the queue (or at once when it is not kept).
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

class MArgList;
class MSyntax;

class MPxCommand {
public:
    enum MResultType { kLong, kDouble, kString, kNoArg };

    MPxCommand();
    virtual ~MPxCommand();

    MPxCommand(const MPxCommand&) = delete;
    MPxCommand& operator=(const MPxCommand&) = delete;

    virtual MStatus doIt(const MArgList& args);
    virtual MStatus undoIt();
    virtual MStatus redoIt();
    virtual bool isUndoable() const;
    virtual bool hasSyntax() const;

    // The command's syntax as its registered syntax function built it.
    MSyntax syntax() const;
    bool isHistoryOn() const { return true; }
    MString commandString() const;

    static void setResult(bool value);
    static void setResult(int value);
    static void setResult(unsigned int value);
    static void setResult(double value);
    static void setResult(const MString& value);
    static void setResult(const char* value) { setResult(MString(value)); }
    static void setResult(const MIntArray& values);
    static void setResult(const MDoubleArray& values);
    static void setResult(const MStringArray& values);
    static void appendToResult(int value);
    static void appendToResult(double value);
    static void appendToResult(const MString& value);
    static void appendToResult(const char* value) { appendToResult(MString(value)); }
    static void clearResult();
    static MResultType currentResultType();

    static void displayInfo(const MString& text);
    static void displayWarning(const MString& text, bool showLineNumber = false);
    static void displayError(const MString& text, bool showLineNumber = false);

private:
    friend struct MPxCommandAccess;
    void* syntax_ = nullptr;  // the host's copy of the syntax (owned by the host)
    MString command_;
};

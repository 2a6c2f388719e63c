// undoInfo: undo chunks (every command between -openChunk and -closeChunk is one undo step),
// the undo state, the queue's length and the names of the next undo and redo steps; flushUndo. The undo and redo commands are with the
// other built-ins.
#include "commands/Command.h"

#include <host/Scene.h>
#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

namespace {

class UndoInfoCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new UndoInfoCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.enableQuery();
        syntax.addFlag("-ock", "-openChunk");
        syntax.addFlag("-cck", "-closeChunk");
        syntax.addFlag("-st", "-state", MSyntax::kBoolean);
        syntax.addFlag("-l", "-length", MSyntax::kLong);
        syntax.addFlag("-in", "-infinity", MSyntax::kBoolean);
        syntax.addFlag("-un", "-undoName");
        syntax.addFlag("-rn", "-redoName");
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MStatus status;
        MArgDatabase db(syntax(), args, &status);
        if (!status) return status;
        // Query mode is handled separately and changes nothing.
        if (db.isQuery()) return query(db);
        if (db.isFlagSet("-openChunk") && db.isFlagSet("-closeChunk")) {
            MGlobal::displayError("undoInfo: -openChunk and -closeChunk cannot be used together");
            return MS::kInvalidParameter;
        }
        // Without -length, the current length is kept, so -infinity alone does not reset it. A
        // negative length is rejected before any setting changes, so a failed call leaves the undo
        // state untouched.
        const int length = db.isFlagSet("-length") ? db.flagArgumentInt("-length", 0) : host::undoLength();
        if (length < 0) {
            MGlobal::displayError(MString("undoInfo: The queue length must be 0 or more, not ") + length);
            return MS::kInvalidParameter;
        }
        if (db.isFlagSet("-openChunk")) host::openUndoChunk();
        // Closing when no chunk is open only warns; the command still succeeds.
        if (db.isFlagSet("-closeChunk") && !host::closeUndoChunk()) {
            MGlobal::displayWarning("undoInfo: no undo chunk is open");
        }
        if (db.isFlagSet("-state")) host::setUndoState(db.flagArgumentBool("-state", 0));
        // Length and infinity are always set together. When only one is given, the other keeps its
        // current value.
        if (db.isFlagSet("-length") || db.isFlagSet("-infinity")) {
            const bool infinite =
                db.isFlagSet("-infinity") ? db.flagArgumentBool("-infinity", 0) : host::undoInfinite();
            host::setUndoLength(length, infinite);
        }
        return MS::kSuccess;
    }

private:
    // One flag at a time; no flag answers the number of steps on the undo queue.
    MStatus query(const MArgDatabase& db)
    {
        // Counts the query flags given, because more than one is an error.
        const char* flags[] = {"-state",     "-length",   "-infinity", "-openChunk",
                               "-closeChunk", "-undoName", "-redoName"};
        int given = 0;
        for (const char* flag : flags) given += db.isFlagSet(flag) ? 1 : 0;
        if (given > 1) {
            MGlobal::displayError("undoInfo: Query one flag at a time");
            return MS::kInvalidParameter;
        }
        if (db.isFlagSet("-openChunk") || db.isFlagSet("-closeChunk")) {
            MGlobal::displayError("undoInfo: -openChunk and -closeChunk cannot be queried");
            return MS::kInvalidParameter;
        }
        if (db.isFlagSet("-state")) {
            setResult(host::undoState());
        } else if (db.isFlagSet("-length")) {
            setResult(host::undoLength());
        } else if (db.isFlagSet("-infinity")) {
            setResult(host::undoInfinite());
        } else if (db.isFlagSet("-undoName")) {
            setResult(MString(host::undoName().c_str()));
        } else if (db.isFlagSet("-redoName")) {
            setResult(MString(host::redoName().c_str()));
        } else {
            // With no flag, the query returns how many steps are on the undo queue.
            setResult(static_cast<int>(host::undoQueueLength()));
        }
        return MS::kSuccess;
    }
};

// flushUndo: empties the undo and redo queues; what they kept is destroyed.
class FlushUndoCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new FlushUndoCommand; }
    static MSyntax newSyntax() { return MSyntax(); }
    MStatus doIt(const MArgList& args) override
    {
        MStatus status;
        // The arguments are parsed only so that unknown flags or extra arguments are rejected.
        MArgDatabase db(syntax(), args, &status);
        if (!status) return status;
        host::flushUndoQueue();
        return MS::kSuccess;
    }
};

}  // namespace

namespace host {

void registerUndoCommands()
{
    // Registers both commands by name with their creator and syntax functions.
    registerBuiltinCommand("undoInfo", {&UndoInfoCommand::creator, &UndoInfoCommand::newSyntax});
    registerBuiltinCommand("flushUndo", {&FlushUndoCommand::creator, &FlushUndoCommand::newSyntax});
}

}  // namespace host

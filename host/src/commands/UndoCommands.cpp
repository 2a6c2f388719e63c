// undoInfo: undo chunks (every command between -openChunk and -closeChunk is one undo step)
// and the undo state. The undo and redo commands are with the other built-ins.
#include "commands/Command.h"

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
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MStatus status;
        MArgDatabase db(syntax(), args, &status);
        if (!status) return status;
        if (db.isQuery()) {
            if (!db.isFlagSet("-state")) {
                MGlobal::displayError("undoInfo: Query the -state flag");
                return MS::kInvalidParameter;
            }
            setResult(host::undoState());
            return MS::kSuccess;
        }
        if (db.isFlagSet("-openChunk") && db.isFlagSet("-closeChunk")) {
            MGlobal::displayError("undoInfo: -openChunk and -closeChunk cannot be used together");
            return MS::kInvalidParameter;
        }
        if (db.isFlagSet("-openChunk")) host::openUndoChunk();
        if (db.isFlagSet("-closeChunk") && !host::closeUndoChunk()) {
            MGlobal::displayWarning("undoInfo: no undo chunk is open");
        }
        if (db.isFlagSet("-state")) host::setUndoState(db.flagArgumentBool("-state", 0));
        return MS::kSuccess;
    }
};

}  // namespace

namespace host {

void registerUndoCommands() { registerBuiltinCommand("undoInfo", {&UndoInfoCommand::creator, &UndoInfoCommand::newSyntax}); }

}  // namespace host

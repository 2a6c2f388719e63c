/*
 * Declares four flags, each with a short and a long name, and doIt acts on at most one of them per
 * call. In query mode it returns a flag's value as the command result; otherwise it changes a
 * flag. Flags are tested by short name, which the argument database matches whichever form was
 * typed. All reads and writes go through the ProcessFlags functions.
 */
#include "plugin/shell/TendrixStatus.h"

#include "plugin/shell/ProcessFlags.h"

#include <maya/MArgDatabase.h>

const char* const TendrixStatus::kCommandName = "TendrixStatus";

namespace {

const char* const kRebindModeFlagShort = "-r";
const char* const kRebindModeFlagLong = "-rebindMode";
const char* const kEditRebindModeFlagShort = "-isr";
const char* const kEditRebindModeFlagLong = "-internalSetRebindMode";
const char* const kPaintingErrorOccurredShort = "-peo";
const char* const kPaintingErrorOccurredLong = "-paintingErrorOccurred";
const char* const kResetPaintingErrorShort = "-rpe";
const char* const kResetPaintingErrorLong = "-resetPaintingError";

}  // namespace

void* TendrixStatus::creator() { return new TendrixStatus(); }

MSyntax TendrixStatus::newSyntax()
{
    // A flag that cannot be added is reported and the others are still offered.
    MSyntax syntax;
    // -r and -peo take no argument; they only choose what a query returns.
    MStatus status = syntax.addFlag(kRebindModeFlagShort, kRebindModeFlagLong);
    if (!status) status.perror("syntax.addFlag(kRebindModeFlagShort)");
    // -isr takes one boolean argument, the new rebind mode.
    status = syntax.addFlag(kEditRebindModeFlagShort, kEditRebindModeFlagLong, MSyntax::kBoolean);
    if (!status) status.perror("syntax.addFlag(kEditRebindModeFlagShort)");
    status = syntax.addFlag(kPaintingErrorOccurredShort, kPaintingErrorOccurredLong);
    if (!status) status.perror("syntax.addFlag(kPaintingErrorOccurredShort)");
    status = syntax.addFlag(kResetPaintingErrorShort, kResetPaintingErrorLong);
    if (!status) status.perror("syntax.addFlag(kResetPaintingErrorShort)");
    // Without query support the -q branch in doIt could never run.
    syntax.enableQuery(true);
    return syntax;
}

MStatus TendrixStatus::doIt(const MArgList& args)
{
    // An unparsable line leaves an empty database: no flag is set and nothing changes.
    const MArgDatabase database(syntax(), args);

    if (database.isQuery()) {
        // In query mode -r is checked before -peo, and edit flags are ignored.
        if (database.isFlagSet(kRebindModeFlagShort)) {
            setResult(getRebindMode());
        } else if (database.isFlagSet(kPaintingErrorOccurredShort)) {
            setResult(paintingErrorOccurred());
        }
    } else {
        // Outside query mode -isr is checked before -rpe, and query-only flags do nothing.
        if (database.isFlagSet(kEditRebindModeFlagShort)) {
            bool on = false;
            // When the argument cannot be read, rebind mode keeps its current value.
            if (database.getFlagArgument(kEditRebindModeFlagShort, 0, on)) setRebindMode(on);
        } else if (database.isFlagSet(kResetPaintingErrorShort)) {
            resetPaintingError();
        }
    }
    // Success in every case, including no matching flag or a line that failed to parse, so scripts
    // never see an error from this command.
    return MS::kSuccess;
}

// Returning false keeps the command off the undo queue.
bool TendrixStatus::isUndoable() const { return false; }

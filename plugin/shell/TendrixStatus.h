#pragma once
// TendrixStatus: reads and sets the process-wide flags from scripts.
//   TendrixStatus -q -rebindMode            (-r)
//   TendrixStatus -internalSetRebindMode on (-isr)
//   TendrixStatus -q -paintingErrorOccurred (-peo)
//   TendrixStatus -resetPaintingError       (-rpe)
// The first flag present wins; the command is not undoable, so undo keeps a flag change.
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

class TendrixStatus : public MPxCommand {
public:
    static const char* const kCommandName;

    static void* creator();
    static MSyntax newSyntax();

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override;
};

#pragma once
// TendrixInternalPaintUndo: makes one weight-painting stroke undoable. Whoever drives the
// paint tool runs the command (no arguments) before a stroke; its doIt makes it the latest
// paint-undo command, and painting then records every weight it changes into that command
// through recordPaintWeightChange. Undo writes back the weights each changed entry had when
// it was first recorded, redo the weights it got last.
//
// A stroke is the painting between its command and the next command run by anything else
// (the paint tool writes its proxy without commands): that command, a setAttr of the proxy
// for one, is an undo step of its own, so the stroke is over when it runs. The undo or redo
// of a stroke ends it too.
//
// The latest command, the id counter and the recorded maps are guarded by one process-wide
// mutex; undo and redo run from the host's undo queue, outside a stroke.
#include "deform/deformer/WeightPainting.h"

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>

#include <vector>

class TendrixInternalPaintUndo : public MPxCommand {
public:
    static const char* const kCommandName;

    static void* creator();

    TendrixInternalPaintUndo();
    ~TendrixInternalPaintUndo() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override;

    // The changes of one deformer: the weight each (vertex, influence) had when it was first
    // recorded, and the weight it got at its last recording.
    struct DeformerChanges {
        MObject deformer;
        WeightChangeMap before;
        WeightChangeMap after;
    };

    unsigned int commandId() const { return commandId_; }
    // The deformer of the latest record; the null object before any.
    MObject deformer() const { return deformer_; }
    // What was recorded, one entry per deformer in the order of their first record. Read
    // these only while no stroke is recording (the maps are written under the mutex).
    const std::vector<DeformerChanges>& changes() const { return changes_; }

    // The latest command (null when none has run or it was destroyed), read under the mutex.
    static const TendrixInternalPaintUndo* latest();
    // Whether a latest command is there to record into: one whose stroke goes on (no other
    // command has run since it, and it has not been undone or redone).
    static bool recording();

private:
    // Its stroke is over: painting no longer records into it.
    void endStroke();
    // Each command the host runs ends the stroke of the latest command, unless it starts one.
    static void commandRun(const MString& command, void* clientData);

    friend void recordPaintWeightChange(const MObject& deformer, int vertex, int influence, double before,
                                        double after);

    unsigned int commandId_ = 0;
    bool closed_ = false;  // its stroke is over: later changes are not this stroke's
    MObject deformer_;
    // One entry per deformer, so that undo and redo give each deformer its own weights even
    // when a stroke reached more than one.
    std::vector<DeformerChanges> changes_;
};

// Records one weight change of a stroke into the latest paint-undo command: the first weight
// before of a (vertex, influence) stays, the weight after is replaced. Without a latest
// command the change cannot be recorded, which is reported; a change for another deformer
// than the command's last one is reported and recorded for that deformer.
void recordPaintWeightChange(const MObject& deformer, int vertex, int influence, double before, double after);

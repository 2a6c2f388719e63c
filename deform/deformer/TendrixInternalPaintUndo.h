#pragma once
// TendrixInternalPaintUndo: makes one weight-painting stroke undoable. Whoever drives the
// paint tool runs the command (no arguments) before a stroke; its doIt makes it the latest
// paint-undo command, and painting then records every weight it changes into that command
// through recordPaintWeightChange. Undo writes back the weights each changed entry had when
// it was first recorded, redo the weights it got last.
//
// A stroke is every proxy edit from its command's doIt until the next paint-undo command
// starts a new stroke, or until the host undoes or redoes it. Other commands do not end it: a
// query that an interface callback runs between two dabs leaves the stroke whole. An edit
// that comes from a command of its own (a setAttr of the proxy) is recorded into the stroke
// as well, and the deformer keeps it, tagged with the stroke's id, in its ProxyEditHistory:
// when the host undoes or redoes that setAttr on its own, the deformer writes the edit's
// weights back and the stroke forgets the edit (editUndone) or takes it again (editRedone),
// so that the stroke's undo and redo still give back what the stroke left.
//
// The latest command, the id counter, the commands that ran (by id) and the recorded maps are
// guarded by one process-wide mutex.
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
    // these only while nothing records or adjusts (the maps are written under the mutex).
    const std::vector<DeformerChanges>& changes() const { return changes_; }

    // The latest command (null when none has run or it was destroyed), read under the mutex.
    static const TendrixInternalPaintUndo* latest();
    // Whether a latest command is there to record into: one whose stroke goes on (no newer
    // paint-undo command has run, and it has not been undone or redone).
    static bool recording();
    // The id of the command recording() answers for, kNoPaintStroke when none records.
    static unsigned int recordingStroke();

    // Where the stroke of a command that ran stands: gone (destroyed, or it never ran), done
    // (run or redone) or undone.
    enum class StrokeState { Gone, Done, Undone };
    static StrokeState strokeState(unsigned int id);

    // The host undid (redid) on its own an edit of `deformer` that was recorded into stroke
    // `id`, the newest edit of that deformer at the time. The stroke, when it is done, takes
    // the edit's weights before (after) as its weights after for each (vertex, influence) of
    // the edit; a redo also gives it the edit's weights before where it has none.
    static void editUndone(unsigned int id, const MObject& deformer, const WeightChanges& edit);
    static void editRedone(unsigned int id, const MObject& deformer, const WeightChanges& edit);

private:
    // The changes of `deformer`, made when it has none yet. Call under the mutex.
    DeformerChanges& changesOf(const MObject& deformer);
    // What undo (before) or redo (after) writes, copied under the mutex; the stroke is over
    // and takes the given state.
    std::vector<std::pair<MObject, WeightChangeMap>> endStroke(bool undone);

    friend void recordPaintWeightChange(const MObject& deformer, int vertex, int influence, double before,
                                        double after);

    unsigned int commandId_ = 0;
    bool closed_ = false;  // undone or redone: later changes are not this stroke's
    bool undone_ = false;  // the host's undo ran last, not its doIt or redo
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

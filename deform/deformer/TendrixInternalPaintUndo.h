#pragma once
// TendrixInternalPaintUndo: makes one weight-painting stroke undoable. Whoever drives the
// paint tool runs the command (no arguments) before a stroke; its doIt makes it the latest
// paint-undo command, and painting then records every weight it changes into the latest
// command through recordPaintWeightChange. Undo writes back the weights each changed entry
// had when it was first recorded, redo the weights it got last.
//
// The command keeps what it is given and knows nothing of painting: which dab goes into which
// command is painting's business (WeightPainting.h). It holds each (vertex, influence) once,
// so what it keeps is bounded by what its stroke painted, and it is freed with the command
// when the host drops it from the undo queue.
//
// The latest command and the recorded maps are guarded by one process-wide mutex.
#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>

#include <map>
#include <vector>

// Weights by vertex id, then by influence index, both ascending.
using WeightChangeMap = std::map<int, std::map<int, double>>;

// Writes every weight of the map into the deformer's artWeightList[vertex].artWeights
// [influence] plug, vertices and influences ascending; missing elements are created. The
// plug statuses are not checked.
void setArtWeightPlugs(const MObject& deformer, const WeightChangeMap& weights);

class TendrixInternalPaintUndo : public MPxCommand {
public:
    static const char* const kCommandName;

    static void* creator();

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

    // The deformer of the latest record; the null object before any.
    MObject deformer() const { return deformer_; }
    // What was recorded, one entry per deformer in the order of their first record. Read
    // these only while nothing records (the maps are written under the mutex).
    const std::vector<DeformerChanges>& changes() const { return changes_; }

    // The latest command (null when none has run or it was destroyed), read under the mutex.
    static const TendrixInternalPaintUndo* latest();
    // Where the latest command stands: none, done (its doIt or redo ran last) or undone.
    enum class LatestState { None, Done, Undone };
    static LatestState latestState();

private:
    // The changes of `deformer`, made when it has none yet. Call under the mutex.
    DeformerChanges& changesOf(const MObject& deformer);
    // What undo (before) or redo (after) writes, copied under the mutex.
    std::vector<std::pair<MObject, WeightChangeMap>> weightsToWrite(bool undo);

    friend void recordPaintWeightChange(const MObject& deformer, int vertex, int influence, double before,
                                        double after);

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

/*
 * Implements the paint-undo command around one process-wide mutex that guards the latest command
 * and the maps it records. doIt makes the command the latest, and recordPaintWeightChange then
 * files each (vertex, influence) change into that command's entry for its deformer. Undo and redo
 * copy the before or after maps under the mutex and then write them through the artWeightList
 * plugs without holding it. The destructor clears the latest pointer only when it points at this
 * command, so later records find no latest command and report it.
 */
#include "deform/deformer/TendrixInternalPaintUndo.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <mutex>
#include <utility>

const char* const TendrixInternalPaintUndo::kCommandName = "TendrixInternalPaintUndo";

namespace {

// Guards latestCommand and the maps and undo states of every command.
std::mutex paintUndoMutex;
TendrixInternalPaintUndo* latestCommand = nullptr;

}  // namespace

void setArtWeightPlugs(const MObject& deformer, const WeightChangeMap& weights)
{
    // By name: the attributes are the deformer's scene format, and the command needs no more
    // of it.
    const MFnDependencyNode node(deformer);
    const MObject list = node.attribute("artWeightList");
    const MObject element = node.attribute("artWeights");
    for (const auto& vertex : weights) {
        // The row is the artWeights child of the vertex's artWeightList element; its influence
        // elements are then addressed by logical index within it.
        MPlug row = MPlug(deformer, list).elementByLogicalIndex(static_cast<unsigned int>(vertex.first)).child(element);
        for (const auto& influence : vertex.second)
            row.elementByLogicalIndex(static_cast<unsigned int>(influence.first)).setValue(influence.second);
    }
}

void* TendrixInternalPaintUndo::creator() { return new TendrixInternalPaintUndo(); }

TendrixInternalPaintUndo::~TendrixInternalPaintUndo()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    // Destroying an older command leaves a newer latest command in place.
    if (latestCommand == this) latestCommand = nullptr;
}

MStatus TendrixInternalPaintUndo::doIt(const MArgList&)
{
    // The stroke before this one is over: only this command records from now on.
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    latestCommand = this;
    return MS::kSuccess;
}

std::vector<std::pair<MObject, WeightChangeMap>> TendrixInternalPaintUndo::weightsToWrite(bool undo)
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    // Set before copying, so latestState reports Undone after undoIt and Done after redoIt.
    undone_ = undo;
    std::vector<std::pair<MObject, WeightChangeMap>> weights;
    for (const DeformerChanges& changes : changes_)
        weights.emplace_back(changes.deformer, undo ? changes.before : changes.after);
    return weights;
}

MStatus TendrixInternalPaintUndo::undoIt()
{
    // Written outside the mutex: the plug writes reach the deformer's callbacks.
    for (const auto& weights : weightsToWrite(true)) setArtWeightPlugs(weights.first, weights.second);
    return MS::kSuccess;
}

MStatus TendrixInternalPaintUndo::redoIt()
{
    for (const auto& weights : weightsToWrite(false)) setArtWeightPlugs(weights.first, weights.second);
    return MS::kSuccess;
}

bool TendrixInternalPaintUndo::isUndoable() const { return true; }

bool TendrixInternalPaintUndo::hasSyntax() const { return false; }

const TendrixInternalPaintUndo* TendrixInternalPaintUndo::latest()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    return latestCommand;
}

TendrixInternalPaintUndo::LatestState TendrixInternalPaintUndo::latestState()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    if (latestCommand == nullptr) return LatestState::None;
    return latestCommand->undone_ ? LatestState::Undone : LatestState::Done;
}

TendrixInternalPaintUndo::DeformerChanges& TendrixInternalPaintUndo::changesOf(const MObject& deformer)
{
    auto entry = changes_.begin();
    while (entry != changes_.end() && entry->deformer != deformer) ++entry;
    // Inserting at the end keeps the entries in the order of each deformer's first record.
    if (entry == changes_.end()) entry = changes_.insert(entry, {deformer, {}, {}});
    return *entry;
}

void recordPaintWeightChange(const MObject& deformer, int vertex, int influence, double before, double after)
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    if (latestCommand == nullptr) {
        MGlobal::displayError("Warning: latest TendrixInternalPaintUndo is NULL. This should never happen, and "
                              "undo/redo during weight painting may not work correctly!\n");
        return;
    }
    TendrixInternalPaintUndo& command = *latestCommand;
    if (!command.deformer_.isNull() && command.deformer_ != deformer) {
        MGlobal::displayError("Warning: registering weight change for wrong deformer. This should never happen, "
                              "and undo/redo during weight painting may not work correctly!\n");
    }
    // Follows the latest record even after the mismatch warning, so the next record compares
    // against this deformer.
    command.deformer_ = deformer;
    TendrixInternalPaintUndo::DeformerChanges& entry = command.changesOf(deformer);
    // emplace keeps the first before value while after is overwritten: recording 0.2 to 0.5 and
    // then 0.5 to 0.7 leaves before 0.2 and after 0.7, so undo restores 0.2.
    entry.before[vertex].emplace(influence, before);
    entry.after[vertex][influence] = after;
}

#include "deform/deformer/TendrixInternalPaintUndo.h"

#include <maya/MGlobal.h>

#include <map>
#include <mutex>
#include <utility>

const char* const TendrixInternalPaintUndo::kCommandName = "TendrixInternalPaintUndo";

namespace {

// Guards latestCommand, nextCommandId, ranCommands and the maps and states of every command.
std::mutex paintUndoMutex;
TendrixInternalPaintUndo* latestCommand = nullptr;
unsigned int nextCommandId = 0;
// Every command whose doIt ran and that is not destroyed yet, by id: the strokes that edits
// kept by the deformers can name.
std::map<unsigned int, TendrixInternalPaintUndo*> ranCommands;

}  // namespace

void* TendrixInternalPaintUndo::creator() { return new TendrixInternalPaintUndo(); }

TendrixInternalPaintUndo::TendrixInternalPaintUndo()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    commandId_ = nextCommandId++;
    // The id that names no stroke is never a command's.
    if (nextCommandId == kNoPaintStroke) nextCommandId = 0;
}

TendrixInternalPaintUndo::~TendrixInternalPaintUndo()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    if (latestCommand == this) latestCommand = nullptr;
    const auto ran = ranCommands.find(commandId_);
    if (ran != ranCommands.end() && ran->second == this) ranCommands.erase(ran);
}

MStatus TendrixInternalPaintUndo::doIt(const MArgList&)
{
    // The stroke before this one is over: only this command records from now on.
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    latestCommand = this;
    ranCommands[commandId_] = this;
    return MS::kSuccess;
}

std::vector<std::pair<MObject, WeightChangeMap>> TendrixInternalPaintUndo::endStroke(bool undone)
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    closed_ = true;
    undone_ = undone;
    std::vector<std::pair<MObject, WeightChangeMap>> weights;
    for (const DeformerChanges& changes : changes_)
        weights.emplace_back(changes.deformer, undone ? changes.before : changes.after);
    return weights;
}

MStatus TendrixInternalPaintUndo::undoIt()
{
    // Written outside the mutex: the plug writes reach the deformer's callbacks.
    for (const auto& weights : endStroke(true)) setArtWeightPlugs(weights.first, weights.second);
    return MS::kSuccess;
}

MStatus TendrixInternalPaintUndo::redoIt()
{
    for (const auto& weights : endStroke(false)) setArtWeightPlugs(weights.first, weights.second);
    return MS::kSuccess;
}

bool TendrixInternalPaintUndo::isUndoable() const { return true; }

bool TendrixInternalPaintUndo::hasSyntax() const { return false; }

const TendrixInternalPaintUndo* TendrixInternalPaintUndo::latest()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    return latestCommand;
}

bool TendrixInternalPaintUndo::recording() { return recordingStroke() != kNoPaintStroke; }

unsigned int TendrixInternalPaintUndo::recordingStroke()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    return latestCommand != nullptr && !latestCommand->closed_ ? latestCommand->commandId_ : kNoPaintStroke;
}

TendrixInternalPaintUndo::StrokeState TendrixInternalPaintUndo::strokeState(unsigned int id)
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    const auto ran = ranCommands.find(id);
    if (ran == ranCommands.end()) return StrokeState::Gone;
    return ran->second->undone_ ? StrokeState::Undone : StrokeState::Done;
}

TendrixInternalPaintUndo::DeformerChanges& TendrixInternalPaintUndo::changesOf(const MObject& deformer)
{
    auto entry = changes_.begin();
    while (entry != changes_.end() && entry->deformer != deformer) ++entry;
    if (entry == changes_.end()) entry = changes_.insert(entry, {deformer, {}, {}});
    return *entry;
}

void TendrixInternalPaintUndo::editUndone(unsigned int id, const MObject& deformer, const WeightChanges& edit)
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    const auto ran = ranCommands.find(id);
    // An undone stroke has written its weights before already; what it keeps stays for its
    // redo.
    if (ran == ranCommands.end() || ran->second->undone_) return;
    DeformerChanges& changes = ran->second->changesOf(deformer);
    // The edit was the deformer's newest: its weights before are what the stroke had left.
    for (const auto& vertex : edit.before)
        for (const auto& influence : vertex.second) changes.after[vertex.first][influence.first] = influence.second;
}

void TendrixInternalPaintUndo::editRedone(unsigned int id, const MObject& deformer, const WeightChanges& edit)
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    const auto ran = ranCommands.find(id);
    if (ran == ranCommands.end() || ran->second->undone_) return;
    DeformerChanges& changes = ran->second->changesOf(deformer);
    for (const auto& vertex : edit.before)
        for (const auto& influence : vertex.second) changes.before[vertex.first].emplace(influence);
    for (const auto& vertex : edit.after)
        for (const auto& influence : vertex.second) changes.after[vertex.first][influence.first] = influence.second;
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
    command.deformer_ = deformer;
    TendrixInternalPaintUndo::DeformerChanges& entry = command.changesOf(deformer);
    entry.before[vertex].emplace(influence, before);
    entry.after[vertex][influence] = after;
}

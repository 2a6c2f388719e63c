#include "deform/deformer/TendrixInternalPaintUndo.h"

#include <maya/MGlobal.h>

#include <mutex>

const char* const TendrixInternalPaintUndo::kCommandName = "TendrixInternalPaintUndo";

namespace {

// Guards latestCommand, nextCommandId and the maps that recordPaintWeightChange writes.
std::mutex paintUndoMutex;
TendrixInternalPaintUndo* latestCommand = nullptr;
unsigned int nextCommandId = 0;

}  // namespace

void* TendrixInternalPaintUndo::creator() { return new TendrixInternalPaintUndo(); }

TendrixInternalPaintUndo::TendrixInternalPaintUndo()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    commandId_ = nextCommandId++;
}

TendrixInternalPaintUndo::~TendrixInternalPaintUndo()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    if (latestCommand == this) latestCommand = nullptr;
}

MStatus TendrixInternalPaintUndo::doIt(const MArgList&)
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    latestCommand = this;
    return MS::kSuccess;
}

MStatus TendrixInternalPaintUndo::undoIt()
{
    {
        std::lock_guard<std::mutex> lock(paintUndoMutex);
        closed_ = true;
    }
    for (const DeformerChanges& changes : changes_) setArtWeightPlugs(changes.deformer, changes.before);
    return MS::kSuccess;
}

MStatus TendrixInternalPaintUndo::redoIt()
{
    {
        std::lock_guard<std::mutex> lock(paintUndoMutex);
        closed_ = true;
    }
    for (const DeformerChanges& changes : changes_) setArtWeightPlugs(changes.deformer, changes.after);
    return MS::kSuccess;
}

bool TendrixInternalPaintUndo::isUndoable() const { return true; }

bool TendrixInternalPaintUndo::hasSyntax() const { return false; }

const TendrixInternalPaintUndo* TendrixInternalPaintUndo::latest()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    return latestCommand;
}

bool TendrixInternalPaintUndo::recording()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    return latestCommand != nullptr && !latestCommand->closed_;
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
    auto entry = command.changes_.begin();
    while (entry != command.changes_.end() && entry->deformer != deformer) ++entry;
    if (entry == command.changes_.end()) entry = command.changes_.insert(entry, {deformer, {}, {}});
    entry->before[vertex].emplace(influence, before);
    entry->after[vertex][influence] = after;
}

#include "deform/deformer/TendrixInternalPaintUndo.h"

#include "plugin/shell/Status.h"

#include <maya/MCommandMessage.h>
#include <maya/MGlobal.h>

#include <mutex>
#include <string>

const char* const TendrixInternalPaintUndo::kCommandName = "TendrixInternalPaintUndo";

namespace {

// Guards latestCommand, nextCommandId, strokeEndCallback and the maps that
// recordPaintWeightChange writes.
std::mutex paintUndoMutex;
TendrixInternalPaintUndo* latestCommand = nullptr;
unsigned int nextCommandId = 0;
// Listens for the command that ends the latest command's stroke; 0 while no stroke is open.
MCallbackId strokeEndCallback = 0;

// Takes the stroke-end callback away (under the mutex) and gives it back for removal.
MCallbackId takeStrokeEndCallback()
{
    const MCallbackId id = strokeEndCallback;
    strokeEndCallback = 0;
    return id;
}

void removeCallback(MCallbackId id)
{
    if (id != 0) MMessage::removeCallback(id);
}

}  // namespace

void* TendrixInternalPaintUndo::creator() { return new TendrixInternalPaintUndo(); }

TendrixInternalPaintUndo::TendrixInternalPaintUndo()
{
    std::lock_guard<std::mutex> lock(paintUndoMutex);
    commandId_ = nextCommandId++;
}

TendrixInternalPaintUndo::~TendrixInternalPaintUndo()
{
    MCallbackId ended = 0;
    {
        std::lock_guard<std::mutex> lock(paintUndoMutex);
        if (latestCommand == this) {
            latestCommand = nullptr;
            ended = takeStrokeEndCallback();
        }
    }
    removeCallback(ended);
}

MStatus TendrixInternalPaintUndo::doIt(const MArgList&)
{
    // The stroke this command records ends at the next command anything else runs, so that an
    // edit made after the stroke is an undo step of its own. Listening is set up first: a
    // command that cannot tell when its stroke ends records nothing.
    MStatus status;
    const MCallbackId listening = MCommandMessage::addCommandCallback(commandRun, nullptr, &status);
    TENDRIX_CHECK_STATUS(status);
    MCallbackId previous = 0;
    {
        std::lock_guard<std::mutex> lock(paintUndoMutex);
        latestCommand = this;
        previous = takeStrokeEndCallback();
        strokeEndCallback = listening;
    }
    removeCallback(previous);
    return MS::kSuccess;
}

MStatus TendrixInternalPaintUndo::undoIt()
{
    endStroke();
    for (const DeformerChanges& changes : changes_) setArtWeightPlugs(changes.deformer, changes.before);
    return MS::kSuccess;
}

MStatus TendrixInternalPaintUndo::redoIt()
{
    endStroke();
    for (const DeformerChanges& changes : changes_) setArtWeightPlugs(changes.deformer, changes.after);
    return MS::kSuccess;
}

bool TendrixInternalPaintUndo::isUndoable() const { return true; }

bool TendrixInternalPaintUndo::hasSyntax() const { return false; }

void TendrixInternalPaintUndo::endStroke()
{
    MCallbackId ended = 0;
    {
        std::lock_guard<std::mutex> lock(paintUndoMutex);
        closed_ = true;
        if (latestCommand == this) ended = takeStrokeEndCallback();
    }
    removeCallback(ended);
}

void TendrixInternalPaintUndo::commandRun(const MString& command, void*)
{
    // Another paint-undo command starts the next stroke itself.
    const std::string text = command.asChar();
    if (text.compare(0, text.find(' '), kCommandName) == 0) return;
    TendrixInternalPaintUndo* stroke = nullptr;
    {
        std::lock_guard<std::mutex> lock(paintUndoMutex);
        stroke = latestCommand;
    }
    if (stroke != nullptr) stroke->endStroke();
}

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

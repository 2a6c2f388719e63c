#include "deform/deformer/WeightPainting.h"

#include "core/records.h"
#include "deform/deformer/TendrixDeformer.h"
#include "deform/deformer/WeightNormalization.h"
#include "deform/deformer/WeightStore.h"
#include "plugin/shell/ProcessFlags.h"
#include "plugin/shell/Status.h"

#include <maya/MCommandMessage.h>
#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A painted weight never goes above 1; values below 0 are kept as painted.
const double kMaximumPaintedWeight = 1.0;

MPlug artWeightPlug(const MObject& deformer, int vertex, int influence)
{
    return MPlug(deformer, TendrixDeformer::artWeightList)
        .elementByLogicalIndex(static_cast<unsigned int>(vertex))
        .child(TendrixDeformer::artWeights)
        .elementByLogicalIndex(static_cast<unsigned int>(influence));
}

void reportUnnormalizable(int vertex, int code)
{
    const MString prefix = MString("Cannot edit weights for vertex ") + vertex;
    if (code == HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR) {
        MGlobal::displayError(prefix + ". No unheld influences available to normalize.");
    } else if (code == NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR) {
        MGlobal::displayError(prefix + ". No unheld influences have a non-zero weight, preventing normalization.");
    }
    setPaintingErrorOccurred();
}

// The newest step on the undo queue, as far as a write can tell: the number of steps and the
// newest one's text. A step kept since changes one of them (a queue at its length keeps its
// number but gets a new newest step).
struct UndoTop {
    int steps = 0;
    MString name;
    bool operator==(const UndoTop& other) const { return steps == other.steps && name == other.name; }
};

// A write made after another command ran, not known yet to be a dab or that command's edit.
struct HeldWrite {
    ProxyEditHistory* history;
    MObject deformer;
    uint64_t from;
    uint64_t to;
    WeightChanges changes;
    UndoTop top;  // when it was written
};

// Where the writes of every deformer go; guarded by routingMutex, which is never held while a
// command runs (its callback takes it) or a weight is recorded.
std::mutex routingMutex;
MCallbackId commandCallback = 0;
int histories = 0;      // ProxyEditHistory objects alive: the callback is there while any is
int ownCommands = 0;    // painting's own commands running: their callbacks are no news
bool commandRan = false;  // another command ran since the last write was placed
// The latest paint-undo command is the newest undo step: a dab goes on in it.
bool strokeOnTop = false;
// A paint-undo command ran while deformers lived: dabs belong to a stroke even when its
// command is gone (flushUndo, a limited queue) and go on in a new one.
bool strokeStarted = false;
std::unique_ptr<HeldWrite> held;

// Marks the commands painting runs itself while it lives.
class OwnCommands {
public:
    OwnCommands()
    {
        std::lock_guard<std::mutex> lock(routingMutex);
        ++ownCommands;
    }
    ~OwnCommands()
    {
        std::lock_guard<std::mutex> lock(routingMutex);
        --ownCommands;
    }
    OwnCommands(const OwnCommands&) = delete;
    OwnCommands& operator=(const OwnCommands&) = delete;
};

MStatus undoTop(UndoTop& top)
{
    const OwnCommands own;
    TENDRIX_CHECK_STATUS(MGlobal::executeCommand("undoInfo -q", top.steps));
    TENDRIX_CHECK_STATUS(MGlobal::executeCommand("undoInfo -q -undoName", top.name));
    return MS::kSuccess;
}

bool undoOn()
{
    const OwnCommands own;
    int on = 1;
    return MGlobal::executeCommand("undoInfo -q -state", on) && on != 0;
}

bool latestIsTop(const UndoTop& top)
{
    return top.name == TendrixInternalPaintUndo::kCommandName &&
           TendrixInternalPaintUndo::latestState() == TendrixInternalPaintUndo::LatestState::Done;
}

// The stroke goes on in a new paint-undo command, the newest undo step from now on.
MStatus goOnInNewCommand()
{
    {
        const OwnCommands own;
        TENDRIX_CHECK_STATUS(MGlobal::executeCommand(TendrixInternalPaintUndo::kCommandName, false, true));
    }
    const bool kept = TendrixInternalPaintUndo::latestState() == TendrixInternalPaintUndo::LatestState::Done;
    std::lock_guard<std::mutex> lock(routingMutex);
    strokeOnTop = kept;
    return MS::kSuccess;
}

// A dab goes into the latest paint-undo command. When another undo step lies above that
// command, the command is undone or it is gone, the stroke goes on in a new command above
// everything else, so that undo stays last-in-first-out. A dab before any paint-undo command
// ran is recorded all the same, which reports it.
void recordDab(const MObject& deformer, const WeightChanges& changes)
{
    bool onTop = false, started = false;
    {
        std::lock_guard<std::mutex> lock(routingMutex);
        onTop = strokeOnTop;
        started = strokeStarted;
    }
    if (!onTop && started) {
        // A failure is reported; the dab then goes into the command there is.
        goOnInNewCommand();
    }
    for (const auto& vertex : changes.before)
        for (const auto& influence : vertex.second)
            recordPaintWeightChange(deformer, vertex.first, influence.first, influence.second,
                                    changes.after.at(vertex.first).at(influence.first));
}

// Settles the held write: a command's edit when an undo step came since it was written, else
// a dab.
void settleHeldWrite()
{
    std::unique_ptr<HeldWrite> write;
    {
        std::lock_guard<std::mutex> lock(routingMutex);
        write = std::move(held);
    }
    if (!write) return;
    UndoTop top;
    if (!undoTop(top)) return;
    if (!(top == write->top)) {
        write->history->edited(write->from, write->to, std::move(write->changes));
        std::lock_guard<std::mutex> lock(routingMutex);
        strokeOnTop = false;
        return;
    }
    const bool onTop = latestIsTop(top);
    {
        std::lock_guard<std::mutex> lock(routingMutex);
        strokeOnTop = onTop;
    }
    recordDab(write->deformer, write->changes);
}

// Every command the host runs, before it runs: what was held is settled, and a write after
// it will be held in turn. A paint-undo command starts a stroke that is the newest step.
void commandRun(const MString& command, void*)
{
    {
        std::lock_guard<std::mutex> lock(routingMutex);
        if (ownCommands > 0) return;
    }
    settleHeldWrite();
    // The command's name is its first word.
    const char* text = command.asChar();
    const size_t length = std::strlen(TendrixInternalPaintUndo::kCommandName);
    const bool startsStroke = std::strncmp(text, TendrixInternalPaintUndo::kCommandName, length) == 0 &&
                              (text[length] == '\0' || text[length] == ' ');
    std::lock_guard<std::mutex> lock(routingMutex);
    commandRan = !startsStroke;
    if (startsStroke) strokeOnTop = strokeStarted = true;
}

// Called under routingMutex.
MStatus listenToCommands()
{
    MStatus status;
    commandCallback = MCommandMessage::addCommandCallback(commandRun, nullptr, &status);
    TENDRIX_CHECK_STATUS(status);
    return MS::kSuccess;
}

}  // namespace

ProxyEditHistory::ProxyEditHistory()
{
    std::lock_guard<std::mutex> lock(routingMutex);
    // A failure is reported; without the callback every write is taken for a dab.
    if (histories++ == 0) listenToCommands();
}

ProxyEditHistory::~ProxyEditHistory()
{
    MCallbackId removed = 0;
    {
        std::lock_guard<std::mutex> lock(routingMutex);
        if (held && held->history == this) held.reset();
        // With the last deformer goes any stroke: the next one starts afresh.
        if (--histories == 0) {
            std::swap(removed, commandCallback);
            commandRan = strokeOnTop = strokeStarted = false;
        }
    }
    if (removed != 0) MMessage::removeCallback(removed);
}

uint64_t ProxyEditHistory::fingerprint(const MDoubleArray& proxy)
{
    // FNV-1a over the length and the values' bits.
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](uint64_t word) {
        for (int byte = 0; byte < 8; ++byte, word >>= 8) hash = (hash ^ (word & 0xff)) * 1099511628211ull;
    };
    mix(proxy.length());
    for (unsigned int i = 0; i < proxy.length(); ++i) {
        uint64_t bits;
        const double value = proxy[i];
        std::memcpy(&bits, &value, sizeof bits);
        mix(bits);
    }
    return hash;
}

void ProxyEditHistory::written(const MObject& deformer, uint64_t from, uint64_t to, WeightChanges changes)
{
    settleHeldWrite();
    if (!undoOn()) {
        // Nothing can be undone: no stroke records and no edit is kept.
        clear();
        std::lock_guard<std::mutex> lock(routingMutex);
        commandRan = false;
        return;
    }
    if (changes.after.empty()) return;
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(routingMutex);
        hold = commandRan;
        commandRan = false;
    }
    if (!hold) {
        recordDab(deformer, changes);
        return;
    }
    auto write = std::unique_ptr<HeldWrite>(new HeldWrite{this, deformer, from, to, std::move(changes), UndoTop()});
    if (!undoTop(write->top)) return;
    std::lock_guard<std::mutex> lock(routingMutex);
    held = std::move(write);
}

void ProxyEditHistory::edited(uint64_t from, uint64_t to, WeightChanges changes)
{
    undone_.clear();
    done_.push_back({from, to, std::move(changes)});
}

void ProxyEditHistory::undone(const MObject& deformer, uint64_t from, uint64_t to)
{
    if (done_.empty() || done_.back().to != from || done_.back().from != to) return;
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    setArtWeightPlugs(deformer, undone_.back().changes.before);
}

void ProxyEditHistory::redone(const MObject& deformer, uint64_t from, uint64_t to)
{
    if (undone_.empty() || undone_.back().from != from || undone_.back().to != to) return;
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    setArtWeightPlugs(deformer, done_.back().changes.after);
}

void ProxyEditHistory::clear()
{
    done_.clear();
    undone_.clear();
}

void paintWeightProxy(const MObject& deformer, const WeightStore& store, const MDoubleArray& proxy, int painted,
                      int influenceCount, const std::set<int>& held, WeightChanges& changes)
{
    // The vertices to edit are chosen before any is written.
    std::vector<int> changed;
    for (unsigned int v = 0; v < proxy.length(); ++v)
        if (store.weight(static_cast<int>(v), painted) != proxy[v]) changed.push_back(static_cast<int>(v));

    const size_t count = static_cast<size_t>(influenceCount);
    std::vector<double> before(count), after(count);
    for (int vertex : changed) {
        store.weightsForVertex(before.data(), vertex, influenceCount);
        after = before;
        const double value = proxy[static_cast<unsigned int>(vertex)];
        if (!std::isfinite(value)) {
            MGlobal::displayError(MString("Cannot edit weights for vertex ") + vertex +
                                  ". The painted value is not a finite number.");
            setPaintingErrorOccurred();
            continue;
        }
        after[static_cast<size_t>(painted)] = value > kMaximumPaintedWeight ? kMaximumPaintedWeight : value;

        const int code = normalizeWeightsKeepingHeld(after.data(), after.data(), held, influenceCount, painted, false);
        if (code != TENDRIX_NO_ERROR) {
            reportUnnormalizable(vertex, code);
            continue;
        }
        for (int i = 0; i < influenceCount; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (i != painted && before[k] == after[k]) continue;
            // Through the plug, so that the deformer stores it and the host keeps it too.
            artWeightPlug(deformer, vertex, i).setValue(after[k]);
            changes.before[vertex].emplace(i, before[k]);
            changes.after[vertex][i] = after[k];
        }
    }
}

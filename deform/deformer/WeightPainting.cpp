#include "deform/deformer/WeightPainting.h"

#include "core/records.h"
#include "deform/deformer/TendrixDeformer.h"
#include "deform/deformer/TendrixInternalPaintUndo.h"
#include "deform/deformer/WeightNormalization.h"
#include "deform/deformer/WeightStore.h"
#include "plugin/shell/ProcessFlags.h"

#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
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

}  // namespace

void setArtWeightPlugs(const MObject& deformer, const WeightChangeMap& weights)
{
    for (const auto& vertex : weights)
        for (const auto& influence : vertex.second)
            artWeightPlug(deformer, vertex.first, influence.first).setValue(influence.second);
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

void ProxyEditHistory::edited(uint64_t from, uint64_t to, WeightChanges changes, unsigned int stroke)
{
    undone_.clear();
    forgetGoneStrokes(done_);
    done_.push_back({from, to, std::move(changes), stroke});
}

void ProxyEditHistory::forgetGoneStrokes(std::vector<Edit>& edits)
{
    // The edits of one stroke lie together: its state is asked once for each run of them.
    unsigned int asked = kNoPaintStroke;
    bool gone = false;
    edits.erase(std::remove_if(edits.begin(), edits.end(),
                               [&](const Edit& edit) {
                                   if (edit.stroke == kNoPaintStroke) return false;
                                   if (edit.stroke != asked) {
                                       asked = edit.stroke;
                                       gone = TendrixInternalPaintUndo::strokeState(asked) ==
                                              TendrixInternalPaintUndo::StrokeState::Gone;
                                   }
                                   return gone;
                               }),
                edits.end());
}

std::vector<ProxyEditHistory::Edit>::iterator ProxyEditHistory::newest(std::vector<Edit>& edits)
{
    forgetGoneStrokes(edits);
    unsigned int asked = kNoPaintStroke;
    bool undone = false;
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        if (edit->stroke == kNoPaintStroke) return std::prev(edit.base());
        if (edit->stroke != asked) {
            asked = edit->stroke;
            undone = TendrixInternalPaintUndo::strokeState(asked) == TendrixInternalPaintUndo::StrokeState::Undone;
        }
        // Set aside while its stroke is undone.
        if (!undone) return std::prev(edit.base());
    }
    return edits.end();
}

void ProxyEditHistory::undone(const MObject& deformer, uint64_t from, uint64_t to)
{
    forgetGoneStrokes(undone_);
    const auto edit = newest(done_);
    if (edit == done_.end() || edit->to != from || edit->from != to) return;
    undone_.push_back(std::move(*edit));
    done_.erase(edit);
    const Edit& taken = undone_.back();
    setArtWeightPlugs(deformer, taken.changes.before);
    if (taken.stroke != kNoPaintStroke) TendrixInternalPaintUndo::editUndone(taken.stroke, deformer, taken.changes);
}

void ProxyEditHistory::redone(const MObject& deformer, uint64_t from, uint64_t to)
{
    forgetGoneStrokes(done_);
    const auto edit = newest(undone_);
    if (edit == undone_.end() || edit->from != from || edit->to != to) return;
    done_.push_back(std::move(*edit));
    undone_.erase(edit);
    const Edit& taken = done_.back();
    setArtWeightPlugs(deformer, taken.changes.after);
    if (taken.stroke != kNoPaintStroke) TendrixInternalPaintUndo::editRedone(taken.stroke, deformer, taken.changes);
}

void ProxyEditHistory::clear()
{
    done_.clear();
    undone_.clear();
}

void paintWeightProxy(const MObject& deformer, const WeightStore& store, const MDoubleArray& proxy, int painted,
                      int influenceCount, const std::set<int>& held, WeightChanges& changes, bool intoStroke)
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
            if (intoStroke) recordPaintWeightChange(deformer, vertex, i, before[k], after[k]);
        }
    }
}

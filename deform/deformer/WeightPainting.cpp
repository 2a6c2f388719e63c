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

#include <cmath>
#include <cstring>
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

void ProxyEditHistory::edited(uint64_t from, uint64_t to, WeightChanges changes)
{
    undone_.clear();
    done_.push_back({from, to, std::move(changes)});
}

void ProxyEditHistory::undone(const MObject& deformer, uint64_t from, uint64_t to)
{
    if (done_.empty() || done_.back().to != from || done_.back().from != to) return;
    setArtWeightPlugs(deformer, done_.back().changes.before);
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
}

void ProxyEditHistory::redone(const MObject& deformer, uint64_t from, uint64_t to)
{
    if (undone_.empty() || undone_.back().from != from || undone_.back().to != to) return;
    setArtWeightPlugs(deformer, undone_.back().changes.after);
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
}

void ProxyEditHistory::clear()
{
    done_.clear();
    undone_.clear();
}

void paintWeightProxy(const MObject& deformer, const WeightStore& store, const MDoubleArray& proxy, int painted,
                      int influenceCount, const std::set<int>& held, WeightChanges* changes)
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
            if (changes == nullptr) {
                recordPaintWeightChange(deformer, vertex, i, before[k], after[k]);
            } else {
                changes->before[vertex].emplace(i, before[k]);
                changes->after[vertex][i] = after[k];
            }
        }
    }
}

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

void paintWeightProxy(const MObject& deformer, const WeightStore& store, const MDoubleArray& proxy, int painted,
                      int influenceCount, const std::set<int>& held)
{
    // The vertices to edit are chosen before any is written.
    std::vector<int> changed;
    for (unsigned int v = 0; v < proxy.length(); ++v)
        if (store.weight(static_cast<int>(v), painted) != proxy[v]) changed.push_back(static_cast<int>(v));

    // Edits made through the proxy outside the paint tool go on the undo queue as well.
    if (!changed.empty()) TendrixInternalPaintUndo::ensureRecording();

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
            recordPaintWeightChange(deformer, vertex, i, before[k], after[k]);
        }
    }
}

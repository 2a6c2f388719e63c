#pragma once
// Weight painting. The host's paint tool does not paint a deformer's stored weights: it
// paints weightProxy, one value per vertex standing for the weights of the influence named
// by weightProxyChainIndex. Each proxy write becomes weight edits here: every vertex whose
// proxy value differs from its stored weight takes the painted value, the other influences
// are renormalised around it (held influences keep their weights), the result is written
// through the deformer's artWeights plugs and every change is recorded for undo.
#include <maya/MObject.h>

#include <map>
#include <set>

class MDoubleArray;
class WeightStore;

// Weights by vertex id, then by influence index, both ascending.
using WeightChangeMap = std::map<int, std::map<int, double>>;

// Writes every weight of the map into the deformer's artWeightList[vertex].artWeights
// [influence] plug, vertices and influences ascending; missing elements are created. The
// plug statuses are not checked.
void setArtWeightPlugs(const MObject& deformer, const WeightChangeMap& weights);

// Applies one proxy write of influence `painted` (0 <= painted < influenceCount): each
// vertex v whose stored weight of that influence differs from proxy[v] gets proxy[v]
// (lowered to 1 when above it) and unheld influences rescaled so that its weights sum to 1.
// A vertex that cannot be normalised is reported, raises the painting-error flag and keeps
// its weights; the others go on. Every weight written is recorded with
// recordPaintWeightChange.
void paintWeightProxy(const MObject& deformer, const WeightStore& store, const MDoubleArray& proxy, int painted,
                      int influenceCount, const std::set<int>& held);

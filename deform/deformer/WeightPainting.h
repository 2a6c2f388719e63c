#pragma once
// Weight painting. The host's paint tool does not paint a deformer's stored weights: it
// paints weightProxy, one value per vertex standing for the weights of the influence named
// by weightProxyChainIndex. Each proxy write becomes weight edits here: every vertex whose
// proxy value differs from its stored weight takes the painted value, the other influences
// are renormalised around it (held influences keep their weights), the result is written
// through the deformer's artWeights plugs and every change is recorded for undo.
#include <maya/MObject.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class MDoubleArray;
class WeightStore;

// Weights by vertex id, then by influence index, both ascending.
using WeightChangeMap = std::map<int, std::map<int, double>>;

// What one edit changed: each (vertex, influence)'s weight before it and after it.
struct WeightChanges {
    WeightChangeMap before;
    WeightChangeMap after;
};

// The edits made through a deformer's weightProxy outside the paint tool. Such an edit is the
// host's write of the proxy (a setAttr) and nothing else on the undo queue, so the undo and
// redo of that write take the weights with them: each edit is kept with the proxy values it
// went from and to (as fingerprints), and an undo or redo of the proxy between exactly those
// values writes the weights back. Any other proxy write (a load, a stroke's) matches no edit.
class ProxyEditHistory {
public:
    // Identifies a proxy value: its length and every value, bit for bit.
    static uint64_t fingerprint(const MDoubleArray& proxy);

    // An edit took the proxy from `from` to `to`; what could be redone is gone.
    void edited(uint64_t from, uint64_t to, WeightChanges changes);
    // The host took the proxy from `from` back to `to` (undo) or forward (redo): the weights
    // of the edit between them are written through the deformer's plugs.
    void undone(const MObject& deformer, uint64_t from, uint64_t to);
    void redone(const MObject& deformer, uint64_t from, uint64_t to);
    // Nothing is kept while undo is off (the host keeps no step to undo).
    void clear();
    size_t size() const { return done_.size() + undone_.size(); }

private:
    struct Edit {
        uint64_t from;
        uint64_t to;
        WeightChanges changes;
    };
    std::vector<Edit> done_;
    std::vector<Edit> undone_;
};

// Writes every weight of the map into the deformer's artWeightList[vertex].artWeights
// [influence] plug, vertices and influences ascending; missing elements are created. The
// plug statuses are not checked.
void setArtWeightPlugs(const MObject& deformer, const WeightChangeMap& weights);

// Applies one proxy write of influence `painted` (0 <= painted < influenceCount): each
// vertex v whose stored weight of that influence differs from proxy[v] gets proxy[v]
// (lowered to 1 when above it) and unheld influences rescaled so that its weights sum to 1.
// A vertex that cannot be normalised is reported, raises the painting-error flag and keeps
// its weights; the others go on. Every weight written is recorded into `changes`, or with
// recordPaintWeightChange (a stroke of the paint tool) when that is null.
void paintWeightProxy(const MObject& deformer, const WeightStore& store, const MDoubleArray& proxy, int painted,
                      int influenceCount, const std::set<int>& held, WeightChanges* changes);

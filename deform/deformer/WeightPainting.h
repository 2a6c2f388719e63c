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

// The id that names no paint stroke (TendrixInternalPaintUndo's ids never take it).
constexpr unsigned int kNoPaintStroke = ~0u;

// The edits made through a deformer's weightProxy, for the host's undo and redo of the proxy
// writes that made them. An edit by a command (a setAttr) is the proxy's write on the undo
// queue, so the undo and redo of that write take the weights with them: each edit is kept
// with the proxy values it went from and to (as fingerprints), and an undo or redo of the
// proxy between exactly those values, while that edit is the newest, writes its weights back.
// Any other proxy write (a load, a reload of the paint tool) matches no edit.
//
// An edit made while a paint stroke records is kept with the stroke's id: the paint tool's
// dabs are such edits too (nothing tells them from a setAttr), and being the newest they stop
// an older edit's undo from matching while they stand. The stroke answers for them: while the
// host has the stroke undone its edits are set aside (the stroke wrote their weights before),
// they are back when it is redone, and they are dropped with the stroke's command. When the
// host undoes or redoes a stroke's edit on its own, the stroke is told (editUndone/editRedone).
class ProxyEditHistory {
public:
    // Identifies a proxy value: its length and every value, bit for bit.
    static uint64_t fingerprint(const MDoubleArray& proxy);

    // An edit took the proxy from `from` to `to`, within stroke `stroke` (kNoPaintStroke for
    // none); what could be redone is gone.
    void edited(uint64_t from, uint64_t to, WeightChanges changes, unsigned int stroke = kNoPaintStroke);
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
        unsigned int stroke;
    };
    // Drops the edits of strokes whose command is gone.
    static void forgetGoneStrokes(std::vector<Edit>& edits);
    // The newest edit of `edits` that is not set aside (end() when none), after
    // forgetGoneStrokes.
    static std::vector<Edit>::iterator newest(std::vector<Edit>& edits);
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
// its weights; the others go on. Every weight written is recorded into `changes`, and with
// recordPaintWeightChange into the latest paint stroke when `intoStroke` is set.
void paintWeightProxy(const MObject& deformer, const WeightStore& store, const MDoubleArray& proxy, int painted,
                      int influenceCount, const std::set<int>& held, WeightChanges& changes, bool intoStroke);

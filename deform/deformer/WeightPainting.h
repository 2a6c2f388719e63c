#pragma once
// Weight painting. The host's paint tool does not paint a deformer's stored weights: it
// paints weightProxy, one value per vertex standing for the weights of the influence named
// by weightProxyChainIndex. Each proxy write becomes weight edits here: every vertex whose
// proxy value differs from its stored weight takes the painted value, the other influences
// are renormalised around it (held influences keep their weights), the result is written
// through the deformer's artWeights plugs and every change is kept for undo.
//
// Where a write's changes are kept depends on who wrote the proxy. The paint tool writes it
// through plugs, outside any command: such a write is a dab and is recorded into the latest
// paint-undo command, the stroke. A command that writes the proxy (a setAttr) is an undo step
// of its own: the deformer keeps its changes in its ProxyEditHistory for that step's undo and
// redo. Nothing marks a write as one or the other when it happens, so a write made after
// another command ran is held back until the next command or write shows whether a new undo
// step came with it (the newest undo step changed: the write was that command's) or not (a
// dab after a query).
//
// A stroke is undone last-in-first-out with whatever else went onto the undo queue between its
// dabs: when a dab finds another undo step above its stroke's command, the stroke goes on in
// a new paint-undo command run right then, above that step. A query between dabs leaves the
// stroke whole.
#include "deform/deformer/TendrixInternalPaintUndo.h"

#include <maya/MObject.h>

#include <cstdint>
#include <set>
#include <vector>

class MDoubleArray;
class WeightStore;

// What one edit changed: each (vertex, influence)'s weight before it and after it.
struct WeightChanges {
    WeightChangeMap before;
    WeightChangeMap after;
};

// The edits that commands made through a deformer's weightProxy, for the host's undo and redo
// of those commands. The undo (redo) of a command that wrote the proxy writes the proxy back
// (forward), so each edit is kept with the proxy values it went from and to (as fingerprints),
// and an undo or redo of the proxy between exactly those values, while that edit is the newest,
// writes its weights back. Any other proxy write (a load, a reload of the paint tool) matches
// no edit. It also routes every edit of its deformer (written()) to where it is kept.
class ProxyEditHistory {
public:
    ProxyEditHistory();
    ~ProxyEditHistory();
    ProxyEditHistory(const ProxyEditHistory&) = delete;
    ProxyEditHistory& operator=(const ProxyEditHistory&) = delete;

    // Identifies a proxy value: its length and every value, bit for bit.
    static uint64_t fingerprint(const MDoubleArray& proxy);

    // A proxy write of `deformer` took the proxy from `from` to `to` and changed the weights
    // as `changes` says: it is kept as a dab of the stroke or as a command's edit (above).
    void written(const MObject& deformer, uint64_t from, uint64_t to, WeightChanges changes);
    // A command's edit took the proxy from `from` to `to`; what could be redone is gone.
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

// Applies one proxy write of influence `painted` (0 <= painted < influenceCount): each
// vertex v whose stored weight of that influence differs from proxy[v] gets proxy[v]
// (lowered to 1 when above it) and unheld influences rescaled so that its weights sum to 1.
// A vertex that cannot be normalised is reported, raises the painting-error flag and keeps
// its weights; the others go on. Every weight written is recorded into `changes`.
void paintWeightProxy(const MObject& deformer, const WeightStore& store, const MDoubleArray& proxy, int painted,
                      int influenceCount, const std::set<int>& held, WeightChanges& changes);

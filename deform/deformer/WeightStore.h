#pragma once
// A deformer's painted weights: a sparse table from vertex to influence to weight, plus a
// flag telling the deformer that its dense weight table is out of date.
//
// Python reaches a store through the handle text the deformer publishes. The handle is not
// the store's address: it is an id looked up in a process-wide registry, so a stale or
// forged text finds no store and the exported functions below then do nothing.
//
// Python may call those functions from another thread while the deformer evaluates, so every
// member below takes the store's own lock: each call sees and leaves the table whole.
#include "core/export.h"

#include <maya/MString.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

class MDoubleArray;

// The largest mesh a deformer deforms, in vertices: the one bound on vertex ids. A weight for
// a vertex id at or past it is refused, and the deformer refuses a larger mesh.
constexpr int kMaxDeformerVertices = 1 << 24;

class WeightStore {
public:
    using InfluenceWeights = std::map<int, double>;
    using VertexWeights = std::map<int, InfluenceWeights>;

    // The owning deformer creates its store in its constructor and destroys it in its
    // destructor; the store is registered under a new handle for exactly that time.
    static WeightStore* create();
    static void destroy(WeightStore* store);
    // Frees the registry of live stores when none is left (the plug-in unloads); false when
    // stores remain, which keep it. The next store made registers anew, never reusing a handle.
    static bool releaseRegistry();

    // The handle the exported functions take, never 0 and never reused in the process, and
    // never the handle of another kind of object.
    uint64_t handle() const { return handle_; }
    // The handle as the deformer publishes it: 16 upper-case hexadecimal digits.
    MString handleText() const { return formatHandle(handle_); }
    static MString formatHandle(uint64_t handle);

    bool changed() const;
    void setChanged(bool changed);
    // Counts the writes (weights set, the flag set): a reader that rebuilt from the store
    // clears the flag only when nothing was written since it looked.
    uint64_t revision() const;
    void clearChangedUnlessWrittenSince(uint64_t revision);

    // A vertex without entries belongs wholly to influence 0; a vertex with entries has
    // weight 0 on every influence it has no entry for.
    double weight(int vertex, int influence) const;
    // Adds or overwrites one entry and marks the store changed. A weight that is not finite
    // (NaN or infinite), or one for a negative vertex id or one at or past
    // kMaxDeformerVertices, is refused: nothing changes and the result is false.
    bool setWeight(int vertex, int influence, double weight);
    // Take entries out again, as the owner's weight elements go (an undo, a removed
    // element): the store reads as the remaining elements would load. Each marks the store
    // changed when it removed something.
    void removeWeight(int vertex, int influence);
    void removeVertex(int vertex);

    // out[i] = weight(vertex, i) for i < count.
    void weightsForVertex(double* out, int vertex, int count) const;
    // out[v] = weight(v, influence) for v < count, never past the end of out.
    void influenceWeights(MDoubleArray& out, int influence, int count) const;
    // Rows placed by vertex id: out[v * influenceCount + j] = weight(v, j) for each listed
    // v. Ids outside vertexRange() name no row and are skipped.
    void weightsForVertices(double* out, int influenceCount, const int* vertices, int count) const;

    // The vertex ids the store answers for by row: 0 up to the vertex count of the owner's
    // geometry as the owner last reported it, whatever ids have entries (a table sized for the
    // mesh is never written past); before any report, up to the largest id with entries + 1.
    int vertexRange() const;
    void setGeometryVertexCount(int count) { geometryVertexCount_.store(count > 0 ? count : 0); }
    int geometryVertexCount() const { return geometryVertexCount_.load(); }

    int vertexCount() const;
    // The ids of the vertices with entries, ascending; out holds vertexCount() ints.
    void vertexIndices(int* out) const;

    // Runs read(entries) under the store's lock; read must not call back into the store.
    template <typename Read>
    void read(Read read) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        read(static_cast<const VertexWeights&>(weights_));
    }
    // The read rule for a vertex without entries.
    static double unpaintedWeight(int influence) { return influence == 0 ? 1.0 : 0.0; }

    WeightStore(const WeightStore&) = delete;
    WeightStore& operator=(const WeightStore&) = delete;

private:
    WeightStore() = default;
    ~WeightStore() = default;

    double weightLocked(int vertex, int influence) const;
    int vertexRangeLocked() const;

    uint64_t handle_ = 0;
    mutable std::mutex mutex_;
    bool changed_ = false;
    uint64_t revision_ = 0;
    std::atomic<int> geometryVertexCount_{0};
    VertexWeights weights_;
};

// The C-ABI interface. `store` is a handle (see above) passed as a pointer-sized value; an
// unknown handle reads as false, 0 or 0.0 and writes nothing, and so does a NULL output.
// set_weight refuses (ignores) a weight that is not finite or whose vertex id is negative or
// at or past kMaxDeformerVertices. Handles are drawn apart from those of spline data
// (plugin/shell/ForeignHandles.h): a spline data handle names no store. What the outputs must hold:
// - get_weights_for_vertex: `count` doubles;
// - get_influence_weights: the address of a host double array; at most its length of the
//   first `count` vertices is written;
// - get_weight_store_vertex_indices: get_weight_store_vertex_count() ints. The ids written
//   are those the last count on the calling thread counted (the current ones when there was
//   none since the last read), so writes from other threads in between change neither;
// - get_weights_for_vertices: (largest listed id + 1) x influenceCount doubles, one row per
//   vertex id. Listed ids outside the store's vertex range (see vertexRange) write no row,
//   so a table sized for the deformer's geometry is never written past its end, whatever ids
//   the store holds.
TENDRIX_EXPORT void set_weight_store_changed(void* store, bool changed);
TENDRIX_EXPORT bool get_weight_store_changed(void* store);
TENDRIX_EXPORT void set_weight(void* store, int vertex, int influence, double weight);
TENDRIX_EXPORT double get_weight(void* store, int vertex, int influence);
TENDRIX_EXPORT void get_weights_for_vertex(double* out, void* store, int vertex, int count);
TENDRIX_EXPORT int get_weight_store_vertex_count(void* store);
TENDRIX_EXPORT void get_influence_weights(void* out, void* store, int influence, int count);
TENDRIX_EXPORT void get_weight_store_vertex_indices(int* out, void* store);
TENDRIX_EXPORT void get_weights_for_vertices(double* out, void* store, int influenceCount, const int* vertices,
                                             int count);

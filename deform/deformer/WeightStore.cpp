#include "WeightStore.h"

#include "plugin/shell/ForeignHandles.h"

#include <maya/MDoubleArray.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Live stores by handle. Exported calls hold the lock for their whole duration, so a store
// cannot be destroyed under a call that found it.
struct Registry {
    std::mutex mutex;
    std::unordered_map<uint64_t, WeightStore*> stores;
    // The ids get_weight_store_vertex_count counted, by calling thread and store handle. The
    // reader of the ids that follows it writes exactly those, so that a writer on another
    // thread between the two calls cannot make it write past a buffer sized by the count.
    std::map<std::pair<std::thread::id, uint64_t>, std::vector<int>> counted;
};

// Made with the first store and released when the plug-in unloads with none left
// (WeightStore::releaseRegistry). Never destroyed at process exit, so that a deformer freed
// then still finds it.
std::atomic<Registry*> liveRegistry{nullptr};

Registry& registry()
{
    Registry* r = liveRegistry.load(std::memory_order_acquire);
    if (r != nullptr) return *r;
    Registry* made = new Registry();
    if (liveRegistry.compare_exchange_strong(r, made, std::memory_order_acq_rel)) return *made;
    delete made;
    return *r;
}

uint64_t handleValue(const void* store) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(store)); }

// Runs op on the registry and the store a handle names, under the registry's lock; fallback
// when the handle names no live store.
template <typename Result, typename Op>
Result withStore(const void* handle, Result fallback, Op op)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.stores.find(handleValue(handle));
    if (it == r.stores.end()) return fallback;
    return op(*it->second, r);
}

template <typename Op>
void withStore(const void* handle, Op op)
{
    withStore(handle, 0, [&](WeightStore& store, Registry&) {
        op(store);
        return 0;
    });
}

}  // namespace

WeightStore* WeightStore::create()
{
    WeightStore* store = new WeightStore();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Drawn apart from the registry, so that no handle is given out twice in the process even
    // when the registry is released and made anew.
    store->handle_ = drawForeignHandle(ForeignHandleKind::WeightStore);
    r.stores.emplace(store->handle_, store);
    return store;
}

void WeightStore::destroy(WeightStore* store)
{
    if (store == nullptr) return;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.stores.erase(store->handle_);
        for (auto it = r.counted.begin(); it != r.counted.end();)
            it = it->first.second == store->handle_ ? r.counted.erase(it) : std::next(it);
    }
    delete store;
}

bool WeightStore::releaseRegistry()
{
    Registry* r = liveRegistry.load(std::memory_order_acquire);
    if (r == nullptr) return true;
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        if (!r->stores.empty()) return false;
    }
    if (!liveRegistry.compare_exchange_strong(r, nullptr, std::memory_order_acq_rel)) return false;
    delete r;
    return true;
}

MString WeightStore::formatHandle(uint64_t handle)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64, handle);
    return MString(text);
}

bool WeightStore::changed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return changed_;
}

void WeightStore::setChanged(bool changed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    changed_ = changed;
    if (changed) ++revision_;
}

uint64_t WeightStore::revision() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return revision_;
}

void WeightStore::clearChangedUnlessWrittenSince(uint64_t revision)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (revision_ == revision) changed_ = false;
}

double WeightStore::weightLocked(int vertex, int influence) const
{
    auto v = weights_.find(vertex);
    if (v == weights_.end()) return unpaintedWeight(influence);
    auto i = v->second.find(influence);
    return i == v->second.end() ? 0.0 : i->second;
}

double WeightStore::weight(int vertex, int influence) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return weightLocked(vertex, influence);
}

bool WeightStore::setWeight(int vertex, int influence, double weight)
{
    // A NaN or infinite weight would turn the vertex into NaN: it is not stored.
    if (!std::isfinite(weight)) return false;
    // No mesh the deformer deforms has such a vertex; its row would lie past any table.
    if (vertex < 0 || vertex >= kMaxDeformerVertices) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    weights_[vertex][influence] = weight;
    changed_ = true;
    ++revision_;
    return true;
}

void WeightStore::removeWeight(int vertex, int influence)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto entries = weights_.find(vertex);
    if (entries == weights_.end() || entries->second.erase(influence) == 0) return;
    // A vertex left without entries reads as one never written.
    if (entries->second.empty()) weights_.erase(entries);
    changed_ = true;
    ++revision_;
}

void WeightStore::removeVertex(int vertex)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (weights_.erase(vertex) == 0) return;
    changed_ = true;
    ++revision_;
}

int WeightStore::vertexRange() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return vertexRangeLocked();
}

int WeightStore::vertexRangeLocked() const
{
    // Once the geometry is known its vertices are the rows: a stored id past them (a weight
    // written for a vertex the mesh does not have) must not stretch the range past a table
    // sized for the mesh.
    const int geometry = geometryVertexCount_.load();
    if (geometry > 0) return geometry;
    const int painted = weights_.empty() || weights_.rbegin()->first < 0 ? 0 : weights_.rbegin()->first;
    const int64_t byEntries = weights_.empty() ? 0 : static_cast<int64_t>(painted) + 1;
    return static_cast<int>(std::min<int64_t>(byEntries, kMaxDeformerVertices));
}

void WeightStore::weightsForVertex(double* out, int vertex, int count) const
{
    if (out == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < count; ++i) out[i] = weightLocked(vertex, i);
}

void WeightStore::influenceWeights(MDoubleArray& out, int influence, int count) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int n = count < static_cast<int>(out.length()) ? count : static_cast<int>(out.length());
    for (int v = 0; v < n; ++v) out[static_cast<unsigned int>(v)] = weightLocked(v, influence);
}

void WeightStore::weightsForVertices(double* out, int influenceCount, const int* vertices, int count) const
{
    if (influenceCount <= 0 || vertices == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const int range = vertexRangeLocked();
    for (int k = 0; k < count; ++k) {
        const int v = vertices[k];
        if (v < 0 || v >= range) continue;
        double* row = out + static_cast<int64_t>(v) * influenceCount;
        for (int i = 0; i < influenceCount; ++i) row[i] = weightLocked(v, i);
    }
}

int WeightStore::vertexCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(weights_.size());
}

void WeightStore::vertexIndices(int* out) const
{
    if (out == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : weights_) *out++ = entry.first;
}

void set_weight_store_changed(void* store, bool changed)
{
    withStore(store, [&](WeightStore& s) { s.setChanged(changed); });
}

bool get_weight_store_changed(void* store)
{
    return withStore(store, false, [](WeightStore& s, Registry&) { return s.changed(); });
}

void set_weight(void* store, int vertex, int influence, double weight)
{
    withStore(store, [&](WeightStore& s) { s.setWeight(vertex, influence, weight); });
}

double get_weight(void* store, int vertex, int influence)
{
    return withStore(store, 0.0, [&](WeightStore& s, Registry&) { return s.weight(vertex, influence); });
}

void get_weights_for_vertex(double* out, void* store, int vertex, int count)
{
    withStore(store, [&](WeightStore& s) { s.weightsForVertex(out, vertex, count); });
}

int get_weight_store_vertex_count(void* store)
{
    return withStore(store, 0, [&](WeightStore& s, Registry& r) {
        std::vector<int>& ids = r.counted[{std::this_thread::get_id(), s.handle()}];
        ids.clear();
        s.read([&](const WeightStore::VertexWeights& weights) {
            ids.reserve(weights.size());
            for (const auto& entry : weights) ids.push_back(entry.first);
        });
        return static_cast<int>(ids.size());
    });
}

void get_influence_weights(void* out, void* store, int influence, int count)
{
    if (out == nullptr) return;
    withStore(store, [&](WeightStore& s) { s.influenceWeights(*static_cast<MDoubleArray*>(out), influence, count); });
}

void get_weight_store_vertex_indices(int* out, void* store)
{
    if (out == nullptr) return;
    withStore(store, 0, [&](WeightStore& s, Registry& r) {
        auto counted = r.counted.find({std::this_thread::get_id(), s.handle()});
        if (counted == r.counted.end()) {
            s.vertexIndices(out);
            return 0;
        }
        std::copy(counted->second.begin(), counted->second.end(), out);
        r.counted.erase(counted);
        return 0;
    });
}

void get_weights_for_vertices(double* out, void* store, int influenceCount, const int* vertices, int count)
{
    if (out == nullptr) return;
    withStore(store, [&](WeightStore& s) { s.weightsForVertices(out, influenceCount, vertices, count); });
}

#include "deform/deformer/DeformerCache.h"

#include "core/bind.h"
#include "core/parallel.h"
#include "core/spline.h"
#include "core/vecmath.h"
#include "deform/deformer/WeightStore.h"
#include "plugin/shell/HostConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The allocations of one evaluation that are handed to the cache only on success.
template <typename T>
T* allocateRecords(size_t count, bool* failed)
{
    if (count == 0) return nullptr;  // nothing to hold: no allocation, no failure
    T* records = static_cast<T*>(std::malloc(count * sizeof(T)));
    if (!records) *failed = true;
    return records;
}

bool isFieldInfluence(const C_INFLUENCE& influence) { return influence.type == INFLUENCE_DEFORM_FIELD; }

// The cached bindings and positions are laid out by which influences are fields: both the
// counts and the order must match for them to be read again.
bool cacheLayoutMatches(const DeformerBindCache* cache, const DeformerPass* pass, int pointCount)
{
    if (cache->pointCount != pointCount || cache->influenceCount != pass->influenceCount) return false;
    for (int i = 0; i < pass->influenceCount; ++i)
        if (isFieldInfluence(cache->influences[i]) != isFieldInfluence(pass->influences[i])) return false;
    return true;
}

// Whether an affine transformation leaves every point where it is.
bool isIdentity(const C_AFFINE_TRANSFORMATION& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m.matrix.matrix[3 * r + c] != (r == c ? 1.0 : 0.0)) return false;
    return m.translation.x == 0.0 && m.translation.y == 0.0 && m.translation.z == 0.0;
}

// A point that weighs less than this on a rebuilt field has its cached position cleared before
// the deform. The core passes an influence by only below a weight far smaller than this, and
// writes the cached position of every point it deforms: whatever it leaves keeps the cleared
// entry, and the points that weigh more need no clearing.
constexpr double CLEARED_BELOW_WEIGHT = 1e-2;
static_assert(CLEARED_BELOW_WEIGHT > MIN_INFLUENCE_WEIGHT, "a point the core passes by keeps a stale cached position");

// Points per task of the per-point pass: enough that the placing pass over a block reads
// what the deform wrote well after it was written, few enough that a block stays in cache.
const int BLOCK_POINTS = 256;

// One pass per block of points: deformed in pairs (as the core's own loop takes them) in
// world space straight into the output, then brought back to object space and blended by
// the envelope. The core reads the object-space input: a field places a point from its
// binding alone, and each transform influence's record carries the placement in its bind
// transformation.
struct DeformMeshTask {
    C_DEFORM_POINTS_TASK core;  // in: object-space input; out: object-space result
    const C_AFFINE_TRANSFORMATION* toObject;
    bool objectSpace;  // object and world space are one
    double envelope;
    // Rows of the position cache whose fields were rebuilt, and the influence of each: each
    // point that weighs next to nothing on one clears its own entry.
    const int* rebuiltRows;
    const int* rebuiltInfluences;
    int rebuiltRowCount;
    int code;
};

void deformMeshBlock(int block, void* data, void* mutex, ParallelForLockFn lock, ParallelForLockFn unlock)
{
    DeformMeshTask* task = static_cast<DeformMeshTask*>(data);
    const C_DEFORM_POINTS_TASK* core = &task->core;
    const int begin = block * BLOCK_POINTS;
    const int end = std::min(core->point_count, begin + BLOCK_POINTS);
    const size_t n = static_cast<size_t>(core->point_count);
    for (int k = 0; k < task->rebuiltRowCount; ++k) {
        C_POINT* row = &core->cached_positions[static_cast<size_t>(task->rebuiltRows[k]) * n];
        const double* weight = &core->weights[static_cast<size_t>(begin) * core->influence_count +
                                              static_cast<size_t>(task->rebuiltInfluences[k])];
        for (int i = begin; i < end; ++i, weight += core->influence_count)
            if (!(*weight >= CLEARED_BELOW_WEIGHT)) row[i].x = row[i].y = row[i].z = INFINITY;
    }
    int code = TENDRIX_NO_ERROR;
    int i = begin;
    for (; i + 1 < end; i += 2) {
        int codes[2] = {TENDRIX_NO_ERROR, TENDRIX_NO_ERROR};
        deform_point_pair_with_influences(core, i, codes);
        if (code == TENDRIX_NO_ERROR) code = codes[0] != TENDRIX_NO_ERROR ? codes[0] : codes[1];
    }
    if (i < end) {
        const int last = deform_point_with_influences(core, i);
        if (code == TENDRIX_NO_ERROR) code = last;
    }
    if (code != TENDRIX_NO_ERROR) {
        lock(mutex);
        task->code = code;
        unlock(mutex);
        return;
    }
    const double t = task->envelope;
    for (i = begin; i < end; ++i) {
        const C_POINT& input = core->in[i];
        C_POINT* out = &core->out[i];
        if (!task->objectSpace) transform_point_inline(out, task->toObject, *out);
        if (t < 1.0) {
            out->x = (out->x - input.x) * t + input.x;
            out->y = (out->y - input.y) * t + input.y;
            out->z = (out->z - input.z) * t + input.z;
        }
    }
}

}  // namespace

void init_deformer_cache(DeformerBindCache* cache)
{
    if (cache == nullptr) return;
    cache->valid = 0;
    cache->bindPoints = nullptr;
    cache->inputGeneration = 0;
    cache->bindPositions = nullptr;
    cache->bindings = nullptr;
    cache->pointCount = 0;
    cache->influenceCount = 0;
    cache->influences = nullptr;
    cache->positionCache = nullptr;
    cache->splines.clear();
    init_deform_tables(&cache->tables);
    cache->sparePoints = nullptr;
    cache->output.clear();
}

std::unique_ptr<MPointArray> takeDeformerPointArray(DeformerBindCache* cache)
{
    std::unique_ptr<MPointArray> points(cache->sparePoints ? cache->sparePoints : new MPointArray());
    cache->sparePoints = nullptr;
    return points;
}

void giveBackDeformerPointArray(DeformerBindCache* cache, std::unique_ptr<MPointArray>& points)
{
    if (!points) return;
    delete cache->sparePoints;
    cache->sparePoints = points.release();
}

void free_deformer_cache(DeformerBindCache* cache)
{
    if (cache == nullptr) return;
    std::free(cache->positionCache);
    std::free(cache->influences);
    std::free(cache->bindings);
    delete cache->bindPoints;
    delete cache->sparePoints;
    free_deform_tables(&cache->tables);
    init_deformer_cache(cache);
}

int deformerCacheFieldCount(const DeformerBindCache* cache)
{
    int count = 0;
    for (int i = 0; i < cache->influenceCount; ++i)
        if (isFieldInfluence(cache->influences[i])) ++count;
    return count;
}

void clearDeformerCachedPositions(DeformerBindCache* cache)
{
    if (!cache->positionCache) return;
    fill_points_infinite(cache->positionCache, deformerCacheFieldCount(cache) * cache->pointCount);
}

void update_deformer_cache(DeformerBindCache* cache, MPointArray* bindPoints, C_POINT* bindPositions,
                           C_POINT_BINDING* bindings, int pointCount, int influenceCount, C_INFLUENCE* influences,
                           C_POINT* positionCache, const std::vector<SplinePtr>& splines)
{
    if (cache->bindPoints != bindPoints && cache->bindPoints) {
        // Kept for the next evaluation's input rather than released.
        delete cache->sparePoints;
        cache->sparePoints = cache->bindPoints;
    }
    if (cache->bindings != bindings) std::free(cache->bindings);
    if (cache->influences != influences) std::free(cache->influences);
    if (cache->positionCache != positionCache) std::free(cache->positionCache);
    cache->bindPoints = bindPoints;
    cache->bindPositions = bindPositions;
    cache->bindings = bindings;
    cache->pointCount = pointCount;
    cache->influenceCount = influenceCount;
    cache->influences = influences;
    cache->positionCache = positionCache;
    cache->valid = 1;
    cache->splines = splines;
}

bool deformerHoldsInput(const DeformerBindCache* cache, uint64_t inputGeneration, int pointCount)
{
    return inputGeneration != 0 && cache->valid && cache->bindPoints && cache->inputGeneration == inputGeneration &&
           cache->pointCount == pointCount && static_cast<int>(cache->bindPoints->length()) == pointCount;
}

bool deformerMayReuseCachedPositions(const DeformerBindCache* cache, int index, const C_PIECEWISE_SPLINE* spline)
{
    if (!spline || index < 0 || index >= static_cast<int>(cache->splines.size())) return false;
    // The very record, held by the cache so that no other can take its address: a spline only
    // as close as SPLINE_REUSE_TOLERANCE may carry another field, built with other settings.
    const SplinePtr& cached = cache->splines[static_cast<size_t>(index)];
    return cached && cached.get() == spline;
}

bool deformerBindingsReusable(const DeformerBindCache* cache, const DeformerPass* pass, int pointCount)
{
    if (!cache->valid || pass->bindFieldsChanged || pass->geometryChanged) return false;
    if (!cacheLayoutMatches(cache, pass, pointCount)) return false;
    for (int i = 0; i < pass->influenceCount; ++i)
        if (pass->rebindFlags[i] != 0) return false;
    return true;
}

int deformBoundMesh(DeformerBindCache* cache, const DeformerPass* pass, std::unique_ptr<MPointArray>& positions,
                    MPointArray& out, int* bound)
{
    *bound = 0;
    // The weight table is read with the gathered influence count: it must have been built for it.
    if (pass->weightColumns != pass->influenceCount) return PARAMETER_OUT_OF_RANGE_ERROR;
    if (!positions && !cache->bindPoints) return MISSING_DATA_ERROR;
    MPointArray* inputPoints = positions ? positions.get() : cache->bindPoints;
    const int n = static_cast<int>(inputPoints->length());
    const int fieldCount = pass->fieldCount;
    if (n == 0 || pass->influenceCount == 0) {
        out = *inputPoints;
        return TENDRIX_NO_ERROR;
    }

    if (cache->valid && !cacheLayoutMatches(cache, pass, n)) {
        // The input outlives the cache's other contents: it is the caller's from here on.
        if (!positions) {
            positions.reset(cache->bindPoints);
            cache->bindPoints = nullptr;
        }
        free_deformer_cache(cache);
    }

    bool failed = false;
    const size_t tableSize = static_cast<size_t>(n) * static_cast<size_t>(fieldCount);
    C_POINT* positionCache = cache->positionCache;
    C_POINT* newPositionCache = nullptr;
    if (!positionCache) {
        positionCache = newPositionCache = allocateRecords<C_POINT>(tableSize, &failed);
        if (failed) return MEMORY_ALLOCATION_ERROR;
        if (positionCache) fill_points_infinite(positionCache, static_cast<int>(tableSize));
    }
    // A rebuilt field moved every point it deforms: no position cached under the field it
    // replaced may be carried by a later placement. The deform writes the entries of the points
    // it deforms; the parallel pass clears those of the others before it deforms, or they are
    // all cleared here when the pass does not run or fails.
    std::vector<int> rebuiltRows, rebuiltInfluences;
    for (int k = 0; k < fieldCount; ++k)
        if (pass->influences[pass->fieldInfluences[k]].rebuilt != 0) {
            rebuiltRows.push_back(k);
            rebuiltInfluences.push_back(pass->fieldInfluences[k]);
        }

    C_INFLUENCE* influences = allocateRecords<C_INFLUENCE>(static_cast<size_t>(pass->influenceCount), &failed);
    if (!failed) {
        try {
            out.setLength(static_cast<unsigned int>(n));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }
    if (failed) {
        for (int k : rebuiltRows) fill_point_row_infinite(positionCache, k, n);
        std::free(influences);
        std::free(newPositionCache);
        return MEMORY_ALLOCATION_ERROR;
    }
    std::memcpy(influences, pass->influences, sizeof(C_INFLUENCE) * static_cast<size_t>(pass->influenceCount));
    // A transform influence moves the object-space input: its bind transformation takes the
    // point to the world first. A rebuilt field reads none of the positions cached before it.
    for (int i = 0; i < pass->influenceCount; ++i) {
        if (influences[i].type == INFLUENCE_TRANSFORM)
            compose_affine_transformations(&influences[i].bind_transformation, &pass->toWorld,
                                           &influences[i].bind_transformation);
        else if (influences[i].rebuilt != 0)
            influences[i].use_cached_positions = 0;
    }

    C_POINT* input = pointArrayData(*inputPoints);
    C_POINT_BINDING* bindings = cache->bindings;
    C_POINT_BINDING* newBindings = nullptr;
    int code = TENDRIX_NO_ERROR;
    const bool rebinding = !deformerBindingsReusable(cache, pass, n);
    if (rebinding) {
        bindings = newBindings = allocateRecords<C_POINT_BINDING>(tableSize, &failed);
        if (failed) {
            code = MEMORY_ALLOCATION_ERROR;
        } else if (cache->valid && cache->pointCount == n) {
            code = rebind_points_to_deform_fields(newBindings, cache->bindings, input, n, pass->bindFields, fieldCount,
                                                  &pass->toWorld, pass->rebindFlags, cache->bindPositions,
                                                  positionCache, pass->fieldInfluences);
        } else {
            code = bind_points_to_deform_fields(newBindings, input, n, pass->bindFields, fieldCount, &pass->toWorld);
        }
    }

    if (code == TENDRIX_NO_ERROR) {
        DeformMeshTask task;
        task.core = C_DEFORM_POINTS_TASK{pointArrayData(out), input,
                                         bindings,            influences,
                                         n,                   pass->influenceCount,
                                         fieldCount,          pass->weights,
                                         positionCache,       TENDRIX_NO_ERROR,
                                         prepare_deform_points(influences, pass->influenceCount, &cache->tables)};
        task.toObject = &pass->toObject;
        task.objectSpace = isIdentity(pass->toObject);
        task.envelope = pass->envelope;
        task.rebuiltRows = rebuiltRows.data();
        task.rebuiltInfluences = rebuiltInfluences.data();
        task.rebuiltRowCount = static_cast<int>(rebuiltRows.size());
        task.code = TENDRIX_NO_ERROR;
        parallelFor(0, (n + BLOCK_POINTS - 1) / BLOCK_POINTS, &task, deformMeshBlock);
        code = task.code;
    }
    if (code != TENDRIX_NO_ERROR) {
        for (int k : rebuiltRows) fill_point_row_infinite(positionCache, k, n);
        std::free(newBindings);
        std::free(influences);
        std::free(newPositionCache);
        return code;
    }

    MPointArray* bindPoints = positions ? positions.release() : cache->bindPoints;
    update_deformer_cache(cache, bindPoints, input, bindings, n, pass->influenceCount, influences, positionCache,
                          *pass->splines);
    cache->inputGeneration = pass->inputGeneration;
    for (int i = 0; i < pass->influenceCount; ++i) pass->rebindFlags[i] = 0;
    *bound = rebinding ? 1 : 0;
    return TENDRIX_NO_ERROR;
}

void buildDenseWeights(std::vector<double>& table, const WeightStore& store, const std::vector<int>& vertexIds,
                       int influenceCount)
{
    const size_t columns = influenceCount > 0 ? static_cast<size_t>(influenceCount) : 0;
    table.assign(vertexIds.size() * columns, 0.0);
    if (columns == 0) return;
    // One search per vertex: a painted vertex has 0 on every influence it has no entry for.
    store.read([&](const WeightStore::VertexWeights& entries) {
        for (size_t i = 0; i < vertexIds.size(); ++i) {
            double* row = &table[i * columns];
            const auto vertex = entries.find(vertexIds[i]);
            if (vertex == entries.end()) {
                for (size_t j = 0; j < columns; ++j) row[j] = WeightStore::unpaintedWeight(static_cast<int>(j));
                continue;
            }
            for (const auto& entry : vertex->second)
                if (entry.first >= 0 && static_cast<size_t>(entry.first) < columns) row[entry.first] = entry.second;
        }
    });
}

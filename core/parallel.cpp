#include "parallel.h"

#include "records.h"

#include <maya/MGlobal.h>
#include <maya/MThreadPool.h>

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

struct ParallelRegion {
    int begin;
    int end;
    void* user_data;
    ParallelForFn fn;
};

struct ParallelChunk {
    int begin;
    int end;
    void* user_data;
    ParallelForFn fn;
    std::mutex* mutex;
    std::atomic<bool> claimed;
};

void runChunk(ParallelChunk* chunk)
{
    // Claimed once, so a chunk the pool did not run is run by the caller exactly once.
    if (chunk->claimed.exchange(true)) return;
    for (int i = chunk->begin; i < chunk->end; ++i)
        chunk->fn(i, chunk->user_data, chunk->mutex, parallelForLock, parallelForUnlock);
}

MThreadRetVal chunkTask(void* data)
{
    runChunk(static_cast<ParallelChunk*>(data));
    return 0;
}

void regionFunction(void* data, MThreadRootTask* root)
{
    const ParallelRegion* region = static_cast<const ParallelRegion*>(data);
    std::mutex mutex;
    ParallelChunk chunks[PARALLEL_FOR_CHUNKS];
    for (int i = 0; i < PARALLEL_FOR_CHUNKS; ++i) {
        ParallelChunk& chunk = chunks[i];
        parallelForChunk(region->begin, region->end, i, &chunk.begin, &chunk.end);
        chunk.user_data = region->user_data;
        chunk.fn = region->fn;
        chunk.mutex = &mutex;
        chunk.claimed = chunk.begin >= chunk.end;
        if (!chunk.claimed && MThreadPool::createTask(chunkTask, &chunk, root) != MStatus::kSuccess)
            runChunk(&chunk);
    }
    MThreadPool::executeAndJoin(root);
    // Whatever the pool did not take runs here, so every index runs even when it failed.
    for (ParallelChunk& chunk : chunks) runChunk(&chunk);
}

}  // namespace

void parallelForChunk(int begin, int end, int i, int* chunk_begin, int* chunk_end)
{
    const double span = static_cast<double>(end) - static_cast<double>(begin);
    *chunk_begin = begin + static_cast<int>(std::trunc(i * span / PARALLEL_FOR_CHUNKS));
    *chunk_end = i == PARALLEL_FOR_CHUNKS - 1 ? end
                                              : begin + static_cast<int>(std::trunc((i + 1) * span / PARALLEL_FOR_CHUNKS));
}

int initializeThreadPool()
{
    MStatus status = MThreadPool::init();
    if (status != MStatus::kSuccess) {
        MGlobal::displayError(MString("MThreadPool failed to initialize. Error string: ") + status.errorString());
        return THREAD_POOL_ERROR;
    }
    return TENDRIX_NO_ERROR;
}

void releaseThreadPool() { MThreadPool::release(); }

void parallelFor(int begin, int end, void* user_data, ParallelForFn fn)
{
    if (begin >= end) return;
    ParallelRegion region{begin, end, user_data, fn};
    if (MThreadPool::newParallelRegion(regionFunction, &region) != MStatus::kSuccess) {
        // The pool could not open a region: run the whole range here instead.
        std::mutex mutex;
        for (int i = begin; i < end; ++i) fn(i, user_data, &mutex, parallelForLock, parallelForUnlock);
    }
}

// The core has no exceptions: a lock that cannot be taken reports a non-zero code instead.
int parallelForLock(void* mutex)
{
    try {
        static_cast<std::mutex*>(mutex)->lock();
    } catch (...) {
        return 1;
    }
    return 0;
}

int parallelForUnlock(void* mutex)
{
    static_cast<std::mutex*>(mutex)->unlock();
    return 0;
}

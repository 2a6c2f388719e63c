#pragma once
// The core's one bridge to the host thread pool: a per-index function run over an index
// range in 64 chunks, one pool task per non-empty chunk, waiting for all of them.

typedef int (*ParallelForLockFn)(void* mutex);
typedef void (*ParallelForFn)(int index, void* user_data, void* mutex, ParallelForLockFn lock,
                              ParallelForLockFn unlock);

enum { PARALLEL_FOR_CHUNKS = 64 };

// Starts the host pool; 37 (with a message on the host's error display) when it fails.
int initializeThreadPool();
void releaseThreadPool();

// Runs fn for every index of [begin, end) and returns when all have run.
void parallelFor(int begin, int end, void* user_data, ParallelForFn fn);

int parallelForLock(void* mutex);
int parallelForUnlock(void* mutex);

// Bounds of chunk i of [begin, end): [*chunk_begin, *chunk_end), empty when equal.
void parallelForChunk(int begin, int end, int i, int* chunk_begin, int* chunk_end);

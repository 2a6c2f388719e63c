/*
 * Tests the chunked parallel loop: how parallelForChunk splits a range into PARALLEL_FOR_CHUNKS
 * pieces, and that parallelFor runs each index once and hands its callback a mutex with lock and
 * unlock functions. It also covers empty and nested ranges, and a thread pool that can fail to
 * start, restart after release and take its size from TENDRIX_THREADS. Callbacks share state only
 * through the data pointer each loop passes. The pool tests release and restart the pool, and the
 * last one leaves TENDRIX_THREADS unset.
 */
#include "parallel.h"
#include "records.h"

#include <host/Session.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Gathers the [begin, end) bounds of every chunk index in order, so a test can check the whole
// split at once.
std::vector<std::pair<int, int>> chunks(int begin, int end)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < PARALLEL_FOR_CHUNKS; ++i) {
        int b, e;
        parallelForChunk(begin, end, i, &b, &e);
        out.emplace_back(b, e);
    }
    return out;
}

// next advances only when chunk i is the listed one, so the ten one-index chunks must also come in
// ascending order: index 0 sits in chunk 6 and index 9 in chunk 63.
TEST(ParallelFor, TenIndicesFillTheListedChunks)
{
    const auto c = chunks(0, 10);
    const int expected[] = {6, 12, 19, 25, 31, 38, 44, 51, 57, 63};
    int next = 0;
    for (int i = 0; i < PARALLEL_FOR_CHUNKS; ++i) {
        const bool nonEmpty = c[i].first < c[i].second;
        if (next < 10 && i == expected[next]) {
            ASSERT_TRUE(nonEmpty) << "chunk " << i;
            EXPECT_EQ(c[i].first, next);
            EXPECT_EQ(c[i].second, next + 1);
            ++next;
        } else {
            EXPECT_FALSE(nonEmpty) << "chunk " << i;
        }
    }
    EXPECT_EQ(next, 10);
}

// With 64 indices each chunk gets one. With 130, each chunk must begin where the one before ended
// and hold 2 or 3 indices, so the chunks tile the range with no gap.
TEST(ParallelFor, ChunkSizesFor64And130)
{
    auto c = chunks(0, 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(c[i], std::make_pair(i, i + 1));

    c = chunks(0, 130);
    int expectedBegin = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(c[i].first, expectedBegin);
        const int size = c[i].second - c[i].first;
        EXPECT_TRUE(size == 2 || size == 3) << "chunk " << i;
        expectedBegin = c[i].second;
    }
    EXPECT_EQ(c[63], std::make_pair(127, 130));
}

// hits is atomic because callbacks bump it without the lock. shared_code is a plain int that
// changes only between lock and unlock, so a final count equal to the range size shows the lock
// held writers apart.
struct Counts {
    std::vector<std::atomic<int>> hits;
    int shared_code = 0;
    explicit Counts(int n) : hits(n) {}
};

void countIndex(int index, void* data, void* mutex, ParallelForLockFn lock, ParallelForLockFn unlock)
{
    Counts* counts = static_cast<Counts*>(data);
    counts->hits[index]++;
    EXPECT_EQ(lock(mutex), 0);
    counts->shared_code += 1;
    EXPECT_EQ(unlock(mutex), 0);
}

// Ranges start at 5, so the five slots below begin must stay at 0. The sizes fall below, at and
// above the chunk count.
TEST(ParallelFor, EveryIndexRunsExactlyOnce)
{
    for (int n : {1, 10, 64, 130, 10007}) {
        Counts counts(n + 5);
        parallelFor(5, n + 5, &counts, countIndex);
        for (int i = 0; i < n + 5; ++i) EXPECT_EQ(counts.hits[i].load(), i < 5 ? 0 : 1) << "n " << n << " i " << i;
        EXPECT_EQ(counts.shared_code, n);
    }
}

void mustNotRun(int, void*, void*, ParallelForLockFn, ParallelForLockFn) { ADD_FAILURE() << "ran an index"; }

// Equal bounds and bounds given in reverse both count as empty; the data is null because the
// callback must never run.
TEST(ParallelFor, EmptyRangeRunsNothing)
{
    parallelFor(3, 3, nullptr, mustNotRun);
    parallelFor(4, 2, nullptr, mustNotRun);
}

struct Nested {
    std::atomic<int> inner{0};
};

void innerIndex(int, void* data, void*, ParallelForLockFn, ParallelForLockFn)
{
    static_cast<Nested*>(data)->inner++;
}

void outerIndex(int, void* data, void*, ParallelForLockFn, ParallelForLockFn)
{
    parallelFor(0, 100, data, innerIndex);
}

// Each of the 200 outer indices starts its own 100-index loop from inside the pool, so reaching
// 20000 shows that nested loops finish.
TEST(ParallelFor, NestedLoopsComplete)
{
    Nested nested;
    parallelFor(0, 200, &nested, outerIndex);
    EXPECT_EQ(nested.inner.load(), 200 * 100);
}

// The failure flag affects only the next start, so the second initializeThreadPool succeeds. After
// releaseThreadPool, parallelFor runs without an explicit init.
TEST(ParallelFor, ThreadPoolStartFailureReports37)
{
    host::clearMessageLog();
    host::failNextThreadPoolInit(true);
    EXPECT_EQ(initializeThreadPool(), THREAD_POOL_ERROR);
    const auto log = host::messageLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, host::MessageKind::Error);
    EXPECT_EQ(log[0].text.rfind("MThreadPool failed to initialize. Error string: ", 0), 0u);
    EXPECT_EQ(initializeThreadPool(), TENDRIX_NO_ERROR);
    releaseThreadPool();
    // Released pools restart on first use.
    Counts counts(64);
    parallelFor(0, 64, &counts, countIndex);
    EXPECT_EQ(counts.shared_code, 64);
}

}  // namespace

namespace {

struct Threads {
    std::mutex mutex;
    std::set<std::thread::id> seen;
};

void recordThread(int, void* data, void*, ParallelForLockFn, ParallelForLockFn)
{
    Threads* threads = static_cast<Threads*>(data);
    // Long enough that idle workers get to take chunks.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::lock_guard<std::mutex> lock(threads->mutex);
    threads->seen.insert(std::this_thread::get_id());
}

// Restarts the pool under a TENDRIX_THREADS value and gives back the threads a loop ran on.
std::set<std::thread::id> threadsOfALoop(const char* value)
{
    // Releasing first makes the next start read TENDRIX_THREADS again, since the pool size is
    // taken at start.
    releaseThreadPool();
    if (value)
        setenv("TENDRIX_THREADS", value, 1);
    else
        unsetenv("TENDRIX_THREADS");
    EXPECT_EQ(initializeThreadPool(), TENDRIX_NO_ERROR);
    Threads threads;
    parallelFor(0, 256, &threads, recordThread);
    return threads.seen;
}

}  // namespace

// Under "1" the only thread seen is the caller, so a one-thread pool runs the loop on the calling
// thread; "3" allows at most three threads.
TEST(ParallelFor, PoolSizeComesFromTheEnvironmentAtPoolStart)
{
    const std::set<std::thread::id> one = threadsOfALoop("1");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(*one.begin(), std::this_thread::get_id());
    EXPECT_LE(threadsOfALoop("3").size(), 3u);
    // Values that are not a thread count fall back to a worker per core.
    EXPECT_GE(threadsOfALoop("0").size(), 2u);
    EXPECT_GE(threadsOfALoop("many").size(), 2u);
    EXPECT_GE(threadsOfALoop(nullptr).size(), 2u);
}

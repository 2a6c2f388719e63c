/*
 * Runs the tasks of a parallel region on a shared worker pool and blocks the caller until every
 * one has finished. A region's function receives a root task that lives on the stack of
 * newParallelRegion, adds tasks with createTask and must call executeAndJoin before returning;
 * tasks never submitted are dropped with the root. executeAndJoin moves them into the pool's
 * single queue, which the workers and the waiting thread both drain, and each finished task lowers
 * its root's pending count. The pool starts on the first init or submit, and can be stopped and
 * started again.
 */
#include <host/Session.h>
#include <maya/MThreadPool.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// A root task collects the tasks created for one parallel region; executeAndJoin queues
// them and waits until the last one has finished.
class MThreadRootTask {
public:
    struct Task {
        MThreadFunc function;
        void* data;
        MThreadRootTask* root;
    };

    std::vector<Task> created;
    std::mutex mutex;
    std::condition_variable done;
    // Tasks submitted but not yet finished; raised by executeAndJoin before it submits them and
    // lowered under mutex by each run.
    int pending = 0;
};

namespace {

const char* const THREADS_VARIABLE = "TENDRIX_THREADS";
const long MAX_THREADS = 1024;

class Pool {
public:
    ~Pool() { stop(); }

    void start()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        startLocked();
    }

    void stop()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Workers leave only when stopping and the queue is empty, so tasks already queued
            // still run before the joins return.
            stopping_ = true;
            started_ = false;
            workers.swap(workers_);
        }
        available_.notify_all();
        for (std::thread& t : workers) t.join();
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared only after the joins, so a submit during the stop queues its work without
        // starting new workers; the waiting caller then runs that work itself.
        stopping_ = false;
    }

    void submit(std::vector<MThreadRootTask::Task>& tasks)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        startLocked();
        for (const MThreadRootTask::Task& t : tasks) queue_.push_back(t);
        available_.notify_all();
    }

    // Runs one queued task on the calling thread; false when the queue was empty.
    bool runOne()
    {
        MThreadRootTask::Task task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return false;
            task = queue_.front();
            queue_.pop_front();
        }
        run(task);
        return true;
    }

private:
    static void run(const MThreadRootTask::Task& task)
    {
        try {
            task.function(task.data);
        } catch (...) {
            // A task's exception must not take the worker down; the region still joins.
        }
        // The decrement and notify happen under the root's mutex, so a waiter checking pending
        // under the same mutex cannot miss the last notification.
        std::lock_guard<std::mutex> lock(task.root->mutex);
        if (--task.root->pending == 0) task.root->done.notify_all();
    }

    void startLocked()
    {
        if (started_ || stopping_) return;
        started_ = true;
        const unsigned count = workerCount();
        for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
    }

    // TENDRIX_THREADS=n runs parallel regions on n threads: n - 1 workers and the thread that
    // waits in executeAndJoin, which runs queued tasks too. Unset or unreadable: a worker per
    // core (at least two).
    static unsigned workerCount()
    {
        const char* text = std::getenv(THREADS_VARIABLE);
        if (text && *text) {
            char* end = nullptr;
            const long threads = std::strtol(text, &end, 10);
            // Example: "4" gives 3 workers; "1" gives none, so the joining thread runs every task;
            // "0", "2000" or "4x" fall back to the core count.
            if (end && *end == '\0' && threads >= 1 && threads <= MAX_THREADS)
                return static_cast<unsigned>(threads - 1);
        }
        // hardware_concurrency may report 0 when unknown, which max raises to 2.
        return std::max(2u, std::thread::hardware_concurrency());
    }

    void work()
    {
        for (;;) {
            MThreadRootTask::Task task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                available_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                task = queue_.front();
                queue_.pop_front();
            }
            run(task);
        }
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<MThreadRootTask::Task> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    bool started_ = false;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

std::atomic<bool> g_failNextInit{false};

}  // namespace

MStatus MThreadPool::init()
{
    // exchange makes the forced failure one-shot: the next init succeeds and starts the pool.
    if (g_failNextInit.exchange(false))
        return MStatus(MStatus::kFailure, "Thread pool could not start its workers");
    pool().start();
    return MStatus::kSuccess;
}

void MThreadPool::release() { pool().stop(); }

MStatus MThreadPool::newParallelRegion(MThreadRootFunc function, void* data)
{
    if (!function) return MStatus::kInvalidParameter;
    MThreadRootTask root;
    function(data, &root);
    return MStatus::kSuccess;
}

MStatus MThreadPool::createTask(MThreadFunc function, void* data, MThreadRootTask* root)
{
    if (!function || !root) return MStatus::kInvalidParameter;
    root->created.push_back({function, data, root});
    return MStatus::kSuccess;
}

MStatus MThreadPool::executeAndJoin(MThreadRootTask* root)
{
    if (!root) return MStatus::kInvalidParameter;
    std::vector<MThreadRootTask::Task> tasks;
    tasks.swap(root->created);
    if (tasks.empty()) return MStatus::kSuccess;
    {
        std::lock_guard<std::mutex> lock(root->mutex);
        // Counted before submitting, so a worker that finishes early cannot take pending to zero,
        // or below it, before every task is counted.
        root->pending += static_cast<int>(tasks.size());
    }
    pool().submit(tasks);
    // Help while waiting, so a task that opens a nested region cannot starve the pool.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(root->mutex);
            if (root->pending == 0) break;
        }
        if (pool().runOne()) continue;
        std::unique_lock<std::mutex> lock(root->mutex);
        // The wait is bounded to 1 ms because tasks from nested regions land in the shared queue
        // without notifying this root, so the loop has to look at the queue again.
        root->done.wait_for(lock, std::chrono::milliseconds(1), [root] { return root->pending == 0; });
        if (root->pending == 0) break;
    }
    return MStatus::kSuccess;
}

namespace host {
void failNextThreadPoolInit(bool fail) { g_failNextInit = fail; }
}  // namespace host

// The session: start and stop, and the idle queue.
#include <host/Registry.h>
#include <host/Scene.h>
#include <host/Session.h>
#include <host/Tool.h>
#include <host/Viewport.h>
#include <maya/MAngle.h>
#include <maya/MDistance.h>

#include <deque>
#include <mutex>

namespace host {

void stopLoadedPlugins();
void closeRetainedPlugins();

namespace {

// From the start of a session (its reset) until its stop.
bool sessionRunning_ = false;

struct IdleQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};

IdleQueue& idleQueue()
{
    static IdleQueue instance;
    return instance;
}

void clearIdleQueue()
{
    IdleQueue& q = idleQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.tasks.clear();
}

void resetHost(MGlobal::MMayaState state)
{
    // Tools, overrides, nodes and commands run plug-in code: they go before the plug-ins do,
    // and overrides, which draw nodes, before the nodes.
    resetTools();
    viewport::resetViewport();
    resetGraph();
    // Queued work may hold code of the libraries about to close: it goes first.
    clearIdleQueue();
    clearRegistries();
    closeRetainedPlugins();
    clearMessageLog();
    setMayaState(state);
    MAngle::setUIUnit(MAngle::kDegrees);
    MDistance::setUIUnit(MDistance::kCentimeters);
    setUndoing(false);
    setRedoing(false);
    sessionRunning_ = true;
}

}  // namespace

void addIdleTask(std::function<void()> task)
{
    IdleQueue& q = idleQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.tasks.push_back(std::move(task));
}

namespace {

std::size_t runIdleTasks()
{
    IdleQueue& q = idleQueue();
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.tasks.empty()) return ran;
            task = std::move(q.tasks.front());
            q.tasks.pop_front();
        }
        task();
        ++ran;
    }
}

}  // namespace

std::size_t flushIdle()
{
    std::size_t ran = runIdleTasks();
    // The host is idle now: the "idle" event callbacks run once, then what they queued.
    sendEvent("idle");
    return ran + runIdleTasks();
}

std::size_t idleTaskCount()
{
    IdleQueue& q = idleQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.tasks.size();
}

void startSession(MGlobal::MMayaState state)
{
    resetHost(state);
    readPluginPathVariable();
}

void stopSession()
{
    clearIdleQueue();
    resetTools();
    viewport::resetViewport();
    resetGraph();
    stopLoadedPlugins();
    resetHost(MGlobal::kInteractive);
    sessionRunning_ = false;
}

bool sessionRunning() { return sessionRunning_; }

}  // namespace host

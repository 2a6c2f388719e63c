#pragma once
// Host stand-in: the host's thread pool. Real worker threads; usable without init()
// (workers start on first use), nested regions run without deadlock because a thread
// waiting in executeAndJoin runs queued tasks itself.
#include <maya/MStatus.h>

class MThreadRootTask;
typedef long MThreadRetVal;
typedef MThreadRetVal (*MThreadFunc)(void* data);
typedef void (*MThreadRootFunc)(void* data, MThreadRootTask* root);

class MThreadPool {
public:
    static MStatus init();
    static void release();
    static MStatus newParallelRegion(MThreadRootFunc function, void* data);
    static MStatus createTask(MThreadFunc function, void* data, MThreadRootTask* root);
    static MStatus executeAndJoin(MThreadRootTask* root);
};

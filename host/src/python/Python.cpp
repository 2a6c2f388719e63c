// Python execution. libhost does not link libpython: inside a Python process the
// interpreter's symbols are already global; in any other process libpython is loaded here
// with global symbols and started. Then the bridge library, compiled against Python.h, is
// loaded and does the work (see python_bridge/PythonBridge.h).
#include <host/Session.h>
#include <maya/MGlobal.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#ifndef HOST_LIBPYTHON
#define HOST_LIBPYTHON "libpython3.11.so.1.0"
#endif
#ifndef HOST_PYTHON_BRIDGE
#define HOST_PYTHON_BRIDGE "libhostpython.so"
#endif

namespace {

const char* const kBridgeFileName = "libhostpython.so";

// The interpreter keeps its objects for the life of the process and is never finalised, so
// the leak checker would report what it allocates; it is not the host's to report.
struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#else
    LeakCheckPause() {}
#endif
};

struct Bridge {
    int (*execute)(const char*) = nullptr;
    int (*evaluate)(const char*, char**) = nullptr;
    void (*freeText)(char*) = nullptr;
    std::string error;

    bool ready() const { return execute && evaluate && freeText; }
};

// The directory libhost was loaded from.
std::string hostLibraryDirectory()
{
    static const int anchor = 0;
    Dl_info info;
    if (!dladdr(&anchor, &info) || !info.dli_fname) return std::string();
    std::string path = info.dli_fname;
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

Bridge loadBridge()
{
    Bridge bridge;
    if (!dlsym(RTLD_DEFAULT, "Py_IsInitialized") && !dlopen(HOST_LIBPYTHON, RTLD_NOW | RTLD_GLOBAL)) {
        bridge.error = std::string("cannot load ") + HOST_LIBPYTHON + ": " + dlerror();
        return bridge;
    }
    // Next to libhost first (where it is installed), else where it was built.
    std::string path = hostLibraryDirectory() + "/" + kBridgeFileName;
    if (!fileExists(path)) path = HOST_PYTHON_BRIDGE;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        bridge.error = "cannot load the Python bridge: " + std::string(dlerror());
        return bridge;
    }
    auto start = reinterpret_cast<int (*)()>(dlsym(handle, "hostPythonStart"));
    bridge.execute = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "hostPythonExecute"));
    bridge.evaluate = reinterpret_cast<int (*)(const char*, char**)>(dlsym(handle, "hostPythonEvaluate"));
    bridge.freeText = reinterpret_cast<void (*)(char*)>(dlsym(handle, "hostPythonFree"));
    if (!start || !bridge.ready()) {
        bridge = Bridge();
        bridge.error = path + " is not the Python bridge";
    } else if (start() != 0) {
        bridge = Bridge();
        bridge.error = "the Python interpreter failed to start";
    }
    return bridge;
}

const Bridge& bridge()
{
    LeakCheckPause pause;
    static const Bridge instance = loadBridge();
    return instance;
}

const Bridge* readyBridge()
{
    const Bridge& b = bridge();
    if (b.ready()) return &b;
    std::fprintf(stderr, "Python is not available: %s\n", b.error.c_str());
    return nullptr;
}

MStatus pythonFailure() { return MStatus(MStatus::kFailure, "Python command failed"); }

// Runs `command`, putting the value of a final expression into `result` when given.
MStatus runPython(const MString& command, MString* result)
{
    const Bridge* b = readyBridge();
    if (!b) return MStatus(MStatus::kFailure, "Python is not available");
    LeakCheckPause pause;
    if (!result) return b->execute(command.asChar()) == 0 ? MStatus() : pythonFailure();
    char* text = nullptr;
    int failed = b->evaluate(command.asChar(), &text);
    *result = MString(text ? text : "");
    b->freeText(text);
    return failed ? pythonFailure() : MStatus();
}

}  // namespace

// The display flag would echo the command into the host's script output and the undo flag
// would make it one undoable chunk; neither changes what runs here.
MStatus MGlobal::executePythonCommand(const MString& command, bool, bool) { return runPython(command, nullptr); }

MStatus MGlobal::executePythonCommand(const MString& command, MString& result, bool, bool)
{
    return runPython(command, &result);
}

MString MGlobal::executePythonCommandStringResult(const MString& command, bool, bool, MStatus* ReturnStatus)
{
    MString result;
    MStatus status = runPython(command, &result);
    if (ReturnStatus) *ReturnStatus = status;
    return result;
}

MStatus MGlobal::executePythonCommandOnIdle(const MString& command, bool)
{
    host::addIdleTask([command] { runPython(command, nullptr); });
    return MStatus::kSuccess;
}

namespace host {

bool pythonAvailable(std::string* error)
{
    const Bridge& b = bridge();
    if (error) *error = b.error;
    return b.ready();
}

}  // namespace host

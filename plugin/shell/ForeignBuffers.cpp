/*
 * Keeps a mutex-guarded map from each handed-out buffer to its release function. handOutBuffer and
 * handOutRecord add entries. free_buffer removes the entry under the lock and then calls the
 * release function, so a second free_buffer of the same pointer finds nothing.
 */
#include "plugin/shell/ForeignBuffers.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

using Release = void (*)(void*);

std::mutex bufferMutex;
// Never destroyed, so that buffers released during process exit still find it.
std::unordered_map<void*, Release>& handedOut()
{
    static std::unordered_map<void*, Release>* buffers = new std::unordered_map<void*, Release>();
    return *buffers;
}

}  // namespace

bool handOutRecord(void* buffer, void (*release)(void*))
{
    if (buffer == nullptr || release == nullptr) return false;
    std::lock_guard<std::mutex> lock(bufferMutex);
    try {
        // emplace leaves an existing entry for the same pointer in place and still returns true.
        handedOut().emplace(buffer, release);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void* handOutBuffer(size_t bytes)
{
    void* buffer = malloc(bytes);
    if (buffer == nullptr) return nullptr;
    // When registering fails the buffer is freed here, so a caller never receives an unregistered
    // buffer.
    if (!handOutRecord(buffer, free)) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

void free_buffer(void* buffer)
{
    if (buffer == nullptr) return;
    Release release = nullptr;
    {
        std::lock_guard<std::mutex> lock(bufferMutex);
        auto it = handedOut().find(buffer);
        if (it == handedOut().end()) return;
        release = it->second;
        handedOut().erase(it);
    }
    // Called after the lock is dropped, so a release function that itself hands out or frees
    // buffers does not lock bufferMutex a second time.
    release(buffer);
}

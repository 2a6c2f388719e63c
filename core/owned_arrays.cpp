/*
 * Keeps a process-wide map from each array the core owns to its byte size, guarded by one mutex,
 * plus an atomic generation counter. Allocation registers the new block through adopt, free
 * unregisters it before releasing the memory, and readers look sizes up under the lock. The
 * counter moves only when an entry is erased or its size is replaced, so a reader can keep a size
 * and recheck the counter instead of locking again.
 */
#include "owned_arrays.h"

#include "records.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct OwnedArrays {
    std::mutex mutex;
    std::unordered_map<const void*, size_t> bytes;
};

// Starts at 0 and only grows; a new entry, or adopting again with the same size, leaves it alone.
std::atomic<uint64_t> generation{0};

// Never destroyed, so that records freed during process exit still find it.
OwnedArrays& owned()
{
    static OwnedArrays* arrays = new OwnedArrays();
    return *arrays;
}

}  // namespace

int owned_array_adopt(void* array, size_t bytes)
{
    if (array == NULL) return MEMORY_ALLOCATION_ERROR;
    OwnedArrays& o = owned();
    std::lock_guard<std::mutex> lock(o.mutex);
    try {
        auto placed = o.bytes.emplace(array, bytes);
        if (!placed.second && placed.first->second != bytes) {
            placed.first->second = bytes;
            generation.fetch_add(1, std::memory_order_acq_rel);
        }
    } catch (const std::bad_alloc&) {
        return MEMORY_ALLOCATION_ERROR;
    }
    return TENDRIX_NO_ERROR;
}

void* owned_array_alloc(size_t bytes)
{
    // A zero-sized request still gets its own registered block.
    void* array = malloc(bytes > 0 ? bytes : 1);
    if (array == NULL) return NULL;
    if (owned_array_adopt(array, bytes) != TENDRIX_NO_ERROR) {
        free(array);
        return NULL;
    }
    return array;
}

void* owned_array_calloc(size_t count, size_t size)
{
    // Rejects products beyond SIZE_MAX, e.g. a count of SIZE_MAX / 8 + 1 with size 8; a zero size
    // passes and asks for 0 bytes.
    if (size != 0 && count > SIZE_MAX / size) return NULL;
    void* array = owned_array_alloc(count * size);
    if (array != NULL) memset(array, 0, count * size);
    return array;
}

int owned_array_free(void* array)
{
    if (array == NULL) return 0;
    {
        OwnedArrays& o = owned();
        std::lock_guard<std::mutex> lock(o.mutex);
        // An unregistered pointer is neither freed nor counted, so it stays with whoever gave it.
        if (o.bytes.erase(array) == 0) return 0;
        generation.fetch_add(1, std::memory_order_acq_rel);
    }
    free(array);
    return 1;
}

uint64_t owned_arrays_generation() { return generation.load(std::memory_order_acquire); }

size_t owned_array_bytes(const void* array)
{
    if (array == NULL) return 0;
    OwnedArrays& o = owned();
    std::lock_guard<std::mutex> lock(o.mutex);
    auto it = o.bytes.find(array);
    return it == o.bytes.end() ? 0 : it->second;
}

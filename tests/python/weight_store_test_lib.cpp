// A test-only library for the Python weight-store tests. Stores are created only by their
// deformers, which Python cannot make here, so this library carries its own copy of the
// weight store with the same C-ABI functions, plus a way to create and destroy stores.
#include "deform/deformer/WeightStore.h"

#include <cstdint>
#include <cstring>
#include <map>

namespace {
std::map<uint64_t, WeightStore*> created;
}

// Creates a store and writes its handle text (16 digits and a terminating zero) to text.
TENDRIX_EXPORT void weight_store_test_create(char* text)
{
    WeightStore* store = WeightStore::create();
    created[store->handle()] = store;
    const MString handle = store->handleText();
    std::memcpy(text, handle.asChar(), handle.length() + 1);
}

// Destroys the store a handle names; a handle of no store created here does nothing.
TENDRIX_EXPORT void weight_store_test_destroy(void* handle)
{
    auto it = created.find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)));
    if (it == created.end()) return;
    WeightStore::destroy(it->second);
    created.erase(it);
}

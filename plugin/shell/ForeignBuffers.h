#pragma once
// Memory the library hands to foreign callers (Python through ctypes): every buffer is
// registered with the function that releases it, and free_buffer releases only registered
// buffers, each once. A pointer the library never handed out, or one already released, is
// left alone, so a script's mistake cannot free or corrupt memory it does not own.
#include "core/export.h"

#include <cstddef>

// A malloc'ed buffer of `bytes`, registered to be released with free; NULL when memory runs out.
void* handOutBuffer(size_t bytes);

// Registers a buffer the caller built, to be released with `release`. false (nothing
// registered, the buffer still the caller's) when memory runs out.
bool handOutRecord(void* buffer, void (*release)(void*));

// Releases a buffer that an exported function handed out and that is not released yet. NULL,
// and any other pointer, is left alone.
TENDRIX_EXPORT void free_buffer(void* buffer);

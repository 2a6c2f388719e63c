#pragma once
// The arrays the core allocates for its records (a spline's segments, caches, bones, frames and
// tree nodes, a segment's reverse length cache), registered with their sizes. A record frees
// only arrays registered here: an array a caller set into a record (a bone list a script
// assigned, say) stays the caller's. The size lets exported readers tell an array built for
// another count from one that matches the record's count.
#include <cstddef>
#include <cstdint>

// malloc of `bytes`, registered; NULL when memory runs out (nothing registered).
void* owned_array_alloc(size_t bytes);
// owned_array_alloc of count elements of size bytes, zeroed; NULL when memory runs out or the
// size overflows.
void* owned_array_calloc(size_t count, size_t size);
// Frees an array allocated by owned_array_alloc (or adopted) and not yet freed; any other
// pointer, NULL included, is left alone. 1 when it freed the array, else 0.
int owned_array_free(void* array);
// The registered size in bytes, or 0 for an array that is not registered.
size_t owned_array_bytes(const void* array);
// Changes whenever a registered array is freed or registered again with another size: a size
// read under one value still holds while the value is unchanged.
uint64_t owned_arrays_generation();
// Registers an array the caller malloc'ed, so that the record it is set into frees it like its
// own. 0, or 1 when memory runs out (not registered, the array still the caller's).
int owned_array_adopt(void* array, size_t bytes);

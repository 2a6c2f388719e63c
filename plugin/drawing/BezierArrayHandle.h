#pragma once
// Bezier segments published as a compound array (one element per segment, four control-point
// children), read into core records in a buffer the caller releases with free_buffer.
#include "core/export.h"
#include "core/records.h"
#include "plugin/shell/ForeignBuffers.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MObject.h>

// Lends an array data handle to read_bezier_array_handle for this object's lifetime. The
// exported function reads only a handle lent this way (a foreign caller cannot make one): any
// other address, which it could not tell from an array data handle, is refused unread.
class LentArrayHandle {
public:
    explicit LentArrayHandle(MArrayDataHandle* handle);
    ~LentArrayHandle();
    LentArrayHandle(const LentArrayHandle&) = delete;
    LentArrayHandle& operator=(const LentArrayHandle&) = delete;

private:
    MArrayDataHandle* handle_;
};

// Reads logical elements 0 .. n-1 of the array (n = its element count) into one buffer of n
// Beziers with cleared caches, stored in *outBeziers; *outCount is 0 unless it succeeds.
// Returns MISSING_DATA_ERROR when an argument is NULL, the handle is not one lent (see
// LentArrayHandle) or the array is empty (*outBeziers not written), or when one of the logical elements 0 .. n-1 is missing (a sparse array: buffer
// released, *outBeziers null); MEMORY_ALLOCATION_ERROR when the buffer cannot be allocated;
// DEGENERATE_SPLINE_ERROR (buffer released, *outBeziers null) when a segment's first two or
// last two control points coincide. The caller releases the buffer with free_buffer.
TENDRIX_EXPORT int read_bezier_array_handle(C_CUBIC_BEZIER** outBeziers, int* outCount, MArrayDataHandle* handle,
                                            const MObject* cp1, const MObject* cp2, const MObject* cp3,
                                            const MObject* cp4);

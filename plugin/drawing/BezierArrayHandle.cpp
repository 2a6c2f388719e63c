/*
 * Reads a compound array of Bezier segments from a node's data block into one flat buffer of core
 * records. It reads only through a handle the caller has registered by constructing a
 * LentArrayHandle. The registry is a process-wide multiset of handle addresses guarded by one
 * mutex: constructors add an entry, destructors remove one, and read_bezier_array_handle checks
 * membership before touching the handle. A handle lent twice stays lent until both lenders are
 * destroyed.
 */
#include "plugin/drawing/BezierArrayHandle.h"

#include "core/bezier.h"
#include "core/vecmath.h"
#include "plugin/shell/ForeignBuffers.h"

#include <maya/MDataHandle.h>
#include <maya/MVector.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace {

std::mutex lentMutex;
// Never destroyed, so that a handle lent during process exit still finds it.
std::unordered_multiset<const MArrayDataHandle*>& lentHandles()
{
    static auto* lent = new std::unordered_multiset<const MArrayDataHandle*>();
    return *lent;
}

bool isLent(const MArrayDataHandle* handle)
{
    std::lock_guard<std::mutex> lock(lentMutex);
    return lentHandles().count(handle) != 0;
}

void readControlPoint(C_POINT* out, MDataHandle& element, const MObject& child)
{
    const MVector v = element.child(child).asVector();
    set_point(out, v.x, v.y, v.z);
}

}  // namespace

LentArrayHandle::LentArrayHandle(MArrayDataHandle* handle) : handle_(handle)
{
    std::lock_guard<std::mutex> lock(lentMutex);
    lentHandles().insert(handle_);
}

LentArrayHandle::~LentArrayHandle()
{
    std::lock_guard<std::mutex> lock(lentMutex);
    // Erases a single entry, not every copy, so when the same address is lent in nested scopes the
    // outer lend stays registered.
    auto it = lentHandles().find(handle_);
    if (it != lentHandles().end()) lentHandles().erase(it);
}

int read_bezier_array_handle(C_CUBIC_BEZIER** outBeziers, int* outCount, MArrayDataHandle* handle,
                             const MObject* cp1, const MObject* cp2, const MObject* cp3, const MObject* cp4)
{
    if (outCount != nullptr) *outCount = 0;
    if (outBeziers == nullptr || outCount == nullptr || handle == nullptr || cp1 == nullptr || cp2 == nullptr ||
        cp3 == nullptr || cp4 == nullptr || !isLent(handle))
        return MISSING_DATA_ERROR;
    const unsigned int count = handle->elementCount();
    // The upper bound lets count go back through the int *outCount without wrapping.
    if (count == 0 || count > static_cast<unsigned int>(INT_MAX)) return MISSING_DATA_ERROR;
    C_CUBIC_BEZIER* beziers = static_cast<C_CUBIC_BEZIER*>(handOutBuffer(sizeof(C_CUBIC_BEZIER) * count));
    *outBeziers = beziers;
    // *outBeziers was already assigned, so on allocation failure the caller sees it null.
    if (!beziers) return MEMORY_ALLOCATION_ERROR;
    for (unsigned int i = 0; i < count; ++i) {
        // Segments are read by logical index; a sparse array misses one of 0 .. count-1.
        int code = TENDRIX_NO_ERROR;
        if (!handle->jumpToElement(i)) {
            code = MISSING_DATA_ERROR;
        } else {
            MDataHandle element = handle->inputValue();
            C_CUBIC_BEZIER* bezier = &beziers[i];
            init_bezier(bezier);
            readControlPoint(&bezier->p1, element, *cp1);
            readControlPoint(&bezier->p2, element, *cp2);
            readControlPoint(&bezier->p3, element, *cp3);
            readControlPoint(&bezier->p4, element, *cp4);
            // A segment whose first two or last two control points coincide is refused, for
            // example p1 = p2 = (0, 0, 0).
            if (points_equal(&bezier->p1, &bezier->p2) || points_equal(&bezier->p3, &bezier->p4))
                code = DEGENERATE_SPLINE_ERROR;
        }
        if (code != TENDRIX_NO_ERROR) {
            // One bad element discards the whole buffer, including segments already read, so the
            // caller never gets a partial result.
            free_buffer(beziers);
            *outBeziers = nullptr;
            return code;
        }
    }
    *outCount = static_cast<int>(count);
    return TENDRIX_NO_ERROR;
}

#include "plugin/drawing/BezierArrayHandle.h"

#include "core/bezier.h"
#include "core/vecmath.h"

#include <maya/MDataHandle.h>
#include <maya/MVector.h>

#include <cstdlib>

namespace {

void readControlPoint(C_POINT* out, MDataHandle& element, const MObject& child)
{
    const MVector v = element.child(child).asVector();
    set_point(out, v.x, v.y, v.z);
}

}  // namespace

int read_bezier_array_handle(C_CUBIC_BEZIER** outBeziers, int* outCount, MArrayDataHandle* handle,
                             const MObject* cp1, const MObject* cp2, const MObject* cp3, const MObject* cp4)
{
    *outCount = 0;
    const unsigned int count = handle->elementCount();
    if (count == 0) return MISSING_DATA_ERROR;
    C_CUBIC_BEZIER* beziers = static_cast<C_CUBIC_BEZIER*>(malloc(sizeof(C_CUBIC_BEZIER) * count));
    *outBeziers = beziers;
    if (!beziers) return MEMORY_ALLOCATION_ERROR;
    for (unsigned int i = 0; i < count; ++i) {
        handle->jumpToElement(i);
        MDataHandle element = handle->inputValue();
        C_CUBIC_BEZIER* bezier = &beziers[i];
        init_bezier(bezier);
        readControlPoint(&bezier->p1, element, *cp1);
        readControlPoint(&bezier->p2, element, *cp2);
        readControlPoint(&bezier->p3, element, *cp3);
        readControlPoint(&bezier->p4, element, *cp4);
        if (points_equal(&bezier->p1, &bezier->p2) || points_equal(&bezier->p3, &bezier->p4)) {
            free(beziers);
            *outBeziers = nullptr;
            return DEGENERATE_SPLINE_ERROR;
        }
    }
    *outCount = static_cast<int>(count);
    return TENDRIX_NO_ERROR;
}

void free_buffer(void* buffer)
{
    free(buffer);
}

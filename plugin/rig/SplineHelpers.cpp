#include "plugin/rig/SplineHelpers.h"

#include "core/bezier.h"
#include "core/owned_arrays.h"
#include "core/spline.h"
#include "core/spline_frames.h"
#include "plugin/shell/HostConversions.h"

#include <maya/MQuaternion.h>

#include <cmath>
#include <cstdlib>

namespace {
// Point-cache entries per segment; the segment count is rounded up to a power of two.
const int POINT_CACHE_ENTRIES_PER_BEZIER = 64;

void releaseSpline(C_PIECEWISE_SPLINE* spline)
{
    if (spline == nullptr) return;
    free_spline(spline);
    free(spline);
}
}  // namespace

SplinePtr adoptSpline(C_PIECEWISE_SPLINE* spline)
{
    if (spline == nullptr) return SplinePtr();
    return SplinePtr(spline, releaseSpline);
}

int set_frame_axes_from_joint(C_FRAME* frame, const MMatrix* jointMatrix, const MVector* boneAxis)
{
    if (frame == nullptr || jointMatrix == nullptr || boneAxis == nullptr) return MISSING_DATA_ERROR;
    // The shortest arc from +X onto -X has no preferred axis; the bone turns about +Y.
    MQuaternion toAxis;
    if (*boneAxis == MVector::xNegAxis)
        toAxis = MQuaternion(M_PI, MVector::yAxis);
    else
        toAxis = MQuaternion(MVector::xAxis, *boneAxis);
    setFrameAxesFromMatrix(frame, toAxis.asMatrix() * *jointMatrix);
    return TENDRIX_NO_ERROR;
}

int countJointFrameData(const C_FRAME_DATA* frameData, int recordCount)
{
    int joints = 0;
    for (int i = 0; i < recordCount; ++i)
        if (frameData[i].is_joint != 0) ++joints;
    return joints;
}

int collectJointParams(double** params, int* count, const C_FRAME_DATA* frameData, int recordCount)
{
    const int joints = countJointFrameData(frameData, recordCount);
    const int bones = joints > 0 ? joints - 1 : 0;
    double* starts = nullptr;
    if (bones > 0) {
        starts = static_cast<double*>(owned_array_alloc(sizeof(double) * bones));
        if (starts == nullptr) return MEMORY_ALLOCATION_ERROR;
    }
    // The last record is the chain's end joint, where no bone starts. When it is not a joint
    // there are more starts among the others than bones: only the first `bones` are kept.
    int written = 0;
    for (int i = 0; i + 1 < recordCount && written < bones; ++i)
        if (frameData[i].is_joint != 0) starts[written++] = frameData[i].param;
    *params = starts;
    *count = bones;
    return TENDRIX_NO_ERROR;
}

int buildSplineCaches(C_PIECEWISE_SPLINE* spline)
{
    const int n = spline->num_beziers;
    if (n < 1 || spline->beziers == nullptr) return MISSING_DATA_ERROR;
    int rounded = 1;
    while (rounded < n) rounded *= 2;
    spline->point_cache_size = 1 + POINT_CACHE_ENTRIES_PER_BEZIER * rounded;
    spline->length_cache_size = SPLINE_LENGTH_CACHE_ENTRIES_PER_BEZIER * n;
    int code = build_spline_point_cache(spline);
    if (code != TENDRIX_NO_ERROR) return code;
    build_spline_length_cache(spline);
    code = build_spline_reverse_length_caches(spline);
    if (code != TENDRIX_NO_ERROR) return code;
    return build_spline_frame_cache(spline);
}

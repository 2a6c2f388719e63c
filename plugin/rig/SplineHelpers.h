#pragma once
// Helpers shared by the spline node and the readers of its spline: a joint's frame from its
// matrix and bone axis, the bones' start parameters, the spline's caches, and shared
// ownership of published spline records.
#include "core/export.h"
#include "core/records.h"

#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include <memory>

// A published spline record. The last owner releases it with free_spline, then free.
using SplinePtr = std::shared_ptr<C_PIECEWISE_SPLINE>;

// Takes sole ownership of a malloc'ed, fully built record (null gives an empty pointer).
SplinePtr adoptSpline(C_PIECEWISE_SPLINE* spline);

// Tangent, normal and binormal of `frame` from the joint matrix turned so that +X runs along
// the bone axis: rows 0, 1 and 2 of (rotation from +X onto the axis) * jointMatrix. The
// matrix's scale stays in the axes; spline_param is not touched. Returns 0.
TENDRIX_EXPORT int set_frame_axes_from_joint(C_FRAME* frame, const MMatrix* jointMatrix, const MVector* boneAxis);

// The number of records whose is_joint is set.
int countJointFrameData(const C_FRAME_DATA* frameData, int recordCount);

// The start parameter of every bone: the param of each joint record but the last. *count is
// one less than the number of joints (0 when there are none or one); *params is a new
// malloc'ed array of *count entries (NULL for 0), which the caller frees. 0, or 1 when memory
// runs out (outputs untouched).
int collectJointParams(double** params, int* count, const C_FRAME_DATA* frameData, int recordCount);

// Sizes and builds the point, length, reverse length and frame caches of a spline whose
// segments, frame data, bone parameters and world matrices are set. 0 or the first failing
// builder's code (39 without segments).
int buildSplineCaches(C_PIECEWISE_SPLINE* spline);

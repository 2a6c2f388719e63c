#pragma once
// The geometry core's exported C-ABI interface: every function declared with
// TENDRIX_EXPORT in the headers below.
//
// What a foreign caller can get wrong is refused rather than followed: a NULL record, output
// or array gives MISSING_DATA_ERROR (39), a negative count or a size beyond the stated bounds
// PARAMETER_OUT_OF_RANGE_ERROR (3); functions without a code then do nothing and those that
// return a value give their neutral value (0). A spline without segments is never evaluated.
// Output buffers must hold what each declaration states; where a signature carries no size
// (points of a count the caller passes, tables of point_count x field_count bindings), the
// caller's count is the size. A record frees only the arrays the core allocated for it
// (core/owned_arrays.h): an array a caller sets into a record stays the caller's.
#include "records.h"
#include "vecmath.h"
#include "deform_field.h"
#include "bezier.h"
#include "spline.h"
#include "lapack.h"
#include "spline_frames.h"
#include "spline_fit.h"
#include "volume_tree.h"
#include "deform_field_relax.h"
#include "deform_field_curvature.h"
#include "bind.h"
#include "deform.h"

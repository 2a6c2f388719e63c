#pragma once
// The geometry core's exported C-ABI interface: every function declared with
// TENDRIX_EXPORT in the headers below.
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

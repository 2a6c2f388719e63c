#pragma once
// Frames along a spline (rotation-minimising, by double reflection from the first CV's frame),
// the frame cache, joint frame adjustments, joint frame data and the conversions between
// bone parameters and the spline's global parameter, which follow arc length.
#include "export.h"
#include "records.h"

// Frame-cache entries per segment: the cache holds num_beziers * 50 + 1 frames.
enum { SPLINE_FRAMES_PER_BEZIER = 50 };

// One double-reflection step carrying (t0, r0) at p0 to p1 with unit tangent t1. Writes out's
// axes, not its spline_param. 1 when the reflected tangent had to be reversed, else 0.
int reflect_frame(C_FRAME* out, const C_PIECEWISE_SPLINE* spline, const C_POINT* p0, const C_VECTOR* t0,
                  const C_VECTOR* r0, const C_POINT* p1, const C_VECTOR* t1);
// count frames at ascending params, frames[0] being start.
void build_rotation_minimizing_frames(C_FRAME* frames, C_PIECEWISE_SPLINE* spline, int count, const double* params,
                                      const C_FRAME* start);
// Turns the frame's axes so its tangent meets the unit target (through the core's fast arc
// cosine, so a residual of a few 1e-5 rad remains); nothing below 1e-5 rad.
TENDRIX_EXPORT void align_frame_to_tangent(C_FRAME* frame, const C_VECTOR* target);
// Frame cache and joint frame adjustments: 0, 1 when memory runs out, 39 without frame data.
int build_spline_frame_cache(C_PIECEWISE_SPLINE* spline);
void get_spline_frame(C_FRAME* out, C_PIECEWISE_SPLINE* spline, double u);
int build_joint_frame_adjustments(C_PIECEWISE_SPLINE* spline);
// n = 0: the first CV; n >= 1: the n-th joint CV after the first. 0 or 18.
int get_joint_frame_data(C_FRAME_DATA** out, const C_PIECEWISE_SPLINE* spline, int n);
// Rotation-minimising frames over [u0, u1] (ceil((u1 - u0) * num_beziers * 50 + 1) of them),
// twisted progressively by arc length so that the last meets target's normal.
void build_twisted_frames(C_FRAME* frames, C_PIECEWISE_SPLINE* spline, const C_FRAME* start, const C_FRAME* target,
                          double u0, double u1);
void twist_frame(C_FRAME* frame, double angle);
// b moved by whole turns into [a - pi, a + pi).
double wrap_angle_near(double a, double b);

// Bone parameters: bone index plus the fraction of that bone's arc length. A bone parameter
// is clamped into [0, num_bones] and a spline parameter into [0, 1]; num_bones maps to the
// spline's end. NaN, a spline without segments and one without bones (num_bones below 1 or no
// bone_start_params) give the neutral 0. Arc lengths are those of the core everywhere: per
// segment (or the part of one up to a parameter) a three-point Gauss-Legendre estimate, not
// an exact length; on a curved spline a bone parameter can differ by about 1e-3 of a bone
// from one on dense arc lengths. A spline without its length cache or its reverse length
// caches (one made through the exported functions) is answered from these estimates
// directly, one with them through the caches built from the same estimates.
TENDRIX_EXPORT double get_spline_param_from_bone_param(C_PIECEWISE_SPLINE* spline, double bone_param);
double get_spline_param_from_bone_param_exact(C_PIECEWISE_SPLINE* spline, double bone_param);
TENDRIX_EXPORT double get_bone_param_from_spline_param(C_PIECEWISE_SPLINE* spline, double u);
// values[b]: the exact arc length at bone b's start over the exact total length.
void get_bone_length_fractions(double* values, C_PIECEWISE_SPLINE* spline);
double get_bone_param_from_length_fraction(const C_PIECEWISE_SPLINE* spline, double x, const double* values);

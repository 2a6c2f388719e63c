#pragma once
// How segments come into being: a C2 cubic spline through points, a straight segment, y(x)
// curves whose handles do not overshoot, splitting a spline and joining two with a bridging
// segment; and the two readers of curves: the parameter at an x value and the twist at a
// spline parameter.
#include "records.h"

// Writes count - 1 segments, segment i from points[i] to points[i + 1]. 0; 1 when memory runs
// out; 23 for fewer than two points; 32 when a chord at either end has zero length.
int fit_beziers_through_points(C_CUBIC_BEZIER* beziers, const C_POINT* points, int count);
// Segment from points[0] to points[1], handles at 0.333333333 and 0.666666666 of the chord.
void straight_bezier(C_CUBIC_BEZIER* out, const C_POINT* points);
// The end handle vectors of the C2 fit; 0 or 32.
int start_tangent_of_points(C_VECTOR* out, const C_POINT* points);
int end_tangent_of_points(C_VECTOR* out, const C_POINT* points, int count);
// y(x) segments through points in the xy-plane with x growing. 0; 23 for fewer than two
// points; 32 when an interior point's neighbours share their x.
int fit_bezier_handles(C_CUBIC_BEZIER* beziers, const C_POINT* points, int count);
// A fresh spline holding the y(x) curve through the points. 0, 1, 23 or 32.
int init_spline_through_points(C_PIECEWISE_SPLINE* spline, const C_POINT* points, int count);

// Global parameter where a y(x) curve's x equals x; 0 or 22 (out unchanged on failure).
int get_spline_param_at_x(double* out, C_PIECEWISE_SPLINE* spline, double x, double tol);
// Twist at u interpolated between the CVs by bone parameter; 0 or 3.
int get_twist_at_param(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double u);
// The same with the bone parameter of every frame data's param given (null: computed here).
int get_twist_at_param_with_bone_params(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double u,
                                        const double* frame_bone_params);

// first receives the part before u, second the part after; only their segment arrays and
// counts are written. 0 or 1.
int split_spline(C_PIECEWISE_SPLINE* first, C_PIECEWISE_SPLINE* second, C_PIECEWISE_SPLINE* spline, double u);
// first cut gap before its end, a bridging segment with handles gap * tension, second cut gap
// after its start. Only out's segment array and count are written. 0 or 1.
int join_splines_with_bridge(C_PIECEWISE_SPLINE* out, C_PIECEWISE_SPLINE* first, C_PIECEWISE_SPLINE* second,
                             double gap, double tension);
int join_spline_pieces(C_PIECEWISE_SPLINE* out, C_PIECEWISE_SPLINE* first, C_PIECEWISE_SPLINE* second, double u1,
                       double u2, double h1, double h2);

void blend_directions(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b, double wa, double wb);
void rotate_vector_half_turn(C_VECTOR* out, const C_VECTOR* v, const C_VECTOR* axis);
double smoothstep_cos(double x);

#pragma once
// One cubic Bezier segment: construction, evaluation, splitting, curvature, arc length by
// three-point Gauss-Legendre quadrature and its inverse through a reverse length cache.
#include "export.h"
#include "records.h"

// Entries of a segment's reverse length cache: entry k is the local parameter at k/14 of
// the segment's arc length.
enum { BEZIER_REVERSE_LENGTH_CACHE_SIZE = 15 };

void init_bezier(C_CUBIC_BEZIER* b);
void init_beziers(C_CUBIC_BEZIER* array, int count);
void free_bezier_cache(C_CUBIC_BEZIER* b);
C_CUBIC_BEZIER* make_bezier(C_CUBIC_BEZIER* out, const C_POINT* p1, const C_POINT* p2, const C_POINT* p3,
                            const C_POINT* p4);
TENDRIX_EXPORT void init_bezier_from_points(C_CUBIC_BEZIER* out, const C_POINT* p1, const C_POINT* p2,
                                            const C_POINT* p3, const C_POINT* p4);
// Copies points, length and cache; dst's previous cache is not released. 0, or 1 when the
// cache copy cannot be allocated (dst is then left without a cache).
TENDRIX_EXPORT int copy_bezier(C_CUBIC_BEZIER* dst, const C_CUBIC_BEZIER* src);

TENDRIX_EXPORT void get_bezier_point(C_POINT* out, const C_CUBIC_BEZIER* b, double t);
void get_bezier_tangent(C_VECTOR* out, const C_CUBIC_BEZIER* b, double t);
void get_bezier_second_derivative(C_VECTOR* out, const C_CUBIC_BEZIER* b, double t);
// 0, or 13 when the first derivative has zero length (out untouched).
int get_bezier_curvature(double* out, const C_CUBIC_BEZIER* b, double t);
void split_bezier(const C_CUBIC_BEZIER* b, double t, C_CUBIC_BEZIER* left, C_CUBIC_BEZIER* right);

// Arc length over [0, 1], cached in length_ (a zero length is measured again every time).
double get_bezier_length(C_CUBIC_BEZIER* b);
// Arc length over [0, t], never cached.
double get_bezier_length_at(const C_CUBIC_BEZIER* b, double t);
// Local parameter at an arc length by bisection; the length is clamped into [0, length].
double get_bezier_param_at_length(C_CUBIC_BEZIER* b, double length);
double get_bezier_polygon_length(const C_CUBIC_BEZIER* b);
double get_bezier_chord_length(const C_CUBIC_BEZIER* b);
int beziers_equal(const C_CUBIC_BEZIER* a, const C_CUBIC_BEZIER* b);
// Every control point within eps of its counterpart (points_within).
int beziers_within(const C_CUBIC_BEZIER* a, const C_CUBIC_BEZIER* b, double eps);

// b is a segment of spline and start_length the spline's arc length at its start; needs the
// spline's length cache. 0, or 1 when the cache cannot be allocated or the spline has no
// length cache.
int build_bezier_reverse_length_cache(C_CUBIC_BEZIER* b, C_PIECEWISE_SPLINE* spline, double start_length);
// Local parameter at an arc length through the reverse length cache (which must exist).
double get_bezier_param_at_length_cached(C_CUBIC_BEZIER* b, double length);
// 0 or 22: the local parameter where the segment's x equals x.
int solve_bezier_param_at_x(double* out, const C_CUBIC_BEZIER* b, double x, double tol);

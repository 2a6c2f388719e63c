#pragma once
// The piecewise Bezier spline: record life, global-to-local mapping, exact and cached point
// evaluation, the point, length and reverse length caches and the inversion of arc length.
#include "export.h"
#include "records.h"

#include <cstdio>

// Arc lengths cached per segment in the spline's length cache.
enum { SPLINE_LENGTH_CACHE_ENTRIES_PER_BEZIER = 30 };

// The exported functions take what a foreign caller can pass: a NULL record is refused (39, or
// nothing done for those without a code) and a spline without segments is never evaluated.

// 1 when the spline has a segment array with at least one segment.
int spline_has_segments(const C_PIECEWISE_SPLINE* spline);

// Record life. 0, or 39 for a NULL record.
TENDRIX_EXPORT int init_spline(C_PIECEWISE_SPLINE* spline);
// Frees every array the core allocated for the spline (core/owned_arrays.h) and sets every
// array pointer to NULL; an array the caller set (bone_start_params assigned by a script, say)
// is let go unfreed, still the caller's. The record itself stays the caller's. Safe to repeat.
TENDRIX_EXPORT void free_spline(C_PIECEWISE_SPLINE* spline);
// Deep copy into dst (whose arrays are not released); 0, or 1 with dst freed.
int copy_spline(C_PIECEWISE_SPLINE* dst, const C_PIECEWISE_SPLINE* src);
// Copies count segments as records into a new array owned by the spline, without their reverse
// length caches (those stay the caller's). The previous segments are released as free_spline
// releases them. 0; 1 when memory runs out; 39 for a NULL spline or array; 3 for a count below
// 1.
TENDRIX_EXPORT int set_spline_beziers(C_PIECEWISE_SPLINE* spline, const C_CUBIC_BEZIER* beziers, int count);
TENDRIX_EXPORT void copy_frame_data(C_FRAME_DATA* dst, const C_FRAME_DATA* src);
int frame_data_equal(const C_FRAME_DATA* a, const C_FRAME_DATA* b);
// Compares segments' control points and frame data only.
TENDRIX_EXPORT int splines_equal(const C_PIECEWISE_SPLINE* a, const C_PIECEWISE_SPLINE* b);
// splines_equal with every value within `tolerance` of its counterpart (below it, strictly):
// how close a spline must be to another for what was built on one to stand for the other.
int splines_within(const C_PIECEWISE_SPLINE* a, const C_PIECEWISE_SPLINE* b, double tolerance);
// What was built on a spline stands for a spline this close to it: a chain moved whole gives
// its spline again to the last bits, and a result reused within it is what building it anew
// gives, far below the 1e-9 that evaluations are compared to.
constexpr double SPLINE_REUSE_TOLERANCE = 1e-11;
void print_spline(FILE* stream, const C_PIECEWISE_SPLINE* spline, const char* prefix);

// Evaluation. u is clamped into [0, 1] when it is mapped to a segment.
int get_bezier_and_param(C_BEZIER_AND_PARAM* out, C_PIECEWISE_SPLINE* spline, double u);
double get_spline_param_from_bezier_param(int index, double t, const C_PIECEWISE_SPLINE* spline);
void get_spline_point_exact(C_POINT* out, C_PIECEWISE_SPLINE* spline, double u);
// Exact, or through the point cache when cache_points is set (built here when absent; when it
// cannot be built the point is evaluated exactly). u is clamped into [0, 1]. Without segments
// or a cache, or for a NaN u, out is left as it is.
TENDRIX_EXPORT void get_spline_point(C_POINT* out, C_PIECEWISE_SPLINE* spline, double u);
// get_spline_point for the core's own splines, whose cache always matches point_cache_size:
// the same answer without first asking whether the cache was built for that size.
void evaluate_spline_point(C_POINT* out, C_PIECEWISE_SPLINE* spline, double u);
void get_spline_tangent(C_VECTOR* out, C_PIECEWISE_SPLINE* spline, double u);

// Caches. The point cache needs point_cache_size >= 2 (3 otherwise) and segments (39
// otherwise); 1 when it cannot be allocated. It replaces a previous cache whole, and drops a
// volume tree built over a cache of another size (build_spline_volume_tree builds it again).
TENDRIX_EXPORT int build_spline_point_cache(C_PIECEWISE_SPLINE* spline);
// 0 when the point cache is present and was built for point_cache_size (or was set by the
// caller, whose size the core takes on trust); otherwise builds it as build_spline_point_cache
// does and returns its code.
int match_spline_point_cache(C_PIECEWISE_SPLINE* spline);
// Builds what readers otherwise build lazily (the point cache when cache_points asks for it,
// each segment's length), so that several threads may then read the spline at once.
// 0, or the point cache build's code.
int prepare_spline_for_shared_reads(C_PIECEWISE_SPLINE* spline);
// Builds the length cache when it is absent; an allocation failure leaves it absent, which
// build_spline_reverse_length_caches then reports.
TENDRIX_EXPORT void build_spline_length_cache(C_PIECEWISE_SPLINE* spline);
// 0, or 1 when a cache cannot be allocated or the length cache is absent.
int build_spline_reverse_length_caches(C_PIECEWISE_SPLINE* spline);

// Lengths. The readers of the length cache give 0 when it is absent.
TENDRIX_EXPORT double get_spline_length(const C_PIECEWISE_SPLINE* spline);
double get_spline_length_at_param(C_PIECEWISE_SPLINE* spline, double u);
double get_spline_length_at_param_cached(const C_PIECEWISE_SPLINE* spline, double u);
double get_spline_length_fraction(C_PIECEWISE_SPLINE* spline, double u);
double get_spline_length_fraction_cached(const C_PIECEWISE_SPLINE* spline, double u);

// Inversion of arc length: 1 at or beyond the end, 0 below tol, 0 after 100 iterations.
double get_spline_param_at_length(C_PIECEWISE_SPLINE* spline, double length, double tol);
double get_spline_param_at_length_exact(C_PIECEWISE_SPLINE* spline, double length, double tol);
// Through the segments' lengths and reverse length caches; a spline whose reverse caches were
// never built (one made through the exported functions) is answered by the exact inversion.
// 0 without segments.
double get_spline_param_at_length_fast(C_PIECEWISE_SPLINE* spline, double length);
// 1 when every segment has its reverse length cache.
int spline_reverse_caches_built(const C_PIECEWISE_SPLINE* spline);
double get_spline_param_at_length_fraction(C_PIECEWISE_SPLINE* spline, double fraction, double tol);

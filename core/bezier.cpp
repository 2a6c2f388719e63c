/*
 * Evaluates single cubic Bezier segments (point, first and second derivative, curvature, de
 * Casteljau split) and measures their arc length. Length comes from a three-point Gauss rule over
 * the tangent's speed and is cached in length_. The parameter at a given length is found either by
 * bisection over split lengths or, once build_bezier_reverse_length_cache has filled the segment's
 * table from its owning spline's inversion, by interpolating that table. The reverse cache is an
 * owned array that copy_bezier duplicates and free_bezier_cache releases.
 */
#include "bezier.h"

#include "owned_arrays.h"

#include "spline.h"
#include "vecmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Three-point Gauss-Legendre nodes on [0, 1] and their weights. The weights are stored
// truncated to ten decimals (they sum to 0.9999999998); callers compare lengths with these
// very numbers, so they stay as they are.
const double GAUSS_NODES[3] = {0.1127016653792583, 0.5, 0.8872983346207417};
const double GAUSS_WEIGHTS[3] = {0.2777777777, 0.4444444444, 0.2777777777};

// Bisection on one segment's arc length halves its step each time; past this many steps the
// parameter no longer changes in double precision.
const int BISECTION_ITERATIONS = 100;

// Integrates the tangent's length over t in [0, 1]: the speed at each of the three nodes, weighted
// and summed.
double gauss_length(const C_CUBIC_BEZIER* b)
{
    double length = 0.0;
    for (int i = 0; i < 3; ++i) {
        C_VECTOR d;
        get_bezier_tangent(&d, b, GAUSS_NODES[i]);
        length += GAUSS_WEIGHTS[i] * vector_length(&d);
    }
    return length;
}

}  // namespace

// Resets only the derived data and leaves the control points as they are; it does not free a held
// cache, so call free_bezier_cache first if one may exist.
void init_bezier(C_CUBIC_BEZIER* b)
{
    b->length_ = 0.0;
    b->reverse_length_cache = NULL;
    b->reverse_length_cache_size = 0;
}

void init_beziers(C_CUBIC_BEZIER* array, int count)
{
    for (int i = 0; i < count; ++i) init_bezier(&array[i]);
}

void free_bezier_cache(C_CUBIC_BEZIER* b)
{
    // A cache the core did not allocate is its setter's.
    owned_array_free(b->reverse_length_cache);
    b->reverse_length_cache = NULL;
    b->reverse_length_cache_size = 0;
}

C_CUBIC_BEZIER* make_bezier(C_CUBIC_BEZIER* out, const C_POINT* p1, const C_POINT* p2, const C_POINT* p3,
                            const C_POINT* p4)
{
    out->p1 = *p1;
    out->p2 = *p2;
    out->p3 = *p3;
    out->p4 = *p4;
    init_bezier(out);
    return out;
}

void init_bezier_from_points(C_CUBIC_BEZIER* out, const C_POINT* p1, const C_POINT* p2, const C_POINT* p3,
                             const C_POINT* p4)
{
    // Null arguments leave out untouched rather than reporting an error.
    if (out == NULL || p1 == NULL || p2 == NULL || p3 == NULL || p4 == NULL) return;
    make_bezier(out, p1, p2, p3, p4);
}

int copy_bezier(C_CUBIC_BEZIER* dst, const C_CUBIC_BEZIER* src)
{
    if (dst == NULL || src == NULL) return MISSING_DATA_ERROR;
    double* cache = src->reverse_length_cache;
    const int size = src->reverse_length_cache_size;
    dst->p1 = src->p1;
    dst->p2 = src->p2;
    dst->p3 = src->p3;
    dst->p4 = src->p4;
    dst->length_ = src->length_;
    // dst starts without a cache, so on an empty source or a failed allocation it never points at
    // src's array; a failure still leaves the points and length copied.
    dst->reverse_length_cache = NULL;
    dst->reverse_length_cache_size = 0;
    if (size <= 0 || cache == NULL) return TENDRIX_NO_ERROR;
    // The copy is deep, so dst and src each free their own array.
    double* copy = static_cast<double*>(owned_array_alloc(sizeof(double) * size));
    if (copy == NULL) return MEMORY_ALLOCATION_ERROR;
    memcpy(copy, cache, sizeof(double) * size);
    dst->reverse_length_cache = copy;
    dst->reverse_length_cache_size = size;
    return TENDRIX_NO_ERROR;
}

void get_bezier_point(C_POINT* out, const C_CUBIC_BEZIER* b, double t)
{
    if (out == NULL || b == NULL) return;
    const double s = 1.0 - t;
    const double c1 = s * s * s;
    const double c2 = 3.0 * t * s * s;
    const double c3 = 3.0 * t * t * s;
    const double c4 = t * t * t;
    out->x = c1 * b->p1.x + c2 * b->p2.x + c3 * b->p3.x + c4 * b->p4.x;
    out->y = c1 * b->p1.y + c2 * b->p2.y + c3 * b->p3.y + c4 * b->p4.y;
    out->z = c1 * b->p1.z + c2 * b->p2.z + c3 * b->p3.z + c4 * b->p4.z;
}

void get_bezier_tangent(C_VECTOR* out, const C_CUBIC_BEZIER* b, double t)
{
    const double s = 1.0 - t;
    const double c1 = 3.0 * s * s;
    const double c2 = 6.0 * t * s;
    const double c3 = 3.0 * t * t;
    out->x = c1 * (b->p2.x - b->p1.x) + c2 * (b->p3.x - b->p2.x) + c3 * (b->p4.x - b->p3.x);
    out->y = c1 * (b->p2.y - b->p1.y) + c2 * (b->p3.y - b->p2.y) + c3 * (b->p4.y - b->p3.y);
    out->z = c1 * (b->p2.z - b->p1.z) + c2 * (b->p3.z - b->p2.z) + c3 * (b->p4.z - b->p3.z);
}

void get_bezier_second_derivative(C_VECTOR* out, const C_CUBIC_BEZIER* b, double t)
{
    const double c1 = 6.0 * (1.0 - t);
    const double c2 = 3.0 * (6.0 * t - 4.0);
    const double c3 = 3.0 * (2.0 - 6.0 * t);
    const double c4 = 6.0 * t;
    out->x = c1 * b->p1.x + c2 * b->p2.x + c3 * b->p3.x + c4 * b->p4.x;
    out->y = c1 * b->p1.y + c2 * b->p2.y + c3 * b->p3.y + c4 * b->p4.y;
    out->z = c1 * b->p1.z + c2 * b->p2.z + c3 * b->p3.z + c4 * b->p4.z;
}

int get_bezier_curvature(double* out, const C_CUBIC_BEZIER* b, double t)
{
    C_VECTOR d1;
    get_bezier_tangent(&d1, b, t);
    const double a = vector_length(&d1);
    // Written as !(a != 0) so that NaN is caught too; *out is left unwritten on this error.
    if (!(a != 0.0)) return ZERO_DERIVATIVE_ERROR;  // zero or NaN
    C_VECTOR d2;
    get_bezier_second_derivative(&d2, b, t);
    C_VECTOR c;
    cross_product(&c, &d1, &d2);
    *out = vector_length(&c) / (a * a * a);
    return TENDRIX_NO_ERROR;
}

void split_bezier(const C_CUBIC_BEZIER* b, double t, C_CUBIC_BEZIER* left, C_CUBIC_BEZIER* right)
{
    // De Casteljau at t: the q points are the first lerps, the r points the second, and s is the
    // point on the curve that both halves share.
    C_POINT q0 = b->p1, q1 = b->p1, q2 = b->p1, r0 = b->p1, r1 = b->p1, s = b->p1;
    lerp_point(&q0, &b->p1, &b->p2, t);
    lerp_point(&q1, &b->p2, &b->p3, t);
    lerp_point(&q2, &b->p3, &b->p4, t);
    lerp_point(&r0, &q0, &q1, t);
    lerp_point(&r1, &q1, &q2, t);
    lerp_point(&s, &r0, &r1, t);
    // Read everything from b before writing: left or right may be b itself.
    const C_POINT p1 = b->p1;
    const C_POINT p4 = b->p4;
    make_bezier(left, &p1, &q0, &r0, &s);
    make_bezier(right, &s, &r1, &q2, &p4);
}

double get_bezier_length(C_CUBIC_BEZIER* b)
{
    // A length of exactly zero is never taken as cached, so a degenerate segment is reintegrated
    // on each call.
    if (b->length_ > 0.0) return b->length_;
    b->length_ = gauss_length(b);
    return b->length_;
}

double get_bezier_length_at(const C_CUBIC_BEZIER* b, double t)
{
    C_CUBIC_BEZIER left, right;
    // The length up to t is the Gauss length of the left piece of a split at t.
    split_bezier(b, t, &left, &right);
    return gauss_length(&left);
}

double get_bezier_param_at_length(C_CUBIC_BEZIER* b, double length)
{
    if (doubles_equal(length, 0.0)) return 0.0;
    length = clamp_double(length, 0.0, get_bezier_length(b));
    // Bisection: t moves by step toward the target and step halves each time. For example, target
    // 30 of a total 100 with 50 measured at t = 0.5 moves t to 0.25, then by 0.125, and so on. It
    // stops early once the length at t equals the target.
    double t = 0.5;
    double step = 0.25;
    for (int i = 0; i < BISECTION_ITERATIONS; ++i) {
        const double lt = get_bezier_length_at(b, t);
        if (doubles_equal(length, lt)) return t;
        t = length < lt ? t - step : t + step;
        step *= 0.5;
    }
    return t;
}

double get_bezier_polygon_length(const C_CUBIC_BEZIER* b)
{
    return get_point_distance(&b->p1, &b->p2) + get_point_distance(&b->p2, &b->p3) +
           get_point_distance(&b->p3, &b->p4);
}

double get_bezier_chord_length(const C_CUBIC_BEZIER* b) { return get_point_distance(&b->p1, &b->p4); }

int beziers_equal(const C_CUBIC_BEZIER* a, const C_CUBIC_BEZIER* b)
{
    return points_equal(&a->p1, &b->p1) && points_equal(&a->p2, &b->p2) && points_equal(&a->p3, &b->p3) &&
           points_equal(&a->p4, &b->p4);
}

int beziers_within(const C_CUBIC_BEZIER* a, const C_CUBIC_BEZIER* b, double eps)
{
    return points_within(&a->p1, &b->p1, eps) && points_within(&a->p2, &b->p2, eps) &&
           points_within(&a->p3, &b->p3, eps) && points_within(&a->p4, &b->p4, eps);
}

int build_bezier_reverse_length_cache(C_CUBIC_BEZIER* b, C_PIECEWISE_SPLINE* spline, double start_length)
{
    // A built cache is kept as is, and the spline's length_cache must exist because the inversion
    // below reads it.
    if (b->reverse_length_cache != NULL && b->reverse_length_cache_size > 0) return TENDRIX_NO_ERROR;
    // The spline's length cache is absent only when its allocation failed.
    if (spline->length_cache == NULL) return MEMORY_ALLOCATION_ERROR;
    double* cache = static_cast<double*>(owned_array_alloc(sizeof(double) * BEZIER_REVERSE_LENGTH_CACHE_SIZE));
    if (cache == NULL) return MEMORY_ALLOCATION_ERROR;
    // Any old array, such as one recorded with size 0, is released before the new one is attached.
    owned_array_free(b->reverse_length_cache);
    b->reverse_length_cache = cache;
    b->reverse_length_cache_size = BEZIER_REVERSE_LENGTH_CACHE_SIZE;
    const int last = BEZIER_REVERSE_LENGTH_CACHE_SIZE - 1;
    const double length = get_bezier_length(b);
    cache[0] = 0.0;
    for (int k = 1; k < last; ++k) {
        // start_length is where this segment begins along the whole spline. Entry k is this
        // segment's local parameter at start_length plus k/last of its length, found by inverting
        // the spline to 1e-8 of the segment length and mapping the result back to the segment.
        const double target = start_length + k * length / last;
        const double u = get_spline_param_at_length(spline, target, length * 1e-8);
        C_BEZIER_AND_PARAM local;
        get_bezier_and_param(&local, spline, u);
        cache[k] = local.u;
    }
    // The ends are pinned to 0 and 1 rather than solved, so the table spans the segment exactly.
    cache[last] = 1.0;
    return TENDRIX_NO_ERROR;
}

double get_bezier_param_at_length_cached(C_CUBIC_BEZIER* b, double length)
{
    const int last = BEZIER_REVERSE_LENGTH_CACHE_SIZE - 1;
    // Needs the table from build_bezier_reverse_length_cache. f is the fraction of the segment's
    // length; e.g. with last at 4 and f = 0.3, scaled is 1.2, and the result lies a fifth of the
    // way from entry 1 to entry 2.
    const double f = length / get_bezier_length(b);
    // Zero, negative or NaN fractions give the first entry.
    if (!(f > 0.0)) return b->reverse_length_cache[0];
    if (f >= 1.0 || doubles_equal(f, 1.0)) return b->reverse_length_cache[last];
    const double scaled = f * last;
    const int i = static_cast<int>(scaled);
    return lerp(b->reverse_length_cache[i], b->reverse_length_cache[i + 1], scaled - i);
}

int solve_bezier_param_at_x(double* out, const C_CUBIC_BEZIER* b, double x, double tol)
{
    const double p1 = b->p1.x, p2 = b->p2.x, p3 = b->p3.x, p4 = b->p4.x;
    // These are the power-basis coefficients of x(t) - x, so the root is the t where the curve's x
    // equals x; Newton's method finds it to within tol.
    const double a = -p1 + 3.0 * p2 - 3.0 * p3 + p4;
    const double bb = 3.0 * p1 - 6.0 * p2 + 3.0 * p3;
    const double c = 3.0 * p2 - 3.0 * p1;
    const double d = p1 - x;
    return solve_cubic_newton(out, a, bb, c, d, tol);
}

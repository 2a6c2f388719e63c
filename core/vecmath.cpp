/*
 * Scalar helpers, 3D point and vector arithmetic, 3x3 matrices and affine transformations, frames,
 * and planar quad, ray and segment geometry for the rest of the core. Functions write into
 * caller-supplied records and either return a value or a status code (TENDRIX_NO_ERROR or a named
 * error). Matrices are nine doubles in row-major order, and a frame maps to a matrix whose columns
 * are its tangent, normal and binormal. Compose, transpose and invert build their result in a
 * local before storing it, so their output may alias an input. Ray-quad intersection chains plane
 * fitting, projection, growth about the centroid, ray-plane intersection and a 2D bilinear
 * inversion.
 */
#include "vecmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Cap on Newton steps; once it is reached, solve_cubic_newton prints the coefficients and returns
// CONVERGENCE_ERROR with its last estimate.
const int NEWTON_MAX_ITERATIONS = 20;
// Coefficients of the cubic that fast_acos_poly evaluates; fast_acos multiplies it by a square
// root factor.
const double FAST_ACOS_C0 = 1.570758334;
const double FAST_ACOS_C1 = -0.212875075;
const double FAST_ACOS_C2 = 0.076897503;
const double FAST_ACOS_C3 = -0.02089233;
// The projected quad is enlarged by 1% about its centroid before the hit test, so a hit on an edge
// still inverts to s and t inside [0, 1].
const double QUAD_GROWTH = 1.01;
// Threshold for near_zero in the bilinear inversion; it picks the parallel-edge branches and sets
// aside near-vanishing denominators.
const double QUAD_LINEAR_TOLERANCE = 1e-4;
// A squared-length product D below this treats two segments as parallel; numerators below it are
// returned as an exact 0.
const double SEGMENT_PARALLEL_LIMIT = 1e-120;
// Continuation rows are padded by the label's width plus this, so their numbers line up under
// those after " rotate: ".
const int PRINT_ROW_INDENT = 9;  // strlen(" rotate: ")

// Horner form of C0 + C1·y + C2·y² + C3·y³; fast_acos only ever passes y in [0, 1], mirroring
// negative inputs.
double fast_acos_poly(double y) { return ((FAST_ACOS_C2 + FAST_ACOS_C3 * y) * y + FAST_ACOS_C1) * y + FAST_ACOS_C0; }

// Copies x, y and z so that a point's coordinates can go through the vector routines such as
// rotate_vector_internal.
void vec_from_point(C_VECTOR* out, const C_POINT* p) { set_vector(out, p->x, p->y, p->z); }

}  // namespace

/* Scalars */

int doubles_equal(double a, double b) { return !(std::fabs(a - b) >= TENDRIX_EPSILON); }

// Strict comparison: a difference exactly equal to eps is not within, so doubles_within(1.0, 1.5,
// 0.5) gives 0.
int doubles_within(double a, double b, double eps) { return eps > std::fabs(a - b); }

// Values of t outside [0, 1] extrapolate; t = 0 gives a and t = 1 gives b.
double lerp(double a, double b, double t) { return (b - a) * t + a; }

// No guard for a == b, which divides by zero and yields an infinity or NaN.
double inverse_lerp(double a, double b, double x) { return (x - a) / (b - a); }

double clamped_inverse_lerp(double a, double b, double x)
{
    double t = (x - a) / (b - a);
    // The negated comparison sends NaN to 0 as well; a == b == x gives 0/0 = NaN and so returns 0.
    if (!(t >= 0.0)) return 0.0;
    if (t > 1.0) return 1.0;
    return t;
}

double clamp_double(double x, double lo, double hi)
{
    // Written as !(x >= lo) so a NaN x returns lo rather than passing through.
    if (!(x >= lo)) return lo;
    if (x > hi) return hi;
    return x;
}

// Uses acos(x) ≈ sqrt(1 - x)·poly(x) for x >= 0 and pi - acos(-x) for negatives. For example, x =
// 0 gives C0 = 1.570758334, and x = 1 gives 0. Inputs beyond [-1, 1] make the square root NaN.
double fast_acos(double x)
{
    if (x >= 0.0) return std::sqrt(1.0 - x) * fast_acos_poly(x);
    return M_PI - std::sqrt(1.0 + x) * fast_acos_poly(-x);
}

// Newton iteration on a·t³ + b·t² + c·t + d, starting at t = 0.5. Each next point is clamped into
// [0, 1], but the value returned is the unclamped step h, so a root found may lie slightly outside
// that range.
int solve_cubic_newton(double* out, double a, double b, double c, double d, double tol)
{
    double t = 0.5;
    double h = t;
    for (int count = 0; count < NEWTON_MAX_ITERATIONS; ++count) {
        const double g = 3.0 * a * t * t + 2.0 * b * t + c;
        // A zero or NaN derivative stops the iteration and reports 0 as the root with
        // TENDRIX_NO_ERROR.
        if (g == 0.0 || std::isnan(g)) {
            *out = 0.0;
            return TENDRIX_NO_ERROR;
        }
        const double f = ((a * t + b) * t + c) * t + d;
        h = t - f / g;
        const double step = std::fabs(h - t);
        // Converged once a step is shorter than tol; a NaN step also ends the loop and returns h
        // as it stands.
        if (step < tol || std::isnan(step)) {
            *out = h;
            return TENDRIX_NO_ERROR;
        }
        t = clamp_double(h, 0.0, 1.0);
    }
    // After NEWTON_MAX_ITERATIONS steps, the last unclamped estimate is still written before
    // CONVERGENCE_ERROR is returned.
    std::printf("Newton's method failed to converge. a: %f, b: %f, c: %f, d: %f\n", a, b, c, d);
    *out = h;
    return CONVERGENCE_ERROR;
}

// On failure *out is NULL and MEMORY_ALLOCATION_ERROR is returned; a zero size may also come back
// NULL, depending on the C library's malloc.
int alloc_buffer(void** out, size_t bytes)
{
    *out = std::malloc(bytes);
    return *out == nullptr ? MEMORY_ALLOCATION_ERROR : TENDRIX_NO_ERROR;
}

/* Points and vectors */

void set_point(C_POINT* out, double x, double y, double z)
{
    // Only x, y and z are written and w keeps its old value; make_point is the variant that sets w
    // to 1.
    out->x = x;
    out->y = y;
    out->z = z;
}

C_POINT* make_point(C_POINT* out, double x, double y, double z)
{
    set_point(out, x, y, z);
    out->w = 1.0;
    return out;
}

void set_vector(C_VECTOR* out, double x, double y, double z)
{
    out->x = x;
    out->y = y;
    out->z = z;
}

C_VECTOR* make_vector(C_VECTOR* out, double x, double y, double z)
{
    set_vector(out, x, y, z);
    return out;
}

// memmove, so dst and src may overlap; three consecutive doubles are copied from src.
void copy_xyz(double* dst, const double* src) { std::memmove(dst, src, 3 * sizeof(double)); }

// Only x, y and z are checked; w is not.
int point_is_finite(const C_POINT* p) { return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z); }

// Ignores w, unlike points_within, which also compares w.
int points_equal(const C_POINT* a, const C_POINT* b)
{
    return doubles_equal(a->x, b->x) && doubles_equal(a->y, b->y) && doubles_equal(a->z, b->z);
}

int vectors_equal(const C_VECTOR* a, const C_VECTOR* b)
{
    return doubles_equal(a->x, b->x) && doubles_equal(a->y, b->y) && doubles_equal(a->z, b->z);
}

int vectors_within(const C_VECTOR* a, const C_VECTOR* b, double eps)
{
    return doubles_within(a->x, b->x, eps) && doubles_within(a->y, b->y, eps) && doubles_within(a->z, b->z, eps);
}

int points_within(const C_POINT* a, const C_POINT* b, double eps)
{
    return doubles_within(a->x, b->x, eps) && doubles_within(a->y, b->y, eps) && doubles_within(a->z, b->z, eps) &&
           doubles_within(a->w, b->w, eps);
}

// A count of zero or less compares nothing and returns 1.
int point_arrays_equal(const C_POINT* a, const C_POINT* b, int count)
{
    for (int i = 0; i < count; ++i)
        if (!points_equal(&a[i], &b[i])) return 0;
    return 1;
}

void add_points(C_POINT* out, const C_POINT* a, const C_POINT* b) { set_point(out, a->x + b->x, a->y + b->y, a->z + b->z); }

void add_vectors(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b)
{
    set_vector(out, a->x + b->x, a->y + b->y, a->z + b->z);
}

void add_vector_to_point(C_POINT* out, const C_POINT* p, const C_VECTOR* v)
{
    // Does nothing when any pointer is NULL; out's w is left as it was.
    if (out == nullptr || p == nullptr || v == nullptr) return;
    set_point(out, p->x + v->x, p->y + v->y, p->z + v->z);
}

void subtract_points(C_VECTOR* out, const C_POINT* a, const C_POINT* b)
{
    set_vector(out, a->x - b->x, a->y - b->y, a->z - b->z);
}

void subtract_vector_from_point(C_POINT* out, const C_POINT* p, const C_VECTOR* v)
{
    set_point(out, p->x - v->x, p->y - v->y, p->z - v->z);
}

void subtract_vectors(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b)
{
    set_vector(out, a->x - b->x, a->y - b->y, a->z - b->z);
}

void scale_point(C_POINT* out, const C_POINT* p, double s) { set_point(out, p->x * s, p->y * s, p->z * s); }

void scale_vector(C_VECTOR* out, const C_VECTOR* v, double s) { set_vector(out, v->x * s, v->y * s, v->z * s); }

void lerp_point(C_POINT* out, const C_POINT* a, const C_POINT* b, double t)
{
    set_point(out, lerp(a->x, b->x, t), lerp(a->y, b->y, t), lerp(a->z, b->z, t));
}

void lerp_vector(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b, double t)
{
    set_vector(out, lerp(a->x, b->x, t), lerp(a->y, b->y, t), lerp(a->z, b->z, t));
}

// Weights a at (u, v) = (0, 0), b at (0, 1), c at (1, 0) and d at (1, 1); they sum to 1. For
// example, u = 0.25 and v = 0.5 give wa = wb = 0.375 and wc = wd = 0.125.
void bilerp_vector(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b, const C_VECTOR* c, const C_VECTOR* d,
                   double u, double v)
{
    const double wa = (1.0 - u) * (1.0 - v), wb = (1.0 - u) * v, wc = u * (1.0 - v), wd = u * v;
    set_vector(out, a->x * wa + b->x * wb + c->x * wc + d->x * wd, a->y * wa + b->y * wb + c->y * wc + d->y * wd,
               a->z * wa + b->z * wb + c->z * wc + d->z * wd);
}

// Squares directly without the scaling of get_point_distance; it suits comparisons where only
// order matters.
double point_distance_squared(const C_POINT* a, const C_POINT* b)
{
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz;
}

double get_point_distance(const C_POINT* a, const C_POINT* b)
{
    // A NULL point gives distance 0.
    if (a == nullptr || b == nullptr) return 0.0;
    // hypot scales the components, so that neither squaring a far distance overflows nor
    // squaring a tiny one underflows.
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    // The sum carries NaN out as the result.
    if (std::isnan(dx) || std::isnan(dy) || std::isnan(dz)) return dx + dy + dz;
    if (std::isinf(dx) || std::isinf(dy) || std::isinf(dz)) {
        // The scaling divides by the largest component, which must not be infinite itself.
        if (!point_is_finite(a) || !point_is_finite(b)) return HUGE_VAL;
        // Finite coordinates whose difference overflows: their halves are exact and do not.
        return 2.0 * std::hypot(0.5 * a->x - 0.5 * b->x, 0.5 * a->y - 0.5 * b->y, 0.5 * a->z - 0.5 * b->z);
    }
    // The three-argument std::hypot scales internally and needs C++17.
    return std::hypot(dx, dy, dz);
}

double vector_length(const C_VECTOR* v) { return std::sqrt(dot_product(v, v)); }

// A zero-length vector divides 0 by 0, giving NaN components.
void normalize_vector(C_VECTOR* out, const C_VECTOR* v)
{
    const double length = vector_length(v);
    set_vector(out, v->x / length, v->y / length, v->z / length);
}

double dot_product(const C_VECTOR* a, const C_VECTOR* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

void cross_product(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b)
{
    out->x = a->y * b->z - a->z * b->y;
    out->y = a->z * b->x - a->x * b->z;
    out->z = a->x * b->y - a->y * b->x;
}

void project_vector_onto(C_VECTOR* out, const C_VECTOR* onto, const C_VECTOR* v)
{
    // Projection is v·onto / |onto|² times onto, so onto need not be unit length; a zero onto
    // gives NaN.
    scale_vector(out, onto, dot_product(v, onto) / dot_product(onto, onto));
}

// Subtracts (n·v)·n, which removes v's component along n only when n is unit length. With n = (2,
// 0, 0) and v = (1, 0, 0), d = 2 and the result is (-3, 0, 0).
void reject_vector(C_VECTOR* out, const C_VECTOR* n, const C_VECTOR* v)
{
    const double d = dot_product(n, v);
    set_vector(out, v->x - n->x * d, v->y - n->y * d, v->z - n->z * d);
}

double angle_between_vectors(const C_VECTOR* a, const C_VECTOR* b)
{
    C_VECTOR an, bn;
    normalize_vector(&an, a);
    normalize_vector(&bn, b);
    const double cosine = dot_product(&an, &bn);
    // A cosine rounded to ±1 or beyond is cut off before fast_acos, whose square root would
    // otherwise give NaN.
    if (cosine <= -1.0 || cosine >= 1.0) return 0.0;
    return fast_acos(cosine);
}

// Signed angle in (-pi, pi] from atan2 of (a×b)·axis and a·b; its sign follows the right-hand rule
// about axis.
double signed_angle_about_axis(const C_VECTOR* a, const C_VECTOR* b, const C_VECTOR* axis)
{
    if (doubles_equal(vector_length(axis), 0.0)) return 0.0;
    C_VECTOR an, bn, axisn, c;
    normalize_vector(&an, a);
    normalize_vector(&bn, b);
    normalize_vector(&axisn, axis);
    const double cosine = dot_product(&an, &bn);
    if (doubles_equal(cosine, 1.0)) return 0.0;
    cross_product(&c, &an, &bn);
    return std::atan2(dot_product(&axisn, &c), cosine);
}

// The z component of the 3D cross product; the inputs' z values are ignored.
double cross_product_2d(const C_VECTOR* a, const C_VECTOR* b) { return a->x * b->y - a->y * b->x; }

int point_left_of_line_2d(const C_POINT* a, const C_POINT* b, const C_POINT* p, double eps)
{
    C_VECTOR ab, ap;
    subtract_points(&ab, b, a);
    subtract_points(&ap, p, a);
    // Positive means p is counterclockwise from a→b in the xy-plane; eps lets points up to eps on
    // the right still count as left.
    return cross_product_2d(&ab, &ap) + eps >= 0.0;
}

int dominant_axis(const C_VECTOR* v)
{
    const double ax = std::fabs(v->x), ay = std::fabs(v->y), az = std::fabs(v->z);
    // Ties go to the later axis: (1, 1, 0) gives 1 and (1, 1, 1) gives 2.
    if (ax > ay && ax > az) return 0;
    if (ay > az) return 1;
    return 2;
}

void axis_to_vector(C_VECTOR* out, int axis)
{
    // Any value other than the five listed cases gives -Z.
    set_vector(out, 0.0, 0.0, 0.0);
    switch (axis) {
    case AXIS_POS_X: out->x = 1.0; break;
    case AXIS_POS_Y: out->y = 1.0; break;
    case AXIS_POS_Z: out->z = 1.0; break;
    case AXIS_NEG_X: out->x = -1.0; break;
    case AXIS_NEG_Y: out->y = -1.0; break;
    default: out->z = -1.0; break;
    }
}

/* Matrices and affine transformations */

void rotate_vector_internal(C_VECTOR* out, const C_ROTATION_MATRIX* m, const C_VECTOR* v)
{
    // Computes out = M·v with the matrix row-major. x, y and z are read before writing, so out may
    // be v itself, which transform_point relies on.
    const double* a = m->matrix;
    const double x = v->x, y = v->y, z = v->z;
    set_vector(out, a[0] * x + a[1] * y + a[2] * z, a[3] * x + a[4] * y + a[5] * z, a[6] * x + a[7] * y + a[8] * z);
}

void rotate_vector(C_VECTOR* out, const C_ROTATION_MATRIX* m, const C_VECTOR* v)
{
    // NULL-checked wrapper; with any NULL argument out is not written.
    if (out != nullptr && m != nullptr && v != nullptr) rotate_vector_internal(out, m, v);
}

void transform_point(C_POINT* out, const C_AFFINE_TRANSFORMATION* m, const C_POINT* p)
{
    // Computes p' = R·p + translation; out's w is not touched.
    if (out == nullptr || m == nullptr || p == nullptr) return;
    C_VECTOR v;
    vec_from_point(&v, p);
    rotate_vector_internal(&v, &m->matrix, &v);
    set_point(out, v.x + m->translation.x, v.y + m->translation.y, v.z + m->translation.z);
}

void copy_affine_transformation(C_AFFINE_TRANSFORMATION* dst, const C_AFFINE_TRANSFORMATION* src)
{
    if (dst == nullptr || src == nullptr) return;
    // memmove tolerates dst == src.
    std::memmove(dst, src, sizeof *dst);
}

void zero_affine_transformation(C_AFFINE_TRANSFORMATION* m) { std::memset(m, 0, sizeof *m); }

// The result applies first, then second: R = R2·R1 and t = R2·t1 + t2. Building it in a local lets
// out alias either input.
void compose_affine_transformations(C_AFFINE_TRANSFORMATION* out, const C_AFFINE_TRANSFORMATION* first,
                                    const C_AFFINE_TRANSFORMATION* second)
{
    C_AFFINE_TRANSFORMATION result;
    multiply_rotation_matrices(&result.matrix, &second->matrix, &first->matrix);
    rotate_vector_internal(&result.translation, &second->matrix, &first->translation);
    add_vectors(&result.translation, &result.translation, &second->translation);
    *out = result;
}

// out = a·b, with each entry being row i of a times column j of b. It writes out while still
// reading, so out must not alias a or b.
void multiply_rotation_matrices(C_ROTATION_MATRIX* out, const C_ROTATION_MATRIX* a, const C_ROTATION_MATRIX* b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out->matrix[3 * i + j] = a->matrix[3 * i] * b->matrix[j] + a->matrix[3 * i + 1] * b->matrix[3 + j] +
                                     a->matrix[3 * i + 2] * b->matrix[6 + j];
}

void transpose_rotation_matrix(C_ROTATION_MATRIX* out, const C_ROTATION_MATRIX* m)
{
    // Transposes through a temporary so that out may equal m.
    C_ROTATION_MATRIX t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.matrix[3 * i + j] = m->matrix[3 * j + i];
    *out = t;
}

double determinant_2x2(double a, double b, double c, double d) { return a * d - b * c; }

// Cofactor expansion along the first row.
double determinant_3x3(const C_ROTATION_MATRIX* m)
{
    const double* a = m->matrix;
    return a[0] * determinant_2x2(a[4], a[5], a[7], a[8]) - a[1] * determinant_2x2(a[3], a[5], a[6], a[8]) +
           a[2] * determinant_2x2(a[3], a[4], a[6], a[7]);
}

// Adjugate divided by the determinant, so it serves any invertible matrix and not only orthonormal
// ones; a determinant of 0 gives infinities or NaN.
void invert_rotation_matrix(C_ROTATION_MATRIX* out, const C_ROTATION_MATRIX* m)
{
    const double* a = m->matrix;
    const double det = determinant_3x3(m);
    C_ROTATION_MATRIX r;
    r.matrix[0] = determinant_2x2(a[4], a[5], a[7], a[8]) / det;
    r.matrix[1] = -determinant_2x2(a[1], a[2], a[7], a[8]) / det;
    r.matrix[2] = determinant_2x2(a[1], a[2], a[4], a[5]) / det;
    r.matrix[3] = -determinant_2x2(a[3], a[5], a[6], a[8]) / det;
    r.matrix[4] = determinant_2x2(a[0], a[2], a[6], a[8]) / det;
    r.matrix[5] = -determinant_2x2(a[0], a[2], a[3], a[5]) / det;
    r.matrix[6] = determinant_2x2(a[3], a[4], a[6], a[7]) / det;
    r.matrix[7] = -determinant_2x2(a[0], a[1], a[6], a[7]) / det;
    r.matrix[8] = determinant_2x2(a[0], a[1], a[3], a[4]) / det;
    *out = r;
}

// Inverse of x ↦ R·x + t is x ↦ R⁻¹·x − R⁻¹·t. With R the identity and t = (1, 2, 3), the inverse
// translation is (-1, -2, -3).
void invert_affine_transformation(C_AFFINE_TRANSFORMATION* out, const C_AFFINE_TRANSFORMATION* m)
{
    C_AFFINE_TRANSFORMATION r;
    invert_rotation_matrix(&r.matrix, &m->matrix);
    rotate_vector_internal(&r.translation, &r.matrix, &m->translation);
    scale_vector(&r.translation, &r.translation, -1.0);
    *out = r;
}

// Standard axis-angle matrix; the axis is normalized first, so any nonzero length works. A
// positive angle turns by the right-hand rule: axis z with angle pi/2 sends (1, 0, 0) to (0, 1, 0)
// through a[3] = z·s = 1.
void axis_angle_rotation_matrix(C_ROTATION_MATRIX* out, const C_VECTOR* axis, double angle)
{
    C_VECTOR n;
    normalize_vector(&n, axis);
    double s, c;
    sincos(angle, &s, &c);
    const double k = 1.0 - c;
    const double x = n.x, y = n.y, z = n.z;
    double* a = out->matrix;
    a[0] = c + x * x * k;
    a[1] = x * y * k - z * s;
    a[2] = x * z * k + y * s;
    a[3] = x * y * k + z * s;
    a[4] = c + y * y * k;
    a[5] = y * z * k - x * s;
    a[6] = x * z * k - y * s;
    a[7] = y * z * k + x * s;
    a[8] = c + z * z * k;
}

void rotate_vector_about_axis(C_VECTOR* out, const C_VECTOR* v, const C_VECTOR* axis, double angle)
{
    C_ROTATION_MATRIX m;
    axis_angle_rotation_matrix(&m, axis, angle);
    rotate_vector_internal(out, &m, v);
}

int rotation_matrices_equal(const C_ROTATION_MATRIX* a, const C_ROTATION_MATRIX* b)
{
    for (int i = 0; i < 9; ++i)
        if (!doubles_equal(a->matrix[i], b->matrix[i])) return 0;
    return 1;
}

void print_affine_transformation(const char* label, const C_AFFINE_TRANSFORMATION* m)
{
    const double* a = m->matrix.matrix;
    const int width = static_cast<int>(std::strlen(label));
    std::printf("%s rotate: %f %f %f\n", label, a[0], a[1], a[2]);
    // "%*s" pads an empty string to width + 9 columns, aligning the next rows under the first
    // row's numbers.
    std::printf("%*s%f %f %f\n", width + PRINT_ROW_INDENT, "", a[3], a[4], a[5]);
    std::printf("%*s%f %f %f\n", width + PRINT_ROW_INDENT, "", a[6], a[7], a[8]);
    // width + 1 spaces plus the eight characters of "trans:  " make the same width + 9 indent.
    std::printf("%*strans:  %f %f %f\n", width + 1, "", m->translation.x, m->translation.y, m->translation.z);
    std::fflush(stdout);
}

/* Frames */

void rotation_matrix_from_frame(C_ROTATION_MATRIX* out, const C_FRAME* frame)
{
    // Each axis becomes a column, so the matrix maps local x, y, z onto tangent, normal, binormal;
    // frame_axes_from_rotation_matrix reads the columns back.
    const C_VECTOR* axes[3] = {&frame->tangent, &frame->normal, &frame->binormal};
    for (int col = 0; col < 3; ++col) {
        out->matrix[col] = axes[col]->x;
        out->matrix[3 + col] = axes[col]->y;
        out->matrix[6 + col] = axes[col]->z;
    }
}

void frame_axes_from_rotation_matrix(C_FRAME* frame, const C_ROTATION_MATRIX* m)
{
    const double* a = m->matrix;
    set_vector(&frame->tangent, a[0], a[3], a[6]);
    set_vector(&frame->normal, a[1], a[4], a[7]);
    set_vector(&frame->binormal, a[2], a[5], a[8]);
}

void rotate_frame(C_FRAME* out, const C_ROTATION_MATRIX* m, const C_FRAME* in)
{
    // in and out may be the same frame, since each vector is read before being overwritten;
    // spline_param is not touched.
    rotate_vector_internal(&out->tangent, m, &in->tangent);
    rotate_vector_internal(&out->normal, m, &in->normal);
    rotate_vector_internal(&out->binormal, m, &in->binormal);
}

void rotate_frame_about_axis(C_FRAME* out, C_FRAME* in, C_VECTOR* axis, double angle)
{
    // Normalizes the axis and all three of in's axes in place, changing the caller's records,
    // before rotating.
    normalize_vector(axis, axis);
    normalize_vector(&in->tangent, &in->tangent);
    normalize_vector(&in->normal, &in->normal);
    normalize_vector(&in->binormal, &in->binormal);
    C_ROTATION_MATRIX m;
    axis_angle_rotation_matrix(&m, axis, angle);
    rotate_frame(out, &m, in);
}

int frames_equal(const C_FRAME* a, const C_FRAME* b, int compare_param)
{
    if (!vectors_equal(&a->tangent, &b->tangent) || !vectors_equal(&a->normal, &b->normal) ||
        !vectors_equal(&a->binormal, &b->binormal))
        return 0;
    // With compare_param 0, only the three axes decide.
    return !compare_param || doubles_equal(a->spline_param, b->spline_param);
}

/* Planes, quads, rays and segments */

int quad_plane(C_PLANE* out, const C_QUAD* quad)
{
    // The normal is the normalized cross product of the diagonals c1→c3 and c0→c2; the plane's
    // point is c0 moved by half of c3 − c1. A degenerate quad gives a NaN normal.
    C_VECTOR d31, d20, n;
    subtract_points(&d31, &quad->c3, &quad->c1);
    subtract_points(&d20, &quad->c2, &quad->c0);
    cross_product(&n, &d31, &d20);
    normalize_vector(&out->normal, &n);
    scale_vector(&d31, &d31, 0.5);
    // Copying c0 first gives the point c0's w, which add_vector_to_point leaves alone.
    out->point = quad->c0;
    add_vector_to_point(&out->point, &quad->c0, &d31);
    return TENDRIX_NO_ERROR;
}

double plane_signed_distance(const C_PLANE* plane, const C_POINT* p)
{
    C_VECTOR d;
    subtract_points(&d, p, &plane->point);
    return dot_product(&d, &plane->normal);
}

// Moves p along the normal by ((plane point − p)·n)·n; out keeps whatever w it already had.
int project_point_to_plane(C_POINT* out, const C_PLANE* plane, const C_POINT* p)
{
    C_VECTOR d, offset;
    subtract_points(&d, &plane->point, p);
    scale_vector(&offset, &plane->normal, dot_product(&d, &plane->normal));
    add_vector_to_point(out, p, &offset);
    return TENDRIX_NO_ERROR;
}

int project_quad_to_plane(C_QUAD* out, const C_QUAD* quad, const C_PLANE* plane)
{
    *out = *quad;
    project_point_to_plane(&out->c0, plane, &quad->c0);
    project_point_to_plane(&out->c1, plane, &quad->c1);
    project_point_to_plane(&out->c2, plane, &quad->c2);
    project_point_to_plane(&out->c3, plane, &quad->c3);
    return TENDRIX_NO_ERROR;
}

int quad_centroid(C_POINT* out, const C_QUAD* quad)
{
    // Plain average of the four corners; out's w is not written, which is why scale_quad sets c.w
    // first.
    set_point(out, (quad->c0.x + quad->c1.x + quad->c2.x + quad->c3.x) / 4.0,
              (quad->c0.y + quad->c1.y + quad->c2.y + quad->c3.y) / 4.0,
              (quad->c0.z + quad->c1.z + quad->c2.z + quad->c3.z) / 4.0);
    return TENDRIX_NO_ERROR;
}

// Moves each corner away from the centroid by factor, so 1.01 grows the quad by 1%; each corner
// keeps its own w.
int scale_quad(C_QUAD* out, const C_QUAD* quad, double factor)
{
    C_POINT c;
    c.w = 1.0;
    quad_centroid(&c, quad);
    const C_POINT* in[4] = {&quad->c0, &quad->c1, &quad->c2, &quad->c3};
    C_POINT* dst[4] = {&out->c0, &out->c1, &out->c2, &out->c3};
    for (int i = 0; i < 4; ++i) {
        C_VECTOR d;
        subtract_points(&d, in[i], &c);
        scale_vector(&d, &d, factor);
        dst[i]->w = in[i]->w;
        add_vector_to_point(dst[i], &c, &d);
    }
    return TENDRIX_NO_ERROR;
}

// Replaces each point with (p·ex, p·ey, 0), where ex is the unit direction c0→c1 and ey = ex ×
// normal, taking each point as a vector from the coordinate origin.
int flatten_points_to_quad(C_POINT* points, int count, const C_QUAD* quad)
{
    C_PLANE plane;
    quad_plane(&plane, quad);
    C_VECTOR ex, ey, edge;
    subtract_points(&edge, &quad->c1, &quad->c0);
    normalize_vector(&ex, &edge);
    cross_product(&ey, &ex, &plane.normal);
    for (int i = 0; i < count; ++i) {
        C_VECTOR p;
        vec_from_point(&p, &points[i]);
        set_point(&points[i], dot_product(&ex, &p), dot_product(&ey, &p), 0.0);
    }
    return TENDRIX_NO_ERROR;
}

// The hit lies on the line through origin; its signed distance is not checked, so a plane behind
// the origin also gives a hit. A cosine within TENDRIX_EPSILON of 0 returns RAY_PARALLEL_ERROR and
// leaves out unwritten.
int intersect_ray_plane(C_POINT* out, const C_PLANE* plane, const C_POINT* origin, const C_VECTOR* direction)
{
    C_VECTOR d, to_plane;
    normalize_vector(&d, direction);
    const double cosine = dot_product(&d, &plane->normal);
    if (doubles_equal(cosine, 0.0)) return RAY_PARALLEL_ERROR;
    subtract_points(&to_plane, &plane->point, origin);
    scale_vector(&d, &d, dot_product(&to_plane, &plane->normal) / cosine);
    add_vector_to_point(out, origin, &d);
    return TENDRIX_NO_ERROR;
}

namespace {

// 2D coordinates of a point with the dominant axis dropped.
struct Flat {
    double u;
    double v;
};

// drop comes from dominant_axis of the plane normal. Dropping the normal's largest component keeps
// the projected quad from collapsing to a line.
Flat flatten(const C_POINT* p, int drop)
{
    if (drop == 0) return {p->y, p->z};
    if (drop == 1) return {p->x, p->z};
    return {p->x, p->y};
}

double cross2(Flat a, Flat b) { return a.u * b.v - a.v * b.u; }
Flat sub2(Flat a, Flat b) { return {a.u - b.u, a.v - b.v}; }
// Closed interval: both 0 and 1 count.
int in_unit(double x) { return x >= 0.0 && x <= 1.0; }
int near_zero(double x) { return doubles_within(x, 0.0, QUAD_LINEAR_TOLERANCE); }

}  // namespace

// Finds the ray's hit on the quad's plane, then inverts the bilinear map of the 1%-grown quad in
// 2D to get s along c0→c1 and t along c0→c3. kind is 1 when the checked parameter lies in [0, 1],
// otherwise 0. An error from intersect_ray_plane returns early with out untouched.
int intersect_ray_quad(C_INTERSECTION* out, const C_POINT* origin, const C_VECTOR* direction, const C_QUAD* quad)
{
    C_PLANE plane;
    C_QUAD projected, cell;
    quad_plane(&plane, quad);
    project_quad_to_plane(&projected, quad, &plane);
    scale_quad(&cell, &projected, QUAD_GROWTH);

    C_POINT hit;
    hit.w = 1.0;
    const int code = intersect_ray_plane(&hit, &plane, origin, direction);
    if (code != TENDRIX_NO_ERROR) return code;

    const int drop = dominant_axis(&plane.normal);
    const Flat c0 = flatten(&cell.c0, drop), c1 = flatten(&cell.c1, drop), c2 = flatten(&cell.c2, drop),
               c3 = flatten(&cell.c3, drop), x = flatten(&hit, drop);
    // X = c0 + s·e + t·f + s·t·g
    const Flat e = sub2(c1, c0), f = sub2(c3, c0), g = {c0.u - c1.u + c2.u - c3.u, c0.v - c1.v + c2.v - c3.v};
    // h is the hit relative to c0, the left side of X − c0 = s·e + t·f + s·t·g.
    const Flat h = sub2(x, c0);
    double s = 0.0, t = 0.0;
    int kind = 0;

    if (near_zero(cross2(e, sub2(c2, c3)))) {
        // c0→c1 parallel to c3→c2: g is parallel to e, so crossing with e isolates t.
        const double t_denominator = cross2(f, e);
        // Crossing h = s·e + t·(f + s·g) with e removes every s term, leaving t = (h×e)/(f×e); a
        // near-zero denominator sets t to 0.
        t = near_zero(t_denominator) ? 0.0 : cross2(h, e) / t_denominator;
        const Flat along = {e.u + t * g.u, e.v + t * g.v};
        const Flat rest = {h.u - t * f.u, h.v - t * f.v};
        // With t known, s is the least-squares solution of rest = s·along: s = rest·along /
        // |along|².
        const double s_denominator = along.u * along.u + along.v * along.v;
        if (near_zero(s_denominator)) {
            s = 0.0;
            kind = 0;
        } else {
            s = (rest.u * along.u + rest.v * along.v) / s_denominator;
            kind = in_unit(s);
        }
    } else if (near_zero(cross2(sub2(c2, c1), f))) {
        // c0→c3 parallel to c1→c2: g is parallel to f, so crossing with f isolates s.
        const double s_denominator = cross2(e, f);
        // Mirror of the other branch: crossing with f removes the t terms, giving s = (h×f)/(e×f).
        s = near_zero(s_denominator) ? 0.0 : cross2(h, f) / s_denominator;
        const Flat along = {f.u + s * g.u, f.v + s * g.v};
        const Flat rest = {h.u - s * e.u, h.v - s * e.v};
        const double t_denominator = along.u * along.u + along.v * along.v;
        if (near_zero(t_denominator)) {
            t = 0.0;
            kind = 0;
        } else {
            t = (rest.u * along.u + rest.v * along.v) / t_denominator;
            kind = in_unit(t);
        }
    } else {
        // Eliminating t gives a quadratic in s: (g×e)s² + (g×h... ) — written as A s² + B s + C = 0.
        const double a = cross2(g, e);
        const double b = cross2(f, e) + cross2(h, g);
        const double c = cross2(h, f);
        const double discriminant = b * b - 4.0 * a * c;
        // A negative, zero or NaN discriminant reports no hit with s = t = 0.
        if (!(discriminant > 0.0)) {
            s = t = 0.0;
            kind = 0;
        } else {
            const double root = std::sqrt(discriminant);
            double s1, s2;
            // With a near zero the equation is close to linear, so b·s + c = 0 is used for both
            // roots.
            if (near_zero(a)) {
                s1 = s2 = -c / b;
            } else {
                s1 = (-b - root) / (2.0 * a);
                s2 = (-b + root) / (2.0 * a);
                if (s1 > s2) std::swap(s1, s2);
            }
            // The smaller root wins if it lies in [0, 1]; otherwise the larger root is taken
            // whether or not it lies in range.
            s = in_unit(s1) ? s1 : s2;
            const double first = f.u + s * g.u;
            // t is solved from whichever component of f + s·g is not near zero, to avoid dividing
            // by almost nothing.
            if (!near_zero(first))
                t = (h.u - s * e.u) / first;
            else
                t = (h.v - s * e.v) / (f.v + s * g.v);
            kind = in_unit(t);
        }
    }
    out->kind = kind;
    out->s = s;
    out->t = t;
    return TENDRIX_NO_ERROR;
}

int make_segment(C_SEGMENT* out, const C_POINT* a, const C_POINT* b)
{
    out->start = *a;
    out->end = *b;
    return TENDRIX_NO_ERROR;
}

// Unclamped projection parameter of p on the line a→b: 0 at a and 1 at b. A zero-length segment
// gives NaN.
double segment_param(const C_POINT* a, const C_POINT* b, const C_POINT* p)
{
    C_VECTOR ab, ap;
    subtract_points(&ab, b, a);
    subtract_points(&ap, p, a);
    return dot_product(&ap, &ab) / dot_product(&ab, &ab);
}

double clamped_segment_param(const C_POINT* a, const C_POINT* b, const C_POINT* p)
{
    return clamp_double(segment_param(a, b, p), 0.0, 1.0);
}

void closest_point_on_segment(C_POINT* out, const C_POINT* a, const C_POINT* b, const C_POINT* p)
{
    lerp_point(out, a, b, clamped_segment_param(a, b, p));
}

// Works in the xy-plane only. kind 2 marks collinear lines (parallel, with second's start on
// first's line) whether or not the segments overlap. kind 0 marks parallel lines or a crossing
// outside either segment, and kind 1 a crossing within both. In the parallel cases s, t and point
// are not written.
int intersect_segments_2d(C_INTERSECTION* out, const C_SEGMENT* first, const C_SEGMENT* second)
{
    C_VECTOR da, db, w;
    subtract_points(&da, &first->end, &first->start);
    subtract_points(&db, &second->end, &second->start);
    subtract_points(&w, &second->start, &first->start);
    const double denom = cross_product_2d(&da, &db);
    if (denom == 0.0) {
        out->kind = cross_product_2d(&da, &w) == 0.0 ? 2 : 0;
        return TENDRIX_NO_ERROR;
    }
    // For first (0,0)→(2,0) and second (1,-1)→(1,1): da = (2,0), db = (0,2), w = (1,-1) and denom
    // = 4. w×db = 2 and w×da = 2, so s = t = 0.5 and the point is (1, 0).
    out->s = cross_product_2d(&w, &db) / denom;
    out->t = cross_product_2d(&w, &da) / denom;
    if (in_unit(out->s) && in_unit(out->t)) {
        out->kind = 1;
        lerp_point(&out->point, &first->start, &first->end, out->s);
    } else {
        out->kind = 0;
    }
    return TENDRIX_NO_ERROR;
}

// Closest-point parameters of two segments, kept as numerator/denominator pairs so each clamp can
// reset one parameter and recompute the other. D = |u|²|v|² − (u·v)² is 0 for parallel segments.
// For those, s is fixed at 0 and DEGENERATE_SEGMENT_ERROR is returned, though both parameters are
// still written.
int closest_segment_params(double* s_out, double* t_out, const C_SEGMENT* first, const C_SEGMENT* second)
{
    C_VECTOR u, v, w;
    subtract_points(&u, &first->end, &first->start);
    subtract_points(&v, &second->end, &second->start);
    subtract_points(&w, &first->start, &second->start);
    const double a = dot_product(&u, &u), b = dot_product(&u, &v), c = dot_product(&v, &v);
    const double d = dot_product(&u, &w), e = dot_product(&v, &w);
    const double D = a * c - b * b;
    double sN, sD, tN, tD;
    int code;
    if (D < SEGMENT_PARALLEL_LIMIT) {
        code = DEGENERATE_SEGMENT_ERROR;
        sN = 0.0;
        sD = 1.0;
        tN = e;
        tD = c;
    } else {
        code = TENDRIX_NO_ERROR;
        sD = tD = D;
        sN = b * e - c * d;
        tN = a * e - b * d;
        // Clamping s to an end changes the best t: s = 0 gives t = e/c, and s = 1 gives t = (e +
        // b)/c.
        if (sN < 0.0) {
            sN = 0.0;
            tN = e;
            tD = c;
        } else if (sN > sD) {
            sN = sD;
            tN = e + b;
            tD = c;
        }
    }
    // Clamping t to 0 makes s = −d/a, and clamping t to 1 makes s = (b − d)/a, each clamped in
    // turn to [0, 1].
    if (tN < 0.0) {
        tN = 0.0;
        if (-d < 0.0) {
            sN = 0.0;
        } else if (-d > a) {
            sN = sD;
        } else {
            sN = -d;
            sD = a;
        }
    } else if (tN > tD) {
        tN = tD;
        const double r = b - d;
        if (r < 0.0) {
            sN = 0.0;
        } else if (r > a) {
            sN = sD;
        } else {
            sN = r;
            sD = a;
        }
    }
    *s_out = std::fabs(sN) < SEGMENT_PARALLEL_LIMIT ? 0.0 : sN / sD;
    *t_out = std::fabs(tN) < SEGMENT_PARALLEL_LIMIT ? 0.0 : tN / tD;
    return code;
}

// Distance between the two closest points. The code from closest_segment_params is passed through,
// so DEGENERATE_SEGMENT_ERROR still comes with a distance written.
int segment_distance(double* out, const C_SEGMENT* first, const C_SEGMENT* second)
{
    double s, t;
    const int code = closest_segment_params(&s, &t, first, second);
    C_POINT p, q;
    lerp_point(&p, &first->start, &first->end, s);
    lerp_point(&q, &second->start, &second->end, t);
    *out = get_point_distance(&p, &q);
    return code;
}

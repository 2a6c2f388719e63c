#pragma once
// Scalar, point, vector, matrix, frame, plane, quad, ray and segment math of the core.
// Free functions on the records of records.h; output arguments come first.
#include "export.h"
#include "records.h"

#include <cstddef>
#include <cstdio>

// Two doubles are equal when they differ by less than this (a NaN difference counts as equal).
#define TENDRIX_EPSILON 1e-7

// Four corners in cyclic order around a face: c0-c2 and c1-c3 are the diagonals.
struct C_QUAD {
    C_POINT c0;
    C_POINT c1;
    C_POINT c2;
    C_POINT c3;
};

struct C_SEGMENT {
    C_POINT start;
    C_POINT end;
};

// kind: segments 0 none, 1 crossing within both, 2 collinear; ray and quad 1 inside, 0 outside.
struct C_INTERSECTION {
    int32_t kind;
    C_POINT point;
    double s;
    double t;
};

static_assert(sizeof(C_QUAD) == 128, "C_QUAD layout");
static_assert(sizeof(C_SEGMENT) == 64, "C_SEGMENT layout");
static_assert(sizeof(C_INTERSECTION) == 56 && offsetof(C_INTERSECTION, point) == 8 &&
                  offsetof(C_INTERSECTION, s) == 40 && offsetof(C_INTERSECTION, t) == 48,
              "C_INTERSECTION layout");

enum { AXIS_POS_X = 0, AXIS_POS_Y = 1, AXIS_POS_Z = 2, AXIS_NEG_X = 3, AXIS_NEG_Y = 4, AXIS_NEG_Z = 5 };

// Scalars
int doubles_equal(double a, double b);
int doubles_within(double a, double b, double eps);
double lerp(double a, double b, double t);
double inverse_lerp(double a, double b, double x);
double clamped_inverse_lerp(double a, double b, double x);
double clamp_double(double x, double lo, double hi);
double fast_acos(double x);
int solve_cubic_newton(double* out, double a, double b, double c, double d, double tol);
int alloc_buffer(void** out, size_t bytes);

// Points and vectors
void set_point(C_POINT* out, double x, double y, double z);
C_POINT* make_point(C_POINT* out, double x, double y, double z);
void set_vector(C_VECTOR* out, double x, double y, double z);
C_VECTOR* make_vector(C_VECTOR* out, double x, double y, double z);
void copy_xyz(double* dst, const double* src);
// 1 when x, y and z are all finite (neither NaN nor infinite).
int point_is_finite(const C_POINT* p);
int points_equal(const C_POINT* a, const C_POINT* b);
int vectors_equal(const C_VECTOR* a, const C_VECTOR* b);
int vectors_within(const C_VECTOR* a, const C_VECTOR* b, double eps);
// x, y, z and w each within eps of the other's (below it, strictly).
int points_within(const C_POINT* a, const C_POINT* b, double eps);
int point_arrays_equal(const C_POINT* a, const C_POINT* b, int count);
void add_points(C_POINT* out, const C_POINT* a, const C_POINT* b);
void add_vectors(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b);
TENDRIX_EXPORT void add_vector_to_point(C_POINT* out, const C_POINT* p, const C_VECTOR* v);
void subtract_points(C_VECTOR* out, const C_POINT* a, const C_POINT* b);
void subtract_vector_from_point(C_POINT* out, const C_POINT* p, const C_VECTOR* v);
void subtract_vectors(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b);
void scale_point(C_POINT* out, const C_POINT* p, double s);
void scale_vector(C_VECTOR* out, const C_VECTOR* v, double s);
void lerp_point(C_POINT* out, const C_POINT* a, const C_POINT* b, double t);
void lerp_vector(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b, double t);
void bilerp_vector(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b, const C_VECTOR* c, const C_VECTOR* d,
                   double u, double v);
double point_distance_squared(const C_POINT* a, const C_POINT* b);
// The distance without overflow or underflow on the way: finite for any two finite points
// less than the largest double apart, and not 0 for two distinct points. w is ignored.
TENDRIX_EXPORT double get_point_distance(const C_POINT* a, const C_POINT* b);
double vector_length(const C_VECTOR* v);
void normalize_vector(C_VECTOR* out, const C_VECTOR* v);
double dot_product(const C_VECTOR* a, const C_VECTOR* b);
void cross_product(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b);
void project_vector_onto(C_VECTOR* out, const C_VECTOR* onto, const C_VECTOR* v);
void reject_vector(C_VECTOR* out, const C_VECTOR* n, const C_VECTOR* v);
double angle_between_vectors(const C_VECTOR* a, const C_VECTOR* b);
double signed_angle_about_axis(const C_VECTOR* a, const C_VECTOR* b, const C_VECTOR* axis);
double cross_product_2d(const C_VECTOR* a, const C_VECTOR* b);
int point_left_of_line_2d(const C_POINT* a, const C_POINT* b, const C_POINT* p, double eps);
int dominant_axis(const C_VECTOR* v);
void axis_to_vector(C_VECTOR* out, int axis);

// Matrices and affine transformations (column-vector convention: m·v)
TENDRIX_EXPORT void rotate_vector(C_VECTOR* out, const C_ROTATION_MATRIX* m, const C_VECTOR* v);
void rotate_vector_internal(C_VECTOR* out, const C_ROTATION_MATRIX* m, const C_VECTOR* v);
TENDRIX_EXPORT void transform_point(C_POINT* out, const C_AFFINE_TRANSFORMATION* m, const C_POINT* p);
// transform_point's arithmetic without its checks, inline for per-point loops; p is taken by
// value, so out may be the point itself.
inline void transform_point_inline(C_POINT* out, const C_AFFINE_TRANSFORMATION* m, C_POINT p)
{
    const double* a = m->matrix.matrix;
    const double x = a[0] * p.x + a[1] * p.y + a[2] * p.z;
    const double y = a[3] * p.x + a[4] * p.y + a[5] * p.z;
    const double z = a[6] * p.x + a[7] * p.y + a[8] * p.z;
    out->x = x + m->translation.x;
    out->y = y + m->translation.y;
    out->z = z + m->translation.z;
}
TENDRIX_EXPORT void copy_affine_transformation(C_AFFINE_TRANSFORMATION* dst, const C_AFFINE_TRANSFORMATION* src);
void zero_affine_transformation(C_AFFINE_TRANSFORMATION* m);
void compose_affine_transformations(C_AFFINE_TRANSFORMATION* out, const C_AFFINE_TRANSFORMATION* first,
                                    const C_AFFINE_TRANSFORMATION* second);
void multiply_rotation_matrices(C_ROTATION_MATRIX* out, const C_ROTATION_MATRIX* a, const C_ROTATION_MATRIX* b);
void transpose_rotation_matrix(C_ROTATION_MATRIX* out, const C_ROTATION_MATRIX* m);
double determinant_2x2(double a, double b, double c, double d);
double determinant_3x3(const C_ROTATION_MATRIX* m);
void invert_rotation_matrix(C_ROTATION_MATRIX* out, const C_ROTATION_MATRIX* m);
void invert_affine_transformation(C_AFFINE_TRANSFORMATION* out, const C_AFFINE_TRANSFORMATION* m);
void axis_angle_rotation_matrix(C_ROTATION_MATRIX* out, const C_VECTOR* axis, double angle);
void rotate_vector_about_axis(C_VECTOR* out, const C_VECTOR* v, const C_VECTOR* axis, double angle);
int rotation_matrices_equal(const C_ROTATION_MATRIX* a, const C_ROTATION_MATRIX* b);
void print_affine_transformation(const char* label, const C_AFFINE_TRANSFORMATION* m);

// Frames
void rotation_matrix_from_frame(C_ROTATION_MATRIX* out, const C_FRAME* frame);
void frame_axes_from_rotation_matrix(C_FRAME* frame, const C_ROTATION_MATRIX* m);
void rotate_frame(C_FRAME* out, const C_ROTATION_MATRIX* m, const C_FRAME* in);
void rotate_frame_about_axis(C_FRAME* out, C_FRAME* in, C_VECTOR* axis, double angle);
int frames_equal(const C_FRAME* a, const C_FRAME* b, int compare_param);

// Planes, quads, rays and segments
int quad_plane(C_PLANE* out, const C_QUAD* quad);
double plane_signed_distance(const C_PLANE* plane, const C_POINT* p);
int project_point_to_plane(C_POINT* out, const C_PLANE* plane, const C_POINT* p);
int project_quad_to_plane(C_QUAD* out, const C_QUAD* quad, const C_PLANE* plane);
int scale_quad(C_QUAD* out, const C_QUAD* quad, double factor);
int quad_centroid(C_POINT* out, const C_QUAD* quad);
int flatten_points_to_quad(C_POINT* points, int count, const C_QUAD* quad);
int intersect_ray_plane(C_POINT* out, const C_PLANE* plane, const C_POINT* origin, const C_VECTOR* direction);
int intersect_ray_quad(C_INTERSECTION* out, const C_POINT* origin, const C_VECTOR* direction, const C_QUAD* quad);
int make_segment(C_SEGMENT* out, const C_POINT* a, const C_POINT* b);
double segment_param(const C_POINT* a, const C_POINT* b, const C_POINT* p);
double clamped_segment_param(const C_POINT* a, const C_POINT* b, const C_POINT* p);
void closest_point_on_segment(C_POINT* out, const C_POINT* a, const C_POINT* b, const C_POINT* p);
int intersect_segments_2d(C_INTERSECTION* out, const C_SEGMENT* first, const C_SEGMENT* second);
int closest_segment_params(double* s_out, double* t_out, const C_SEGMENT* first, const C_SEGMENT* second);
int segment_distance(double* out, const C_SEGMENT* first, const C_SEGMENT* second);

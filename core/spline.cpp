/*
 * Holds a spline of cubic Bezier segments over one parameter u in [0, 1], where u picks segment
 * floor(n*u) and a local parameter inside it, and answers points, tangents, arc lengths and
 * length-to-parameter inversions. Every array a record holds is released through the owned-array
 * registry, which frees only arrays the core allocated and reports a byte size of 0 for the rest.
 * Three optional caches speed up reads: a point cache sampled evenly in u and filled in parallel,
 * a cumulative length cache, and a reverse length cache per segment. build_spline_length_cache
 * must run before build_spline_reverse_length_caches, which refuses to run without it.
 * prepare_spline_for_shared_reads builds ahead of time what a later point read would otherwise
 * build on the record.
 */
#include "spline.h"

#include "bezier.h"
#include "owned_arrays.h"
#include "parallel.h"
#include "vecmath.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The bisection on arc length gives up after this many halvings and returns 0.
const int ARC_LENGTH_ITERATIONS = 100;
// Tolerance of the exact inversion that stands in for the fast one on a spline without
// reverse length caches (one its caller built through the exported functions only).
const double REVERSE_FALLBACK_TOLERANCE = 1e-11;

// Lets the bisection below run over either the interpolated lengths or the exact ones.
typedef double (*LengthAtParamFn)(C_PIECEWISE_SPLINE* spline, double u);

// Adapts the const cached lookup to the non-const signature that LengthAtParamFn requires.
double cached_length_at(C_PIECEWISE_SPLINE* spline, double u) { return get_spline_length_at_param_cached(spline, u); }

// Bisects u in (0, 1): it starts at 0.5 with a step of 0.25, moves up when the target is at or
// past the sampled length and down otherwise, and halves the step each time. With a total of 8 and
// a target of 6 on a spline of even speed, u=0.5 gives 4, so u moves to 0.75 and the step becomes
// 0.125.
double param_at_length(C_PIECEWISE_SPLINE* spline, double length, double tol, LengthAtParamFn length_at)
{
    const double total = length_at(spline, 1.0);
    // A target within tol of the total, or past it, maps to the end. With every length 0 (no
    // length cache on the cached path), any target above -tol returns 1 here.
    if (total - length < tol) return 1.0;
    if (length < tol) return 0.0;
    double u = 0.5;
    double step = 0.25;
    double previous = -1.0;
    for (int i = 0; i < ARC_LENGTH_ITERATIONS; ++i) {
        const double l = length_at(spline, u);
        // Stops once two successive samples agree within tol, which means the step has grown too
        // small to move the length. It does not test whether the target itself was hit. The first
        // pass cannot stop here because previous starts at -1.
        if (doubles_within(l, previous, tol)) return u;
        u = length >= l ? u + step : u - step;
        step *= 0.5;
        previous = l;
    }
    // Reached only if 100 halvings never settle.
    return 0.0;
}

// Each task writes only its own entry, index, which sits at u = index/(size-1). The caller
// guarantees a size of at least 2, so the division is never by zero. The lock callbacks go unused.
void point_cache_task(int index, void* user_data, void*, ParallelForLockFn, ParallelForLockFn)
{
    C_PIECEWISE_SPLINE* spline = static_cast<C_PIECEWISE_SPLINE*>(user_data);
    const double u = static_cast<double>(index) / (spline->point_cache_size - 1);
    get_spline_point_exact(&spline->point_cache[index], spline, u);
}

// Allocates count records of size bytes for a record to own and copies them from src; NULL on
// failure.
void* duplicate_array(const void* src, size_t size, int count)
{
    // Callers pass only a positive count, so size*count is the byte total of the live records.
    void* copy = owned_array_alloc(size * count);
    if (copy != NULL) memcpy(copy, src, size * count);
    return copy;
}

// A NULL array is absent whatever its count says.
int present_count(const void* array, int count) { return array != NULL && count > 0 ? count : 0; }

// Releases a record's array when the core allocated it and forgets it either way: an array the
// caller set stays the caller's.
template <typename T>
void release_array(T** array)
{
    owned_array_free(*array);
    *array = NULL;
}

// A segment array with the reverse length caches the core built into it. Of an array the core
// allocated, only the segments it was allocated with are visited, whatever count says now.
void release_segments(C_CUBIC_BEZIER** beziers, int count)
{
    // Arrays the caller set report 0 bytes, so every one of their count segments is visited. A
    // core array is visited only up to the number it was allocated with. For example, 4 allocated
    // segments with count raised to 6 visits 4.
    if (*beziers == NULL) return;
    const size_t bytes = owned_array_bytes(*beziers);
    const size_t allocated = bytes / sizeof(C_CUBIC_BEZIER);
    const int visited = bytes > 0 && allocated < static_cast<size_t>(count > 0 ? count : 0)
                            ? static_cast<int>(allocated)
                            : count;
    for (int i = 0; i < visited; ++i) free_bezier_cache(&(*beziers)[i]);
    release_array(beziers);
}

// Prints a 3x3 matrix as three rows: the first format is used for row 0 and the rest format for
// rows 1 and 2. Each format takes the prefix and then three doubles.
void print_rows(FILE* stream, const char* prefix, const char* first, const char* rest,
                const C_ROTATION_MATRIX* m)
{
    fprintf(stream, first, prefix, m->matrix[0], m->matrix[1], m->matrix[2]);
    fflush(stream);
    fprintf(stream, rest, prefix, m->matrix[3], m->matrix[4], m->matrix[5]);
    fflush(stream);
    fprintf(stream, rest, prefix, m->matrix[6], m->matrix[7], m->matrix[8]);
    fflush(stream);
}

}  // namespace

// Safe on NULL, and requires both the array and a count of at least one.
int spline_has_segments(const C_PIECEWISE_SPLINE* spline)
{
    return spline != NULL && spline->beziers != NULL && spline->num_beziers >= 1;
}

// Zeroes only counts and pointers. The world matrices and other plain fields stay as they were.
// Run it before free_spline or set_spline_beziers on fresh storage, because both of those read the
// pointers and counts.
int init_spline(C_PIECEWISE_SPLINE* spline)
{
    if (spline == NULL) return MISSING_DATA_ERROR;
    spline->num_beziers = 0;
    spline->beziers = NULL;
    spline->cache_points = 0;
    spline->point_cache_size = 0;
    spline->length_cache_size = 0;
    spline->point_cache = NULL;
    spline->length_cache = NULL;
    spline->num_bones = 0;
    spline->bone_start_params = NULL;
    spline->num_joint_frame_adjustments = 0;
    spline->joint_frame_adjustments = NULL;
    spline->num_frame_data = 0;
    spline->frame_data_list = NULL;
    spline->frame_cache_size = 0;
    spline->frame_cache = NULL;
    spline->volume_tree.tree = NULL;
    spline->volume_tree.tree_size = 0;
    return TENDRIX_NO_ERROR;
}

// Every pointer ends NULL, but only num_beziers and num_joint_frame_adjustments are reset. The
// other counts keep their values, which is why the readers go through present_count.
void free_spline(C_PIECEWISE_SPLINE* spline)
{
    if (spline == NULL) return;
    release_segments(&spline->beziers, spline->num_beziers);
    release_array(&spline->point_cache);
    release_array(&spline->length_cache);
    release_array(&spline->bone_start_params);
    release_array(&spline->joint_frame_adjustments);
    release_array(&spline->frame_data_list);
    release_array(&spline->frame_cache);
    release_array(&spline->volume_tree.tree);
    spline->num_beziers = 0;
    spline->num_joint_frame_adjustments = 0;
}

// dst is treated as raw storage: its former contents are overwritten, not released. Every pointer
// is nulled right after the byte copy, so a failure path that calls free_spline(dst) never touches
// src's arrays.
int copy_spline(C_PIECEWISE_SPLINE* dst, const C_PIECEWISE_SPLINE* src)
{
    memcpy(dst, src, sizeof(C_PIECEWISE_SPLINE));
    dst->beziers = NULL;
    dst->point_cache = NULL;
    dst->length_cache = NULL;
    dst->bone_start_params = NULL;
    dst->joint_frame_adjustments = NULL;
    dst->frame_data_list = NULL;
    dst->frame_cache = NULL;
    dst->volume_tree.tree = NULL;

    if (src->num_beziers > 0 && src->beziers != NULL) {
        dst->beziers = static_cast<C_CUBIC_BEZIER*>(owned_array_alloc(sizeof(C_CUBIC_BEZIER) * src->num_beziers));
        if (dst->beziers == NULL) {
            // Here dst->beziers is NULL, so free_spline skips the segments and releases nothing
            // else.
            free_spline(dst);
            return MEMORY_ALLOCATION_ERROR;
        }
        // Every segment starts without a cache, so a failure part-way frees only what was copied.
        init_beziers(dst->beziers, src->num_beziers);
        for (int i = 0; i < src->num_beziers; ++i) {
            const int code = copy_bezier(&dst->beziers[i], &src->beziers[i]);
            if (code != TENDRIX_NO_ERROR) {
                free_spline(dst);
                return code;
            }
        }
    }

    // Flat arrays are duplicated byte for byte. One that src lacks stays NULL in dst while keeping
    // src's count from the byte copy.
    struct ArrayCopy {
        void** dst;
        const void* src;
        size_t size;
        int count;
    } arrays[] = {
        {reinterpret_cast<void**>(&dst->point_cache), src->point_cache, sizeof(C_POINT), src->point_cache_size},
        {reinterpret_cast<void**>(&dst->length_cache), src->length_cache, sizeof(double), src->length_cache_size},
        {reinterpret_cast<void**>(&dst->bone_start_params), src->bone_start_params, sizeof(double), src->num_bones},
        {reinterpret_cast<void**>(&dst->joint_frame_adjustments), src->joint_frame_adjustments, sizeof(double),
         src->num_joint_frame_adjustments},
        {reinterpret_cast<void**>(&dst->frame_data_list), src->frame_data_list, sizeof(C_FRAME_DATA),
         src->num_frame_data},
        {reinterpret_cast<void**>(&dst->frame_cache), src->frame_cache, sizeof(C_FRAME), src->frame_cache_size},
        {reinterpret_cast<void**>(&dst->volume_tree.tree), src->volume_tree.tree, sizeof(C_BOX_TREE_NODE),
         src->volume_tree.tree_size},
    };
    for (const ArrayCopy& a : arrays) {
        if (a.count <= 0 || a.src == NULL) continue;
        *a.dst = duplicate_array(a.src, a.size, a.count);
        // free_spline releases the segments and every array duplicated before this one.
        if (*a.dst == NULL) {
            free_spline(dst);
            return MEMORY_ALLOCATION_ERROR;
        }
    }
    return TENDRIX_NO_ERROR;
}

// Copies the caller's segments into a new core-owned array. The old segments are released only
// after allocation succeeds, so an error leaves the spline unchanged. The point, length and volume
// caches are not touched here.
int set_spline_beziers(C_PIECEWISE_SPLINE* spline, const C_CUBIC_BEZIER* beziers, int count)
{
    if (spline == NULL || beziers == NULL) return MISSING_DATA_ERROR;
    if (count < 1) return PARAMETER_OUT_OF_RANGE_ERROR;
    C_CUBIC_BEZIER* array =
        static_cast<C_CUBIC_BEZIER*>(owned_array_alloc(sizeof(C_CUBIC_BEZIER) * static_cast<size_t>(count)));
    if (array == NULL) return MEMORY_ALLOCATION_ERROR;
    memcpy(array, beziers, sizeof(C_CUBIC_BEZIER) * static_cast<size_t>(count));
    // The caller's reverse length caches stay the caller's: the spline would otherwise free
    // them (or whatever a foreign caller left in the field) along with its own arrays.
    for (int i = 0; i < count; ++i) {
        array[i].reverse_length_cache = NULL;
        array[i].reverse_length_cache_size = 0;
    }
    // The segments set before, with the caches built into them, are replaced whole.
    release_segments(&spline->beziers, spline->num_beziers);
    spline->beziers = array;
    spline->num_beziers = count;
    return TENDRIX_NO_ERROR;
}

// Byte copy of one frame record. It does nothing if either pointer is NULL.
void copy_frame_data(C_FRAME_DATA* dst, const C_FRAME_DATA* src)
{
    if (dst != NULL && src != NULL) memcpy(dst, src, sizeof(C_FRAME_DATA));
}

// Exact field-by-field comparison. Neither pointer may be NULL.
int frame_data_equal(const C_FRAME_DATA* a, const C_FRAME_DATA* b)
{
    return doubles_equal(a->twist, b->twist) && doubles_equal(a->bulge, b->bulge) &&
           doubles_equal(a->param, b->param) && frames_equal(&a->frame, &b->frame, 0) &&
           vectors_equal(&a->axis, &b->axis) && rotation_matrices_equal(&a->joint_scale, &b->joint_scale) &&
           a->is_joint == b->is_joint && a->use_transform_twist == b->use_transform_twist &&
           a->inherit_twist == b->inherit_twist;
}

// Whether both splines hold as many segments and frame data, given back through the counts.
static int same_counts(const C_PIECEWISE_SPLINE* a, const C_PIECEWISE_SPLINE* b, int* beziers, int* frame_data)
{
    // A NULL on either side counts as unequal, so two NULLs are unequal too.
    if (a == NULL || b == NULL) return 0;
    // A freed array keeps its count (free_spline leaves most counts), so only present arrays count.
    *beziers = present_count(a->beziers, a->num_beziers);
    *frame_data = present_count(a->frame_data_list, a->num_frame_data);
    return *beziers == present_count(b->beziers, b->num_beziers) &&
           *frame_data == present_count(b->frame_data_list, b->num_frame_data);
}

// Compares only segments and frame data. Caches, bones, joint adjustments, matrices and volume
// trees are ignored, so two splines that differ only in point_cache_size compare equal.
int splines_equal(const C_PIECEWISE_SPLINE* a, const C_PIECEWISE_SPLINE* b)
{
    int beziers = 0, frame_data = 0;
    if (!same_counts(a, b, &beziers, &frame_data)) return 0;
    for (int i = 0; i < beziers; ++i) {
        if (!beziers_equal(&a->beziers[i], &b->beziers[i])) return 0;
    }
    for (int i = 0; i < frame_data; ++i) {
        if (!frame_data_equal(&a->frame_data_list[i], &b->frame_data_list[i])) return 0;
    }
    return 1;
}

// Tolerant counterpart of frame_data_equal. The frame is compared only through its tangent, normal
// and binormal, and joint_scale element by element.
static int frame_data_within(const C_FRAME_DATA* a, const C_FRAME_DATA* b, double tolerance)
{
    for (int i = 0; i < 9; ++i)
        if (!doubles_within(a->joint_scale.matrix[i], b->joint_scale.matrix[i], tolerance)) return 0;
    return doubles_within(a->twist, b->twist, tolerance) && doubles_within(a->bulge, b->bulge, tolerance) &&
           doubles_within(a->param, b->param, tolerance) &&
           vectors_within(&a->frame.tangent, &b->frame.tangent, tolerance) &&
           vectors_within(&a->frame.normal, &b->frame.normal, tolerance) &&
           vectors_within(&a->frame.binormal, &b->frame.binormal, tolerance) &&
           vectors_within(&a->axis, &b->axis, tolerance) && a->is_joint == b->is_joint &&
           a->use_transform_twist == b->use_transform_twist && a->inherit_twist == b->inherit_twist;
}

// Like splines_equal, with each double allowed to differ by tolerance.
int splines_within(const C_PIECEWISE_SPLINE* a, const C_PIECEWISE_SPLINE* b, double tolerance)
{
    int beziers = 0, frame_data = 0;
    if (!same_counts(a, b, &beziers, &frame_data)) return 0;
    for (int i = 0; i < beziers; ++i)
        if (!beziers_within(&a->beziers[i], &b->beziers[i], tolerance)) return 0;
    for (int i = 0; i < frame_data; ++i)
        if (!frame_data_within(&a->frame_data_list[i], &b->frame_data_list[i], tolerance)) return 0;
    return 1;
}

// Prints counts exactly as stored, but walks each array only to its present count. The stream is
// flushed after every line. spline must not be NULL, and prefix opens every line.
void print_spline(FILE* stream, const C_PIECEWISE_SPLINE* spline, const char* prefix)
{
    const char* s = prefix;
    fprintf(stream, "%snum_beziers: %d\n", s, spline->num_beziers);
    fflush(stream);
    const int beziers = present_count(spline->beziers, spline->num_beziers);
    for (int i = 0; i < beziers; ++i) {
        const C_CUBIC_BEZIER* b = &spline->beziers[i];
        const C_POINT* points[4] = {&b->p1, &b->p2, &b->p3, &b->p4};
        for (int k = 0; k < 4; ++k) {
            fprintf(stream, "%s  bezier %d p%d: (%f %f %f)\n", s, i, k + 1, points[k]->x, points[k]->y,
                    points[k]->z);
            fflush(stream);
        }
        fprintf(stream, "%s  bezier %d length: %f\n", s, i, b->length_);
        fflush(stream);
    }
    fprintf(stream, "%scache_points: %d\n", s, spline->cache_points);
    fflush(stream);
    fprintf(stream, "%spoint_cache_size: %d\n", s, spline->point_cache_size);
    fflush(stream);
    fprintf(stream, "%slength_cache_size: %d\n", s, spline->length_cache_size);
    fflush(stream);
    fprintf(stream, "%snum_bones: %d\n", s, spline->num_bones);
    fflush(stream);
    // Joint adjustments are printed only when there are bones.
    if (spline->num_bones > 0) {
        fprintf(stream, "%sbone_start_params: ", s);
        const int bones = present_count(spline->bone_start_params, spline->num_bones);
        for (int i = 0; i < bones; ++i) fprintf(stream, "%0.12f ", spline->bone_start_params[i]);
        fprintf(stream, "\n");
        fflush(stream);
        fprintf(stream, "%sjoint_frame_adjustments: ", s);
        const int adjustments =
            present_count(spline->joint_frame_adjustments, spline->num_joint_frame_adjustments);
        for (int i = 0; i < adjustments; ++i) fprintf(stream, "%0.12f ", spline->joint_frame_adjustments[i]);
        fprintf(stream, "\n");
        fflush(stream);
    }
    fprintf(stream, "%snum_frame_data: %d\n", s, spline->num_frame_data);
    fflush(stream);
    const int frame_data = present_count(spline->frame_data_list, spline->num_frame_data);
    for (int j = 0; j < frame_data; ++j) {
        const C_FRAME_DATA* fd = &spline->frame_data_list[j];
        const C_VECTOR* axes[3] = {&fd->frame.tangent, &fd->frame.normal, &fd->frame.binormal};
        const char* names[3] = {"tangent", "normal", "binormal"};
        for (int k = 0; k < 3; ++k) {
            fprintf(stream, "%s  frame %d frame.%s: %0.12f %0.12f %0.12f\n", s, j, names[k], axes[k]->x,
                    axes[k]->y, axes[k]->z);
            fflush(stream);
        }
        fprintf(stream, "%s  frame %d frame.spline_param: %f\n", s, j, fd->frame.spline_param);
        fflush(stream);
        fprintf(stream, "%s  frame %d twist: %f\n", s, j, fd->twist);
        fflush(stream);
        fprintf(stream, "%s  frame %d bulge: %f\n", s, j, fd->bulge);
        fflush(stream);
        fprintf(stream, "%s  frame %d axis: %0.12f %0.12f %0.12f\n", s, j, fd->axis.x, fd->axis.y, fd->axis.z);
        fflush(stream);
        fprintf(stream, "%s  frame %d param: %f\n", s, j, fd->param);
        fflush(stream);
        fprintf(stream, "%s  frame %d is_joint: %d\n", s, j, fd->is_joint);
        fflush(stream);
        fprintf(stream, "%s  frame %d inherit_twist: %d\n", s, j, fd->inherit_twist);
        fflush(stream);
        const double* m = fd->joint_scale.matrix;
        fprintf(stream, "%s  frame %d joint_scale: %0.12f %0.12f %0.12f\n", s, j, m[0], m[1], m[2]);
        fflush(stream);
        fprintf(stream, "%s                        %0.12f %0.12f %0.12f\n", s, m[3], m[4], m[5]);
        fflush(stream);
        fprintf(stream, "%s                        %0.12f %0.12f %0.12f\n", s, m[6], m[7], m[8]);
        fflush(stream);
    }
    const C_AFFINE_TRANSFORMATION* w = &spline->world_matrix;
    print_rows(stream, s, "%sworld_matrix rotation_matrix: %0.12f %0.12f %0.12f\n",
               "%s                              %0.12f %0.12f %0.12f\n", &w->matrix);
    fprintf(stream, "%s                 translation: %0.12f %0.12f %0.12f\n", s, w->translation.x,
            w->translation.y, w->translation.z);
    fflush(stream);
    const C_AFFINE_TRANSFORMATION* iw = &spline->inverse_world_matrix;
    print_rows(stream, s, "%sinverse_world_matrix rotation_matrix: %0.12f %0.12f %0.12f\n",
               "%s                                      %0.12f %0.12f %0.12f\n", &iw->matrix);
    fprintf(stream, "%s                         translation: %0.12f %0.12f %0.12f\n", s, iw->translation.x,
            iw->translation.y, iw->translation.z);
    fflush(stream);
    fprintf(stream, "%sframe_cache_size: %d\n", s, spline->frame_cache_size);
    fflush(stream);
    fprintf(stream, "%s  volume_tree.tree_size: %d\n", s, spline->volume_tree.tree_size);
    fflush(stream);
    const int nodes = present_count(spline->volume_tree.tree, spline->volume_tree.tree_size);
    for (int k = 0; k < nodes; ++k) {
        const C_BOX_TREE_NODE* node = &spline->volume_tree.tree[k];
        fprintf(stream, "%s    volume_tree.tree[%d].box.min_point: %f %f %f\n", s, k, node->box.min_point.x,
                node->box.min_point.y, node->box.min_point.z);
        fflush(stream);
        fprintf(stream, "%s    volume_tree.tree[%d].box.max_point: %f %f %f\n", s, k, node->box.max_point.x,
                node->box.max_point.y, node->box.max_point.z);
        fflush(stream);
        fprintf(stream, "%s    spline->volume_tree.tree[%d].box.index: %d\n", s, k, node->index);
        fflush(stream);
        fprintf(stream, "%s    spline->volume_tree.tree[%d].box.start_index: %d\n", s, k, node->start_index);
        fflush(stream);
        fprintf(stream, "%s    spline->volume_tree.tree[%d].box.end_index: %d\n", s, k, node->end_index);
        fflush(stream);
    }
}

// Splits u into a segment index and local t. With n=4 and u=0.6, index = trunc(2.4) = 2 and t =
// (0.6 - 0.5)*4 = 0.4. A u at or near 1 maps to the last segment at t=1, because trunc(4) would
// index past the array. Returns the index as well as storing it.
int get_bezier_and_param(C_BEZIER_AND_PARAM* out, C_PIECEWISE_SPLINE* spline, double u)
{
    const int n = spline->num_beziers;
    // Newton's results may overshoot 1 slightly; keep the index inside the segment array.
    u = clamp_double(u, 0.0, 1.0);
    int index;
    double t;
    if (doubles_equal(u, 1.0)) {
        index = n - 1;
        t = 1.0;
    } else {
        index = static_cast<int>(std::trunc(n * u));
        t = (u - static_cast<double>(index) / n) * n;
    }
    // With no segments, u=1 gives -1 and this pulls it back to 0.
    if (index < 0) index = 0;  // a spline without segments
    out->bezier = spline->beziers != NULL ? &spline->beziers[index] : NULL;
    out->bezier_index = index;
    out->u = t;
    return index;
}

// Inverse of get_bezier_and_param. Index 2 and t 0.4 on 4 segments give 0.6. num_beziers must be
// at least 1.
double get_spline_param_from_bezier_param(int index, double t, const C_PIECEWISE_SPLINE* spline)
{
    return (index + t) / spline->num_beziers;
}

// Needs segments: local.bezier is NULL when the array is absent, and callers check
// spline_has_segments first.
void get_spline_point_exact(C_POINT* out, C_PIECEWISE_SPLINE* spline, double u)
{
    C_BEZIER_AND_PARAM local;
    get_bezier_and_param(&local, spline, u);
    get_bezier_point(out, local.bezier, local.u);
}

void get_spline_point(C_POINT* out, C_PIECEWISE_SPLINE* spline, double u)
{
    // NaN names no point: refused alike with and without the cache, out left as it is.
    if (out == NULL || spline == NULL || std::isnan(u)) return;
    // A cache built for another point_cache_size than the record holds now (a foreign caller
    // changed it) is built again whole; when that fails the point is evaluated exactly.
    if (spline->cache_points != 0 && spline->point_cache != NULL) match_spline_point_cache(spline);
    evaluate_spline_point(out, spline, u);
}

// Builds the point cache lazily on first use, which writes the record. The || chain attempts a
// build only when cached points are wanted and no cache exists. It falls back to exact evaluation
// when no cache is wanted, the build fails, or fewer than 2 entries are set.
void evaluate_spline_point(C_POINT* out, C_PIECEWISE_SPLINE* spline, double u)
{
    if (std::isnan(u)) return;
    const bool exact = spline->cache_points == 0 ||
                       (spline->point_cache == NULL && build_spline_point_cache(spline) != TENDRIX_NO_ERROR) ||
                       spline->point_cache_size < 2;
    if (exact) {
        // A spline without segments has no point to give: out is left as it is.
        if (spline_has_segments(spline)) get_spline_point_exact(out, spline, u);
        return;
    }
    const int size = spline->point_cache_size;
    // The end, or within equality tolerance of it, takes the last entry, which also keeps i+1
    // inside the array.
    if (u >= 1.0 || doubles_equal(u, 1.0)) {
        *out = spline->point_cache[size - 1];
        return;
    }
    if (!(u > 0.0)) u = 0.0;
    // With 5 entries and u=0.3, scaled is 1.2, so entries 1 and 2 are blended at 0.2. Any u below
    // 1 keeps i at size-2 or less.
    const double scaled = u * (size - 1);
    const int i = static_cast<int>(scaled);
    lerp_point(out, &spline->point_cache[i], &spline->point_cache[i + 1], scaled - i);
}

// Does no checks, so the spline must have segments.
void get_spline_tangent(C_VECTOR* out, C_PIECEWISE_SPLINE* spline, double u)
{
    C_BEZIER_AND_PARAM local;
    get_bezier_and_param(&local, spline, u);
    get_bezier_tangent(out, local.bezier, local.u);
}

// The old cache is released first, so every error return leaves the spline with no point cache,
// and reads then fall back to exact evaluation.
int build_spline_point_cache(C_PIECEWISE_SPLINE* spline)
{
    if (spline == NULL) return MISSING_DATA_ERROR;
    release_array(&spline->point_cache);
    // A tree over a cache of another size no longer covers the new one: it goes, to be built
    // again after the cache.
    const C_VOLUME_TREE* tree = &spline->volume_tree;
    // The root's end_index+1 must equal the new size, which the caller has already stored in
    // point_cache_size.
    if (tree->tree != NULL && (tree->tree_size < 1 || tree->tree[0].end_index + 1 != spline->point_cache_size)) {
        release_array(&spline->volume_tree.tree);
        spline->volume_tree.tree_size = 0;
    }
    if (spline->num_beziers < 1 || spline->beziers == NULL) return MISSING_DATA_ERROR;
    // Entry i sits at i/(size - 1): a cache needs both ends.
    if (spline->point_cache_size < 2) return PARAMETER_OUT_OF_RANGE_ERROR;
    C_POINT* cache = static_cast<C_POINT*>(owned_array_alloc(sizeof(C_POINT) * spline->point_cache_size));
    if (cache == NULL) return MEMORY_ALLOCATION_ERROR;
    // w is set before the fill. The tasks write the entries through get_spline_point_exact.
    for (int i = 0; i < spline->point_cache_size; ++i) cache[i].w = 1.0;
    // Stored before the parallel fill because each task writes through spline->point_cache and
    // reads point_cache_size.
    spline->point_cache = cache;
    parallelFor(0, spline->point_cache_size, spline, point_cache_task);
    return TENDRIX_NO_ERROR;
}

namespace {

// The cache this thread last found to match its size, while no owned array was freed since: a
// caller evaluating one spline point by point asks the registry once.
struct MatchedCache {
    const C_POINT* cache;
    int size;
    // Registry generation at the time of the match. A free changes it, so an address that was
    // freed and reused is never mistaken for the remembered cache.
    uint64_t generation;
};
// Per thread, so readers on different threads never share this record.
thread_local MatchedCache last_matched = {NULL, 0, 0};

}  // namespace

// Fast path when the pointer, size and generation all match the remembered ones. Otherwise a core
// cache whose byte size equals point_cache_size entries, or any caller-set cache, is accepted and
// remembered. Anything else is rebuilt: a cache allocated for 100 points with size now 200 fails
// the byte test.
int match_spline_point_cache(C_PIECEWISE_SPLINE* spline)
{
    const uint64_t generation = owned_arrays_generation();
    if (spline->point_cache != NULL && spline->point_cache == last_matched.cache &&
        spline->point_cache_size == last_matched.size && generation == last_matched.generation)
        return TENDRIX_NO_ERROR;
    const size_t bytes = owned_array_bytes(spline->point_cache);
    const bool callers = spline->point_cache != NULL && bytes == 0;  // its size taken on trust
    if (callers || (spline->point_cache != NULL && spline->point_cache_size >= 0 &&
                    bytes == sizeof(C_POINT) * static_cast<size_t>(spline->point_cache_size))) {
        last_matched = {spline->point_cache, spline->point_cache_size, generation};
        return TENDRIX_NO_ERROR;
    }
    return build_spline_point_cache(spline);
}

// Does no NULL check on spline. It asks each segment for its length and builds the point cache
// when points are wanted, none exists, and the size allows one. An existing cache is kept as it
// is.
int prepare_spline_for_shared_reads(C_PIECEWISE_SPLINE* spline)
{
    if (spline->beziers == NULL || spline->num_beziers < 1) return TENDRIX_NO_ERROR;
    for (int i = 0; i < spline->num_beziers; ++i) get_bezier_length(&spline->beziers[i]);
    if (spline->cache_points == 0 || spline->point_cache != NULL || spline->point_cache_size < 2)
        return TENDRIX_NO_ERROR;
    return build_spline_point_cache(spline);
}

// Does nothing if a cache already exists, even if the segments have changed since. Entry i holds
// the exact length at u = i/(size-1), with entry 0 set to 0 directly. The size is stored only
// after the allocation succeeds.
void build_spline_length_cache(C_PIECEWISE_SPLINE* spline)
{
    if (spline == NULL || spline->length_cache != NULL) return;
    if (!spline_has_segments(spline)) return;
    // Far more segments than a volume tree indexes; the product must not wrap.
    if (spline->num_beziers > INT_MAX / SPLINE_LENGTH_CACHE_ENTRIES_PER_BEZIER) return;
    const int size = spline->num_beziers * SPLINE_LENGTH_CACHE_ENTRIES_PER_BEZIER;
    double* cache = static_cast<double*>(owned_array_alloc(sizeof(double) * size));
    if (cache == NULL) return;
    spline->length_cache_size = size;
    cache[0] = 0.0;
    for (int i = 1; i < size; ++i) cache[i] = get_spline_length_at_param(spline, static_cast<double>(i) / (size - 1));
    spline->length_cache = cache;
}

// Passes each segment the summed length of the segments before it. The first failure stops the
// walk, and earlier segments keep the caches they built. A missing length cache is reported as an
// allocation error.
int build_spline_reverse_length_caches(C_PIECEWISE_SPLINE* spline)
{
    if (spline->length_cache == NULL) return MEMORY_ALLOCATION_ERROR;
    double sum = 0.0;
    for (int i = 0; i < spline->num_beziers; ++i) {
        C_CUBIC_BEZIER* b = &spline->beziers[i];
        const int code = build_bezier_reverse_length_cache(b, spline, sum);
        if (code != TENDRIX_NO_ERROR) return code;
        sum += get_bezier_length(b);
    }
    return TENDRIX_NO_ERROR;
}

// The last entry is the length at u=1. Without a cache this returns 0 rather than computing the
// length.
double get_spline_length(const C_PIECEWISE_SPLINE* spline)
{
    if (spline == NULL || spline->length_cache == NULL || spline->length_cache_size < 1) return 0.0;
    return spline->length_cache[spline->length_cache_size - 1];
}

// Sums the full lengths of the earlier segments plus a partial length of the current one. With 4
// segments and u=0.6, that is segments 0 and 1 whole plus segment 2 up to t 0.4. The spline must
// have segments.
double get_spline_length_at_param(C_PIECEWISE_SPLINE* spline, double u)
{
    C_BEZIER_AND_PARAM local;
    const int index = get_bezier_and_param(&local, spline, u);
    double length = 0.0;
    for (int i = 0; i < index; ++i) length += get_bezier_length(&spline->beziers[i]);
    return length + get_bezier_length_at(local.bezier, local.u);
}

// Interpolates linearly between samples. With 9 entries and u=0.3, scaled is 2.4, so entries 2 and
// 3 are blended at 0.4. A one-entry cache returns that entry for every u.
double get_spline_length_at_param_cached(const C_PIECEWISE_SPLINE* spline, double u)
{
    const int size = spline->length_cache_size;
    if (spline->length_cache == NULL || size < 1) return 0.0;
    if (u >= 1.0 || doubles_equal(u, 1.0) || size == 1) return spline->length_cache[size - 1];
    if (!(u > 0.0)) u = 0.0;
    const double scaled = u * (size - 1);
    const int i = static_cast<int>(scaled);
    return lerp(spline->length_cache[i], spline->length_cache[i + 1], scaled - i);
}

double get_spline_length_fraction(C_PIECEWISE_SPLINE* spline, double u)
{
    return get_spline_length_at_param(spline, u) / get_spline_length_at_param(spline, 1.0);
}

double get_spline_length_fraction_cached(const C_PIECEWISE_SPLINE* spline, double u)
{
    return get_spline_length_at_param_cached(spline, u) / get_spline_length_at_param_cached(spline, 1.0);
}

// Bisects over interpolated lengths, so the result is only as accurate as the length cache's
// spacing.
double get_spline_param_at_length(C_PIECEWISE_SPLINE* spline, double length, double tol)
{
    return param_at_length(spline, length, tol, cached_length_at);
}

// Bisects over exact lengths and needs segments.
double get_spline_param_at_length_exact(C_PIECEWISE_SPLINE* spline, double length, double tol)
{
    return param_at_length(spline, length, tol, get_spline_length_at_param);
}

// Finds the segment holding the target length and inverts inside it through that segment's reverse
// cache. With segment lengths 3 and 5 and a target of 4, segment 1 takes the remainder 1 and the
// result is (1 + t)/2. When any segment lacks its cache, this falls back to the exact bisection.
double get_spline_param_at_length_fast(C_PIECEWISE_SPLINE* spline, double length)
{
    if (!spline_has_segments(spline)) return 0.0;
    if (!spline_reverse_caches_built(spline))
        return get_spline_param_at_length_exact(spline, length, REVERSE_FALLBACK_TOLERANCE);
    double sum = 0.0;
    for (int i = 0; i < spline->num_beziers; ++i) {
        C_CUBIC_BEZIER* b = &spline->beziers[i];
        const double segment = get_bezier_length(b);
        // The strict test sends a length exactly on a boundary to the next segment with a
        // remainder of 0.
        if (segment > length - sum) {
            return (i + get_bezier_param_at_length_cached(b, length - sum)) / spline->num_beziers;
        }
        sum += segment;
    }
    // A length at or past the total maps to the end.
    return 1.0;
}

// The tolerance argument is ignored. The total comes from the length cache when one exists and is
// computed exactly otherwise, so a fraction of 0.25 of a total of 8 asks for length 2.
double get_spline_param_at_length_fraction(C_PIECEWISE_SPLINE* spline, double fraction, double)
{
    if (!spline_has_segments(spline)) return 0.0;
    const double total = spline->length_cache != NULL ? get_spline_length(spline)
                                                      : get_spline_length_at_param(spline, 1.0);
    return get_spline_param_at_length_fast(spline, fraction * total);
}

// Every segment needs a cache of exactly BEZIER_REVERSE_LENGTH_CACHE_SIZE entries.
// set_spline_beziers clears these caches, so this returns 0 until they are built again.
int spline_reverse_caches_built(const C_PIECEWISE_SPLINE* spline)
{
    if (!spline_has_segments(spline)) return 0;
    for (int i = 0; i < spline->num_beziers; ++i)
        if (spline->beziers[i].reverse_length_cache == NULL ||
            spline->beziers[i].reverse_length_cache_size != BEZIER_REVERSE_LENGTH_CACHE_SIZE)
            return 0;
    return 1;
}

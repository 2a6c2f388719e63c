/*
 * Plain data records for geometry: points and vectors, planes, 3x3 maps and affine transforms,
 * spline frames and per-joint frame data, cubic Bezier segments, a spline built from them with its
 * caches, and a box tree over it, plus the error codes the core returns. Each array in a record
 * sits beside an int count of its elements. The static_asserts pin every size and offset, so both
 * sides of the boundary read the same bytes.
 */
#pragma once
// Records shared by the geometry core, the node layer and the Python binding. Their
// in-memory layout crosses the C-ABI boundary, so sizes and offsets are fixed below.
#include <cstddef>
#include <cstdint>

struct C_POINT {
    double x;
    double y;
    double z;
    double w;  // 1 for points; core arithmetic leaves it as it finds it
};

struct C_VECTOR {
    double x;
    double y;
    double z;
};

// 56 bytes: the 24-byte normal, then the 32-byte point at offset 24.
struct C_PLANE {
    C_VECTOR normal;
    C_POINT point;
};

// Row-major 3x3 map in the column-vector convention: out_i = sum_j matrix[3i+j] * v_j.
struct C_ROTATION_MATRIX {
    double matrix[9];
};

// The rotation's 72 bytes come first, so the translation sits at 72.
struct C_AFFINE_TRANSFORMATION {
    C_ROTATION_MATRIX matrix;
    C_VECTOR translation;
};

// 80 bytes: the spline parameter at 0, then three 24-byte vectors at 8, 32 and 56.
struct C_FRAME {
    double spline_param;
    C_VECTOR tangent;
    C_VECTOR normal;
    C_VECTOR binormal;
};

// The C_FRAME inside starts at 16, after twist and bulge.
struct C_FRAME_DATA {
    double twist;
    double bulge;
    C_FRAME frame;
    C_VECTOR axis;
    double param;
    C_ROTATION_MATRIX joint_scale;
    int32_t is_joint;
    int32_t use_transform_twist;
    // The three int32 flags end at 212; the record pads to 216 to keep its size a multiple of the
    // 8-byte double alignment.
    int32_t inherit_twist;
};

// Four 32-byte control points fill offsets 0 to 127 before length_.
struct C_CUBIC_BEZIER {
    C_POINT p1;
    C_POINT p2;
    C_POINT p3;
    C_POINT p4;
    double length_;  // not greater than 0: not yet computed
    // Its element count is reverse_length_cache_size; the record is 152 bytes, with the last 4
    // after the count as padding.
    double* reverse_length_cache;
    int32_t reverse_length_cache_size;
};

struct C_BEZIER_AND_PARAM {
    C_CUBIC_BEZIER* bezier;  // into a spline's bezier array, not owned
    // 4 bytes of padding follow the index, putting u at 16.
    int32_t bezier_index;
    double u;
};

struct C_ALIGNED_BOX {
    C_POINT min_point;
    C_POINT max_point;
};

struct C_BOX_TREE_NODE {
    C_ALIGNED_BOX box;
    // The three int16 fields at 64, 66 and 68 cap their values at 32767; the node pads to 72.
    int16_t index;
    int16_t start_index;
    int16_t end_index;
};

struct C_VOLUME_TREE {
    C_BOX_TREE_NODE* tree;  // implicit binary tree: children of i are 2i+1 and 2i+2
    // An int16 too, so at most 32767 nodes can be counted.
    int16_t tree_size;
};

struct C_PIECEWISE_SPLINE {
    // num_beziers at 0 is followed by 4 bytes of padding so beziers lands on 8; num_bones,
    // num_joint_frame_adjustments, num_frame_data and frame_cache_size sit the same way at 48, 64,
    // 80 and 96.
    int32_t num_beziers;
    C_CUBIC_BEZIER* beziers;
    // cache_points, point_cache_size and length_cache_size pack at 16, 20 and 24; point_cache then
    // starts at 32.
    int32_t cache_points;
    int32_t point_cache_size;
    int32_t length_cache_size;
    C_POINT* point_cache;
    double* length_cache;
    int32_t num_bones;
    double* bone_start_params;
    int32_t num_joint_frame_adjustments;
    double* joint_frame_adjustments;
    int32_t num_frame_data;
    C_FRAME_DATA* frame_data_list;
    int32_t frame_cache_size;
    C_FRAME* frame_cache;
    // Two 96-byte transforms at 112 and 208, then the 16-byte volume tree at 304, make 320 bytes.
    C_AFFINE_TRANSFORMATION world_matrix;
    C_AFFINE_TRANSFORMATION inverse_world_matrix;
    C_VOLUME_TREE volume_tree;
};
// A second name for the same record, not a distinct type.
typedef C_PIECEWISE_SPLINE _pws;

// A failed assertion stops the build rather than letting a shifted field be read across the
// boundary.
static_assert(sizeof(C_POINT) == 32 && offsetof(C_POINT, w) == 24, "C_POINT layout");
static_assert(sizeof(C_VECTOR) == 24 && offsetof(C_VECTOR, z) == 16, "C_VECTOR layout");
static_assert(sizeof(C_PLANE) == 56 && offsetof(C_PLANE, point) == 24, "C_PLANE layout");
static_assert(sizeof(C_ROTATION_MATRIX) == 72, "C_ROTATION_MATRIX layout");
static_assert(sizeof(C_AFFINE_TRANSFORMATION) == 96 && offsetof(C_AFFINE_TRANSFORMATION, translation) == 72,
              "C_AFFINE_TRANSFORMATION layout");
static_assert(sizeof(C_FRAME) == 80 && offsetof(C_FRAME, tangent) == 8 && offsetof(C_FRAME, normal) == 32 &&
                  offsetof(C_FRAME, binormal) == 56,
              "C_FRAME layout");
static_assert(sizeof(C_FRAME_DATA) == 216 && offsetof(C_FRAME_DATA, bulge) == 8 &&
                  offsetof(C_FRAME_DATA, frame) == 16 && offsetof(C_FRAME_DATA, axis) == 96 &&
                  offsetof(C_FRAME_DATA, param) == 120 && offsetof(C_FRAME_DATA, joint_scale) == 128 &&
                  offsetof(C_FRAME_DATA, is_joint) == 200 && offsetof(C_FRAME_DATA, use_transform_twist) == 204 &&
                  offsetof(C_FRAME_DATA, inherit_twist) == 208,
              "C_FRAME_DATA layout");
static_assert(sizeof(C_CUBIC_BEZIER) == 152 && offsetof(C_CUBIC_BEZIER, p2) == 32 &&
                  offsetof(C_CUBIC_BEZIER, p3) == 64 && offsetof(C_CUBIC_BEZIER, p4) == 96 &&
                  offsetof(C_CUBIC_BEZIER, length_) == 128 && offsetof(C_CUBIC_BEZIER, reverse_length_cache) == 136 &&
                  offsetof(C_CUBIC_BEZIER, reverse_length_cache_size) == 144,
              "C_CUBIC_BEZIER layout");
static_assert(sizeof(C_BEZIER_AND_PARAM) == 24 && offsetof(C_BEZIER_AND_PARAM, bezier_index) == 8 &&
                  offsetof(C_BEZIER_AND_PARAM, u) == 16,
              "C_BEZIER_AND_PARAM layout");
static_assert(sizeof(C_ALIGNED_BOX) == 64 && offsetof(C_ALIGNED_BOX, max_point) == 32, "C_ALIGNED_BOX layout");
static_assert(sizeof(C_BOX_TREE_NODE) == 72 && offsetof(C_BOX_TREE_NODE, index) == 64 &&
                  offsetof(C_BOX_TREE_NODE, start_index) == 66 && offsetof(C_BOX_TREE_NODE, end_index) == 68,
              "C_BOX_TREE_NODE layout");
static_assert(sizeof(C_VOLUME_TREE) == 16 && offsetof(C_VOLUME_TREE, tree_size) == 8, "C_VOLUME_TREE layout");
static_assert(sizeof(C_PIECEWISE_SPLINE) == 320 && offsetof(C_PIECEWISE_SPLINE, beziers) == 8 &&
                  offsetof(C_PIECEWISE_SPLINE, cache_points) == 16 &&
                  offsetof(C_PIECEWISE_SPLINE, point_cache_size) == 20 &&
                  offsetof(C_PIECEWISE_SPLINE, length_cache_size) == 24 &&
                  offsetof(C_PIECEWISE_SPLINE, point_cache) == 32 && offsetof(C_PIECEWISE_SPLINE, length_cache) == 40 &&
                  offsetof(C_PIECEWISE_SPLINE, num_bones) == 48 &&
                  offsetof(C_PIECEWISE_SPLINE, bone_start_params) == 56 &&
                  offsetof(C_PIECEWISE_SPLINE, num_joint_frame_adjustments) == 64 &&
                  offsetof(C_PIECEWISE_SPLINE, joint_frame_adjustments) == 72 &&
                  offsetof(C_PIECEWISE_SPLINE, num_frame_data) == 80 &&
                  offsetof(C_PIECEWISE_SPLINE, frame_data_list) == 88 &&
                  offsetof(C_PIECEWISE_SPLINE, frame_cache_size) == 96 &&
                  offsetof(C_PIECEWISE_SPLINE, frame_cache) == 104 &&
                  offsetof(C_PIECEWISE_SPLINE, world_matrix) == 112 &&
                  offsetof(C_PIECEWISE_SPLINE, inverse_world_matrix) == 208 &&
                  offsetof(C_PIECEWISE_SPLINE, volume_tree) == 304,
              "C_PIECEWISE_SPLINE layout");

// The core's error codes: 0 is success. 2, 5 and 14 carry no meaning.
enum TendrixError {
    // load_lapack_library and initializeThreadPool return these numbers, and their headers name
    // them by value (19, 20, 37), so each value must stay fixed.
    TENDRIX_NO_ERROR = 0,
    MEMORY_ALLOCATION_ERROR = 1,
    PARAMETER_OUT_OF_RANGE_ERROR = 3,
    ROOT_COUNT_ERROR = 4,
    RAY_PARALLEL_ERROR = 6,
    SELF_INTERSECTION_LIMIT_ERROR = 7,
    CELL_WALK_LIMIT_ERROR = 8,
    POINT_OUTSIDE_CELL_ERROR = 9,
    DEGENERATE_SEGMENT_ERROR = 10,
    SPLINE_START_NOT_JOINT_ERROR = 11,
    SPLINE_END_NOT_JOINT_ERROR = 12,
    ZERO_DERIVATIVE_ERROR = 13,
    ZERO_LENGTH_NORMAL_ERROR = 15,
    BEZIER_COUNT_ERROR = 16,
    COINCIDENT_JOINTS_ERROR = 17,
    FRAME_DATA_NOT_FOUND_ERROR = 18,
    LAPACK_LOAD_ERROR = 19,
    LAPACK_SYMBOL_ERROR = 20,
    LAPACK_SOLVE_ERROR = 21,
    CONVERGENCE_ERROR = 22,
    NOT_ENOUGH_CVS_ERROR = 23,
    CV_INDICES_ERROR = 24,
    DATA_PROPAGATION_ERROR = 25,
    ZERO_RADIUS_ERROR = 26,
    INVALID_BIND_DATA_ERROR = 27,
    INFLUENCE_COMPUTE_ERROR = 28,
    LONGITUDINAL_SAMPLES_MISMATCH_ERROR = 29,
    RADIAL_SAMPLES_MISMATCH_ERROR = 30,
    INVALID_FRAME_DATA_PARAMETERS_ERROR = 31,
    DEGENERATE_SPLINE_ERROR = 32,
    INTERVENING_TRANSFORMS_NOT_CONTIGUOUS_ERROR = 33,
    INVALID_INTERVENING_TRANSFORM_TYPE_ERROR = 34,
    HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR = 35,
    NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR = 36,
    THREAD_POOL_ERROR = 37,
    BONE_COUNT_MISMATCH_ERROR = 38,
    MISSING_DATA_ERROR = 39
};

#pragma once
// Curvature correction of a relaxed deform-field lattice, and the search for places where a
// lattice line folds over itself: 2D segment crossings and runs of backward segments.
#include "deform_field.h"
#include "export.h"
#include "records.h"
#include "vecmath.h"

// Curvature of the spline at one place and the unit direction it bends towards (zero where
// the spline runs straight).
struct C_CURVATURE_SAMPLE {
    double curvature;
    C_VECTOR direction;
};

// Two segments of one line that cross, with their intersection.
struct C_SEGMENT_CROSSING {
    int32_t first;
    int32_t second;
    C_INTERSECTION intersection;
};

struct C_INDEX_PAIR {
    int16_t start;
    int16_t end;
};

// Room for count / 2 pairs of the n the list was made for.
struct C_INDEX_PAIR_LIST {
    C_INDEX_PAIR* pairs;
    int32_t count;
};

enum {
    CURVATURE_SAMPLES_PER_INTERVAL = 10,
    // A crossing search reports at most this many crossings.
    MAX_SEGMENT_CROSSINGS = 100
};

// Pulls nodes on the inside of tight bends towards their neighbours, every radial line in
// parallel. Needs at least 4 cross sections (fewer are left as they are). 0, or 1 when the
// samples cannot be allocated; a line whose scratch memory fails keeps its offsets.
TENDRIX_EXPORT int correct_deform_field_curvature(Ostreval_Cylinder* field, int iterations, int curvature_passes,
                                                  int angle_change_passes, double lower_threshold,
                                                  double upper_threshold);
int get_curvature_sample_count(const Ostreval_Cylinder* field);
void sample_deform_field_curvature(C_CURVATURE_SAMPLE* samples, int sample_count, const Ostreval_Cylinder* field);
int correct_radial_line_curvature(Ostreval_Cylinder* field, int line, int iterations, int curvature_passes,
                                  int angle_change_passes, double lower_threshold, double upper_threshold,
                                  const C_CURVATURE_SAMPLE* samples);
int get_bezier_curvature_sample(C_CURVATURE_SAMPLE* out, const C_CUBIC_BEZIER* bezier, double t);
int get_node_side_curvature(double* out, const C_BINDING* nodes, int unused_count, int j, int unused_line,
                            const C_CURVATURE_SAMPLE* samples);
int compute_line_side_curvatures(double* out, const C_BINDING* nodes, int count, int unused_line,
                                 const C_CURVATURE_SAMPLE* samples);
double get_curvature_toward(double* out, const C_CURVATURE_SAMPLE* sample, const C_VECTOR* v);
int smooth_value_range(double* dst, const double* src, int passes, int first, int last);
int compute_bend_angle_changes(double* changes, double* angles, const C_SEGMENT* segments, int segment_count,
                               int all, const int* moved);
double remap_clamped(double x, double a, double b, double lo, double hi);
void copy_line_offsets(C_VECTOR* out, const C_BINDING* nodes, int count);
void copy_radial_line(C_BINDING* out, const Ostreval_Cylinder* field, int line);
int build_line_segments(C_SEGMENT* out, const C_BINDING* nodes, int count);

// Fold-over search, part of the core's interface.
int find_segment_intersections(C_SEGMENT_CROSSING* out, int* count_out, const C_SEGMENT* segments, int count);
int find_line_self_intersections(C_SEGMENT_CROSSING* out, int* count_out, const C_BINDING* nodes, int count,
                                 const C_VECTOR* axis1, const C_VECTOR* axis2);
void project_segment_2d(C_SEGMENT* out, const C_SEGMENT* segment, const C_VECTOR* axis1, const C_VECTOR* axis2);
int project_segments_2d(C_SEGMENT* out, const C_SEGMENT* segments, int count, const C_VECTOR* axis1,
                        const C_VECTOR* axis2);
int project_line_segments_2d(C_SEGMENT* out, const C_BINDING* nodes, int count, const C_VECTOR* axis1,
                             const C_VECTOR* axis2);
int init_index_pair_list(C_INDEX_PAIR_LIST* list, int n);
void free_index_pair_list(C_INDEX_PAIR_LIST* list);
int find_fold_over_runs(C_INDEX_PAIR_LIST* list, const C_BINDING* nodes, int count);

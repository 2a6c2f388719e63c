#pragma once
// Deforming bound points: rebuilding a point from its binding and the current deform field,
// and the weighted sum of a mesh's field and transform influences.
#include "bind.h"
#include "deform_field.h"
#include "deform_table.h"
#include "export.h"
#include "records.h"

#include <cstddef>
#include <cstdint>

enum {
    INFLUENCE_DEFORM_FIELD = 0,
    INFLUENCE_TRANSFORM = 1
};

// One influence of a deformer. Type 0 reads field, rebuilt, use_cached_positions,
// field_transformation and invalid; type 1 reads the two transformations; any other
// type contributes nothing.
struct C_INFLUENCE {
    int16_t type;
    Ostreval_Cylinder* field;  // the current deform field, not owned
    int32_t rebuilt;           // non-zero: the field already sits in place
    int32_t use_cached_positions;
    C_AFFINE_TRANSFORMATION field_transformation;
    int32_t invalid;
    C_AFFINE_TRANSFORMATION bind_transformation;  // applied to the input point first
    C_AFFINE_TRANSFORMATION transformation;       // applied second
};

static_assert(sizeof(C_INFLUENCE) == 320 && offsetof(C_INFLUENCE, field) == 8 &&
                  offsetof(C_INFLUENCE, rebuilt) == 16 && offsetof(C_INFLUENCE, use_cached_positions) == 20 &&
                  offsetof(C_INFLUENCE, field_transformation) == 24 && offsetof(C_INFLUENCE, invalid) == 120 &&
                  offsetof(C_INFLUENCE, bind_transformation) == 128 && offsetof(C_INFLUENCE, transformation) == 224,
              "C_INFLUENCE layout");

/* Exported */

TENDRIX_EXPORT int is_lattice_binding(const C_POINT_BINDING* binding);
// The spline frame at spline_param turned about its tangent by the field's twist there
// minus twist_offset (not turned at bone param 0). 0; 39 without an output, a field or its
// spline's segments; 3 when that twist change is not finite, the frame then left untwisted.
TENDRIX_EXPORT int get_twisted_frame(C_FRAME* out, const Ostreval_Cylinder* field, double spline_param,
                                     double bone_param, double twist_offset);
// 0; 39 without an output, a binding or a built field; 3 for a lattice binding whose cell the
// field does not have, or a twist that is not finite.
TENDRIX_EXPORT int deform_bound_point(C_POINT* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field);
// 1 unless the binding is a lattice binding whose cell (radial line, cross section and the
// next one) lies outside the field.
int binding_fits_field(const C_POINT_BINDING* binding, const Ostreval_Cylinder* field);
// out[i] = sum over influences j of weight(i, j) times point i under influence j.
TENDRIX_EXPORT int deform_points_with_influences(C_POINT* out, const C_POINT* in, const C_POINT_BINDING* bindings,
                                                 const C_INFLUENCE* influences, int point_count,
                                                 int influence_count, int field_count, const double* weights,
                                                 C_POINT* cached_positions);

/* Internal */

// Weights at or below this skip all work for the influence.
constexpr double MIN_INFLUENCE_WEIGHT = 1e-6;

// cached_points: spline points from the point cache (else exact); cached_length: bone
// params and arc lengths through the length cache (else exact).
int deform_bound_point_with_options(C_POINT* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                    int cached_points, int cached_length);
int deform_lattice_binding_offset(C_VECTOR* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                  double spline_param, int cached_points, int cached_length);
int deform_frame_binding_offset(C_VECTOR* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                double spline_param);
int get_twisted_radial_position(int* line_out, double* u_out, double bone_param, double spline_param,
                                double bind_twist, int line, double u, const Ostreval_Cylinder* field,
                                int cached_points, int cached_length);
int get_curve_y_at_param(double* out, double spline_param, C_PIECEWISE_SPLINE* spline, C_PIECEWISE_SPLINE* curve,
                         int cached_points, int cached_length);
int get_joint_frame_data_index(const C_FRAME_DATA* frame_data, int count, double x);
int count_cvs_after(const C_FRAME_DATA* frame_data, int count, int index);
int get_binding_cv_span(const C_POINT_BINDING* binding, C_PIECEWISE_SPLINE* spline, const C_FRAME_DATA* frame_data,
                        int count);

// The whole weighted deformation, shared by the parallel loop and serial callers.
struct C_DEFORM_POINTS_TASK {
    C_POINT* out;
    const C_POINT* in;
    const C_POINT_BINDING* bindings;
    const C_INFLUENCE* influences;
    int point_count;
    int influence_count;
    int field_count;
    const double* weights;
    C_POINT* cached_positions;
    int code;  // a failing point's code, 0 when none failed
    const C_DEFORM_TABLES* tables;  // per field, or NULL: every point on the exact path
};

// As deform_points_with_influences, reading each field through tables (kept by the caller
// and brought up to date here; NULL deforms every point on the exact path). The points
// agree with the exact path's within 1e-9 of the field's radius.
int deform_points_with_tables(C_POINT* out, const C_POINT* in, const C_POINT_BINDING* bindings,
                              const C_INFLUENCE* influences, int point_count, int influence_count, int field_count,
                              const double* weights, C_POINT* cached_positions, C_DEFORM_TABLES* tables);
// deform_bound_point through a field's table: lattice bindings whose place the table covers
// are rebuilt from tabled twist, bulge and arc gap; the others take deform_bound_point.
int deform_bound_point_tabled(C_POINT* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                              const C_DEFORM_FIELD_TABLE* table);

// deform_bound_point_tabled for two bindings to one field, worked side by side so that each
// one's chain of dependent table lookups overlaps the other's; codes[k] is out[k]'s code.
void deform_bound_point_pair_tabled(C_POINT out[2], int codes[2], const C_POINT_BINDING* first,
                                    const C_POINT_BINDING* second, const Ostreval_Cylinder* field,
                                    const C_DEFORM_FIELD_TABLE* table);

// Point index of the task: writes out[index] and the index's column of cached positions;
// returns the code of the influence that failed (the point then takes no further ones).
int deform_point_with_influences(const C_DEFORM_POINTS_TASK* task, int index);
// Points index and index + 1 of the task side by side, each written as
// deform_point_with_influences writes it; codes[k] is point index + k's code.
void deform_point_pair_with_influences(const C_DEFORM_POINTS_TASK* task, int index, int codes[2]);
// The same for point index read from in and written to out (world space both), for callers
// that place the point on the way in and out themselves.
int deform_point_with_influences_at(const C_DEFORM_POINTS_TASK* task, int index, const C_POINT* in, C_POINT* out);
// What must happen before points are deformed in parallel: the fields' lazily built caches
// built, and each field's tables brought up to date. Gives the tables to deform with, or NULL
// when there are none to use (every point then takes the exact path).
const C_DEFORM_TABLES* prepare_deform_points(const C_INFLUENCE* influences, int influence_count,
                                             C_DEFORM_TABLES* tables);

#pragma once
// Binding points to deform fields: where a point sits relative to the spline and, away
// from the spline's ends, in which lattice cell and where inside it.
#include "deform_field.h"
#include "export.h"
#include "records.h"
#include "vecmath.h"

#include <cstddef>
#include <cstdint>

// One point bound to one field. A lattice binding has an all-zero frame tangent; a frame
// binding keeps the spline frame at its place and zero cell data.
struct C_POINT_BINDING {
    C_VECTOR offset;            // point in spline space minus the spline point at bone_param
    double bone_param;          // closest bone param plus the slide
    double closest_bone_param;  // bone param of the spline param closest to the point
    double twist;               // the field's twist at the binding's place when bound
    int32_t radial_line;        // lattice cell: radial line (0 for a frame binding)
    int32_t cross_section;      // lattice cell: first cross section (0 for a frame binding)
    double u;                   // across the cell, from radial_line to the next line, [0, 1]
    double v;                   // along the cell, from cross_section to the next, [0, 1]
    C_VECTOR lattice_offset;    // cell point at (u, v) pushed out to the circle, minus the spline point
    C_FRAME frame;
};

static_assert(sizeof(C_POINT_BINDING) == 176 && offsetof(C_POINT_BINDING, bone_param) == 24 &&
                  offsetof(C_POINT_BINDING, radial_line) == 48 && offsetof(C_POINT_BINDING, u) == 56 &&
                  offsetof(C_POINT_BINDING, lattice_offset) == 72 && offsetof(C_POINT_BINDING, frame) == 96,
              "C_POINT_BINDING layout");

// Where a ray meets a cell's bilinear patch: found is 1 for a hit in front of the origin
// inside the patch; u runs across radial lines, v along the spline, t along the ray.
struct C_PATCH_INTERSECTION {
    int32_t found;
    double u;
    double v;
    double t;
};

// Direction codes of a point against a cell: 0-7 name the neighbour to move to, counted
// from "previous cross section" around; 8 is inside, 9 cannot be told.
enum {
    CELL_INSIDE = 8,
    CELL_UNKNOWN = 9
};

/* Exported */

// Binds one point (world space) to one field; the bone param is moved by slide. 0; 3 for a
// point that is not finite or a field of fewer than two cross sections (no cell to bind to),
// the binding then left defined; 39 without a binding, a point or a built field.
TENDRIX_EXPORT int bind_point_to_deform_field(C_POINT_BINDING* binding, const C_POINT* point,
                                              const Ostreval_Cylinder* field, double slide);
// Every point, mapped by matrix, bound to every field: point-major table. The points are
// bound in parallel; the table and the code (that of the first failing point in point order)
// are those of the serial bind below.
TENDRIX_EXPORT int bind_points_to_deform_fields(C_POINT_BINDING* bindings, const C_POINT* points, int point_count,
                                                const Ostreval_Cylinder* fields, int field_count,
                                                const C_AFFINE_TRANSFORMATION* matrix);
// The same point by point on the calling thread, stopping at the first failing point.
int bind_points_to_deform_fields_serial(C_POINT_BINDING* bindings, const C_POINT* points, int point_count,
                                        const Ostreval_Cylinder* fields, int field_count,
                                        const C_AFFINE_TRANSFORMATION* matrix);
// Rebinds moved points and flagged fields only, copying the rest from the old table and
// clearing the cached positions that no longer hold.
TENDRIX_EXPORT int rebind_points_to_deform_fields(C_POINT_BINDING* bindings, const C_POINT_BINDING* old_bindings,
                                                  const C_POINT* points, int point_count,
                                                  const Ostreval_Cylinder* fields, int field_count,
                                                  const C_AFFINE_TRANSFORMATION* matrix, const int16_t* rebind_flags,
                                                  const C_POINT* old_points, C_POINT* cached_positions,
                                                  const int32_t* field_influence);
TENDRIX_EXPORT void fill_points_infinite(C_POINT* points, int count);
TENDRIX_EXPORT void fill_point_row_infinite(C_POINT* table, int row, int count);

/* Internal */

void init_frame_binding(C_POINT_BINDING* binding, const C_FRAME* frame);
void fill_point_column_infinite(C_POINT* table, int first, int step, int count);
int is_point_infinite(const C_POINT* point);
int get_binding_index(int a, int b, int n);
// Binds one point (already in the fields' common space) to every field into its table row.
int bind_point_to_deform_fields(C_POINT_BINDING* bindings, int index, const C_POINT* point,
                                const Ostreval_Cylinder* fields, int field_count);

int walk_to_binding_cell(C_POINT_BINDING* binding, const Ostreval_Cylinder* field, double spline_param,
                         const C_POINT* origin, const C_VECTOR* direction, const C_FRAME* frame);
int find_start_cross_section_on_line(int* out, const Ostreval_Cylinder* field, int line, double spline_param);
int find_start_cross_section(int* out, const C_BINDING* line_nodes, int count, double spline_param);
int get_radial_position(int* line, double* u, const C_VECTOR* direction, const Ostreval_Cylinder* field,
                        const C_FRAME* frame);
void interpolate_cell_offsets(C_VECTOR* out, const Ostreval_Cylinder* field, int line, int cross, double u, double v);
double get_arc_gap(double u, double radius, int radial_sections);
int update_binding_lattice_offset(C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                  const C_POINT* spline_point);
void add_arc_gap_to_binding(C_POINT_BINDING* binding, const Ostreval_Cylinder* field);
// The cell point at (u, v) of cell (cross, line): base positions blended along, offsets bilinearly.
void get_cell_point(C_POINT* out, const Ostreval_Cylinder* field, int line, int cross, double u, double v);

int get_cell_corners(C_QUAD* out, const Ostreval_Cylinder* field, int cross, int line);
void get_cell_patch(C_POINT patch[4], const Ostreval_Cylinder* field, int cross, int line);
int classify_point_against_cell(int* code, const Ostreval_Cylinder* field, const C_QUAD* corners,
                                const C_POINT* point);
int step_cell(int* cross_out, int* line_out, const Ostreval_Cylinder* field, int cross, int line, int code);
int locate_point_in_cell(int* code, const Ostreval_Cylinder* field, int cross, int line, const C_POINT* origin,
                         const C_VECTOR* direction);

void get_patch_point(C_POINT* out, const C_POINT patch[4], double u, double v);
void get_patch_du(C_VECTOR* out, const C_POINT patch[4], double v);
void get_patch_dv(C_VECTOR* out, const C_POINT patch[4], double u);
void get_patch_normal(C_VECTOR* out, const C_POINT patch[4], double u, double v);
int intersect_ray_patch(C_PATCH_INTERSECTION* out, const C_POINT patch[4], const C_POINT* origin,
                        const C_VECTOR* direction);
double compute_patch_u(double v, double a1, double b1, double c1, double d1, double a2, double b2, double c2,
                       double d2);
double get_ray_param(const C_POINT* origin, const C_VECTOR* direction, const C_POINT* point);
void solve_quadratic_in_range(int* count, double roots[2], double a, double b, double c, double lo, double hi);
void swap_vector_axes(C_VECTOR* out, const C_VECTOR* in, int mode);

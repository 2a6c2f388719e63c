#pragma once
// The deform field: a tube-shaped lattice of nodes laid around a piecewise spline, with
// the bulge, joint-twist and attribute-twist curves over the spline's arc length.
#include "export.h"
#include "records.h"

#include <cstddef>
#include <cstdio>

// One lattice node. Its position is base_position + offset; every node of one cross
// section shares base_position, frame, base_param and bone_param.
struct C_BINDING {
    C_PIECEWISE_SPLINE* spline;  // the field's spline, not owned
    C_POINT base_position;       // spline point at base_param
    C_VECTOR offset;             // current offset from base_position
    C_VECTOR original_offset;    // offset given at placement
    C_VECTOR normalized_original_offset;  // original_offset / placement radius
    C_FRAME frame;               // spline frame at base_param
    double closest_param;        // spline param closest to the node's position
    double base_param;           // spline param of the cross section
    double bone_param;           // bone param of the cross section
};

// One deform field. Node (cross section c, radial line l) is bindings[c + l * cross_sections]:
// the nodes of a radial line are contiguous and ordered along the spline. Radial line l sits
// at angle 2 pi l / radial_sections from the frame normal towards the binormal.
struct Ostreval_Cylinder {
    C_PIECEWISE_SPLINE* spline;  // not owned
    int32_t cross_sections;
    int32_t radial_sections;
    double radius;
    int32_t twist_interpolation_type;  // 1 Linear, anything else Spline
    C_BINDING* bindings;               // owned, cross_sections * radial_sections nodes
    C_PIECEWISE_SPLINE bulge_spline;        // y(x): bulge over arc length
    C_PIECEWISE_SPLINE joint_twist_spline;  // y(x): joint frame adjustment over arc length
    C_PIECEWISE_SPLINE attr_twist_spline;   // y(x): frame-data twist over arc length
};

static_assert(sizeof(C_BINDING) == 216 && offsetof(C_BINDING, base_position) == 8 &&
                  offsetof(C_BINDING, offset) == 40 && offsetof(C_BINDING, original_offset) == 64 &&
                  offsetof(C_BINDING, normalized_original_offset) == 88 && offsetof(C_BINDING, frame) == 112 &&
                  offsetof(C_BINDING, closest_param) == 192 && offsetof(C_BINDING, base_param) == 200 &&
                  offsetof(C_BINDING, bone_param) == 208,
              "C_BINDING layout");
static_assert(sizeof(Ostreval_Cylinder) == 1000 && offsetof(Ostreval_Cylinder, cross_sections) == 8 &&
                  offsetof(Ostreval_Cylinder, radial_sections) == 12 && offsetof(Ostreval_Cylinder, radius) == 16 &&
                  offsetof(Ostreval_Cylinder, twist_interpolation_type) == 24 &&
                  offsetof(Ostreval_Cylinder, bindings) == 32 && offsetof(Ostreval_Cylinder, bulge_spline) == 40 &&
                  offsetof(Ostreval_Cylinder, joint_twist_spline) == 360 &&
                  offsetof(Ostreval_Cylinder, attr_twist_spline) == 680,
              "Ostreval_Cylinder layout");

// The most lattice nodes a field may have (cross sections times radial sections). A real rig
// stays far below it; larger requests are refused with PARAMETER_OUT_OF_RANGE_ERROR before
// anything is allocated, so that no size computation can wrap.
enum { MAX_LATTICE_NODES = 1 << 24 };

// Whether a lattice of these counts can be built: both at least 1, the product within
// MAX_LATTICE_NODES (computed in 64 bits).
int lattice_size_valid(int64_t cross_sections, int64_t radial_sections);
// Whether a field record holds a lattice that readers may walk: valid counts and nodes.
int deform_field_valid(const Ostreval_Cylinder* field);

// Twist interpolation of a field: the shared enumeration 0 "Spline", 1 "Linear".
enum { TWIST_INTERPOLATION_SPLINE = 0, TWIST_INTERPOLATION_LINEAR = 1 };

// Record life. A record is initialised once; a failed build leaves it holding nothing, so
// free_deform_field is always safe on it.
void init_deform_field(Ostreval_Cylinder* field);
int alloc_deform_field_bindings(Ostreval_Cylinder* field);
TENDRIX_EXPORT void free_deform_field_bindings(Ostreval_Cylinder* field);
TENDRIX_EXPORT void free_deform_field(Ostreval_Cylinder* field);
// Builds the lazily built caches of the field's spline and curves before parallel readers
// (binding and deformation loops) share them; 0 or the spline's cache build code.
int prepare_deform_field_for_shared_reads(const Ostreval_Cylinder* field);

// Lattice nodes
int get_lattice_node_count(const Ostreval_Cylinder* field);
void get_lattice_node_position(C_POINT* out, const C_BINDING* node);
int update_lattice_node_closest_param(C_BINDING* node);
double get_lattice_node_closest_param(const C_BINDING* node);
void init_lattice_node(C_BINDING* node, C_PIECEWISE_SPLINE* spline, double radius, double bone_param,
                       double spline_param, double angle);

// Lattice build. The spline needs its length, frame and reverse length caches and frame data;
// with evenly_spaced also its bones and volume tree. Without it, section_bone_params holds
// cross_sections bone params. 0; 1 when memory runs out; an auxiliary curve fit's code; 3 for
// a count below 1 or a lattice above MAX_LATTICE_NODES, or even spacing of fewer than 2 cross
// sections or on a spline without bones; 39 without a spline or, unevenly spaced, without params.
TENDRIX_EXPORT int build_deform_field_lattice(Ostreval_Cylinder* field, C_PIECEWISE_SPLINE* spline, double radius,
                                              int cross_sections, int radial_sections, int evenly_spaced,
                                              const double* section_bone_params);
void place_cross_section(Ostreval_Cylinder* field, double radius, double bone_param, int cross_index);
int place_cross_sections_evenly(Ostreval_Cylinder* field, C_PIECEWISE_SPLINE* spline, double radius,
                                int cross_sections);
int place_cross_sections_at_params(Ostreval_Cylinder* field, C_PIECEWISE_SPLINE* spline, double radius,
                                   int cross_sections, const double* bone_params);
TENDRIX_EXPORT void get_cross_section_bone_params(double* out, const Ostreval_Cylinder* field);

// Auxiliary y(x) curves over the spline's arc length; the caller frees them with free_spline.
int build_bulge_spline(C_PIECEWISE_SPLINE* curve, const C_PIECEWISE_SPLINE* spline);
int build_joint_twist_spline(C_PIECEWISE_SPLINE* curve, const C_PIECEWISE_SPLINE* spline);
int build_attr_twist_spline(C_PIECEWISE_SPLINE* curve, const C_PIECEWISE_SPLINE* spline);

// Twist queries. 3 when the frame data cannot bracket the spline param (Linear); 22 when the
// arc length lies outside a twist curve (Spline).
TENDRIX_EXPORT int get_deform_field_twist(double* out, const Ostreval_Cylinder* field, double bone_param,
                                          double spline_param);
int get_deform_field_twist_with_options(double* out, const Ostreval_Cylinder* field, double bone_param,
                                        double spline_param, int cached_points, int cached_length);
int get_twist_from_curves(double* out, C_PIECEWISE_SPLINE* spline, C_PIECEWISE_SPLINE* joint_twist_curve,
                          C_PIECEWISE_SPLINE* attr_twist_curve, double spline_param, int cached_points,
                          int cached_length);
int sum_twist_curves_at_param(double* out, C_PIECEWISE_SPLINE* spline, C_PIECEWISE_SPLINE* joint_twist_curve,
                              C_PIECEWISE_SPLINE* attr_twist_curve, double spline_param);
int get_frame_data_twist(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double spline_param);
// The same with the bone parameter of every frame data's param given (null: computed here),
// so that a caller asking for many points works them out once.
int get_frame_data_twist_with_bone_params(double* out, C_PIECEWISE_SPLINE* spline, double bone_param,
                                          double spline_param, const double* frame_bone_params);
int get_joint_adjustment_twist(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double spline_param);

void print_deform_field(FILE* stream, const Ostreval_Cylinder* field, const char* prefix);

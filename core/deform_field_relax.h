#pragma once
// Relaxation of a deform-field lattice (smoothing each radial line, restoring the placement
// radius, smoothing each ring) and subdivision of a relaxed lattice into a denser one.
#include "deform_field.h"
#include "export.h"
#include "records.h"

// Distances from one cross section's centre to the previous one and to the one before that.
struct C_CROSS_SECTION_DISTANCES {
    double d1;
    double d2;
};

// Passes of ring smoothing that relaxation runs.
enum { RELAX_RING_SMOOTHING_PASSES = 10 };

// The destination (fresh from init_deform_field) becomes a relaxed copy of the source. It then
// holds the source's auxiliary curves by value: exactly one of the two records may release them
// with free_deform_field, the other with free_deform_field_bindings. 0; 1 when memory runs
// out; 39 without a destination or a built source lattice; the destination is left as it was.
TENDRIX_EXPORT int relax_deform_field(Ostreval_Cylinder* destination, const Ostreval_Cylinder* source,
                                      int iterations, int restore_radius, double angle_limit, double falloff);

// The destination (fresh from init_deform_field) becomes the source subdivided: each interval
// between two cross sections gets subdivisions - 1 nodes on a curve fitted through each radial
// line. The destination owns its own curves. 0; 1 when memory runs out; 39 without a destination
// or a built source lattice; 3 when subdivisions is below 1 or the subdivided lattice would
// exceed MAX_LATTICE_NODES; or the lattice build's code. On failure the destination holds nothing.
TENDRIX_EXPORT int subdivide_deform_field(Ostreval_Cylinder* destination, const Ostreval_Cylinder* source,
                                          int subdivisions, int evenly_spaced, const double* section_bone_params);

void compute_cross_section_distances(C_CROSS_SECTION_DISTANCES* table, const Ostreval_Cylinder* field);
void smooth_radial_lines(Ostreval_Cylinder* destination, const Ostreval_Cylinder* source, int iterations,
                         double angle_limit, double cos_angle_limit, double falloff,
                         const C_CROSS_SECTION_DISTANCES* table);
void restore_lattice_radii(Ostreval_Cylinder* field);
void smooth_lattice_rings(Ostreval_Cylinder* field, int passes);

void soft_limit_vector_angle(C_VECTOR* v, const C_VECTOR* reference, double limit, double cos_limit, double falloff);
double soft_angle_limit_excess(double x, double falloff);
void average_three_offsets(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b, const C_VECTOR* c);
int fit_line_through_nodes(C_CUBIC_BEZIER* beziers, const C_BINDING* nodes, int count);

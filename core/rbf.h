#pragma once
// Radial basis function interpolation of pose-space deltas: per touched vertex and per
// component, weights w with sum_k w_k·phi(pose, pose_k) reproducing the vertex's delta at
// every sculpted pose.
#include "delta_set.h"
#include "records.h"

#include <cstddef>
#include <cstdint>

// Kernel types; each kernel takes the squared distance d between two pose vectors.
enum {
    RBF_GAUSSIAN = 0,                // e^(-0.5·d / s²)
    RBF_MULTIQUADRIC = 1,            // sqrt(d² + s²): the squared distance squared again
    RBF_INVERSE_MULTIQUADRIC = 2,    // 1 / sqrt(d² + s²)
    RBF_THIN_PLATE_SPLINE = 3        // d·ln(sqrt(d) / s), 0 at d = 0
};

// The weights of one vertex, one per pose for each delta component.
struct C_RBF_VERTEX_WEIGHTS {
    double* x_weights;
    double* y_weights;
    double* z_weights;
};

struct C_RBF_WEIGHTS {
    int32_t* vertex_indices;               // solved vertices in solving order, then -1 when fewer than size
    C_RBF_VERTEX_WEIGHTS* vertex_weights;  // indexed by vertex; null arrays for vertices not solved
    int32_t size;                          // vertices of the mesh
};

static_assert(sizeof(C_RBF_VERTEX_WEIGHTS) == 24 && offsetof(C_RBF_VERTEX_WEIGHTS, y_weights) == 8 &&
                  offsetof(C_RBF_VERTEX_WEIGHTS, z_weights) == 16,
              "C_RBF_VERTEX_WEIGHTS layout");
static_assert(sizeof(C_RBF_WEIGHTS) == 24 && offsetof(C_RBF_WEIGHTS, vertex_weights) == 8 &&
                  offsetof(C_RBF_WEIGHTS, size) == 16,
              "C_RBF_WEIGHTS layout");

void init_rbf_weights(C_RBF_WEIGHTS* weights);
// Releases what solve_rbf_weights made: the vertex list and the one block that holds the
// triples together with every weight array they point at.
void free_rbf_weights(C_RBF_WEIGHTS* weights);

// Solves the weights of every vertex listed by any of the pose_count sets against the
// row-major pose_count x pose_count kernel matrix. 0; 1 when an allocation fails; the solve's
// code (21 for a singular matrix) when a solve fails. On failure the weights are left empty.
// The kernel is factorised once and every vertex and component solved in one call; the
// weights are solved in place in one block with the triples, so nothing is allocated per vertex.
int solve_rbf_weights(C_RBF_WEIGHTS* weights, const C_DELTA_SET* sets, int pose_count, int vertex_count,
                      const double* kernel);
// Allocates and solves one vertex's x, y and z weights; on failure releases them again.
int solve_vertex_rbf_weights(C_RBF_VERTEX_WEIGHTS* vertex_weights, int vertex, const double* kernel,
                             const C_DELTA_SET* sets, int pose_count);

// out delta[v] = the weighted kernel sum at the current pose for every vertex the sets list
// and the weights hold; out lists those vertices. out is allocated for the weights' size.
// 0, or 1 when an allocation fails.
int evaluate_rbf_deltas(C_DELTA_SET* out, const double* pose, const C_DELTA_SET* sets, const double* const* poses,
                        int pose_count, int dimension, double falloff, int type, const C_RBF_WEIGHTS* weights);

// The kernel of the squared distance between a and b; an unknown type prints a message and
// gives 0.
double rbf_phi(const double* a, const double* b, int dimension, double falloff, int type);
// out[i] = rbf_phi(pose, poses[i]). Always 0.
int rbf_phi_array(double* out, const double* pose, const double* const* poses, int count, int dimension,
                  double falloff, int type);
// sum_k (a[k] - b[k])², 0 when the dimension is not positive.
double get_squared_distance(const double* a, const double* b, int dimension);
// out = (sum_k x_weights[k]·phi[k], the same with y, the same with z).
void get_weighted_delta(C_VECTOR* out, int pose_count, const C_RBF_VERTEX_WEIGHTS* vertex_weights,
                        const double* phi);

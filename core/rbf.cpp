/*
 * Computes and evaluates per-vertex RBF weights for pose-space deltas. solve_rbf_weights gathers
 * the vertices any set touches and lays out one block of per-vertex triples followed by a weight
 * table. It fills the table with delta components and solves all of them in place against one
 * factorisation of the kernel, then points the triples into the table. evaluate_rbf_deltas turns
 * the current pose into one kernel value per sculpted pose and sums each solved vertex's weights
 * against them. solve_vertex_rbf_weights is a separate path that allocates three arrays for one
 * vertex and solves them one component at a time.
 */
#include "rbf.h"

#include "lapack.h"
#include "vecmath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Frees the three arrays and nulls them, so a triple left after a failed solve reads as unsolved.
void release_vertex_weights(C_RBF_VERTEX_WEIGHTS* vertex_weights)
{
    free(vertex_weights->x_weights);
    free(vertex_weights->y_weights);
    free(vertex_weights->z_weights);
    vertex_weights->x_weights = nullptr;
    vertex_weights->y_weights = nullptr;
    vertex_weights->z_weights = nullptr;
}

// One component's weights: the right-hand side holds that component of the vertex's delta
// in every pose.
int solve_component(double* weights, double* rhs, int vertex, int component, const double* kernel,
                    const C_DELTA_SET* sets, int pose_count)
{
    // rhs is shared by the three components: it is rewritten here before each solve, and the solve
    // copies it into weights before working.
    for (int k = 0; k < pose_count; ++k) {
        const C_VECTOR& d = sets[k].deltas[vertex];
        rhs[k] = component == 0 ? d.x : component == 1 ? d.y : d.z;
    }
    return solve_linear_system(weights, rhs, pose_count, kernel);
}

// Bytes of the triple array that heads a record's one block, rounded up so that the weights
// after it stay aligned for doubles.
size_t triple_bytes(int vertex_count)
{
    // With the 24-byte triple the rounding changes nothing: 5 vertices give 120 bytes, already a
    // multiple of 8.
    const size_t bytes = sizeof(C_RBF_VERTEX_WEIGHTS) * static_cast<size_t>(vertex_count);
    return (bytes + alignof(double) - 1) / alignof(double) * alignof(double);
}

// Every touched vertex's x, y and z weights from one factorisation of the kernel, solved in
// place in the record's block: system 3i + c holds component c of vertex touched[i]'s delta in
// every pose, and becomes that component's weights, so the triples point straight at them.
int solve_touched_vertices(C_RBF_WEIGHTS* weights, const int32_t* touched, int count, const C_DELTA_SET* sets,
                           int pose_count, const double* kernel)
{
    const size_t n = static_cast<size_t>(pose_count);
    // The table starts after the triples of all weights->size vertices, not only the touched ones.
    double* table = reinterpret_cast<double*>(reinterpret_cast<char*>(weights->vertex_weights) +
                                              triple_bytes(weights->size));
    for (int i = 0; i < count; ++i) {
        // Worked layout: with 4 poses, touched vertex 1's x column starts at table + 12, y at 16
        // and z at 20; 2 touched vertices fill 24 doubles.
        double* x = table + 3 * i * n;
        double* y = x + n;
        double* z = y + n;
        for (size_t k = 0; k < n; ++k) {
            const C_VECTOR& d = sets[k].deltas[touched[i]];
            x[k] = d.x;
            y[k] = d.y;
            z[k] = d.z;
        }
    }
    // Passing the table as both B and X skips the copy; the triples are set only after success, so
    // on failure they are still null and nothing per vertex needs releasing.
    const int code = solve_linear_systems(table, table, pose_count, 3 * count, kernel);
    if (code != TENDRIX_NO_ERROR) return code;
    for (int i = 0; i < count; ++i) {
        C_RBF_VERTEX_WEIGHTS* vw = &weights->vertex_weights[touched[i]];
        vw->x_weights = table + 3 * i * n;
        vw->y_weights = vw->x_weights + n;
        vw->z_weights = vw->y_weights + n;
        weights->vertex_indices[i] = touched[i];
    }
    // Ends the list early; with every vertex touched the list is full and carries no terminator.
    if (count < weights->size) weights->vertex_indices[count] = -1;
    return TENDRIX_NO_ERROR;
}

}  // namespace

void init_rbf_weights(C_RBF_WEIGHTS* weights)
{
    weights->vertex_indices = nullptr;
    weights->vertex_weights = nullptr;
    weights->size = 0;
}

void free_rbf_weights(C_RBF_WEIGHTS* weights)
{
    // The triples and every weight they point at share one block.
    free(weights->vertex_indices);
    free(weights->vertex_weights);
    init_rbf_weights(weights);
}

int solve_vertex_rbf_weights(C_RBF_VERTEX_WEIGHTS* vertex_weights, int vertex, const double* kernel,
                             const C_DELTA_SET* sets, int pose_count)
{
    const size_t bytes = sizeof(double) * pose_count;
    double* rhs = static_cast<double*>(calloc(pose_count, sizeof(double)));
    vertex_weights->x_weights = static_cast<double*>(malloc(bytes));
    vertex_weights->y_weights = static_cast<double*>(malloc(bytes));
    vertex_weights->z_weights = static_cast<double*>(malloc(bytes));
    int code = TENDRIX_NO_ERROR;
    if (!rhs || !vertex_weights->x_weights || !vertex_weights->y_weights || !vertex_weights->z_weights)
        code = MEMORY_ALLOCATION_ERROR;
    if (code == TENDRIX_NO_ERROR)
        code = solve_component(vertex_weights->x_weights, rhs, vertex, 0, kernel, sets, pose_count);
    if (code == TENDRIX_NO_ERROR)
        code = solve_component(vertex_weights->y_weights, rhs, vertex, 1, kernel, sets, pose_count);
    if (code == TENDRIX_NO_ERROR)
        code = solve_component(vertex_weights->z_weights, rhs, vertex, 2, kernel, sets, pose_count);
    free(rhs);
    if (code != TENDRIX_NO_ERROR) release_vertex_weights(vertex_weights);
    return code;
}

int solve_rbf_weights(C_RBF_WEIGHTS* weights, const C_DELTA_SET* sets, int pose_count, int vertex_count,
                      const double* kernel)
{
    init_rbf_weights(weights);
    // An empty or negative mesh size is stored as given, with both arrays left null.
    if (vertex_count <= 0) {
        weights->size = vertex_count;
        return TENDRIX_NO_ERROR;
    }
    int32_t* touched = static_cast<int32_t*>(malloc(sizeof(int32_t) * vertex_count));
    int count = 0;
    // collect_delta_set_vertices fills touched and sets count; the buffer is sized for every
    // vertex of the mesh.
    int code = touched ? collect_delta_set_vertices(touched, &count, sets, pose_count, vertex_count)
                       : MEMORY_ALLOCATION_ERROR;
    // One block: a triple per vertex of the mesh (null arrays for vertices never solved), then
    // the weights of every touched vertex, x, y and z in turn.
    const size_t heads = triple_bytes(vertex_count);
    // With no touched vertices values is 0 and the block holds only the triples.
    const size_t values = sizeof(double) * 3 * static_cast<size_t>(count) * static_cast<size_t>(pose_count);
    if (code == TENDRIX_NO_ERROR) {
        weights->size = vertex_count;
        weights->vertex_indices = static_cast<int32_t*>(malloc(sizeof(int32_t) * vertex_count));
        weights->vertex_weights = static_cast<C_RBF_VERTEX_WEIGHTS*>(malloc(heads + values));
        if (!weights->vertex_indices || !weights->vertex_weights)
            code = MEMORY_ALLOCATION_ERROR;
        else {
            // Only the triples are zeroed: null arrays mark unsolved vertices, while the weight
            // table is fully written before it is solved.
            memset(weights->vertex_weights, 0, heads);
            // Makes the index list read as empty until solve_touched_vertices writes it.
            weights->vertex_indices[0] = -1;
        }
    }
    if (code == TENDRIX_NO_ERROR && count > 0)
        code = solve_touched_vertices(weights, touched, count, sets, pose_count, kernel);
    free(touched);
    // free_rbf_weights frees both arrays, null or not, and resets the record, so a failure leaves
    // it as init_rbf_weights would.
    if (code != TENDRIX_NO_ERROR) {
        free_rbf_weights(weights);
        return code;
    }
    return TENDRIX_NO_ERROR;
}

int evaluate_rbf_deltas(C_DELTA_SET* out, const double* pose, const C_DELTA_SET* sets, const double* const* poses,
                        int pose_count, int dimension, double falloff, int type, const C_RBF_WEIGHTS* weights)
{
    double* phi = static_cast<double*>(malloc(sizeof(double) * pose_count));
    // With no poses a null phi is accepted: nothing reads it.
    if (pose_count > 0 && !phi) return MEMORY_ALLOCATION_ERROR;
    rbf_phi_array(phi, pose, poses, pose_count, dimension, falloff, type);

    int touched = 0;
    // The listed vertices are collected straight into out->indices, then compacted in place below.
    const int code = collect_delta_set_vertices(out->indices, &touched, sets, pose_count, weights->size);
    if (code != TENDRIX_NO_ERROR) {
        free(phi);
        return code;
    }
    // Only vertices the solve gave weights to are evaluated; the others have no triple.
    int count = 0;
    // Compaction writes slot count, which never runs ahead of slot i, so no unread index is
    // overwritten.
    for (int i = 0; i < touched; ++i) {
        const int v = out->indices[i];
        const C_RBF_VERTEX_WEIGHTS* vertex_weights = &weights->vertex_weights[v];
        if (!vertex_weights->x_weights) continue;
        // Deltas are indexed by vertex, not by list position; vertices not kept leave out's deltas
        // as they were.
        get_weighted_delta(&out->deltas[v], pose_count, vertex_weights, phi);
        out->indices[count++] = v;
    }
    out->count = count;
    free(phi);
    return TENDRIX_NO_ERROR;
}

double get_squared_distance(const double* a, const double* b, int dimension)
{
    double sum = 0.0;
    for (int k = 0; k < dimension; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
    return sum;
}

double rbf_phi(const double* a, const double* b, int dimension, double falloff, int type)
{
    const double d = get_squared_distance(a, b, dimension);
    switch (type) {
    case RBF_GAUSSIAN:
        // Gaussian example: d = 2, s = 1 gives e^-1, about 0.368.
        return std::exp(-0.5 * d / (falloff * falloff));
    case RBF_MULTIQUADRIC:
        // Multiquadric example: d = 3, s = 4 gives sqrt(9 + 16) = 5.
        return std::sqrt(d * d + falloff * falloff);
    case RBF_INVERSE_MULTIQUADRIC:
        return 1.0 / std::sqrt(d * d + falloff * falloff);
    case RBF_THIN_PLATE_SPLINE:
        // d is tested first, since at d = 0 the log would be -inf and the product undefined.
        return d > 0.0 ? d * std::log(std::sqrt(d) / falloff) : 0.0;
    default:
        printf("Error: invalid RBF type in phi\n");
        fflush(stdout);
        return 0.0;
    }
}

int rbf_phi_array(double* out, const double* pose, const double* const* poses, int count, int dimension,
                  double falloff, int type)
{
    for (int i = 0; i < count; ++i) out[i] = rbf_phi(pose, poses[i], dimension, falloff, type);
    return TENDRIX_NO_ERROR;
}

void get_weighted_delta(C_VECTOR* out, int pose_count, const C_RBF_VERTEX_WEIGHTS* vertex_weights,
                        const double* phi)
{
    // Accumulates in a local and writes out once, after all pose_count weights of each component
    // are read.
    C_VECTOR sum = {0.0, 0.0, 0.0};
    for (int k = 0; k < pose_count; ++k) {
        sum.x += vertex_weights->x_weights[k] * phi[k];
        sum.y += vertex_weights->y_weights[k] * phi[k];
        sum.z += vertex_weights->z_weights[k] * phi[k];
    }
    *out = sum;
}

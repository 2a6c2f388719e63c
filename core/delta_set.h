#pragma once
// Pose-space delta sets: one displacement per mesh vertex plus the list of vertices that
// actually moved, with the per-vertex tangent frames that let a delta follow the surface.
#include "records.h"

#include <cstddef>
#include <cstdint>

struct C_DELTA_SET {
    int32_t* indices;  // vertices with a non-zero delta, in order of discovery; size entries
    C_VECTOR* deltas;  // indexed by vertex; size entries, meaningful where listed
    int32_t size;      // vertices of the mesh
    int32_t count;     // valid entries of indices
};

// One entry of a triangle table: the triangles around one vertex, three vertex indices each.
struct VertexTriangles {
    int32_t* vertex_indices;  // 3 * triangle_count
    int32_t triangle_count;
};

static_assert(sizeof(C_DELTA_SET) == 24 && offsetof(C_DELTA_SET, deltas) == 8 && offsetof(C_DELTA_SET, size) == 16 &&
                  offsetof(C_DELTA_SET, count) == 20,
              "C_DELTA_SET layout");
static_assert(sizeof(VertexTriangles) == 16 && offsetof(VertexTriangles, triangle_count) == 8,
              "VertexTriangles layout");

void init_delta_set(C_DELTA_SET* set);
// n indices and n zeroed deltas; 1 when an allocation fails (free_delta_set then releases
// whichever array was allocated).
int alloc_delta_set(C_DELTA_SET* set, int n);
int alloc_delta_set_cleared(C_DELTA_SET* set, int n);
int free_delta_set(C_DELTA_SET* set);

// delta[i] = to[i] - from[i]; i is listed unless every component is within 1e-7 of 0.
int compute_delta_set(C_DELTA_SET* set, const C_POINT* from, const C_POINT* to, int n);

// Adds every set's listed deltas into out (allocated and zeroed for vertex_count); out lists
// the union of the listed vertices. 0, or 1 when an allocation fails.
int sum_delta_sets(C_DELTA_SET* out, const C_DELTA_SET* sets, int set_count, int vertex_count);

// The union of the sets' listed vertices in order of first appearance, set by set. Listed
// indices outside [0, vertex_count) are left out. 0, or 1 when an allocation fails.
int collect_delta_set_vertices(int32_t* out, int* count_out, const C_DELTA_SET* sets, int set_count,
                               int vertex_count);

// out delta[v] = (d·T, d·N, d·B) in v's tangent frame for every listed v of in; out lists what
// in lists. A vertex without a frame keeps only the components along the axes that could be
// built (none when its normal has zero length). Always 0.
int delta_set_to_tangent_space(C_DELTA_SET* out, const C_DELTA_SET* in, const C_POINT* points,
                               const VertexTriangles* table);

// In place, in parallel: delta[v] = T·x + N·y + B·z. 0, or 15 when some listed vertex has no
// tangent frame; that vertex is left as it was and the others are converted.
int delta_set_from_tangent_space(C_DELTA_SET* set, const C_POINT* points, const VertexTriangles* table);

// In parallel: every listed delta becomes m·delta. Always 0.
int rotate_delta_set(C_DELTA_SET* set, const C_ROTATION_MATRIX* m);

// In parallel over the listed vertices v: p = point_index[v]; when v is below
// point_index_count and p >= 0, out[p].xyz = in[p].xyz + delta[v] (w untouched). Always 0.
int add_delta_set_to_points(C_POINT* out, const C_POINT* in, const C_DELTA_SET* set, const int32_t* point_index,
                            int point_index_count);

// ((p[t0] - p[t1]) x (p[t0] - p[t2])) normalised.
void get_triangle_normal(C_VECTOR* out, const int32_t* triangle, const C_POINT* points);
// |(p[t0] - p[t1]) x (p[t0] - p[t2])|: twice the triangle's area.
double get_triangle_cross_length(const int32_t* triangle, const C_POINT* points);
// The area-weighted normal of count triangles (3 * count indices); 15 when it has zero length.
int get_vertex_normal(C_VECTOR* out, const C_POINT* points, const int32_t* triangles, int count);
// Tangent T, normal N and binormal B of a vertex; 15 when the normal has zero length or the
// edge to the reference vertex gives no binormal (axes that cannot be built are zero).
int get_vertex_tangent_frame(C_FRAME* out, int vertex, const C_POINT* points, const VertexTriangles* table);
// out = T·in.x + N·in.y + B·in.z; 15 (out untouched) when the vertex has no tangent frame.
int tangent_to_object_vector(C_VECTOR* out, int vertex, const C_VECTOR* in, const C_POINT* points,
                             const VertexTriangles* table);

/*
 * Builds, combines and applies per-vertex displacement sets whose deltas are indexed by vertex and
 * whose index list names the vertices that moved, so every loop walks only the count listed
 * entries. The parallel steps pass a small task record through parallelFor: each worker reads the
 * i-th listed vertex and touches only that vertex's delta or point. Tangent frames come from the
 * area-weighted normal of a vertex's triangles plus the edge to one neighbour, and convert deltas
 * to and from surface-relative coordinates.
 */
#include "delta_set.h"

#include "parallel.h"
#include "vecmath.h"

#include <cstdlib>
#include <cstring>

namespace {

// A delta is treated as zero only when all three components compare equal to 0 under
// doubles_equal; compute_delta_set leaves such vertices unlisted.
int is_zero_delta(const C_VECTOR* d)
{
    return doubles_equal(d->x, 0.0) && doubles_equal(d->y, 0.0) && doubles_equal(d->z, 0.0);
}

// (p[t0] - p[t1]) x (p[t0] - p[t2]): the triangle's normal scaled by twice its area.
void triangle_cross(C_VECTOR* out, const int32_t* triangle, const C_POINT* points)
{
    C_VECTOR a, b;
    subtract_points(&a, &points[triangle[0]], &points[triangle[1]]);
    subtract_points(&b, &points[triangle[0]], &points[triangle[2]]);
    // The order a x b ties the normal's direction to the winding t0, t1, t2; swapping two indices
    // flips it.
    cross_product(out, &a, &b);
}

// Uses the frame axes as columns: in holds components along tangent, normal and binormal, so in =
// (1, 0, 0) gives the tangent itself. This undoes the dot products of delta_set_to_tangent_space
// when the axes are orthonormal.
void frame_to_object(C_VECTOR* out, const C_FRAME* frame, const C_VECTOR* in)
{
    const C_VECTOR& t = frame->tangent;
    const C_VECTOR& n = frame->normal;
    const C_VECTOR& b = frame->binormal;
    set_vector(out, t.x * in->x + n.x * in->y + b.x * in->z, t.y * in->x + n.y * in->y + b.y * in->z,
               t.z * in->x + n.z * in->y + b.z * in->z);
}

// code starts as no error, and any failing worker overwrites it under the lock, so one failing
// vertex's code is what gets reported.
struct FromTangentSpaceTask {
    C_DELTA_SET* set;
    const C_POINT* points;
    const VertexTriangles* table;
    int code;
};

void delta_from_tangent_space(int i, void* data, void* mutex, ParallelForLockFn lock, ParallelForLockFn unlock)
{
    FromTangentSpaceTask* task = static_cast<FromTangentSpaceTask*>(data);
    const int v = task->set->indices[i];
    C_VECTOR* delta = &task->set->deltas[v];
    // Reads and writes the same delta; set_vector's arguments are all evaluated before it writes,
    // and on failure out is left as it was, so that vertex keeps its tangent-space values.
    const int code = tangent_to_object_vector(delta, v, delta, task->points, task->table);
    if (code != TENDRIX_NO_ERROR) {
        lock(mutex);
        task->code = code;
        unlock(mutex);
    }
}

struct RotateTask {
    C_DELTA_SET* set;
    const C_ROTATION_MATRIX* m;
};

void rotate_delta(int i, void* data, void*, ParallelForLockFn, ParallelForLockFn)
{
    RotateTask* task = static_cast<RotateTask*>(data);
    C_VECTOR* delta = &task->set->deltas[task->set->indices[i]];
    rotate_vector_internal(delta, task->m, delta);
}

struct AddTask {
    C_POINT* out;
    const C_POINT* in;
    const C_DELTA_SET* set;
    const int32_t* point_index;
    int point_index_count;
};

void add_delta_to_point(int i, void* data, void*, ParallelForLockFn, ParallelForLockFn)
{
    AddTask* task = static_cast<AddTask*>(data);
    const int v = task->set->indices[i];
    // Vertices beyond point_index_count, and those whose point_index entry is negative, have no
    // point and are skipped.
    if (v < 0 || v >= task->point_index_count) return;
    const int p = task->point_index[v];
    if (p < 0) return;
    add_vector_to_point(&task->out[p], &task->in[p], &task->set->deltas[v]);
}

}  // namespace

void init_delta_set(C_DELTA_SET* set)
{
    set->indices = nullptr;
    set->deltas = nullptr;
    set->size = 0;
    set->count = 0;
}

// Both arrays are requested even if the first fails, and size is set either way, so free_delta_set
// can release whichever exists. calloc zeroes the deltas; indices stay uninitialised. With n = 0
// no error is returned whatever the allocators give back.
int alloc_delta_set(C_DELTA_SET* set, int n)
{
    set->indices = static_cast<int32_t*>(malloc(sizeof(int32_t) * n));
    set->deltas = static_cast<C_VECTOR*>(calloc(n, sizeof(C_VECTOR)));
    set->size = n;
    set->count = 0;
    if (n > 0 && (!set->indices || !set->deltas)) return MEMORY_ALLOCATION_ERROR;
    return TENDRIX_NO_ERROR;
}

int alloc_delta_set_cleared(C_DELTA_SET* set, int n) { return alloc_delta_set(set, n); }

int free_delta_set(C_DELTA_SET* set)
{
    free(set->indices);
    free(set->deltas);
    init_delta_set(set);
    return TENDRIX_NO_ERROR;
}

int compute_delta_set(C_DELTA_SET* set, const C_POINT* from, const C_POINT* to, int n)
{
    set->size = n;
    set->count = 0;
    // Writes deltas[i] for every i, zero or not, so unlisted entries hold their own small
    // differences rather than stale values; indices and deltas must hold n entries.
    for (int i = 0; i < n; ++i) {
        subtract_points(&set->deltas[i], &to[i], &from[i]);
        if (!is_zero_delta(&set->deltas[i])) set->indices[set->count++] = i;
    }
    return TENDRIX_NO_ERROR;
}

int collect_delta_set_vertices(int32_t* out, int* count_out, const C_DELTA_SET* sets, int set_count,
                               int vertex_count)
{
    *count_out = 0;
    if (vertex_count <= 0) return TENDRIX_NO_ERROR;
    // One flag byte per vertex lists a vertex once across all sets: sets listing {3, 1} and {1, 4}
    // give out = 3, 1, 4. out must have room for vertex_count entries.
    unsigned char* met = static_cast<unsigned char*>(calloc(vertex_count, 1));
    if (!met) return MEMORY_ALLOCATION_ERROR;
    int count = 0;
    for (int s = 0; s < set_count; ++s) {
        for (int i = 0; i < sets[s].count; ++i) {
            const int v = sets[s].indices[i];
            if (v < 0 || v >= vertex_count || met[v]) continue;
            met[v] = 1;
            out[count++] = v;
        }
    }
    free(met);
    *count_out = count;
    return TENDRIX_NO_ERROR;
}

int sum_delta_sets(C_DELTA_SET* out, const C_DELTA_SET* sets, int set_count, int vertex_count)
{
    int count = 0;
    const int code = collect_delta_set_vertices(out->indices, &count, sets, set_count, vertex_count);
    if (code != TENDRIX_NO_ERROR) return code;
    // Relies on out->deltas being zeroed beforehand; a vertex listed in two sets receives both
    // deltas. out->count is set only once the union succeeded.
    for (int s = 0; s < set_count; ++s) {
        for (int i = 0; i < sets[s].count; ++i) {
            const int v = sets[s].indices[i];
            if (v < 0 || v >= vertex_count) continue;
            add_vectors(&out->deltas[v], &out->deltas[v], &sets[s].deltas[v]);
        }
    }
    out->count = count;
    return TENDRIX_NO_ERROR;
}

int delta_set_to_tangent_space(C_DELTA_SET* out, const C_DELTA_SET* in, const C_POINT* points,
                               const VertexTriangles* table)
{
    // Runs sequentially, and the frame's error code is ignored: a degenerate vertex gets zero
    // components along the axes its frame left zeroed.
    for (int i = 0; i < in->count; ++i) {
        const int v = in->indices[i];
        C_FRAME frame;
        get_vertex_tangent_frame(&frame, v, points, table);
        const C_VECTOR* d = &in->deltas[v];
        set_vector(&out->deltas[v], dot_product(d, &frame.tangent), dot_product(d, &frame.normal),
                   dot_product(d, &frame.binormal));
        // Copies the index list position for position, so out must have room for in->count
        // indices.
        out->indices[i] = v;
    }
    out->count = in->count;
    out->size = in->size;
    return TENDRIX_NO_ERROR;
}

int delta_set_from_tangent_space(C_DELTA_SET* set, const C_POINT* points, const VertexTriangles* table)
{
    FromTangentSpaceTask task{set, points, table, TENDRIX_NO_ERROR};
    parallelFor(0, set->count, &task, delta_from_tangent_space);
    return task.code;
}

int rotate_delta_set(C_DELTA_SET* set, const C_ROTATION_MATRIX* m)
{
    RotateTask task{set, m};
    parallelFor(0, set->count, &task, rotate_delta);
    return TENDRIX_NO_ERROR;
}

int add_delta_set_to_points(C_POINT* out, const C_POINT* in, const C_DELTA_SET* set, const int32_t* point_index,
                            int point_index_count)
{
    AddTask task{out, in, set, point_index, point_index_count};
    parallelFor(0, set->count, &task, add_delta_to_point);
    return TENDRIX_NO_ERROR;
}

double get_triangle_cross_length(const int32_t* triangle, const C_POINT* points)
{
    C_VECTOR cross;
    triangle_cross(&cross, triangle, points);
    return vector_length(&cross);
}

void get_triangle_normal(C_VECTOR* out, const int32_t* triangle, const C_POINT* points)
{
    C_VECTOR cross;
    triangle_cross(&cross, triangle, points);
    normalize_vector(out, &cross);
}

int get_vertex_normal(C_VECTOR* out, const C_POINT* points, const int32_t* triangles, int count)
{
    // Unnormalised cross products: each triangle weighs in by its area.
    C_VECTOR sum = {0.0, 0.0, 0.0};
    for (int t = 0; t < count; ++t) {
        C_VECTOR cross;
        triangle_cross(&cross, &triangles[3 * t], points);
        add_vectors(&sum, &sum, &cross);
    }
    // The negated comparison also catches a NaN length. Zero triangles, or normals that cancel,
    // give a zero sum and this error.
    if (!(vector_length(&sum) > 0.0)) {
        set_vector(out, 0.0, 0.0, 0.0);
        return ZERO_LENGTH_NORMAL_ERROR;
    }
    normalize_vector(out, &sum);
    return TENDRIX_NO_ERROR;
}

// Builds what it can of the frame and zeroes the rest, so a degenerate vertex never yields
// NaN axes.
int get_vertex_tangent_frame(C_FRAME* out, int vertex, const C_POINT* points, const VertexTriangles* table)
{
    set_vector(&out->tangent, 0.0, 0.0, 0.0);
    set_vector(&out->binormal, 0.0, 0.0, 0.0);
    const VertexTriangles* entry = &table[vertex];
    if (get_vertex_normal(&out->normal, points, entry->vertex_indices, entry->triangle_count) != TENDRIX_NO_ERROR)
        return ZERO_LENGTH_NORMAL_ERROR;

    const int32_t* first = entry->vertex_indices;
    // The reference is the first vertex of the first triangle that is not this vertex. The normal
    // check above already returned when there are no triangles, so first[0] and first[1] exist
    // here.
    const int reference = first[0] == vertex ? first[1] : first[0];
    C_VECTOR edge, binormal;
    subtract_points(&edge, &points[vertex], &points[reference]);
    cross_product(&binormal, &out->normal, &edge);
    // A reference point on the vertex, or an edge along the normal, leaves no binormal.
    if (!(vector_length(&binormal) > 0.0)) return ZERO_LENGTH_NORMAL_ERROR;
    normalize_vector(&out->binormal, &binormal);
    // B is built perpendicular to N and both are unit length, so N x B is already a unit tangent
    // and needs no normalising.
    cross_product(&out->tangent, &out->normal, &out->binormal);
    return TENDRIX_NO_ERROR;
}

int tangent_to_object_vector(C_VECTOR* out, int vertex, const C_VECTOR* in, const C_POINT* points,
                             const VertexTriangles* table)
{
    C_FRAME frame;
    const int code = get_vertex_tangent_frame(&frame, vertex, points, table);
    if (code != TENDRIX_NO_ERROR) return code;
    frame_to_object(out, &frame, in);
    return TENDRIX_NO_ERROR;
}

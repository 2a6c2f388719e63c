#include "volume_tree.h"

#include "owned_arrays.h"
#include "spline.h"
#include "vecmath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

double min2(double a, double b) { return b < a ? b : a; }
double max2(double a, double b) { return b > a ? b : a; }

// The bound of the box on one axis that lies farther from v; the maximum on a tie.
double farther_bound(double v, double lo, double hi)
{
    if (v < lo) return hi;
    if (v > hi) return lo;
    return v - lo > hi - v ? lo : hi;
}

int node_count_for_level(int leaf_level) { return (2 << leaf_level) - 1; }

}  // namespace

int volume_tree_leaf_level(int point_count)
{
    if (point_count < 2 || point_count > VOLUME_TREE_MAX_POINTS) return -1;
    const int segments = point_count - 1;
    int level = 0;
    while ((VOLUME_TREE_LEAF_SEGMENTS << level) < segments) ++level;
    return level;
}

int alloc_spline_volume_tree(C_PIECEWISE_SPLINE* spline)
{
    if (spline->point_cache == NULL) return MISSING_DATA_ERROR;
    // Sized from the cache itself, so that every cache size is covered: for the sizes the
    // spline node uses (32 * 2^L + 1) this gives (size / 32) * 2 - 1 nodes.
    const int level = volume_tree_leaf_level(spline->point_cache_size);
    if (level < 0) return PARAMETER_OUT_OF_RANGE_ERROR;
    const int nodes = node_count_for_level(level);
    C_BOX_TREE_NODE* tree = static_cast<C_BOX_TREE_NODE*>(owned_array_alloc(sizeof(C_BOX_TREE_NODE) * nodes));
    if (tree == NULL) return MEMORY_ALLOCATION_ERROR;
    // A tree built again replaces the previous one whole; one the caller set is the caller's.
    owned_array_free(spline->volume_tree.tree);
    spline->volume_tree.tree = tree;
    spline->volume_tree.tree_size = static_cast<int16_t>(nodes);
    return TENDRIX_NO_ERROR;
}

int build_spline_volume_tree(C_PIECEWISE_SPLINE* spline)
{
    if (spline == NULL) return MISSING_DATA_ERROR;
    if (spline->point_cache == NULL) return MISSING_DATA_ERROR;
    // A cache built for another size than point_cache_size now holds is built again first, so
    // that the tree covers exactly the points a query reads.
    int code = match_spline_point_cache(spline);
    if (code != TENDRIX_NO_ERROR) return code;
    code = alloc_spline_volume_tree(spline);
    if (code != TENDRIX_NO_ERROR) return code;
    return build_box_tree(&spline->volume_tree, spline->point_cache, spline->point_cache_size);
}

int build_box_tree(C_VOLUME_TREE* tree, const C_POINT* points, int point_count)
{
    const int level = volume_tree_leaf_level(point_count);
    if (level < 0 || tree->tree_size != node_count_for_level(level)) return PARAMETER_OUT_OF_RANGE_ERROR;
    const int last = point_count - 1;
    for (int d = level; d >= 0; --d) {
        const int first_node = (1 << d) - 1;
        const int end_node = (2 << d) - 1;
        for (int j = first_node; j < end_node; ++j) {
            C_BOX_TREE_NODE* node = &tree->tree[j];
            node->index = static_cast<int16_t>(j);
            if (d == level) {
                // Leaves past the cache's end hold its last point alone and no segment.
                const int m = j - first_node;
                const int start = std::min(VOLUME_TREE_LEAF_SEGMENTS * m, last);
                const int end = std::min(VOLUME_TREE_LEAF_SEGMENTS * m + VOLUME_TREE_LEAF_SEGMENTS, last);
                compute_point_bounds(&node->box, points + start, end - start + 1);
                node->start_index = static_cast<int16_t>(start);
                node->end_index = static_cast<int16_t>(end);
            } else {
                const C_BOX_TREE_NODE* left = &tree->tree[box_tree_left_child(tree, j)];
                const C_BOX_TREE_NODE* right = &tree->tree[box_tree_right_child(tree, j)];
                union_boxes(&node->box, &left->box, &right->box);
                node->start_index = left->start_index;
                node->end_index = right->end_index;
            }
        }
    }
    return TENDRIX_NO_ERROR;
}

void compute_point_bounds(C_ALIGNED_BOX* box, const C_POINT* points, int count)
{
    if (count < 1) return;
    box->min_point = points[0];
    box->max_point = points[0];
    for (int i = 1; i < count; ++i) {
        const C_POINT& p = points[i];
        box->min_point.x = min2(box->min_point.x, p.x);
        box->min_point.y = min2(box->min_point.y, p.y);
        box->min_point.z = min2(box->min_point.z, p.z);
        box->max_point.x = max2(box->max_point.x, p.x);
        box->max_point.y = max2(box->max_point.y, p.y);
        box->max_point.z = max2(box->max_point.z, p.z);
    }
}

void union_boxes(C_ALIGNED_BOX* out, const C_ALIGNED_BOX* a, const C_ALIGNED_BOX* b)
{
    C_ALIGNED_BOX u = *a;
    u.min_point.x = min2(a->min_point.x, b->min_point.x);
    u.min_point.y = min2(a->min_point.y, b->min_point.y);
    u.min_point.z = min2(a->min_point.z, b->min_point.z);
    u.max_point.x = max2(a->max_point.x, b->max_point.x);
    u.max_point.y = max2(a->max_point.y, b->max_point.y);
    u.max_point.z = max2(a->max_point.z, b->max_point.z);
    *out = u;
}

int box_tree_left_child(const C_VOLUME_TREE* tree, int i) { return 2 * i + 1 < tree->tree_size ? 2 * i + 1 : 0; }

int box_tree_right_child(const C_VOLUME_TREE* tree, int i) { return 2 * i + 2 < tree->tree_size ? 2 * i + 2 : 0; }

void closest_point_in_box(C_POINT* out, const C_POINT* p, const C_ALIGNED_BOX* box)
{
    *out = *p;
    out->x = clamp_double(p->x, box->min_point.x, box->max_point.x);
    out->y = clamp_double(p->y, box->min_point.y, box->max_point.y);
    out->z = clamp_double(p->z, box->min_point.z, box->max_point.z);
}

double box_distance_squared(const C_POINT* p, const C_ALIGNED_BOX* box)
{
    C_POINT q;
    closest_point_in_box(&q, p, box);
    return point_distance_squared(&q, p);
}

void farthest_point_of_box(C_POINT* out, const C_POINT* p, const C_ALIGNED_BOX* box)
{
    *out = *p;
    out->x = farther_bound(p->x, box->min_point.x, box->max_point.x);
    out->y = farther_bound(p->y, box->min_point.y, box->max_point.y);
    out->z = farther_bound(p->z, box->min_point.z, box->max_point.z);
}

double box_farthest_distance_squared(const C_POINT* p, const C_ALIGNED_BOX* box)
{
    C_POINT q;
    farthest_point_of_box(&q, p, box);
    return point_distance_squared(&q, p);
}

int alloc_prune_flags(unsigned char** flags, const C_VOLUME_TREE* tree)
{
    *flags = static_cast<unsigned char*>(calloc(tree->tree_size, 1));
    return *flags == NULL ? MEMORY_ALLOCATION_ERROR : TENDRIX_NO_ERROR;
}

void prune_subtree(const C_VOLUME_TREE* tree, int i, unsigned char* flags)
{
    if (i <= 0 || i >= tree->tree_size) return;  // 0 stands for "no child"; the root is never pruned
    flags[i] = 1;
    prune_subtree(tree, box_tree_left_child(tree, i), flags);
    prune_subtree(tree, box_tree_right_child(tree, i), flags);
}

void prune_box_tree(const C_VOLUME_TREE* tree, const C_POINT* p, unsigned char* flags)
{
    const int size = tree->tree_size;
    const int levels = 1 + static_cast<int>(std::floor(std::log2(size)));
    for (int d = 1; d < levels; ++d) {
        const int first = (1 << d) - 1;
        const int end = std::min((2 << d) - 1, size);
        // Every box holds points of the polyline, so its farthest corner bounds the distance
        // to the nearest polyline point from above.
        double bound = box_farthest_distance_squared(p, &tree->tree[first].box);
        for (int k = first + 1; k < end; ++k) {
            if (!flags[k]) bound = min2(bound, box_farthest_distance_squared(p, &tree->tree[k].box));
        }
        for (int k = first; k < end; ++k) {
            if (bound < box_distance_squared(p, &tree->tree[k].box)) {
                flags[k] = 1;
                prune_subtree(tree, box_tree_left_child(tree, k), flags);
                prune_subtree(tree, box_tree_right_child(tree, k), flags);
            }
        }
    }
}

namespace {

// Nodes waiting on the descent's stack: the tree's 16-bit size keeps it at most 15 levels
// deep, and the descent holds at most one pending sibling per level.
const int DESCENT_STACK_SIZE = 64;

// Squared distance from p to the nearest point of cache segment [a, b]: the arithmetic of
// closest_point_on_segment and point_distance_squared, inlined for the query's inner loop.
inline double segment_distance_squared(const C_POINT* a, const C_POINT* b, const C_POINT* p)
{
    const double abx = b->x - a->x, aby = b->y - a->y, abz = b->z - a->z;
    const double apx = p->x - a->x, apy = p->y - a->y, apz = p->z - a->z;
    double t = (apx * abx + apy * aby + apz * abz) / (abx * abx + aby * aby + abz * abz);
    if (!(t >= 0.0)) t = 0.0;
    if (t > 1.0) t = 1.0;
    const double dx = (abx * t + a->x) - p->x, dy = (aby * t + a->y) - p->y, dz = (abz * t + a->z) - p->z;
    return dx * dx + dy * dy + dz * dz;
}

// clamp_double's arithmetic, inline for the descent.
inline double clamp_inline(double x, double lo, double hi)
{
    if (!(x >= lo)) return lo;
    if (x > hi) return hi;
    return x;
}

inline double box_gap_squared(const C_POINT* p, const C_ALIGNED_BOX* box)
{
    const double dx = p->x - clamp_inline(p->x, box->min_point.x, box->max_point.x);
    const double dy = p->y - clamp_inline(p->y, box->min_point.y, box->max_point.y);
    const double dz = p->z - clamp_inline(p->z, box->min_point.z, box->max_point.z);
    return dx * dx + dy * dy + dz * dz;
}

// The nearest of segments [first, end) against the best so far; ties go to the lower index,
// which is what a scan in cache order keeps.
inline void scan_segments(const C_POINT* cache, int first, int end, const C_POINT* p, int* best,
                          double* best_distance)
{
    for (int k = first; k < end; ++k) {
        const double d = segment_distance_squared(&cache[k], &cache[k + 1], p);
        if (d < *best_distance || (d == *best_distance && k < *best)) {
            *best_distance = d;
            *best = k;
        }
    }
}

// What one query knows while it descends: the nearest segment found so far (by the exact
// distance the scan computes), the nearest cache point seen, and the bound that skips boxes
// and segments.
//
// The bound is widened by a margin far above the rounding of the distances: rounding moves a
// computed squared distance d by a few units of 2^-52 of d + m, m the squared largest
// coordinate of the query and the cache, and the margin is 2^-40 (d + m). Whatever the
// bound skips is then strictly farther than the best segment, computed the scan's way, so the
// answer stays the scan's, ties included.
struct ClosestQuery {
    const C_POINT* p;
    double magnitude_margin;  // 2^-40 m + the smallest normal number (for underflowing distances)
    int best;
    double best_distance;
    double nearest_point;  // squared distance to the nearest cache point seen
    double bound;          // DBL_MAX until a finite distance is known
};

const double MARGIN_SCALE = 0x1p-40;
// A segment [a, b] holds no point nearer to p than min(|pa|^2, |pb|^2) - |ab|^2 / 4, since
// |p - (a + t (b - a))|^2 = (1 - t)|pa|^2 + t|pb|^2 - t (1 - t)|ab|^2. The factors make the
// computed lower bound err on the low side.
const double ENDPOINT_FACTOR = 1.0 - MARGIN_SCALE;
const double CHORD_FACTOR = 0.25 * (1.0 + MARGIN_SCALE);

inline double squared_gap(const C_POINT* a, const C_POINT* p)
{
    const double dx = a->x - p->x, dy = a->y - p->y, dz = a->z - p->z;
    return dx * dx + dy * dy + dz * dz;
}

double largest_coordinate(const C_POINT* p, const C_ALIGNED_BOX* box)
{
    const double c[9] = {p->x, p->y, p->z, box->min_point.x, box->min_point.y, box->min_point.z,
                         box->max_point.x, box->max_point.y, box->max_point.z};
    double m = 0.0;
    for (double v : c) {
        if (!std::isfinite(v)) return HUGE_VAL;
        m = max2(m, std::fabs(v));
    }
    return m;
}

void init_query(ClosestQuery* q, const C_POINT* p, const C_ALIGNED_BOX* root)
{
    const double m = largest_coordinate(p, root);
    q->p = p;
    q->magnitude_margin = MARGIN_SCALE * (m * m) + DBL_MIN;
    q->best = 0;
    q->best_distance = DBL_MAX;
    q->nearest_point = DBL_MAX;
    q->bound = DBL_MAX;
}

inline void update_bound(ClosestQuery* q)
{
    const double d = min2(q->best_distance, q->nearest_point);
    if (d < DBL_MAX) q->bound = d + MARGIN_SCALE * d + q->magnitude_margin;
}

// The lower bound of each of count segments from points[0] on (count + 1 points, count from 1
// to a leaf's worth) into lower[]; returns the squared distance to the nearest of the points.
#if defined(__SSE2__)
// Two segments at a time: each step loads the next two points and bounds the two segments
// that start at the step's previous two points.
inline __m128d squared_gap_pair(__m128d x, __m128d y, __m128d z)
{
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z));
}

double segment_lower_bounds(const C_POINT* points, int count, const C_POINT* p, double* lower)
{
    const __m128d px = _mm_set1_pd(p->x), py = _mm_set1_pd(p->y), pz = _mm_set1_pd(p->z);
    const __m128d endpoint_factor = _mm_set1_pd(ENDPOINT_FACTOR), chord_factor = _mm_set1_pd(CHORD_FACTOR);
    // Points a and b as (x_a, x_b), (y_a, y_b), (z_a, z_b) and their squared distances to p.
    struct Pair {
        __m128d x, y, z, d;
    };
    const auto load_pair = [&](const C_POINT* a, const C_POINT* b) {
        const __m128d axy = _mm_loadu_pd(&a->x), bxy = _mm_loadu_pd(&b->x);
        Pair r;
        r.x = _mm_unpacklo_pd(axy, bxy);
        r.y = _mm_unpackhi_pd(axy, bxy);
        r.z = _mm_unpacklo_pd(_mm_load_sd(&a->z), _mm_load_sd(&b->z));
        r.d = squared_gap_pair(_mm_sub_pd(r.x, px), _mm_sub_pd(r.y, py), _mm_sub_pd(r.z, pz));
        return r;
    };
    Pair previous = load_pair(&points[0], &points[1]);
    __m128d nearest = previous.d;
    // Segments j - 2 and j - 1 run from the previous pair's points to the next pair's first.
    const auto bound_two = [&](int j, const Pair& next) {
        nearest = _mm_min_pd(nearest, next.d);
        const __m128d ends = _mm_shuffle_pd(previous.d, next.d, 1);
        const __m128d chord = squared_gap_pair(_mm_sub_pd(_mm_shuffle_pd(previous.x, next.x, 1), previous.x),
                                               _mm_sub_pd(_mm_shuffle_pd(previous.y, next.y, 1), previous.y),
                                               _mm_sub_pd(_mm_shuffle_pd(previous.z, next.z, 1), previous.z));
        _mm_storeu_pd(&lower[j - 2], _mm_sub_pd(_mm_mul_pd(endpoint_factor, _mm_min_pd(previous.d, ends)),
                                                _mm_mul_pd(chord_factor, chord)));
        previous = next;
    };
    int j = 2;
    for (; j + 1 <= count; j += 2) bound_two(j, load_pair(&points[j], &points[j + 1]));
    // The last one or two segments end at the last point; the second bound past them is unused.
    if (j <= count + 1) bound_two(j, load_pair(&points[count], &points[count]));
    return min2(_mm_cvtsd_f64(nearest), _mm_cvtsd_f64(_mm_unpackhi_pd(nearest, nearest)));
}
#else
double segment_lower_bounds(const C_POINT* points, int count, const C_POINT* p, double* lower)
{
    double previous = squared_gap(&points[0], p);
    double nearest = previous;
    for (int j = 0; j < count; ++j) {
        const double next = squared_gap(&points[j + 1], p);
        nearest = min2(nearest, next);
        lower[j] = ENDPOINT_FACTOR * min2(previous, next) - CHORD_FACTOR * squared_gap(&points[j + 1], &points[j]);
        previous = next;
    }
    return nearest;
}
#endif

// One leaf's segments [first, end), at least one and at most a leaf's worth. The leaf's
// nearest cache point first tightens the bound; then a segment gets its exact distance only
// when its end points cannot rule it out.
void scan_leaf(const C_POINT* cache, int first, int end, ClosestQuery* q)
{
    double lower[VOLUME_TREE_LEAF_SEGMENTS + 2];
    const int count = end - first;
    const C_POINT* points = cache + first;
    const double nearest = segment_lower_bounds(points, count, q->p, lower);
    if (nearest < q->nearest_point) {
        q->nearest_point = nearest;
        update_bound(q);
    }
    for (int j = 0; j < count; ++j) {
        if (lower[j] > q->bound) continue;
        const int k = first + j;
        const double d = segment_distance_squared(&points[j], &points[j + 1], q->p);
        if (d < q->best_distance || (d == q->best_distance && k < q->best)) {
            q->best_distance = d;
            q->best = k;
            update_bound(q);
        }
    }
}

double param_on_segment(const C_POINT* cache, int n, int k, const C_POINT* p)
{
    const double f = clamped_segment_param(&cache[k], &cache[k + 1], p);
    return lerp(static_cast<double>(k) / (n - 1), static_cast<double>(k + 1) / (n - 1), f);
}

// The nearest cache segment to a point so far from the polyline that squared distances
// overflow. With c the root box's centre, L = |p - c| and u = (p - c) / L, a point q's squared
// distance to p is L^2 + |q - c|^2 - 2 L u.(q - c); dividing out L and dropping L^2 leaves
// the key |q - c|^2 / L - 2 u.(q - c), which ranks points the same way and stays finite.
// Returns the segment's index and writes the parameter of its nearest point to *param.
int closest_segment_far(double* param, const C_ALIGNED_BOX* root, const C_POINT* cache, int n, const C_POINT* p)
{
    C_POINT c;
    c.w = 1.0;
    lerp_point(&c, &root->min_point, &root->max_point, 0.5);
    C_VECTOR d;
    make_vector(&d, p->x - c.x, p->y - c.y, p->z - c.z);
    const double m = max2(std::fabs(d.x), max2(std::fabs(d.y), std::fabs(d.z)));
    *param = 0.0;
    if (!std::isfinite(m) || m == 0.0) return 0;
    C_VECTOR u;
    scale_vector(&u, &d, 1.0 / m);
    const double scaled_length = vector_length(&u);
    scale_vector(&u, &u, 1.0 / scaled_length);
    const double length = m * scaled_length;  // may be +inf; the key's first term is then 0

    int best = 0;
    double best_key = HUGE_VAL;
    double best_param = 0.0;
    for (int k = 0; k + 1 < n; ++k) {
        C_VECTOR ab, ca;
        subtract_points(&ab, &cache[k + 1], &cache[k]);
        subtract_points(&ca, &c, &cache[k]);
        const double ab2 = dot_product(&ab, &ab);
        double t = 0.0;
        if (ab2 > 0.0) {
            const double along = dot_product(&u, &ab);
            const double far = along * length;
            t = std::isfinite(far) ? (far + dot_product(&ca, &ab)) / ab2 : (along > 0.0 ? 1.0 : 0.0);
            t = clamp_double(t, 0.0, 1.0);
        }
        C_POINT q;
        q.w = 1.0;
        lerp_point(&q, &cache[k], &cache[k + 1], t);
        C_VECTOR qc;
        subtract_points(&qc, &q, &c);
        const double key = dot_product(&qc, &qc) / length - 2.0 * dot_product(&u, &qc);
        if (key < best_key) {
            best_key = key;
            best = k;
            best_param = t;
        }
    }
    *param = best_param;
    return best;
}

// Far enough from the cache, a query point's squared distances round away the differences
// between neighbouring cache segments (for a point 1e16 times the cache's extent away they fall
// below one unit in the last place). From this many times the box's largest half extent on,
// long before that, the far search ranks the segments instead; nearer, the differences stay
// thousands of units in the last place above the rounding and the scan's distances rank them.
const double FAR_RATIO = 0x1p20;

bool far_from_box(const C_POINT* p, const C_ALIGNED_BOX* box)
{
    double gap = 0.0, extent = 0.0;
    const double lo[3] = {box->min_point.x, box->min_point.y, box->min_point.z};
    const double hi[3] = {box->max_point.x, box->max_point.y, box->max_point.z};
    const double v[3] = {p->x, p->y, p->z};
    for (int i = 0; i < 3; ++i) {
        const double centre = 0.5 * lo[i] + 0.5 * hi[i];
        gap = max2(gap, std::fabs(v[i] - centre));
        extent = max2(extent, 0.5 * hi[i] - 0.5 * lo[i]);
    }
    return gap > FAR_RATIO * extent;
}

double param_far(const C_ALIGNED_BOX* box, const C_POINT* cache, int n, const C_POINT* p)
{
    double f;
    const int best = closest_segment_far(&f, box, cache, n, p);
    return lerp(static_cast<double>(best) / (n - 1), static_cast<double>(best + 1) / (n - 1), f);
}

}  // namespace

double get_closest_spline_param(const C_PIECEWISE_SPLINE* spline, const C_POINT* p)
{
    if (spline == NULL || p == NULL || !point_is_finite(p)) return 0.0;
    const C_VOLUME_TREE* tree = &spline->volume_tree;
    const C_POINT* cache = spline->point_cache;
    const int size = tree->tree_size;
    // Without a tree (none built, or dropped when the cache was built again) the query refuses.
    if (cache == NULL || tree->tree == NULL || size < 1) return 0.0;
    // The tree was built with the cache it covers, whatever point_cache_size says now: its root
    // spans every cache point. A tree size that does not belong to that count was changed
    // since, and the query refuses rather than read past the tree.
    const int n = tree->tree[0].end_index + 1;
    if (n < 2 || volume_tree_leaf_level(n) < 0 || size != node_count_for_level(volume_tree_leaf_level(n)))
        return 0.0;

    if (far_from_box(p, &tree->tree[0].box)) return param_far(&tree->tree[0].box, cache, n, p);

    // Nearest box first, each box skipped once it lies farther than the bound: no box that
    // can hold a nearer (or an equally near, earlier) segment is skipped, so the answer is the
    // full scan's.
    ClosestQuery q;
    init_query(&q, p, &tree->tree[0].box);
    int stack[DESCENT_STACK_SIZE];
    double gaps[DESCENT_STACK_SIZE];
    int top = 0;
    stack[top] = 0;
    gaps[top++] = box_gap_squared(p, &tree->tree[0].box);
    while (top > 0) {
        --top;
        const int i = stack[top];
        if (gaps[top] > q.bound) continue;
        const int left = 2 * i + 1;
        const C_BOX_TREE_NODE* node = &tree->tree[i];
        const int first = std::max(0, static_cast<int>(node->start_index));
        const int end = std::min(static_cast<int>(node->end_index), n - 1);
        if (left >= size) {
            if (end <= first) continue;  // no segment: leaves past the cache's end
            if (end - first <= VOLUME_TREE_LEAF_SEGMENTS) {
                scan_leaf(cache, first, end, &q);
            } else {
                // Not a layout the tree builds: scan the node's segments one by one.
                scan_segments(cache, first, end, p, &q.best, &q.best_distance);
                update_bound(&q);
            }
            continue;
        }
        const int right = left + 1;
        const double left_gap = box_gap_squared(p, &tree->tree[left].box);
        if (right >= size) {
            stack[top] = left;
            gaps[top++] = left_gap;
            continue;
        }
        const double right_gap = box_gap_squared(p, &tree->tree[right].box);
        if (top + 2 > DESCENT_STACK_SIZE) {
            // Deeper than any tree the 16-bit size allows: scan what lies below.
            scan_segments(cache, first, end, p, &q.best, &q.best_distance);
            update_bound(&q);
            continue;
        }
        // The nearer child is taken next; the other waits beneath it.
        const bool left_first = left_gap <= right_gap;
        stack[top] = left_first ? right : left;
        gaps[top++] = left_first ? right_gap : left_gap;
        stack[top] = left_first ? left : right;
        gaps[top++] = left_first ? left_gap : right_gap;
    }
    // So far away that every squared distance overflowed: no box was entered, and the far
    // search ranks the segments without overflowing.
    if (!(q.best_distance < DBL_MAX)) return param_far(&tree->tree[0].box, cache, n, p);
    return param_on_segment(cache, n, q.best, p);
}

double get_closest_spline_param_by_scan(const C_PIECEWISE_SPLINE* spline, const C_POINT* p)
{
    return closest_param_by_scan(spline->point_cache, spline->point_cache_size, p);
}

double closest_param_by_scan(const C_POINT* cache, int n, const C_POINT* p)
{
    if (cache == NULL || n < 2 || p == NULL || !point_is_finite(p)) return 0.0;
    C_ALIGNED_BOX box;
    compute_point_bounds(&box, cache, n);
    if (far_from_box(p, &box)) return param_far(&box, cache, n, p);
    int best = 0;
    double best_distance = DBL_MAX;
    scan_segments(cache, 0, n - 1, p, &best, &best_distance);
    if (!(best_distance < DBL_MAX)) return param_far(&box, cache, n, p);
    return param_on_segment(cache, n, best, p);
}

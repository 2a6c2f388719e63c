#pragma once
// A bounding-volume tree over a spline's point cache and the closest-parameter query it
// serves: an implicit complete binary tree of axis-aligned boxes whose leaves each cover 32
// segments (33 points) of the cache's polyline.
#include "export.h"
#include "records.h"

// Cache segments per leaf.
enum { VOLUME_TREE_LEAF_SEGMENTS = 32 };
// The tree's 16-bit indices reach cache points up to this count.
enum { VOLUME_TREE_MAX_POINTS = 32767 };

// Allocates and builds the tree over the point cache, replacing a previous tree whole (its
// array freed when the core allocated it). A cache built for another point_cache_size than
// the record now holds is built again first. 0; 1 when memory runs out; 39 without a point
// cache; 3 when the cache has fewer than two points or more than the tree can index.
TENDRIX_EXPORT int build_spline_volume_tree(C_PIECEWISE_SPLINE* spline);
// The allocation step alone, sized from point_cache_size; the same codes.
int alloc_spline_volume_tree(C_PIECEWISE_SPLINE* spline);
// Leaf level of a tree over point_count cache points: the smallest L with 32 * 2^L >= the
// number of segments. -1 when the points cannot be indexed.
int volume_tree_leaf_level(int point_count);
// Fills an allocated tree; 0, or 3 when the tree is too small for the points.
int build_box_tree(C_VOLUME_TREE* tree, const C_POINT* points, int point_count);

void compute_point_bounds(C_ALIGNED_BOX* box, const C_POINT* points, int count);
void union_boxes(C_ALIGNED_BOX* out, const C_ALIGNED_BOX* a, const C_ALIGNED_BOX* b);
int box_tree_left_child(const C_VOLUME_TREE* tree, int i);
int box_tree_right_child(const C_VOLUME_TREE* tree, int i);
void closest_point_in_box(C_POINT* out, const C_POINT* p, const C_ALIGNED_BOX* box);
double box_distance_squared(const C_POINT* p, const C_ALIGNED_BOX* box);
void farthest_point_of_box(C_POINT* out, const C_POINT* p, const C_ALIGNED_BOX* box);
double box_farthest_distance_squared(const C_POINT* p, const C_ALIGNED_BOX* box);

// One byte per node, 1 = pruned: working storage of one query. 0 or 1.
int alloc_prune_flags(unsigned char** flags, const C_VOLUME_TREE* tree);
void prune_box_tree(const C_VOLUME_TREE* tree, const C_POINT* p, unsigned char* flags);
void prune_subtree(const C_VOLUME_TREE* tree, int i, unsigned char* flags);

// Global parameter of the point of the cache polyline nearest to p (the earliest segment on
// a tie), at every distance: a point more than 2^20 times the cache's extent away from it,
// whose squared distances would round away the differences between segments or overflow, is
// ranked by its distances relative to the cache's centre instead. The tree answers for the
// cache it was built with, whatever point_cache_size says now. 0 when p is not finite, the
// tree or the cache is absent (building the cache again drops the tree), or tree_size was
// changed since the build. The tree is descended nearest box first, bounded
// by the nearest segment or cache point found so far, and a leaf's segments whose end points
// rule them out are skipped; nothing is allocated.
TENDRIX_EXPORT double get_closest_spline_param(const C_PIECEWISE_SPLINE* spline, const C_POINT* p);
// The same answer by scanning every cache segment, without the tree.
double get_closest_spline_param_by_scan(const C_PIECEWISE_SPLINE* spline, const C_POINT* p);
// The same over n cache points.
double closest_param_by_scan(const C_POINT* cache, int n, const C_POINT* p);

#pragma once
// The deformer's evaluation on the host's side: gathering the influences from the data
// block, then deforming the iterator's points through the deformer cache.
#include "core/deform.h"
#include "core/export.h"
#include "deform/deformer/DeformerCache.h"
#include "deform/field/TendrixDeformFieldData.h"

#include <maya/MDataBlock.h>
#include <maya/MItGeometry.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>

#include <cstdint>
#include <vector>

// Positions of the deformer's attribute table.
enum DeformerAttribute {
    DEFORMER_INFLUENCES,
    DEFORMER_DEFORM_FIELD_INF,
    DEFORMER_BIND_DEFORM_FIELD_INF,
    DEFORMER_TRANSFORM_INF,
    DEFORMER_BIND_TRANSFORM_INF,
    DEFORMER_INFLUENCE_TYPE,
    DEFORMER_ENVELOPE,
    DEFORMER_ATTRIBUTE_COUNT
};

// What one evaluation gathered: the influence records, the bind fields by value with the
// influence each belongs to, the spline of each current field (empty for other influences)
// and the shares that keep every field and spline alive while they are used.
struct GatheredInfluences {
    std::vector<C_INFLUENCE> records;
    std::vector<Ostreval_Cylinder> bindFields;
    std::vector<int32_t> fieldInfluences;
    std::vector<SplinePtr> splines;
    std::vector<DeformFieldPtr> fieldShares;
    std::vector<SplinePtr> splineShares;
};

// Reads influences 0 ... count - 1 (by logical index, count = the number of elements). 0, or
// 39 for an influence without current or bind field data (a missing element included), 28 for
// an invalid one, 29 or 30 when a bind field's layout differs from its current field's, 3 for
// an influence type other than deform field and transform (after showing its message).
int gather_deformer_influences(GatheredInfluences* out, MDataBlock& block, const MObject* const* attributes,
                               const DeformerBindCache* cache);

// The points of one deformation that came out not finite (weights too large for the range of
// a double): each is published where the input has it instead.
struct NonFinitePoints {
    int count = 0;
    int first = -1;  // the point index of the first of them
};

// The deformation of the iterator's points by the gathered influences, blended by the
// envelope. The weight table holds pointCount rows of weightColumns weights (negative: one
// per gathered influence); *bound tells whether bindings were made. inputGeneration names
// the state of the graph's input geometry (it changes whenever the input is dirtied; 0:
// unknown): the positions the cache holds from a deform in the same state are used again
// instead of being read from the geometry. 0 or the code of the failing step; a table of
// another width than the gathered influences is refused with 3. A point that comes out not
// finite is published at its input position and counted in *nonFinite (when given).
int deformPointsWithCache(MDataBlock& block, MItGeometry& iter, const MMatrix& worldMatrix,
                          const MObject* const* attributes, int pointCount, int rebindMode, DeformerBindCache* cache,
                          int16_t* rebindFlags, int bindFieldsChanged, int geometryChanged, uint64_t inputGeneration,
                          const double* denseWeights, int weightColumns, int* bound, NonFinitePoints* nonFinite);

// As deformPointsWithCache, for a weight table with one column per influence, reading the
// input positions from the geometry every time.
TENDRIX_EXPORT int deform_points(MDataBlock* block, MItGeometry* iter, const MMatrix* worldMatrix,
                                 const MObject* const* attributes, int pointCount, int rebindMode,
                                 DeformerBindCache* cache, int16_t* rebindFlags, int bindFieldsChanged,
                                 int geometryChanged, const double* denseWeights);

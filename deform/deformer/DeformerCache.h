#pragma once
// What a deformer keeps between evaluations (the bindings of its points to its bind fields,
// the input positions they were made from and the cached deformed positions), the dense
// weight table it reads the painted weights from, and the host-free part of one evaluation:
// deciding whether the bindings still hold, rebinding, deforming and blending by envelope.
#include "core/deform.h"
#include "core/export.h"
#include "core/records.h"
#include "plugin/rig/SplineHelpers.h"

#include <maya/MPointArray.h>

#include <cstdint>
#include <memory>
#include <vector>

class WeightStore;

struct DeformerBindCache {
    int32_t valid;                  // 1 after a deform that ran the core
    MPointArray* bindPoints;        // owned: the object-space input positions of that deform
    uint64_t inputGeneration;       // the graph's input state bindPoints were read in; 0: unknown
    C_POINT* bindPositions;         // the elements of bindPoints
    C_POINT_BINDING* bindings;      // owned, point-major: pointCount x field count
    int32_t pointCount;
    int32_t influenceCount;
    C_INFLUENCE* influences;        // owned: the influence records of that deform (a transform's
                                    // bind transformation placed after the object's to-world)
    C_POINT* positionCache;         // owned, field-major: field count x pointCount; +inf = none
    std::vector<SplinePtr> splines; // per influence, the spline of its current field (empty otherwise)
    // Working storage kept across evaluations, not state: each field's deformation tables
    // (rebuilt only when the field's curves change), the input positions array given back by
    // the last evaluation and the output array, so that an evaluation of an unchanged point
    // count allocates nothing.
    C_DEFORM_TABLES tables;
    MPointArray* sparePoints;
    MPointArray output;
};

// Empties the cache without releasing anything. The cache must be a constructed object.
TENDRIX_EXPORT void init_deformer_cache(DeformerBindCache* cache);
// An input positions array for the next evaluation: the one given back by the last, or new.
std::unique_ptr<MPointArray> takeDeformerPointArray(DeformerBindCache* cache);
// Hands an array the evaluation did not give the cache back for the next one.
void giveBackDeformerPointArray(DeformerBindCache* cache, std::unique_ptr<MPointArray>& points);
// Releases what the cache owns, then empties it.
TENDRIX_EXPORT void free_deformer_cache(DeformerBindCache* cache);

// The number of deform-field influences the cache's bindings and cached positions are laid
// out for.
int deformerCacheFieldCount(const DeformerBindCache* cache);
// Marks every cached position as absent, so that no point takes a position computed under
// weights or fields that have changed since.
void clearDeformerCachedPositions(DeformerBindCache* cache);

// Takes the new state of a successful deform, releasing whatever of the old it replaces.
void update_deformer_cache(DeformerBindCache* cache, MPointArray* bindPoints, C_POINT* bindPositions,
                           C_POINT_BINDING* bindings, int pointCount, int influenceCount, C_INFLUENCE* influences,
                           C_POINT* positionCache, const std::vector<SplinePtr>& splines);

// Whether the cache holds the input positions of `pointCount` points read in the input
// state `inputGeneration` (never for 0).
bool deformerHoldsInput(const DeformerBindCache* cache, uint64_t inputGeneration, int pointCount);

// Whether influence `index`, whose current field is carried by its placement (not rebuilt),
// may reuse the positions cached for it: `spline` is the very spline record the cache holds for
// it. A deform field owns the spline record it was built on, so the same record means the same
// field, the one the positions were deformed by; a field built anew, on however close a spline,
// has a record of its own.
bool deformerMayReuseCachedPositions(const DeformerBindCache* cache, int index, const C_PIECEWISE_SPLINE* spline);

// The inputs of one evaluation once the influences are gathered.
struct DeformerPass {
    const C_INFLUENCE* influences;
    int influenceCount;
    const Ostreval_Cylinder* bindFields;  // one per deform-field influence, by value
    const int32_t* fieldInfluences;       // per bind field, its influence index
    int fieldCount;
    const std::vector<SplinePtr>* splines;  // per influence, kept by the cache on success
    const double* weights;                 // pointCount x influenceCount, one row per point
    int weightColumns;                     // influences the weight table was built for
    int16_t* rebindFlags;                  // influenceCount entries; cleared on success
    int bindFieldsChanged;
    int geometryChanged;
    uint64_t inputGeneration;              // the input state the positions come from; 0: unknown
    double envelope;                       // in (0, 1]
    C_AFFINE_TRANSFORMATION toWorld;       // object to world space
    C_AFFINE_TRANSFORMATION toObject;      // its inverse
};

// Bindings that can be used as they are: made for the same points from the same input,
// bind fields and influences, with nothing flagged for rebinding since.
bool deformerBindingsReusable(const DeformerBindCache* cache, const DeformerPass* pass, int pointCount);

// Deforms `positions` (object space; null: the input positions the cache holds) into `out`
// (object space, resized to match), binding or rebinding first when the cached bindings do
// not hold. On success the cache takes `positions` and the new bindings, the rebind flags are
// cleared and *bound tells whether bindings were made. On failure the cache keeps what it held
// and `positions` stays the caller's (it may then hold the cache's input, should the cache
// have been emptied for another layout). 0 or the core's code.
int deformBoundMesh(DeformerBindCache* cache, const DeformerPass* pass, std::unique_ptr<MPointArray>& positions,
                    MPointArray& out, int* bound);

// The dense weight table: one row per point, in the order of vertexIds, of influenceCount
// weights each, read from the store by the point's vertex id. The table never holds more
// rows than points, whatever the ids are.
void buildDenseWeights(std::vector<double>& table, const WeightStore& store, const std::vector<int>& vertexIds,
                       int influenceCount);

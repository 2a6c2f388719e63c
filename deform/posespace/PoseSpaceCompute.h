#pragma once
// The arithmetic of the pose-space deformer. Each pose's sculpt is stored as deltas from its
// base geometry, in the tangent space of the base mesh (delta type 0) or in the rig frame
// (delta type 1). Each pose space solves, per vertex, radial-basis-function weights that
// reproduce every pose's delta at that pose's values; every deform evaluates those weights
// at the current pose values, takes the results into the deformed geometry's object space,
// sums all pose spaces, adds the sum to the points and blends by the envelope.
//
// Every failure is reported as one message, printed ("Tendrix Error: <text>") and shown on
// the error display, and makes the operation return false.
#include "core/delta_set.h"
#include "core/rbf.h"
#include "deform/posespace/TendrixPoseSpaceData.h"

#include <maya/MDoubleArray.h>
#include <maya/MMatrix.h>
#include <maya/MString.h>

#include <vector>

class MItGeometry;

enum PoseDeltaType { kTangentSpaceDeltas = 0, kRigFrameDeltas = 1 };

// What the arithmetic needs of the deformer that runs it: the mesh it deforms and the
// component count that every pose geometry must have. The deformer owns the triangle table.
struct PoseSpaceMesh {
    MString nodeName;
    VertexTriangles* triangleTable = nullptr;  // entry v: the triangles around vertex v
    unsigned int triangleCount = 0;
    std::vector<int> vertexOrderMap;  // vertex index -> position in the iterator, -1 when not deformed
    int largestVertexIndex = -1;
    int poseComponentCount = -1;  // set by the first pose geometry that passes the size checks
};

// The deformer's record of one pose space: copies of its settings and poses, each pose's
// deltas and the solved weights. It owns the core records it holds.
struct PoseSpaceCache {
    PoseSpaceCache();
    ~PoseSpaceCache();
    PoseSpaceCache(PoseSpaceCache&& other) noexcept;
    PoseSpaceCache& operator=(PoseSpaceCache&& other) noexcept;
    PoseSpaceCache(const PoseSpaceCache&) = delete;
    PoseSpaceCache& operator=(const PoseSpaceCache&) = delete;

    // Whether pose i has its deltas, and whether the pose space has its weights.
    bool hasPoseDeltas(size_t i) const;
    bool hasRbfWeights() const;
    void discardPoseDeltas(size_t i);
    void discardAllPoseDeltas();
    void discardWeights();
    // Resizes poses and poseDeltas together: new poses hold the defaults and no deltas.
    void resizePoses(size_t count);

    MString poseSpaceName;
    MString nodeName;  // the pose space node that feeds the deformer
    int deltaType = -1;
    double falloff = 0.0;
    int radialBasisFunction = -1;
    std::vector<PoseRecord> poses;  // values already padded with zeros to the current length
    std::vector<C_DELTA_SET> poseDeltas;
    C_RBF_WEIGHTS rbfWeights;
    MMatrix rigFrameWorldMatrix;
    MDoubleArray currentPoseValues;

private:
    void release();
};

// Delta sets that live for one deform and are freed with the list.
struct DeltaSetList {
    DeltaSetList() = default;
    ~DeltaSetList();
    DeltaSetList(const DeltaSetList&) = delete;
    DeltaSetList& operator=(const DeltaSetList&) = delete;
    // Appends an empty set and returns it.
    C_DELTA_SET* append();
    bool empty() const { return sets.empty(); }

    std::vector<C_DELTA_SET> sets;
};

// Prints "Tendrix Error: <text>", flushes standard output and shows the text as an error.
void reportPoseSpaceError(const MString& text);

// How messages name a pose space or a pose: by the node that published it, or by its own name
// when its data was made without a node.
MString poseSpaceLabel(const PoseSpaceCache& cache);
MString poseLabel(const PoseRecord& pose);

// The index of the first value that is not a finite number among the first `length`, or -1.
int firstNonFiniteValue(const MDoubleArray& values, unsigned int length);

// The deltas of one pose, sculpted minus base, in the space of the delta type (tangent space
// at the base points, or rotated by the pose's frame inverse); any other type gives an
// allocated set that lists nothing. Sets the mesh's pose component count from the first
// pose that passes the size checks.
bool computePoseDeltas(PoseSpaceMesh& mesh, C_DELTA_SET* set, const PoseRecord& pose, int deltaType);

// Solves the weights of the cache from its pose deltas and pose values. A pose space without
// poses solves nothing and succeeds; a failed solve leaves the weights empty.
bool solvePoseSpaceWeights(PoseSpaceCache& cache, int poseComponentCount);

// The weighted deltas of one pose space at its current pose values; rig-frame deltas are
// taken into the space of the geometry whose local-to-world matrix is given.
bool computeWeightedPoseDeltas(C_DELTA_SET* out, const PoseSpaceCache& cache, const MMatrix& localToWorld,
                               int poseComponentCount);

// Evaluates every cache that has weights into a new set of the tangent or the rig-frame list.
// A cache of another delta type is reported on the error display and skipped.
bool collectPoseSpaceDeltas(DeltaSetList& tangent, DeltaSetList& rigFrame, const PoseSpaceMesh& mesh,
                            const std::vector<PoseSpaceCache>& caches, const MMatrix& localToWorld);

// Sums the tangent list into sum and converts the sum to object space at points, which are
// addressed by vertex index.
bool convertTangentSpaceDeltas(C_DELTA_SET* sum, const DeltaSetList& tangent, const C_POINT* points,
                               const PoseSpaceMesh& mesh);

// One object-space set for both lists: result points at tangentSum, rigFrameSum or combined.
bool combinePoseSpaceDeltas(const C_DELTA_SET*& result, C_DELTA_SET* combined, C_DELTA_SET* tangentSum,
                            C_DELTA_SET* rigFrameSum, const DeltaSetList& tangent, const DeltaSetList& rigFrame,
                            const C_POINT* points, const PoseSpaceMesh& mesh);

// Adds the combined deltas to the iterator's points and blends by the envelope; a failure
// writes no point. Always true.
bool applyPoseSpaceDeltas(const PoseSpaceMesh& mesh, const DeltaSetList& tangent, const DeltaSetList& rigFrame,
                          MItGeometry& iterator, double envelope);

// The whole application of the pose spaces to the iterator's points.
void deformWithPoseSpaces(const PoseSpaceMesh& mesh, const std::vector<PoseSpaceCache>& caches,
                          MItGeometry& iterator, const MMatrix& localToWorld, double envelope);

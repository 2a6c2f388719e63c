/*
 * Turns sculpted poses into deltas and blends them by radial basis functions. For each pose,
 * computePoseDeltas takes the difference between the base and sculpted points, either turned into
 * the pose's frame or converted to tangent space. solvePoseSpaceWeights then solves each space's
 * weights from a kernel comparing the poses' values. At deform time deformWithPoseSpaces evaluates
 * every weighted space at its current pose values, sums the results by delta kind, converts the
 * tangent sum back against the current points, and adds the total scaled by the envelope.
 * PoseSpaceCache and DeltaSetList free the C sets and weights they own, and a moved-from cache
 * keeps none.
 */
#include "deform/posespace/PoseSpaceCompute.h"

#include "plugin/shell/GeometryHelpers.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/NumberText.h"

#include <maya/MGlobal.h>
#include <maya/MItGeometry.h>
#include <maya/MPointArray.h>

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

const char* const kAllocationFailed = "Failed to allocate memory in TendrixPSDeformer";

// A delta set freed when it goes out of scope.
struct ScopedDeltaSet {
    // Copying is deleted so the set is freed exactly once.
    C_DELTA_SET set;
    ScopedDeltaSet() { init_delta_set(&set); }
    ~ScopedDeltaSet() { free_delta_set(&set); }
    ScopedDeltaSet(const ScopedDeltaSet&) = delete;
    ScopedDeltaSet& operator=(const ScopedDeltaSet&) = delete;
};

// Pose values as rows of exactly `length` doubles: longer values are cut, shorter ones
// padded with zeros, so the kernel never reads past a pose's values.
struct PoseValueRows {
    std::vector<double> values;
    std::vector<const double*> rows;

    // rows point into values, which is sized once here and never grows, so the pointers stay valid
    // for the object's life. Example: length 3 turns pose values {1, 2} into {1, 2, 0} and {1, 2,
    // 3, 4} into {1, 2, 3}.
    PoseValueRows(const std::vector<PoseRecord>& poses, unsigned int length)
        : values(poses.size() * length, 0.0), rows(poses.size(), nullptr)
    {
        for (size_t i = 0; i < poses.size(); ++i) {
            const MDoubleArray& source = poses[i].poseValues;
            for (unsigned int k = 0; k < length && k < source.length(); ++k) values[i * length + k] = source[k];
            rows[i] = values.data() + i * length;
        }
    }
};

std::vector<double> toVector(const MDoubleArray& array)
{
    std::vector<double> out(array.length());
    for (unsigned int k = 0; k < array.length(); ++k) out[k] = array[k];
    return out;
}

// Vertices past the triangle table have no tangent frame to convert with; they lie beyond
// the deformed mesh, so dropping their deltas moves no point.
void dropVerticesWithoutTriangles(C_DELTA_SET* set, unsigned int triangleCount)
{
    // Compacts the index list in place, keeping its order; the delta array itself is untouched.
    // Example: indices {0, 5, 9, -1} with triangleCount 6 keep {0, 5}, count 2.
    int kept = 0;
    for (int i = 0; i < set->count; ++i) {
        const int v = set->indices[i];
        if (v >= 0 && static_cast<unsigned int>(v) < triangleCount) set->indices[kept++] = v;
    }
    set->count = kept;
}

// Reduces the matrix to its rotation and turns every delta by it; the return is always true.
bool rotateDeltas(C_DELTA_SET* set, const MMatrix& matrix)
{
    C_ROTATION_MATRIX rotation;
    toRotationMatrix(&rotation, matrix);
    rotate_delta_set(set, &rotation);
    return true;
}

// Whether every listed delta is finite: a pose geometry or a weight out of range must move no
// point to NaN or infinity.
bool listedDeltasFinite(const C_DELTA_SET* set)
{
    // Only listed indices are read; other slots of the delta array are not checked.
    for (int i = 0; i < set->count; ++i) {
        const C_VECTOR& d = set->deltas[set->indices[i]];
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) return false;
    }
    return true;
}

// Allocates set for n vertices and adds the given sets into it.
bool sumInto(C_DELTA_SET* set, const C_DELTA_SET* sets, int count, int n)
{
    // A failure of either the allocation or the sum is reported as an allocation failure.
    if (alloc_delta_set_cleared(set, n) != TENDRIX_NO_ERROR ||
        sum_delta_sets(set, sets, count, n) != TENDRIX_NO_ERROR) {
        reportPoseSpaceError(kAllocationFailed);
        return false;
    }
    return true;
}

}  // namespace

// ---- PoseSpaceCache ----

PoseSpaceCache::PoseSpaceCache() { init_rbf_weights(&rbfWeights); }

PoseSpaceCache::~PoseSpaceCache() { release(); }

PoseSpaceCache::PoseSpaceCache(PoseSpaceCache&& other) noexcept
    : poseSpaceName(other.poseSpaceName),
      nodeName(other.nodeName),
      deltaType(other.deltaType),
      falloff(other.falloff),
      radialBasisFunction(other.radialBasisFunction),
      poses(std::move(other.poses)),
      poseDeltas(std::move(other.poseDeltas)),
      rbfWeights(other.rbfWeights),
      rigFrameWorldMatrix(other.rigFrameWorldMatrix),
      currentPoseValues(other.currentPoseValues)
{
    // rbfWeights was copied as a plain struct, handing over its buffers; the source's vector is
    // cleared and its weights re-initialised so its destructor frees nothing this cache now owns.
    other.poseDeltas.clear();
    init_rbf_weights(&other.rbfWeights);
}

PoseSpaceCache& PoseSpaceCache::operator=(PoseSpaceCache&& other) noexcept
{
    if (this == &other) return *this;
    // This cache's own sets and weights are freed before the other's are taken over, or they would
    // be lost.
    release();
    poseSpaceName = other.poseSpaceName;
    nodeName = other.nodeName;
    deltaType = other.deltaType;
    falloff = other.falloff;
    radialBasisFunction = other.radialBasisFunction;
    poses = std::move(other.poses);
    poseDeltas = std::move(other.poseDeltas);
    rbfWeights = other.rbfWeights;
    rigFrameWorldMatrix = other.rigFrameWorldMatrix;
    currentPoseValues = other.currentPoseValues;
    other.poseDeltas.clear();
    init_rbf_weights(&other.rbfWeights);
    return *this;
}

void PoseSpaceCache::release()
{
    // Frees every set, then empties the vector so hasPoseDeltas reports none.
    discardAllPoseDeltas();
    poseDeltas.clear();
    discardWeights();
}

bool PoseSpaceCache::hasPoseDeltas(size_t i) const
{
    // A set counts only when both arrays exist and its size is positive; an index past the end
    // gives false.
    return i < poseDeltas.size() && poseDeltas[i].indices && poseDeltas[i].deltas && poseDeltas[i].size > 0;
}

bool PoseSpaceCache::hasRbfWeights() const
{
    return rbfWeights.vertex_indices && rbfWeights.vertex_weights && rbfWeights.size > 0;
}

void PoseSpaceCache::discardPoseDeltas(size_t i)
{
    if (i < poseDeltas.size()) free_delta_set(&poseDeltas[i]);
}

void PoseSpaceCache::discardAllPoseDeltas()
{
    for (C_DELTA_SET& set : poseDeltas) free_delta_set(&set);
}

void PoseSpaceCache::discardWeights() { free_rbf_weights(&rbfWeights); }

void PoseSpaceCache::resizePoses(size_t count)
{
    // Sets about to be cut off are freed first, since resize would drop them unfreed; new slots
    // are initialised so they can be freed or allocated later. Example: 5 to 3 frees sets 3 and 4.
    for (size_t i = count; i < poseDeltas.size(); ++i) free_delta_set(&poseDeltas[i]);
    const size_t old = poseDeltas.size();
    poseDeltas.resize(count);
    for (size_t i = old; i < count; ++i) init_delta_set(&poseDeltas[i]);
    // poses is resized too, so pose i and its deltas keep the same index.
    poses.resize(count);
}

// ---- DeltaSetList ----

DeltaSetList::~DeltaSetList()
{
    for (C_DELTA_SET& set : sets) free_delta_set(&set);
}

C_DELTA_SET* DeltaSetList::append()
{
    // The pointer stays valid only until a later append reallocates; collectPoseSpaceDeltas uses
    // each one before appending again.
    sets.emplace_back();
    init_delta_set(&sets.back());
    return &sets.back();
}

// ---- The arithmetic ----

void reportPoseSpaceError(const MString& text)
{
    // The text goes both to standard output, flushed at once, and to the host's error display.
    std::printf("Tendrix Error: %s\n", text.asChar());
    std::fflush(stdout);
    MGlobal::displayError(text);
}

MString poseSpaceLabel(const PoseSpaceCache& cache)
{
    // The node name is preferred; the pose space's own name is used when it is empty.
    return cache.nodeName.length() > 0 ? cache.nodeName : cache.poseSpaceName;
}

MString poseLabel(const PoseRecord& pose) { return pose.nodeName.length() > 0 ? pose.nodeName : pose.poseName; }

// Scans at most `length` values and never past the array. Example: {1, NaN, inf} gives 1 with
// length 3 and -1 with length 1.
int firstNonFiniteValue(const MDoubleArray& values, unsigned int length)
{
    for (unsigned int k = 0; k < length && k < values.length(); ++k)
        if (!std::isfinite(values[k])) return static_cast<int>(k);
    return -1;
}

bool computePoseDeltas(PoseSpaceMesh& mesh, C_DELTA_SET* set, const PoseRecord& pose, int deltaType)
{
    // Freed first, so every failing return below leaves the pose with no deltas.
    free_delta_set(set);

    MPointArray base, sculpted;
    MStatus status = getGeometryPoints(base, pose.baseGeometry, MSpace::kObject);
    if (!status) {
        reportPoseSpaceError("Base geometry data is invalid for pose " + poseLabel(pose) +
                             ". Maya error message: " + status.errorString());
        return false;
    }
    status = getGeometryPoints(sculpted, pose.sculptedGeometry, MSpace::kObject);
    if (!status) {
        reportPoseSpaceError("Sculpted geometry data is invalid for pose " + poseLabel(pose) +
                             ". Maya error message: " + status.errorString());
        return false;
    }
    if (base.length() != sculpted.length()) {
        reportPoseSpaceError(
            "Base geometry and sculpted geometry do not have identical component count for pose " + poseLabel(pose));
        return false;
    }
    const int n = static_cast<int>(base.length());
    // largestVertexIndex must index into the pose points, so n points cover vertices 0 to n-1
    // only.
    if (mesh.largestVertexIndex >= n) {
        reportPoseSpaceError("Geometry for pose " + poseLabel(pose) +
                             " has less components than the deformed geometry.");
        return false;
    }
    // -1 means no pose read yet: the first pose fixes the count and each later one must match, as
    // the weight solve gets one component count for all poses.
    if (mesh.poseComponentCount == -1) {
        mesh.poseComponentCount = n;
    } else if (mesh.poseComponentCount != n) {
        reportPoseSpaceError("Geometry for pose " + poseLabel(pose) +
                             " must have the same number of components as every other pose.");
        return false;
    }
    if (alloc_delta_set(set, n) != TENDRIX_NO_ERROR) {
        free_delta_set(set);
        reportPoseSpaceError(kAllocationFailed);
        return false;
    }

    const C_POINT* basePoints = pointArrayData(base);
    const C_POINT* sculptedPoints = pointArrayData(sculpted);
    // Object-space deltas are turned by the inverse pose frame matrix; computeWeightedPoseDeltas
    // later turns the blended result by the current rig frame.
    if (deltaType == kRigFrameDeltas) {
        compute_delta_set(set, basePoints, sculptedPoints, n);
        return rotateDeltas(set, pose.poseFrameInverseMatrix);
    }
    if (deltaType == kTangentSpaceDeltas) {
        // Object-space deltas go into a temporary freed on return; only the tangent-space result
        // stays in set.
        ScopedDeltaSet objectSpace;
        if (alloc_delta_set(&objectSpace.set, n) != TENDRIX_NO_ERROR) {
            free_delta_set(set);
            reportPoseSpaceError(kAllocationFailed);
            return false;
        }
        compute_delta_set(&objectSpace.set, basePoints, sculptedPoints, n);
        dropVerticesWithoutTriangles(&objectSpace.set, mesh.triangleCount);
        delta_set_to_tangent_space(set, &objectSpace.set, basePoints, mesh.triangleTable);
        return true;
    }
    // Another delta type: the pose counts as computed and adds nothing.
    return true;
}

bool solvePoseSpaceWeights(PoseSpaceCache& cache, int poseComponentCount)
{
    // Old weights go first, so any failure below leaves the cache without weights, and
    // collectPoseSpaceDeltas then skips it.
    cache.discardWeights();
    const int poseCount = static_cast<int>(cache.poses.size());
    if (poseCount == 0) return true;

    // The current pose values set the dimension; every pose row is cut or padded to it.
    const unsigned int length = cache.currentPoseValues.length();
    const PoseValueRows values(cache.poses, length);
    // Row-major poseCount × poseCount matrix whose entry (i, j) compares pose i with pose j; three
    // poses give nine entries.
    std::vector<double> kernel(static_cast<size_t>(poseCount) * poseCount);
    for (int i = 0; i < poseCount; ++i) {
        for (int j = 0; j < poseCount; ++j) {
            kernel[static_cast<size_t>(i) * poseCount + j] =
                rbf_phi(values.rows[i], values.rows[j], static_cast<int>(length), cache.falloff,
                        cache.radialBasisFunction);
        }
    }
    // One delta set per pose goes in, in the same order as the kernel rows.
    const int code =
        solve_rbf_weights(&cache.rbfWeights, cache.poseDeltas.data(), poseCount, poseComponentCount, kernel.data());
    switch (code) {
    case TENDRIX_NO_ERROR: return true;
    case MEMORY_ALLOCATION_ERROR: reportPoseSpaceError(kAllocationFailed); return false;
    case LAPACK_SOLVE_ERROR:
        reportPoseSpaceError("A lapack error occurred during weight calculation for pose space " +
                             poseSpaceLabel(cache));
        return false;
    default: reportPoseSpaceError("Weight calculation failed for pose space " + poseSpaceLabel(cache)); return false;
    }
}

bool computeWeightedPoseDeltas(C_DELTA_SET* out, const PoseSpaceCache& cache, const MMatrix& localToWorld,
                               int poseComponentCount)
{
    if (alloc_delta_set(out, poseComponentCount) != TENDRIX_NO_ERROR) {
        reportPoseSpaceError(kAllocationFailed);
        return false;
    }
    const unsigned int length = cache.currentPoseValues.length();
    const PoseValueRows values(cache.poses, length);
    const std::vector<double> current = toVector(cache.currentPoseValues);
    const int code = evaluate_rbf_deltas(out, current.data(), cache.poseDeltas.data(), values.rows.data(),
                                         static_cast<int>(cache.poses.size()), static_cast<int>(length),
                                         cache.falloff, cache.radialBasisFunction, &cache.rbfWeights);
    // Any failing code is reported as an allocation failure.
    if (code != TENDRIX_NO_ERROR) {
        reportPoseSpaceError(kAllocationFailed);
        return false;
    }
    // With the left factor acting first, the rig frame's world matrix and then the inverse
    // local-to-world matrix take the deltas into the geometry's object space.
    if (cache.deltaType == kRigFrameDeltas) rotateDeltas(out, cache.rigFrameWorldMatrix * localToWorld.inverse());
    return true;
}

bool collectPoseSpaceDeltas(DeltaSetList& tangent, DeltaSetList& rigFrame, const PoseSpaceMesh& mesh,
                            const std::vector<PoseSpaceCache>& caches, const MMatrix& localToWorld)
{
    for (size_t i = 0; i < caches.size(); ++i) {
        const PoseSpaceCache& cache = caches[i];
        // A space whose weights failed or were never solved adds nothing.
        if (!cache.hasRbfWeights()) continue;
        C_DELTA_SET* set = nullptr;
        if (cache.deltaType == kRigFrameDeltas) {
            set = rigFrame.append();
        } else if (cache.deltaType == kTangentSpaceDeltas) {
            set = tangent.append();
        } else {
            // An unknown delta type is reported and skipped; the other spaces still apply.
            MGlobal::displayError(mesh.nodeName + " has invalid delta type " + numberText(cache.deltaType) +
                                  " in pose space " + numberText(i) + ".");
            continue;
        }
        // A failed evaluation abandons the whole collection, and deformWithPoseSpaces then leaves
        // the geometry untouched.
        if (!computeWeightedPoseDeltas(set, cache, localToWorld, mesh.poseComponentCount)) return false;
    }
    return true;
}

bool convertTangentSpaceDeltas(C_DELTA_SET* sum, const DeltaSetList& tangent, const C_POINT* points,
                               const PoseSpaceMesh& mesh)
{
    // The tangent deltas of all spaces are summed first, so the conversion runs once.
    if (!sumInto(sum, tangent.sets.data(), static_cast<int>(tangent.sets.size()), mesh.poseComponentCount))
        return false;
    dropVerticesWithoutTriangles(sum, mesh.triangleCount);
    // The conversion uses the current points passed in and needs a non-zero normal at each
    // converted vertex.
    if (delta_set_from_tangent_space(sum, points, mesh.triangleTable) == ZERO_LENGTH_NORMAL_ERROR) {
        reportPoseSpaceError(mesh.nodeName + " failed to calculate. One or more vertices has a zero length normal");
        return false;
    }
    return true;
}

bool combinePoseSpaceDeltas(const C_DELTA_SET*& result, C_DELTA_SET* combined, C_DELTA_SET* tangentSum,
                            C_DELTA_SET* rigFrameSum, const DeltaSetList& tangent, const DeltaSetList& rigFrame,
                            const C_POINT* points, const PoseSpaceMesh& mesh)
{
    // result is set only on success and then points at one of the caller's three sets, so it lives
    // as long as they do.
    result = nullptr;
    const int n = mesh.poseComponentCount;
    if (!rigFrame.empty() && !sumInto(rigFrameSum, rigFrame.sets.data(), static_cast<int>(rigFrame.sets.size()), n))
        return false;
    if (!tangent.empty() && !convertTangentSpaceDeltas(tangentSum, tangent, points, mesh)) return false;

    if (rigFrame.empty()) {
        result = tangentSum;
    } else if (tangent.empty()) {
        result = rigFrameSum;
    } else {
        // Shallow copies of the two sums: their buffers stay owned by rigFrameSum and tangentSum
        // and are only read here.
        const C_DELTA_SET both[2] = {*rigFrameSum, *tangentSum};
        if (!sumInto(combined, both, 2, n)) return false;
        result = combined;
    }
    return true;
}

bool applyPoseSpaceDeltas(const PoseSpaceMesh& mesh, const DeltaSetList& tangent, const DeltaSetList& rigFrame,
                          MItGeometry& iterator, double envelope)
{
    // Nothing to add, so the geometry stays as it is.
    if (tangent.empty() && rigFrame.empty()) return true;

    MPointArray input;
    iterator.allPositions(input, MSpace::kObject);
    // The output starts as a copy of the input, so vertices without a delta keep their positions.
    MPointArray output(input);

    ScopedDeltaSet tangentSum, rigFrameSum, combined;
    const C_DELTA_SET* result = nullptr;
    // Each failure below returns true after its report and never reaches setAllPositions, so the
    // geometry is unchanged.
    if (!combinePoseSpaceDeltas(result, &combined.set, &tangentSum.set, &rigFrameSum.set, tangent, rigFrame,
                                pointArrayData(input), mesh))
        return true;
    if (!listedDeltasFinite(result)) {
        reportPoseSpaceError(mesh.nodeName + " failed to calculate. A pose-space delta is not a finite number");
        return true;
    }

    // Deltas are added through mesh.vertexOrderMap, whose size is passed as the count.
    add_delta_set_to_points(pointArrayData(output), pointArrayData(input), result, mesh.vertexOrderMap.data(),
                            static_cast<int>(mesh.vertexOrderMap.size()));
    // An envelope of 1 or more keeps the full result; below 1 each point blends back toward its
    // input. Example: envelope 0.25 with input x 0 and deformed x 4 gives 1.
    if (envelope < 1.0) {
        for (unsigned int i = 0; i < output.length(); ++i) {
            MPoint& p = output[i];
            const MPoint& q = input[i];
            p.x = q.x * (1.0 - envelope) + p.x * envelope;
            p.y = q.y * (1.0 - envelope) + p.y * envelope;
            p.z = q.z * (1.0 - envelope) + p.z * envelope;
        }
    }
    iterator.setAllPositions(output, MSpace::kObject);
    return true;
}

void deformWithPoseSpaces(const PoseSpaceMesh& mesh, const std::vector<PoseSpaceCache>& caches,
                          MItGeometry& iterator, const MMatrix& localToWorld, double envelope)
{
    DeltaSetList tangent, rigFrame;
    // Each cache appends at most once to one of the two lists, so reserving one slot per cache
    // means appending never reallocates.
    tangent.sets.reserve(caches.size());
    rigFrame.sets.reserve(caches.size());
    if (collectPoseSpaceDeltas(tangent, rigFrame, mesh, caches, localToWorld))
        applyPoseSpaceDeltas(mesh, tangent, rigFrame, iterator, envelope);
}

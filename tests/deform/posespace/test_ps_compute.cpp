// The pose-space arithmetic on a 3 x 3 grid of vertices: per-pose deltas and their
// refusals, the weight solve, and the deform that evaluates, converts, sums, applies and
// blends the weighted deltas.
#include "deform/posespace/PoseSpaceCompute.h"

#include "core/lapack.h"
#include "deform/posespace/TriangleMeshReader.h"

#include "test_ps_support.h"

#include <host/Session.h>
#include <maya/MItGeometry.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace ps;

// Checks the pose-space arithmetic on the 3 x 3 grid that the fixture sets up. SetUp loads LAPACK,
// parses the grid's triangle table and maps each vertex to itself. The helpers then build pose
// records from a base point array plus a sculpt map, compute each pose's deltas into a cache,
// solve that cache's weights at the first pose's values, and run the deform over a fresh mesh
// whose points are read back. Failures are checked twice: once in the host message log, where only
// Error messages count, and once in captured standard output, which must hold the "Tendrix Error:
// " line. `times` multiplies a row vector by a matrix, which turns the expected sculpt offsets the
// same way the code under test turns its deltas.
MVector times(const MVector& v, const MMatrix& m) { return v * m; }

using Sculpt = std::map<int, MVector>;

// One pose of a cache: its pose values and its sculpt, which offsets the listed vertex indices of
// the base points.
struct PoseCase {
    std::vector<double> values;
    Sculpt sculpt;
};

class PoseSpaceComputeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Echo is switched off before the session starts, so messages are only logged. TearDown
        // turns it back on.
        host::setEchoMessages(false);
        session_ = new host::Session();
        // A fatal assertion here ends SetUp, and gtest then skips the test body. Every weight
        // solve depends on the LAPACK library being loaded.
        ASSERT_EQ(load_lapack_library(lapackDirectory().c_str()), TENDRIX_NO_ERROR);
        mesh.nodeName = "psd1";
        setTable(kVertices);
        mesh.vertexOrderMap.clear();
        // The identity order map makes deformed vertex v read slot v of every delta set. The
        // largest index is then 8 for the 9 grid vertices.
        for (int v = 0; v < kVertices; ++v) mesh.vertexOrderMap.push_back(v);
        mesh.largestVertexIndex = kVertices - 1;
    }
    void TearDown() override
    {
        // The table is freed before the session is deleted. This is the reverse of the order in
        // which SetUp built them.
        freeTriangleTable(mesh.triangleTable, mesh.triangleCount);
        delete session_;
        host::setEchoMessages(true);
    }

    // The grid's triangle table with its first `count` entries.
    void setTable(int count)
    {
        // Any earlier table is freed first, so setTable can be called again without leaving the
        // old entries behind.
        freeTriangleTable(mesh.triangleTable, mesh.triangleCount);
        ASSERT_TRUE(parseTriangleMeshData(mesh.triangleTable, mesh.triangleCount, triangleTableText(count).c_str()));
    }

    static PoseRecord pose(const char* name, const std::vector<double>& values, const Sculpt& sculpt,
                           const MPointArray& base = gridPoints())
    {
        // The base geometry and the sculpted geometry are separate mesh objects. They differ only
        // at the vertices the sculpt names.
        PoseRecord record;
        record.poseName = name;
        record.baseGeometry = meshData(base);
        MPointArray sculpted = base;
        // Sculpt keys must be indices of points in `base`, or the array access goes past its end.
        for (const auto& entry : sculpt) sculpted[entry.first] += entry.second;
        record.sculptedGeometry = meshData(sculpted);
        for (double v : values) record.poseValues.append(v);
        return record;
    }

    // A cache whose deltas and weights are computed, at the first pose's values.
    void buildCache(PoseSpaceCache& cache, int deltaType, const std::vector<PoseCase>& poses, int rbf = 0,
                    double falloff = 0.5)
    {
        // The cache's settings are written before any delta is computed, so computePoseDeltas and
        // the solve both see the same delta type.
        cache.poseSpaceName = "space";
        cache.deltaType = deltaType;
        cache.falloff = falloff;
        cache.radialBasisFunction = rbf;
        cache.resizePoses(poses.size());
        for (size_t i = 0; i < poses.size(); ++i) {
            cache.poses[i] = pose("p", poses[i].values, poses[i].sculpt);
            // Each success records the pose component count in `mesh`, and the solve below is
            // given that count.
            ASSERT_TRUE(computePoseDeltas(mesh, &cache.poseDeltas[i], cache.poses[i], deltaType));
        }
        // The current values are set to pose 0's values before solving. Tests that evaluate
        // elsewhere call setCurrent again afterwards.
        setCurrent(cache, poses[0].values);
        ASSERT_TRUE(solvePoseSpaceWeights(cache, mesh.poseComponentCount));
        // A cache with two or more distinct poses must come out of the solve holding weights.
        // Otherwise the later deform checks would pass on untouched points.
        ASSERT_TRUE(cache.hasRbfWeights());
    }

    static void setCurrent(PoseSpaceCache& cache, const std::vector<double>& values)
    {
        // The current values are replaced, not appended to.
        cache.currentPoseValues.clear();
        for (double v : values) cache.currentPoseValues.append(v);
    }

    // The points of a mesh over `input` after the deform.
    MPointArray deform(const std::vector<PoseSpaceCache>& caches, const MPointArray& input, double envelope = 1.0,
                       const MMatrix& localToWorld = MMatrix())
    {
        MObject data = meshData(input);
        // The iterator walks the new mesh data. deformWithPoseSpaces writes its results back into
        // that same data, and meshPoints reads them out.
        MItGeometry iterator(data);
        deformWithPoseSpaces(mesh, caches, iterator, localToWorld, envelope);
        return meshPoints(data);
    }

    static std::vector<std::string> errors()
    {
        // Only messages of kind Error are kept, in the order they were logged. Warnings and info
        // lines are ignored.
        std::vector<std::string> out;
        for (const host::Message& m : host::messageLog())
            if (m.kind == host::MessageKind::Error) out.push_back(m.text);
        return out;
    }

    static MPointArray sculpted(const MPointArray& base, const Sculpt& sculpt, const MMatrix& turn = MMatrix())
    {
        MPointArray out = base;
        // Each offset is turned by `turn` as a row vector before it is added. With the default
        // identity matrix this is the plain sculpt.
        for (const auto& entry : sculpt) out[entry.first] += times(entry.second, turn);
        return out;
    }

    host::Session* session_ = nullptr;
    PoseSpaceMesh mesh;
};

TEST_F(PoseSpaceComputeTest, PoseDeltasRefusedWithTheirMessages)
{
    // The host's own text for kInvalidParameter, which the two invalid-geometry messages end with.
    const std::string invalid = MStatus(MS::kInvalidParameter).errorString().asChar();
    MPointArray more = gridPoints();
    // A tenth point, so a sculpt built from `more` has one component more than the 9-point base.
    more.append(5.0, 5.0, 5.0);
    struct Case {
        const char* what;
        int largestVertexIndex;
        int poseComponentCount;
        std::string message;
    };
    // A largestVertexIndex of 9 means the deformer reaches a tenth vertex that the 9-point pose
    // lacks. A poseComponentCount of 12 stands for an earlier pose of 12 components. A count of -1
    // means no pose has set one yet.
    const Case cases[] = {
        {"no base", 8, -1, "Base geometry data is invalid for pose p. Maya error message: " + invalid},
        {"no sculpt", 8, -1, "Sculpted geometry data is invalid for pose p. Maya error message: " + invalid},
        {"counts", 8, -1, "Base geometry and sculpted geometry do not have identical component count for pose p"},
        {"too few", 9, -1, "Geometry for pose p has less components than the deformed geometry."},
        {"other count", 8, 12, "Geometry for pose p must have the same number of components as every other pose."},
    };
    for (const Case& c : cases) {
        // The log is cleared for each case, so each case expects exactly its own single message.
        host::clearMessageLog();
        PoseRecord record = pose("p", {1.0}, {{4, MVector(1, 0, 0)}});
        const std::string what = c.what;
        if (what == "no base") record.baseGeometry = MObject();
        if (what == "no sculpt") record.sculptedGeometry = MObject();
        if (what == "counts") record.sculptedGeometry = meshData(more);
        mesh.largestVertexIndex = c.largestVertexIndex;
        mesh.poseComponentCount = c.poseComponentCount;
        C_DELTA_SET set;
        init_delta_set(&set);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(computePoseDeltas(mesh, &set, record, kRigFrameDeltas)) << c.what;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(errors(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_NE(out.find("Tendrix Error: " + c.message + "\n"), std::string::npos) << out;
        // A refused pose leaves the recorded component count as it was. It also leaves the delta
        // set with no index list.
        EXPECT_EQ(mesh.poseComponentCount, c.poseComponentCount) << c.what;
        EXPECT_EQ(set.indices, nullptr) << c.what;
        free_delta_set(&set);
    }
}

TEST_F(PoseSpaceComputeTest, RigFrameDeltasListTheSculptedVerticesTurnedByTheFrameInverse)
{
    PoseRecord record = pose("p", {1.0}, {{4, MVector(1, 0, 0)}, {6, MVector(0, 0, 2)}});
    // The pose-frame inverse is a quarter turn about Z with a translation row of (5, 5, 5). The
    // delta (1, 0, 0) at vertex 4 comes out as (0, 1, 0). The Z offset at vertex 6 is unchanged.
    record.poseFrameInverseMatrix = rowMatrix(kTurnZ, MVector(5, 5, 5));
    C_DELTA_SET set;
    init_delta_set(&set);
    ASSERT_TRUE(computePoseDeltas(mesh, &set, record, kRigFrameDeltas));
    EXPECT_EQ(mesh.poseComponentCount, kVertices);
    // `size` counts a slot for every component. `count` lists only the sculpted vertices, 4 and 6,
    // in ascending order.
    EXPECT_EQ(set.size, kVertices);
    ASSERT_EQ(set.count, 2);
    EXPECT_EQ(set.indices[0], 4);
    EXPECT_EQ(set.indices[1], 6);
    // The row vector times the upper 3 x 3 block; the translation row is not used.
    EXPECT_NEAR(set.deltas[4].x, 0.0, 1e-12);
    EXPECT_NEAR(set.deltas[4].y, 1.0, 1e-12);
    EXPECT_NEAR(set.deltas[6].z, 2.0, 1e-12);

    // Another delta type: computed, with every slot and nothing listed.
    ASSERT_TRUE(computePoseDeltas(mesh, &set, record, 7));
    EXPECT_EQ(set.size, kVertices);
    EXPECT_EQ(set.count, 0);
    free_delta_set(&set);
}

TEST_F(PoseSpaceComputeTest, TangentDeltasLeaveOutVerticesThatHaveNoTriangles)
{
    // A pose geometry with three loose points past the deformed grid, whose table has no
    // entries for them: their deltas can never move a point and are dropped.
    MPointArray base = gridPoints();
    // Points 9, 10 and 11 lie past the grid. The 9-vertex triangle table has no entry for any of
    // them.
    for (int k = 0; k < 3; ++k) base.append(10.0 + k, 0.0, 0.0);
    PoseRecord record = pose("p", {1.0}, {{4, MVector(0, 1, 0)}, {10, MVector(1, 1, 1)}}, base);
    C_DELTA_SET set;
    init_delta_set(&set);
    ASSERT_TRUE(computePoseDeltas(mesh, &set, record, kTangentSpaceDeltas));
    // The set keeps a slot for all 12 components. Only vertex 4 is listed, though vertex 10 was
    // sculpted too.
    EXPECT_EQ(set.size, kVertices + 3);
    ASSERT_EQ(set.count, 1);
    EXPECT_EQ(set.indices[0], 4);
    // Along the normal: (d·T, d·N, d·B) = (0, 1, 0).
    EXPECT_NEAR(set.deltas[4].y, 1.0, 1e-12);

    // The conversion back leaves them out as well.
    set.deltas[10] = C_VECTOR{0.0, 1.0, 0.0};
    // Vertex 10 is forced into the list by hand, to show that the conversion skips it as well.
    set.indices[set.count++] = 10;
    DeltaSetList list;
    *list.append() = set;
    // The list's entry now holds the set's arrays. `set` is reset so that the test holds them only
    // through the list.
    init_delta_set(&set);
    mesh.poseComponentCount = kVertices + 3;
    C_DELTA_SET sum;
    init_delta_set(&sum);
    const MPointArray points = gridPoints();
    // The grid's MPoint array is passed as a C_POINT array. The conversion uses these points as
    // the deformed surface the tangent frames come from.
    ASSERT_TRUE(convertTangentSpaceDeltas(&sum, list, reinterpret_cast<const C_POINT*>(&points[0]), mesh));
    ASSERT_EQ(sum.count, 1);
    EXPECT_NEAR(sum.deltas[4].y, 1.0, 1e-12);
    free_delta_set(&sum);
}

TEST_F(PoseSpaceComputeTest, FailedOrEmptySolvesLeaveNoWeights)
{
    PoseSpaceCache cache;
    // A cache with no poses solves successfully and gets no weights.
    EXPECT_TRUE(solvePoseSpaceWeights(cache, kVertices));
    EXPECT_FALSE(cache.hasRbfWeights());

    // Two poses at the same values give two equal kernel rows.
    cache.poseSpaceName = "twins";
    cache.deltaType = kRigFrameDeltas;
    cache.falloff = 1.0;
    cache.radialBasisFunction = 0;
    cache.resizePoses(2);
    for (int i = 0; i < 2; ++i) {
        // Both poses sit at (1, 0) and differ only in their sculpt, so the kernel matrix has two
        // equal rows and is singular.
        cache.poses[i] = pose("p", {1.0, 0.0}, {{4, MVector(i, 1, 0)}});
        ASSERT_TRUE(computePoseDeltas(mesh, &cache.poseDeltas[i], cache.poses[i], kRigFrameDeltas));
    }
    setCurrent(cache, {0.0, 0.0});
    testing::internal::CaptureStdout();
    // The LU factorization (dgetrf) fails on the singular matrix. Its error code is printed, one
    // Error is logged, and no weights are kept.
    EXPECT_FALSE(solvePoseSpaceWeights(cache, kVertices));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string message = "A lapack error occurred during weight calculation for pose space twins";
    EXPECT_EQ(errors(), std::vector<std::string>{message});
    EXPECT_NE(out.find("LAPACK dgetrf error code: "), std::string::npos) << out;
    EXPECT_NE(out.find("Tendrix Error: " + message + "\n"), std::string::npos) << out;
    EXPECT_FALSE(cache.hasRbfWeights());
}

TEST_F(PoseSpaceComputeTest, AtEachPoseTheDeformReproducesItsSculpt)
{
    // The third pose is not sculpted: at its values nothing moves. Shorter pose values count
    // as padded with zeros.
    const std::vector<PoseCase> poses = {
        {{1.0, 0.0}, {{4, MVector(0.1, 0.5, -0.2)}, {2, MVector(0.3, 0.0, 0.0)}}},
        {{0.0, 1.0}, {{4, MVector(-0.4, 0.2, 0.0)}, {8, MVector(0.0, 0.0, 0.7)}}},
        {{0.0}, {}},
    };
    // Each combination of delta type and basis function 0 to 3 builds its own cache.
    for (int deltaType : {kTangentSpaceDeltas, kRigFrameDeltas}) {
        for (int rbf = 0; rbf < 4; ++rbf) {
            std::vector<PoseSpaceCache> caches(1);
            buildCache(caches[0], deltaType, poses, rbf);
            for (const PoseCase& setup : poses) {
                std::vector<double> values = setup.values;
                // Padding pose 2's single value to (0, 0) gives the current values the same length
                // as the other poses.
                values.resize(2, 0.0);
                setCurrent(caches[0], values);
                // At each pose's own values, the weighted sum reproduces that pose's sculpt. For
                // pose 2 this means nothing moves.
                expectPoints(deform(caches, gridPoints()), sculpted(gridPoints(), setup.sculpt),
                             "delta type " + std::to_string(deltaType) + ", rbf " + std::to_string(rbf));
            }
        }
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(PoseSpaceComputeTest, DeltasFollowTheSurfaceOrTheRigFrame)
{
    const Sculpt sculpt = {{4, MVector(0.1, 0.5, -0.2)}};
    const std::vector<PoseCase> poses = {{{1.0}, sculpt}, {{0.0}, {}}};
    const MMatrix turnX = rowMatrix(kTurnX);
    const MMatrix turnZ = rowMatrix(kTurnZ);

    // Tangent space: the grid turned a quarter about X turns its deltas with it.
    std::vector<PoseSpaceCache> caches(1);
    buildCache(caches[0], kTangentSpaceDeltas, poses);
    MPointArray turned = gridPoints();
    // The grid is turned a quarter about X by multiplying each point as a row vector.
    for (unsigned int i = 0; i < turned.length(); ++i) turned[i] = turned[i] * turnX;
    // Tangent deltas are taken in the surface frame, so on the turned grid each expected offset is
    // turned by turnX too.
    expectPoints(deform(caches, turned), sculpted(turned, sculpt, turnX), "tangent space");

    // Rig frame: deltas go through rigFrameWorldMatrix x inverse(local-to-world).
    buildCache(caches[0], kRigFrameDeltas, poses);
    const MMatrix placed = rowMatrix(kTurnX, MVector(3, 4, 5));
    caches[0].rigFrameWorldMatrix = placed;
    // The rig frame equals the local-to-world matrix, so the product with its inverse is identity
    // and the deltas land as sculpted.
    expectPoints(deform(caches, gridPoints(), 1.0, placed), sculpted(gridPoints(), sculpt), "rig frame at the mesh");
    caches[0].rigFrameWorldMatrix = turnZ;
    // With an identity local-to-world matrix, only the rig frame's turn about Z applies.
    expectPoints(deform(caches, gridPoints()), sculpted(gridPoints(), sculpt, turnZ), "rig frame turned");
    // Both matrices apply: the row-vector offset is turned by turnZ, then by the inverse of turnX.
    expectPoints(deform(caches, gridPoints(), 1.0, turnX), sculpted(gridPoints(), sculpt, turnZ * turnX.inverse()),
                 "rig frame turned, mesh turned");
}

TEST_F(PoseSpaceComputeTest, PoseSpacesAddUpAndBlendByTheEnvelope)
{
    const Sculpt tangentSculpt = {{4, MVector(0.0, 1.0, 0.0)}, {0, MVector(0.5, 0.0, 0.0)}};
    const Sculpt rigSculpt = {{4, MVector(0.0, 0.0, 2.0)}, {7, MVector(1.0, 0.0, 0.0)}};
    std::vector<PoseSpaceCache> caches(3);
    buildCache(caches[0], kTangentSpaceDeltas, {{{1.0}, tangentSculpt}, {{0.0}, {}}});
    buildCache(caches[1], kRigFrameDeltas, {{{1.0}, rigSculpt}, {{0.0}, {}}});
    // A pose space without weights adds nothing.
    caches[2].deltaType = kRigFrameDeltas;

    Sculpt both = tangentSculpt;
    // Vertex 4 is sculpted in both spaces, so its expected offset is the sum (0, 1, 2).
    for (const auto& entry : rigSculpt) both[entry.first] += entry.second;
    const MPointArray full = sculpted(gridPoints(), both);
    MPointArray half = gridPoints();
    // The half-way points lie on the line from each grid point to its fully deformed point.
    for (unsigned int i = 0; i < half.length(); ++i) half[i] = half[i] + (full[i] - half[i]) * 0.5;
    expectPoints(deform(caches, gridPoints()), full, "envelope 1");
    // An envelope of 1.5 gives the same points as 1, so envelopes above 1 do not push the points
    // further.
    expectPoints(deform(caches, gridPoints(), 1.5), full, "envelope 1.5");
    expectPoints(deform(caches, gridPoints(), 0.5), half, "envelope 0.5");

    // A vertex that the deformer does not deform keeps its point.
    mesh.vertexOrderMap[4] = -1;
    MPointArray skipped = full;
    skipped[4] = gridPoints()[4];
    // Vertex 4's deltas from both spaces are ignored, while the other vertices still move fully.
    expectPoints(deform(caches, gridPoints()), skipped, "vertex 4 not deformed");
    EXPECT_TRUE(errors().empty());
}

TEST_F(PoseSpaceComputeTest, FailuresWriteNoPoint)
{
    std::vector<PoseSpaceCache> caches(2);
    buildCache(caches[0], kTangentSpaceDeltas, {{{1.0}, {{4, MVector(0, 1, 0)}}}, {{0.0}, {}}});
    buildCache(caches[1], kRigFrameDeltas, {{{1.0}, {{7, MVector(1, 0, 0)}}}, {{0.0}, {}}});

    // Every point on one spot: no normal anywhere, so the tangent deltas cannot be converted.
    MPointArray collapsed(kVertices, MPoint(1, 2, 3));
    testing::internal::CaptureStdout();
    // The rig-frame cache would move vertex 7, but the points stay collapsed: a failed conversion
    // writes no point at all.
    expectPoints(deform(caches, collapsed), collapsed, "collapsed");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string message = "psd1 failed to calculate. One or more vertices has a zero length normal";
    EXPECT_EQ(errors(), std::vector<std::string>{message});
    EXPECT_NE(out.find("Tendrix Error: " + message + "\n"), std::string::npos) << out;

    // A pose space of an unknown delta type is shown and skipped; the others still apply.
    host::clearMessageLog();
    // Delta type 2 is neither of the two known types.
    caches[0].deltaType = 2;
    testing::internal::CaptureStdout();
    expectPoints(deform(caches, gridPoints()), sculpted(gridPoints(), {{7, MVector(1, 0, 0)}}), "delta type 2");
    // This error is only logged, not printed to standard output. The rig-frame cache still moves
    // vertex 7.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(errors(), std::vector<std::string>{"psd1 has invalid delta type 2 in pose space 0."});
}

}  // namespace

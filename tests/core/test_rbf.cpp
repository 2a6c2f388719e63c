/*
 * Tests radial basis function pose interpolation. It covers the kernel values of rbf_phi and the
 * LAPACK solve that turns per-pose delta sets and a pose kernel matrix into per-vertex weights. It
 * also covers evaluate_rbf_deltas, which blends those weights back into a delta set at given pose
 * values. The fixture loads the LAPACK library before each test and gives that load back
 * afterwards, because solves fail without it. The helper structs own the C records and free them
 * when they leave scope. Poses builds the kernel matrix the solve takes, and referenceSolve gives
 * an answer that uses no LAPACK to compare against.
 */
#include "delta_set.h"
#include "lapack.h"
#include "rbf.h"
#include "records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Uses the build's extension directory when TENDRIX_BUILD_DIR is set, and the system library
// directory otherwise.
std::string lapackDirectory()
{
    const char* build = getenv("TENDRIX_BUILD_DIR");
    if (build) return std::string(build) + "/python/Tendrixlib/extensions";
    return "/usr/lib/x86_64-linux-gnu";
}

class Rbf : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(load_lapack_library(lapackDirectory().c_str()), TENDRIX_NO_ERROR); }
    void TearDown() override { unload_lapack_library(); }  // loads are counted: give this one back
};

// Owns one weights record from init to free; copying is deleted so free_rbf_weights runs once per
// record.
struct Weights {
    C_RBF_WEIGHTS w;
    Weights() { init_rbf_weights(&w); }
    Weights(const Weights&) = delete;
    ~Weights() { free_rbf_weights(&w); }
};

// Per-pose delta sets over a small mesh, owning their arrays.
struct PoseDeltas {
    // Every set is allocated for vertex_count vertices, so deltas can be indexed by vertex number
    // and indices can hold that many entries.
    int vertex_count;
    std::vector<C_DELTA_SET> sets;
    PoseDeltas(int poses, int vertices) : vertex_count(vertices), sets(poses)
    {
        for (C_DELTA_SET& s : sets) {
            init_delta_set(&s);
            EXPECT_EQ(alloc_delta_set(&s, vertices), TENDRIX_NO_ERROR);
        }
    }
    PoseDeltas(const PoseDeltas&) = delete;
    ~PoseDeltas()
    {
        for (C_DELTA_SET& s : sets) free_delta_set(&s);
    }
    // Writes the delta at slot v and appends v to the pose's index list; each call adds one entry,
    // so a vertex should be listed at most once per pose.
    void list(int pose, int v, double x, double y, double z)
    {
        sets[pose].deltas[v] = C_VECTOR{x, y, z};
        sets[pose].indices[sets[pose].count++] = v;
    }
    int poseCount() const { return static_cast<int>(sets.size()); }
};

// values holds one row of dimension numbers per pose.
struct Poses {
    int dimension;
    std::vector<std::vector<double>> values;
    // The pointers point into values and stay valid only while values is left unchanged.
    std::vector<const double*> pointers() const
    {
        std::vector<const double*> out;
        for (const auto& v : values) out.push_back(v.data());
        return out;
    }
    // Row-major n by n matrix with entry i*n+j equal to phi between poses i and j, in the layout
    // solve_rbf_weights takes.
    std::vector<double> kernel(double falloff, int type) const
    {
        const int n = static_cast<int>(values.size());
        std::vector<double> k(n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) k[i * n + j] = rbf_phi(values[i].data(), values[j].data(), dimension, falloff, type);
        return k;
    }
};

// Independent of LAPACK: Gaussian elimination with partial pivoting.
std::vector<double> referenceSolve(std::vector<double> a, std::vector<double> b)
{
    // Works on its own copies of a and b; the row-major layout matches the kernel. For each column
    // c the pivot is the row at or below c with the largest absolute entry, and the whole row is
    // swapped along with b.
    const int n = static_cast<int>(b.size());
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
        for (int k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r * n + c] / a[c * n + c];
            for (int k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last row up over the upper triangle that elimination left.
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < n; ++k) s -= a[r * n + k] * x[k];
        x[r] = s / a[r * n + r];
    }
    return x;
}

TEST(RbfKernel, ValuesAtDistanceZeroOneAndTwo)
{
    struct Case {
        int type;
        double distance;
        double expected;
    };
    // At falloff 1 the listed values equal exp(-d*d/2) for the Gaussian, sqrt(1+d^4) for the
    // multiquadric, its reciprocal for the inverse, and d*d*ln d for the thin plate spline. For
    // example, d=2 gives sqrt(17) and 1/sqrt(17).
    const Case cases[] = {
        {RBF_GAUSSIAN, 0, 1.0},
        {RBF_GAUSSIAN, 1, 0.6065306597126334},
        {RBF_GAUSSIAN, 2, 0.1353352832366127},
        {RBF_MULTIQUADRIC, 0, 1.0},
        {RBF_MULTIQUADRIC, 1, std::sqrt(2.0)},
        {RBF_MULTIQUADRIC, 2, std::sqrt(17.0)},
        {RBF_INVERSE_MULTIQUADRIC, 0, 1.0},
        {RBF_INVERSE_MULTIQUADRIC, 1, 1 / std::sqrt(2.0)},
        {RBF_INVERSE_MULTIQUADRIC, 2, 0.24253562503633297},
        {RBF_THIN_PLATE_SPLINE, 0, 0.0},
        {RBF_THIN_PLATE_SPLINE, 1, 0.0},
        {RBF_THIN_PLATE_SPLINE, 2, 4 * std::log(2.0)},
    };
    for (const Case& c : cases) {
        // The same distance along one axis and spread over two.
        const double a1[] = {0.5}, b1[] = {0.5 + c.distance};
        // The offsets 0.6d and 0.8d have length d, so the 2D case checks the same distance spread
        // over two axes.
        const double a2[] = {0.0, 0.0}, b2[] = {c.distance * 0.6, c.distance * 0.8};
        EXPECT_NEAR(rbf_phi(a1, b1, 1, 1.0, c.type), c.expected, 1e-15) << c.type << " at " << c.distance;
        EXPECT_NEAR(rbf_phi(a2, b2, 2, 1.0, c.type), c.expected, 1e-14) << c.type << " at " << c.distance << " in 2d";
    }
    // The falloff: the multiquadric at distance 0 is the falloff.
    const double zero[] = {0.0};
    EXPECT_DOUBLE_EQ(rbf_phi(zero, zero, 1, 2.5, RBF_MULTIQUADRIC), 2.5);

    const double a[] = {1, 2, 3}, b[] = {2, 0, 3};
    // 1 + 4 + 0 = 5; a dimension of zero or below sums nothing and gives 0.
    EXPECT_EQ(get_squared_distance(a, b, 3), 5.0);
    EXPECT_EQ(get_squared_distance(a, b, 0), 0.0);
    EXPECT_EQ(get_squared_distance(a, b, -2), 0.0);
}

TEST(RbfKernel, InvalidTypePrintsAndGivesZero)
{
    const double a[] = {0.0}, b[] = {1.0};
    // Types 4 and -1 fall outside the kernel set; each prints the message and gives 0.
    for (int type : {4, -1}) {
        testing::internal::CaptureStdout();
        const double phi = rbf_phi(a, b, 1, 1.0, type);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: invalid RBF type in phi\n");
        EXPECT_EQ(phi, 0.0);
    }
    const double* poses[] = {a, b};
    double out[2] = {9, 9};
    testing::internal::CaptureStdout();
    // The array form still returns no error, printing once per pose and writing 0 to each output.
    EXPECT_EQ(rbf_phi_array(out, a, poses, 2, 1, 1.0, 4), TENDRIX_NO_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: invalid RBF type in phi\nError: invalid RBF type in phi\n");
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
}

TEST_F(Rbf, SinglePoseWeightIsDeltaOverKernel)
{
    PoseDeltas deltas(1, 3);
    deltas.list(0, 1, 0.5, -2, 4);
    // With one pose the kernel is 1 by 1, so each weight is the delta over that entry; for
    // example, y = -2 over 0.5 gives -4.
    for (auto [type, diagonal] : {std::pair{RBF_GAUSSIAN, 1.0}, std::pair{RBF_MULTIQUADRIC, 0.5}}) {
        const double k[] = {diagonal};
        Weights w;
        ASSERT_EQ(solve_rbf_weights(&w.w, deltas.sets.data(), 1, 3, k), TENDRIX_NO_ERROR);
        // size is the vertex count. vertex_indices lists the moved vertices and ends with -1,
        // while vertex_weights is indexed by vertex number, which is why entry 1 is read.
        EXPECT_EQ(w.w.size, 3);
        EXPECT_EQ(w.w.vertex_indices[0], 1);
        EXPECT_EQ(w.w.vertex_indices[1], -1);
        const C_RBF_VERTEX_WEIGHTS& t = w.w.vertex_weights[1];
        EXPECT_DOUBLE_EQ(t.x_weights[0], 0.5 / diagonal) << type;
        EXPECT_DOUBLE_EQ(t.y_weights[0], -2 / diagonal) << type;
        EXPECT_DOUBLE_EQ(t.z_weights[0], 4 / diagonal) << type;
    }
}

TEST_F(Rbf, WeightsReproduceEachPoseAndMatchAReferenceSolve)
{
    const Poses oneD{1, {{0.0}, {1.0}, {2.5}, {-1.5}}};
    const Poses twoD{2, {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.5}, {1.2, 0.9}}};
    const int kernels[] = {RBF_GAUSSIAN, RBF_MULTIQUADRIC, RBF_THIN_PLATE_SPLINE};
    const double falloff = 0.7;

    // Vertex 4 moves in every pose, 1 in two, 6 in one; 0, 2, 3 and 5 never move.
    PoseDeltas deltas(4, 7);
    deltas.list(0, 4, 1, 2, 3);
    deltas.list(1, 4, -1, 0.5, 0);
    deltas.list(1, 1, 0.2, 0, -0.3);
    deltas.list(2, 6, 0, 0, 2);
    deltas.list(2, 4, 0, 0, 0.25);
    deltas.list(3, 1, 1, 1, 1);
    deltas.list(3, 4, 3, -3, 1);
    // The expected order is the order of first listing across poses: 4 in pose 0, then 1 in pose
    // 1, then 6 in pose 2.
    const std::vector<int> touched{4, 1, 6};

    for (const Poses* poses : {&oneD, &twoD}) {
        for (int type : kernels) {
            SCOPED_TRACE("dimension " + std::to_string(poses->dimension) + ", kernel " + std::to_string(type));
            const std::vector<double> k = poses->kernel(falloff, type);
            Weights w;
            ASSERT_EQ(solve_rbf_weights(&w.w, deltas.sets.data(), 4, 7, k.data()), TENDRIX_NO_ERROR);
            ASSERT_EQ(w.w.size, 7);
            for (size_t i = 0; i < touched.size(); ++i) EXPECT_EQ(w.w.vertex_indices[i], touched[i]);
            EXPECT_EQ(w.w.vertex_indices[touched.size()], -1);

            // The weights against an elimination of our own.
            for (int v : touched) {
                std::vector<double> bx(4), by(4), bz(4);
                // A vertex a pose does not list enters the reference right-hand side as the value
                // stored at its slot in that pose's set.
                for (int p = 0; p < 4; ++p) {
                    bx[p] = deltas.sets[p].deltas[v].x;
                    by[p] = deltas.sets[p].deltas[v].y;
                    bz[p] = deltas.sets[p].deltas[v].z;
                }
                // The tolerance grows with the size of the reference weight, since large weights
                // carry larger absolute rounding.
                const auto rx = referenceSolve(k, bx), ry = referenceSolve(k, by), rz = referenceSolve(k, bz);
                for (int p = 0; p < 4; ++p) {
                    EXPECT_NEAR(w.w.vertex_weights[v].x_weights[p], rx[p], 1e-9 * (1 + std::fabs(rx[p])));
                    EXPECT_NEAR(w.w.vertex_weights[v].y_weights[p], ry[p], 1e-9 * (1 + std::fabs(ry[p])));
                    EXPECT_NEAR(w.w.vertex_weights[v].z_weights[p], rz[p], 1e-9 * (1 + std::fabs(rz[p])));
                }
            }

            // At each pose's own values the evaluation gives back that pose's deltas.
            const auto pointers = poses->pointers();
            // The weights solve K w = deltas, so at pose p the blend is row p of K times w, which
            // gives that pose's deltas back.
            for (int p = 0; p < 4; ++p) {
                C_DELTA_SET out;
                init_delta_set(&out);
                ASSERT_EQ(alloc_delta_set(&out, 7), TENDRIX_NO_ERROR);
                ASSERT_EQ(evaluate_rbf_deltas(&out, poses->values[p].data(), deltas.sets.data(), pointers.data(), 4,
                                              poses->dimension, falloff, type, &w.w),
                          TENDRIX_NO_ERROR);
                // The output lists exactly the vertices that have weights, in the same order, and
                // unmoved vertices stay exactly zero.
                EXPECT_EQ(std::vector<int>(out.indices, out.indices + out.count), touched);
                for (int v : touched) {
                    const C_VECTOR& expected = deltas.sets[p].deltas[v];
                    EXPECT_NEAR(out.deltas[v].x, expected.x, 1e-9) << "pose " << p << " vertex " << v;
                    EXPECT_NEAR(out.deltas[v].y, expected.y, 1e-9) << "pose " << p << " vertex " << v;
                    EXPECT_NEAR(out.deltas[v].z, expected.z, 1e-9) << "pose " << p << " vertex " << v;
                }
                for (int v : {0, 2, 3, 5}) {
                    EXPECT_EQ(out.deltas[v].x, 0.0);
                    EXPECT_EQ(out.deltas[v].y, 0.0);
                    EXPECT_EQ(out.deltas[v].z, 0.0);
                }
                free_delta_set(&out);
            }
        }
    }
}

TEST_F(Rbf, OneSolveForAllVerticesEqualsASolvePerVertex)
{
    // Many vertices and poses, every vertex moving in some poses: the one factorisation with
    // every right-hand side gives the weights the per-vertex solves give.
    for (int poses : {4, 9, 32}) {
        SCOPED_TRACE("poses " + std::to_string(poses));
        const int vertices = 300;
        PoseDeltas deltas(poses, vertices);
        // Start offsets of (p*7)%5 and strides of 1 to 3 make each pose list a different subset of
        // vertices.
        for (int p = 0; p < poses; ++p)
            for (int v = (p * 7) % 5; v < vertices; v += 1 + (p + v) % 3)
                deltas.list(p, v, std::sin(v + p), std::cos(0.3 * v * p), 0.01 * v - p);
        Poses values{3, {}};
        for (int p = 0; p < poses; ++p)
            values.values.push_back({std::sin(1.7 * p), std::cos(0.9 * p), 0.1 * p});
        const std::vector<double> k = values.kernel(0.8, RBF_GAUSSIAN);
        Weights batched;
        ASSERT_EQ(solve_rbf_weights(&batched.w, deltas.sets.data(), poses, vertices, k.data()), TENDRIX_NO_ERROR);
        int listed = 0;
        for (; listed < vertices && batched.w.vertex_indices[listed] != -1; ++listed) {
            const int v = batched.w.vertex_indices[listed];
            C_RBF_VERTEX_WEIGHTS single{nullptr, nullptr, nullptr};
            // solve_vertex_rbf_weights allocates the three weight arrays for the caller, who frees
            // them with free below.
            ASSERT_EQ(solve_vertex_rbf_weights(&single, v, k.data(), deltas.sets.data(), poses), TENDRIX_NO_ERROR);
            const C_RBF_VERTEX_WEIGHTS& b = batched.w.vertex_weights[v];
            for (int p = 0; p < poses; ++p) {
                EXPECT_NEAR(b.x_weights[p], single.x_weights[p], 1e-9 * (1 + std::fabs(single.x_weights[p])));
                EXPECT_NEAR(b.y_weights[p], single.y_weights[p], 1e-9 * (1 + std::fabs(single.y_weights[p])));
                EXPECT_NEAR(b.z_weights[p], single.z_weights[p], 1e-9 * (1 + std::fabs(single.z_weights[p])));
            }
            free(single.x_weights);
            free(single.y_weights);
            free(single.z_weights);
        }
        // The loop stops at the -1 end mark, so more than half of the vertices being checked shows
        // the list did not end early.
        EXPECT_GT(listed, vertices / 2);
    }
}

TEST_F(Rbf, SingularKernelAndMissingLibraryLeaveTheWeightsEmpty)
{
    PoseDeltas deltas(2, 3);
    deltas.list(0, 2, 1, 0, 0);
    deltas.list(1, 0, 0, 1, 0);
    // Two poses with the same values: two equal kernel rows.
    const double singular[] = {1, 1, 1, 1};
    Weights w;
    testing::internal::CaptureStdout();
    // dgetrf gives a positive info i when U(i,i) is exactly zero, so 2 means the second pivot
    // vanished. The weights keep their initial null arrays and zero size.
    EXPECT_EQ(solve_rbf_weights(&w.w, deltas.sets.data(), 2, 3, singular), LAPACK_SOLVE_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LAPACK dgetrf error code: 2\n");
    EXPECT_EQ(w.w.vertex_indices, nullptr);
    EXPECT_EQ(w.w.vertex_weights, nullptr);
    EXPECT_EQ(w.w.size, 0);

    // After this unload the solve finds no library and leaves the weights empty again.
    unload_lapack_library();
    const double k[] = {1, 0.5, 0.5, 1};
    EXPECT_EQ(solve_rbf_weights(&w.w, deltas.sets.data(), 2, 3, k), LAPACK_LOAD_ERROR);
    EXPECT_EQ(w.w.vertex_indices, nullptr);
    EXPECT_EQ(w.w.size, 0);
}

TEST_F(Rbf, EvaluationSkipsVerticesWithoutWeights)
{
    const Poses poses{1, {{0.0}, {1.0}}};
    const auto pointers = poses.pointers();
    const std::vector<double> k = poses.kernel(1.0, RBF_GAUSSIAN);
    PoseDeltas solved(2, 5);
    solved.list(0, 3, 1, 2, 3);
    solved.list(1, 3, 0, 0, 1);
    Weights w;
    ASSERT_EQ(solve_rbf_weights(&w.w, solved.sets.data(), 2, 5, k.data()), TENDRIX_NO_ERROR);

    // Sets that list a vertex the solve never saw (1), and one beyond the weights (7).
    PoseDeltas other(2, 8);
    other.list(0, 1, 5, 5, 5);
    other.list(0, 3, 1, 2, 3);
    other.list(1, 7, 5, 5, 5);
    C_DELTA_SET out;
    init_delta_set(&out);
    ASSERT_EQ(alloc_delta_set(&out, 5), TENDRIX_NO_ERROR);
    const double at[] = {0.0};
    ASSERT_EQ(evaluate_rbf_deltas(&out, at, other.sets.data(), pointers.data(), 2, 1, 1.0, RBF_GAUSSIAN, &w.w),
              TENDRIX_NO_ERROR);
    EXPECT_EQ(std::vector<int>(out.indices, out.indices + out.count), std::vector<int>{3});
    // At pose 0's own value, vertex 3 gives pose 0's z delta of 3 back.
    EXPECT_NEAR(out.deltas[3].z, 3.0, 1e-12);
    EXPECT_EQ(out.deltas[1].x, 0.0);

    // Weights left empty by a failed solve evaluate to nothing.
    Weights empty;
    // out held vertex 3 before this call, so a count of 0 shows that evaluation resets the
    // output's list.
    ASSERT_EQ(evaluate_rbf_deltas(&out, at, solved.sets.data(), pointers.data(), 2, 1, 1.0, RBF_GAUSSIAN, &empty.w),
              TENDRIX_NO_ERROR);
    EXPECT_EQ(out.count, 0);
    free_delta_set(&out);
}

}  // namespace

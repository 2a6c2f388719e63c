#include "lapack.h"
#include "records.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// Where the build puts the link to the system's LAPACKE; the system directory otherwise.
std::string lapackDirectory()
{
    const char* build = getenv("TENDRIX_BUILD_DIR");
    if (build) return std::string(build) + "/python/Tendrixlib/extensions";
    return "/usr/lib/x86_64-linux-gnu";
}

// A directory of this process's own, so concurrent test runs do not share it.
std::filesystem::path scratchDirectory(const char* name)
{
    return std::filesystem::temp_directory_path() /
           ("tendrix_" + std::string(name) + "_" + std::to_string(static_cast<long>(getpid())));
}

class LapackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(load_lapack_library(lapackDirectory().c_str()), TENDRIX_NO_ERROR); }
    void TearDown() override { unload_lapack_library(); }  // loads are counted: give this one back
};

TEST_F(LapackTest, SolvesOneByOne)
{
    const double A[] = {2.0};
    const double b[] = {4.0};
    double x[1] = {0.0};
    EXPECT_EQ(solve_linear_system(x, b, 1, A), TENDRIX_NO_ERROR);
    EXPECT_DOUBLE_EQ(x[0], 2.0);
}

TEST_F(LapackTest, SolvesRowMajorSystemWithoutTouchingTheMatrix)
{
    // Not symmetric, and a zero leading entry, so a column-major reading or a missing pivot
    // both give a wrong answer.
    const double A[] = {0.0, 2.0, 1.0,  //
                        1.0, 1.0, 0.0,  //
                        3.0, 0.0, 1.0};
    const double expected[] = {1.0, -2.0, 3.0};
    double b[3];
    for (int i = 0; i < 3; ++i) b[i] = A[3 * i] * expected[0] + A[3 * i + 1] * expected[1] + A[3 * i + 2] * expected[2];
    double copy[9];
    std::copy(A, A + 9, copy);

    double x[3] = {};
    ASSERT_EQ(solve_linear_system(x, b, 3, A), TENDRIX_NO_ERROR);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], expected[i], 1e-12) << i;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(A[i], copy[i]);
}

TEST_F(LapackTest, SingularMatrixReportsTheFactorisation)
{
    const double A[] = {1.0, 2.0, 2.0, 4.0};
    const double b[] = {1.0, 1.0};
    double x[2];
    testing::internal::CaptureStdout();
    const int code = solve_linear_system(x, b, 2, A);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LAPACK dgetrf error code: 2\n");
    EXPECT_EQ(code, LAPACK_SOLVE_ERROR);
}

TEST(Lapack, DirectoryWithoutTheLibraryGives19)
{
    const std::filesystem::path empty = scratchDirectory("no_lapacke");
    std::filesystem::create_directories(empty);
    testing::internal::CaptureStdout();
    const int code = load_lapack_library(empty.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, LAPACK_LOAD_ERROR);
    EXPECT_EQ(out.rfind("Tendrix lapacke DLL load error ", 0), 0u) << out;
    EXPECT_NE(out.find(LAPACKE_LIBRARY_NAME), std::string::npos) << out;

    // The failed load leaves nothing to solve with.
    const double A[] = {2.0}, b[] = {4.0};
    double x[1];
    EXPECT_EQ(solve_linear_system(x, b, 1, A), LAPACK_LOAD_ERROR);
    std::filesystem::remove_all(empty);
}

TEST(Lapack, LibraryWithoutTheFunctionsGives20)
{
    // The C library stands in for a library of that name without LAPACKE in it.
    Dl_info info;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&printf), &info), 0);
    const std::filesystem::path dir = scratchDirectory("fake_lapacke");
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / LAPACKE_LIBRARY_NAME);
    std::filesystem::create_symlink(info.dli_fname, dir / LAPACKE_LIBRARY_NAME);

    EXPECT_EQ(load_lapack_library(dir.c_str()), LAPACK_SYMBOL_ERROR);
    const double A[] = {2.0}, b[] = {4.0};
    double x[1];
    EXPECT_EQ(solve_linear_system(x, b, 1, A), LAPACK_LOAD_ERROR);
    EXPECT_EQ(unload_lapack_library(), TENDRIX_NO_ERROR);
    std::filesystem::remove_all(dir);
}

TEST(Lapack, LoadUnloadAndSolveAfterUnloadAreSafe)
{
    const std::string dir = lapackDirectory();
    const double A[] = {2.0}, b[] = {4.0};
    double x[1] = {0.0};

    ASSERT_EQ(load_lapack_library(dir.c_str()), TENDRIX_NO_ERROR);
    ASSERT_EQ(load_lapack_library(dir.c_str()), TENDRIX_NO_ERROR);  // again, over the loaded one
    EXPECT_EQ(solve_linear_system(x, b, 1, A), TENDRIX_NO_ERROR);
    EXPECT_EQ(x[0], 2.0);

    EXPECT_EQ(unload_lapack_library(), TENDRIX_NO_ERROR);
    EXPECT_EQ(unload_lapack_library(), TENDRIX_NO_ERROR);
    x[0] = -1.0;
    EXPECT_EQ(solve_linear_system(x, b, 1, A), LAPACK_LOAD_ERROR);
    EXPECT_EQ(x[0], -1.0);

    ASSERT_EQ(load_lapack_library(dir.c_str()), TENDRIX_NO_ERROR);
    EXPECT_EQ(solve_linear_system(x, b, 1, A), TENDRIX_NO_ERROR);
    EXPECT_EQ(x[0], 2.0);
    unload_lapack_library();
}

TEST(Lapack, AScriptsUnloadLeavesThePluginsLoadInPlace)
{
    const std::string dir = lapackDirectory();
    const double A[] = {2.0}, b[] = {4.0};
    double x[1] = {0.0};

    ASSERT_EQ(load_lapack_library(dir.c_str()), TENDRIX_NO_ERROR);  // the plug-in's load
    // A script loads (even from a directory without the library: the one in use serves) and
    // unloads more often than it loaded.
    const std::filesystem::path empty = scratchDirectory("script_lapacke");
    std::filesystem::create_directories(empty);
    EXPECT_EQ(load_lapack_library(empty.c_str()), TENDRIX_NO_ERROR);
    std::filesystem::remove_all(empty);
    EXPECT_EQ(unload_lapack_library(), TENDRIX_NO_ERROR);
    EXPECT_EQ(solve_linear_system(x, b, 1, A), TENDRIX_NO_ERROR);
    EXPECT_EQ(x[0], 2.0);

    // The last reference releases it.
    EXPECT_EQ(unload_lapack_library(), TENDRIX_NO_ERROR);
    EXPECT_EQ(solve_linear_system(x, b, 1, A), LAPACK_LOAD_ERROR);
}

TEST(Lapack, DirectoryOfPath)
{
    struct Case {
        const char* path;
        int length;
        int code;
        const char* directory;
    };
    const Case cases[] = {
        {"C:\\folder\\liblapacke.dll", 64, 0, "C:\\folder"},
        {"C:\\liblapacke.dll", 64, 0, "C:\\"},
        {"liblapacke.dll", 64, PARAMETER_OUT_OF_RANGE_ERROR, nullptr},
        {"/usr/lib/liblapacke.so", 64, 0, "/usr/lib"},
        {"a/b\\c.so", 64, 0, "a/b"},           // either separator, the last one counts
        {"/liblapacke.so", 64, PARAMETER_OUT_OF_RANGE_ERROR, nullptr},  // at most one character
        {"ab/c", 3, PARAMETER_OUT_OF_RANGE_ERROR, nullptr},             // buffer shorter than the path
        {"abcdef/g", 8, 0, "abcdef"},
        {"C:\\", 4, 0, "C:\\"},
        {"C:\\", 3, PARAMETER_OUT_OF_RANGE_ERROR, nullptr},  // the kept separator leaves no room for the end
    };
    for (const Case& c : cases) {
        char buffer[64] = "untouched";
        EXPECT_EQ(get_directory_of_path(buffer, c.length, c.path), c.code) << c.path;
        if (c.directory) {
            EXPECT_STREQ(buffer, c.directory) << c.path;
        }
    }
}

}  // namespace

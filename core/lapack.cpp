#include "lapack.h"

#include "records.h"

#include <dlfcn.h>
#include <lapacke.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The header gives the two functions' types and the layout constant; the library itself is
// never linked, only loaded.
static_assert(sizeof(lapack_int) == sizeof(int32_t), "LAPACKE with 32-bit integers");
typedef decltype(&LAPACKE_dgetrf) DgetrfFn;
typedef decltype(&LAPACKE_dgetrs) DgetrsFn;

// Written by load and unload, read by the solves; loading never overlaps a solve.
void* lapack_handle = nullptr;
// Loads not yet matched by an unload. The plug-in and scripts share the one library of the
// process: a script's unload must not take it from under the plug-in's solves.
int lapack_loads = 0;
DgetrfFn lapack_dgetrf = nullptr;
DgetrsFn lapack_dgetrs = nullptr;

// The remembered directory; released when the library itself is unloaded.
struct DllDirectory {
    char* path = nullptr;
    ~DllDirectory() { free(path); }
} dll_directory;

}  // namespace

int set_dll_directory(const char* directory)
{
    char* copy = nullptr;
    if (directory) {
        copy = static_cast<char*>(malloc(strlen(directory) + 1));
        if (!copy) {
            printf("Tendrix dll error: SetDllDirectory returned %d\n", ENOMEM);
            fflush(stdout);
            return 0;
        }
        strcpy(copy, directory);
    }
    free(dll_directory.path);
    dll_directory.path = copy;
    return 1;
}

int load_lapack_library(const char* directory)
{
    if (lapack_handle) {
        // Another user holds the library: it stays, and this load takes a reference to it.
        ++lapack_loads;
        return lapack_dgetrf && lapack_dgetrs ? TENDRIX_NO_ERROR : LAPACK_SYMBOL_ERROR;
    }
    set_dll_directory(directory);

    const char* failure = nullptr;
    int error_number = 0;
    if (!directory) {
        error_number = EINVAL;
        failure = strerror(EINVAL);
    } else {
        const size_t length = strlen(directory) + 1 + strlen(LAPACKE_LIBRARY_NAME) + 1;
        char* path = static_cast<char*>(malloc(length));
        if (!path) {
            error_number = ENOMEM;
            failure = strerror(ENOMEM);
        } else {
            snprintf(path, length, "%s/%s", directory, LAPACKE_LIBRARY_NAME);
            errno = 0;
            lapack_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            if (!lapack_handle) {
                failure = dlerror();
                // The loader leaves errno unset at times; the file itself then tells why.
                error_number = errno;
                if (error_number == 0 && access(path, R_OK) != 0) error_number = errno;
            }
            free(path);
        }
    }
    if (!lapack_handle) {
        printf("Tendrix lapacke DLL load error %d: %s\n", error_number, failure ? failure : "");
        fflush(stdout);
        return LAPACK_LOAD_ERROR;
    }

    lapack_loads = 1;
    lapack_dgetrf = reinterpret_cast<DgetrfFn>(dlsym(lapack_handle, "LAPACKE_dgetrf"));
    lapack_dgetrs = reinterpret_cast<DgetrsFn>(dlsym(lapack_handle, "LAPACKE_dgetrs"));
    if (!lapack_dgetrf || !lapack_dgetrs) return LAPACK_SYMBOL_ERROR;
    return TENDRIX_NO_ERROR;
}

int unload_lapack_library()
{
    if (lapack_loads > 1) {
        --lapack_loads;
        return TENDRIX_NO_ERROR;
    }
    lapack_loads = 0;
    // Forget the functions with the handle, so a second unload or a later solve cannot
    // reach a released library.
    if (lapack_handle) dlclose(lapack_handle);
    lapack_handle = nullptr;
    lapack_dgetrf = nullptr;
    lapack_dgetrs = nullptr;
    return TENDRIX_NO_ERROR;
}

int solve_linear_system(double* x, const double* b, int n, const double* A)
{
    if (!lapack_dgetrf || !lapack_dgetrs) return LAPACK_LOAD_ERROR;

    lapack_int* pivots = static_cast<lapack_int*>(malloc(sizeof(lapack_int) * n));
    double* lu = static_cast<double*>(malloc(sizeof(double) * n * n));
    if (!pivots || !lu) {
        free(pivots);
        free(lu);
        return MEMORY_ALLOCATION_ERROR;
    }
    memcpy(lu, A, sizeof(double) * n * n);
    memcpy(x, b, sizeof(double) * n);

    int code = TENDRIX_NO_ERROR;
    lapack_int info = lapack_dgetrf(LAPACK_ROW_MAJOR, n, n, lu, n, pivots);
    if (info != 0) {
        printf("LAPACK dgetrf error code: %d\n", info);
        fflush(stdout);
        code = LAPACK_SOLVE_ERROR;
    } else {
        // One right-hand side held as an n x 1 row-major array: its leading dimension is 1.
        info = lapack_dgetrs(LAPACK_ROW_MAJOR, 'N', n, 1, lu, n, pivots, x, 1);
        if (info != 0) {
            printf("LAPACK dgetrs error code: %d\n", info);
            fflush(stdout);
            code = LAPACK_SOLVE_ERROR;
        }
    }
    free(pivots);
    free(lu);
    return code;
}

int solve_linear_systems(double* x, const double* b, int n, int nrhs, const double* A)
{
    if (!lapack_dgetrf || !lapack_dgetrs) return LAPACK_LOAD_ERROR;
    if (n < 0 || nrhs < 0) return PARAMETER_OUT_OF_RANGE_ERROR;
    if (n == 0 || nrhs == 0) return TENDRIX_NO_ERROR;  // nothing to solve

    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(n);
    lapack_int* pivots = static_cast<lapack_int*>(malloc(sizeof(lapack_int) * n));
    double* lu = static_cast<double*>(malloc(sizeof(double) * cells));
    if (!pivots || !lu) {
        free(pivots);
        free(lu);
        return MEMORY_ALLOCATION_ERROR;
    }
    memcpy(lu, A, sizeof(double) * cells);
    if (x != b) memcpy(x, b, sizeof(double) * static_cast<size_t>(n) * static_cast<size_t>(nrhs));

    // Column-major throughout, so that LAPACKE copies nothing: the row-major A read column by
    // column is its transpose, factorised as it is and solved transposed back; each system's
    // right-hand side is one contiguous column of n values.
    int code = TENDRIX_NO_ERROR;
    lapack_int info = lapack_dgetrf(LAPACK_COL_MAJOR, n, n, lu, n, pivots);
    if (info != 0) {
        printf("LAPACK dgetrf error code: %d\n", info);
        fflush(stdout);
        code = LAPACK_SOLVE_ERROR;
    } else {
        info = lapack_dgetrs(LAPACK_COL_MAJOR, 'T', n, nrhs, lu, n, pivots, x, n);
        if (info != 0) {
            printf("LAPACK dgetrs error code: %d\n", info);
            fflush(stdout);
            code = LAPACK_SOLVE_ERROR;
        }
    }
    free(pivots);
    free(lu);
    return code;
}

int get_directory_of_path(char* buffer, int length, const char* path)
{
    const int path_length = static_cast<int>(strlen(path));
    if (length < path_length) return PARAMETER_OUT_OF_RANGE_ERROR;

    int separator = path_length - 1;
    while (separator >= 0 && path[separator] != '/' && path[separator] != '\\') --separator;
    int directory_length = separator;
    if (directory_length <= 1) return PARAMETER_OUT_OF_RANGE_ERROR;
    // A drive root keeps its separator: "C:\" rather than "C:".
    if (directory_length == 2 && path[1] == ':') directory_length = 3;
    if (directory_length + 1 > length) return PARAMETER_OUT_OF_RANGE_ERROR;

    memcpy(buffer, path, directory_length);
    buffer[directory_length] = '\0';
    return TENDRIX_NO_ERROR;
}

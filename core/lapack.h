#pragma once
// Dense linear solves through LAPACKE, loaded at run time from a directory the caller names
// (the directory of the package's extensions module) rather than linked.
#include "export.h"

// The library's file name on this platform, looked for only in the named directory.
#define LAPACKE_LIBRARY_NAME "liblapacke.so"

// Loads the library from the directory and looks up LAPACKE_dgetrf and LAPACKE_dgetrs.
// 0; 19 when the library cannot be loaded (with the loader's message on standard output);
// 20 when either function is missing (the library stays loaded). Loads are counted: while a
// library is loaded, a further load takes another reference to it (whatever the directory)
// and gives the code of that library.
TENDRIX_EXPORT int load_lapack_library(const char* directory);

// Gives back one load; the last one releases the library and forgets both functions. Always 0.
TENDRIX_EXPORT int unload_lapack_library();

// Solves A x = b for one right-hand side by LU factorisation. A is n x n, row-major, and is
// not changed. 0; 1 when scratch memory cannot be had; 19 when no library is loaded; 21 when
// the factorisation or the solve reports an error (a singular A among them).
int solve_linear_system(double* x, const double* b, int n, const double* A);
// Solves A x = b for nrhs right-hand sides at once: one factorisation, one solve. A is n x n,
// row-major, and is not changed; B and X hold the systems one after another, n values each
// (system k at k * n); X may be B. The same codes.
int solve_linear_systems(double* x, const double* b, int n, int nrhs, const double* A);

// Remembers the directory that libraries are loaded from. Non-zero on success; 0 on failure,
// after printing the reason.
int set_dll_directory(const char* directory);

// The directory part of a path, without its trailing separator (a drive root keeps it).
// 0, or 3 when the path has no directory or the buffer cannot hold it.
int get_directory_of_path(char* buffer, int length, const char* path);

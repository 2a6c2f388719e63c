#pragma once
// Functions of the C-ABI interface: unmangled names, visible from the shared library.
// Everything else in the library stays hidden.
#define TENDRIX_EXPORT extern "C" __attribute__((visibility("default")))

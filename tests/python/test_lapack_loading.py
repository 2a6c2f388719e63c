"""LAPACKE loading as the Python side reaches it: through the library's C-ABI names."""
import ctypes


def test_load_and_unload_through_the_c_abi(lib, extensions_dir, tmp_path):
    lib.load_lapack_library.argtypes = [ctypes.c_char_p]
    lib.load_lapack_library.restype = ctypes.c_int
    lib.unload_lapack_library.argtypes = []
    lib.unload_lapack_library.restype = ctypes.c_int

    assert lib.load_lapack_library(str(extensions_dir).encode()) == 0
    assert lib.unload_lapack_library() == 0
    assert lib.unload_lapack_library() == 0
    assert lib.load_lapack_library(str(tmp_path).encode()) == 19
    assert lib.load_lapack_library(str(extensions_dir).encode()) == 0
    assert lib.unload_lapack_library() == 0

"""The exported math functions called through ctypes, the way the Python side reaches them."""
import ctypes

from core_records import C_AFFINE_TRANSFORMATION, C_POINT, C_VECTOR


def quarter_turn_about_z(tx=0.0, ty=0.0, tz=0.0):
    m = C_AFFINE_TRANSFORMATION()
    m.matrix.matrix[:] = [0, -1, 0, 1, 0, 0, 0, 0, 1]
    m.translation = C_VECTOR(tx, ty, tz)
    return m


def test_record_sizes_match_the_library_layout():
    assert ctypes.sizeof(C_POINT) == 32
    assert ctypes.sizeof(C_AFFINE_TRANSFORMATION) == 96


def test_transform_point_rotates_then_translates(lib):
    out = C_POINT(0, 0, 0, 7.0)
    lib.transform_point(ctypes.byref(out), ctypes.byref(quarter_turn_about_z(10, 20, 30)), ctypes.byref(C_POINT(1, 2, 3, 1)))
    assert (out.x, out.y, out.z) == (8.0, 21.0, 33.0)
    assert out.w == 7.0  # w is left as it was


def test_rotate_vector_in_place_ignores_translation(lib):
    v = C_VECTOR(1, 0, 0)
    lib.rotate_vector(ctypes.byref(v), ctypes.byref(quarter_turn_about_z(5, 5, 5)), ctypes.byref(v))
    assert (v.x, v.y, v.z) == (0.0, 1.0, 0.0)


def test_point_distance_ignores_w(lib):
    lib.get_point_distance.restype = ctypes.c_double
    d = lib.get_point_distance(ctypes.byref(C_POINT(0, 0, 0, 1)), ctypes.byref(C_POINT(3, 4, 0, 100)))
    assert d == 5.0


def test_add_vector_and_copy_affine(lib):
    out = C_POINT()
    lib.add_vector_to_point(ctypes.byref(out), ctypes.byref(C_POINT(1, 1, 1, 1)), ctypes.byref(C_VECTOR(1, 2, 3)))
    assert (out.x, out.y, out.z) == (2.0, 3.0, 4.0)
    src, dst = quarter_turn_about_z(1, 2, 3), C_AFFINE_TRANSFORMATION()
    lib.copy_affine_transformation(ctypes.byref(dst), ctypes.byref(src))
    assert bytes(dst) == bytes(src)


def test_internal_functions_stay_hidden(lib):
    assert not hasattr(lib, "normalize_vector")

"""The library functions wrapper exposes: their declared types, the names they are bound under,
and calls through them."""
import ctypes
import mmap
from ctypes import POINTER, byref, c_bool, c_char, c_char_p, c_double, c_int, c_void_p
from types import SimpleNamespace

import pytest
from maya.OpenMaya import MPoint

import wrapper
from wrapper import (C_AFFINE_TRANSFORMATION, C_CUBIC_BEZIER, C_PIECEWISE_SPLINE, C_POINT, C_ROTATION_MATRIX,
                     C_VECTOR, pythonDoublesToCDoubles)

SPLINE = POINTER(C_PIECEWISE_SPLINE)
INT = wrapper.c_int_checked
DECLARED = {
    "get_point_distance": ([POINTER(C_POINT), POINTER(C_POINT)], c_double),
    "get_spline_point": ([POINTER(C_POINT), SPLINE, c_double], None),
    "get_bone_param_from_spline_param": ([SPLINE, c_double], c_double),
    "get_closest_spline_param": ([SPLINE, POINTER(C_POINT)], c_double),
    "build_spline_point_cache": ([SPLINE], c_int),
    "build_spline_length_cache": ([SPLINE], None),
    "free_spline": ([SPLINE], None),
    "set_weight_store_changed": ([c_void_p, c_bool], None),
    "get_weight_store_changed": ([c_void_p], c_bool),
    "set_weight": ([c_void_p, INT, INT, c_double], None),
    "get_weight": ([c_void_p, INT, INT], c_double),
    "get_weights_for_vertex": ([POINTER(c_double), c_void_p, INT, INT], None),
    "get_weight_store_vertex_count": ([c_void_p], c_int),
    "get_influence_weights": ([c_void_p, c_void_p, INT, INT], None),
    "get_weight_store_vertex_indices": ([POINTER(c_int), c_void_p], None),
    "get_weights_for_vertices": ([POINTER(c_double), c_void_p, INT, POINTER(c_int), INT], None),
    "normalize_unheld_weights": ([POINTER(c_double), POINTER(c_double), POINTER(c_int)] + [INT] * 4, c_int),
    "normalize_unheld_weights_for_vertices": ([POINTER(c_double), POINTER(c_double), POINTER(c_int)] + [INT] * 3
                                              + [POINTER(c_int)], c_int),
    # The code is read, so that a stale or forged name (39) is told from an empty value (0).
    "get_piecewise_spline_from_spline_data": ([POINTER(SPLINE), c_void_p], c_int),
    "load_lapack_library": ([c_char_p], c_int),
    "unload_lapack_library": ([], c_int),
    "build_spline_volume_tree": ([SPLINE], c_int),
    "copy_affine_transformation": ([POINTER(C_AFFINE_TRANSFORMATION)] * 2, None),
    # The array data handle and the four attribute objects are host addresses.
    "read_bezier_array_handle": ([POINTER(POINTER(C_CUBIC_BEZIER)), POINTER(c_int)] + [c_void_p] * 5, c_int),
    "init_spline": ([SPLINE], c_int),
    "set_spline_beziers": ([SPLINE, POINTER(C_CUBIC_BEZIER), INT], c_int),
    "init_bezier_from_points": ([POINTER(C_CUBIC_BEZIER)] + [POINTER(C_POINT)] * 4, None),
    "transform_point": ([POINTER(C_POINT), POINTER(C_AFFINE_TRANSFORMATION), POINTER(C_POINT)], None),
}


@pytest.mark.parametrize("name", DECLARED)
def test_declared_functions(name):
    argtypes, restype = DECLARED[name]
    function = getattr(wrapper, name if name != "get_weights_for_vertex" else "get_vertex_weights")
    assert function is getattr(wrapper.riglib, name)
    assert function.argtypes == argtypes
    assert function.restype is restype


def test_bound_names():
    assert wrapper.get_vertex_weights is wrapper.riglib.get_weights_for_vertex
    assert not hasattr(wrapper, "get_weights_for_vertex")
    assert not hasattr(wrapper, "free_buffer")  # reached through riglib, declared there
    assert wrapper.riglib.free_buffer.argtypes == [c_void_p] and wrapper.riglib.free_buffer.restype is None


def test_declared_types_are_checked_before_the_call():
    with pytest.raises(ctypes.ArgumentError):
        wrapper.load_lapack_library(wrapper.extensionsModulePath)  # text, not bytes
    with pytest.raises(TypeError):
        wrapper.get_bone_param_from_spline_param(byref(C_PIECEWISE_SPLINE()))


def test_addresses_above_4_gib_cross_whole():
    """Records placed above 2^32, passed as the records themselves: a call that cut their
    addresses to 32-bit ints would fail or read the wrong memory."""
    pages = mmap.mmap(-1, 1 << 16)  # anonymous mappings lie above 4 GiB on 64-bit Linux
    arena = (c_char * (1 << 16)).from_buffer(pages)
    assert ctypes.addressof(arena) > 1 << 32, "the test needs memory above 4 GiB"
    records = iter(range(ctypes.addressof(arena), ctypes.addressof(arena) + (1 << 16), 1 << 10))

    a = C_POINT.from_address(next(records))
    a.__init__(1, 2, 3, 1)
    b = C_POINT.from_address(next(records))
    b.__init__(4, 6, 3, 0)
    distance = wrapper.get_point_distance(a, b)
    assert type(distance) is float and distance == 5.0

    m = C_AFFINE_TRANSFORMATION.from_address(next(records))
    m.__init__(C_ROTATION_MATRIX((c_double * 9)(1, 0, 0, 0, 1, 0, 0, 0, 1)), C_VECTOR(10, 20, 30))
    copy = C_AFFINE_TRANSFORMATION.from_address(next(records))
    wrapper.copy_affine_transformation(copy, byref(m))
    out = C_POINT.from_address(next(records))
    wrapper.transform_point(out, copy, a)
    assert (out.x, out.y, out.z) == (11.0, 22.0, 33.0)

    control = []
    for x in range(4):
        point = C_POINT.from_address(next(records))
        point.__init__(x, 0, 0, 1)
        control.append(point)
    segment = C_CUBIC_BEZIER.from_address(next(records))
    wrapper.init_bezier_from_points(segment, *control)
    assert (segment.p1.x, segment.p4.x) == (0.0, 3.0)

    spline = C_PIECEWISE_SPLINE.from_address(next(records))
    ctypes.memset(ctypes.addressof(spline), 0, ctypes.sizeof(spline))
    assert wrapper.init_spline(spline) == 0
    assert wrapper.set_spline_beziers(spline, segment, 1) == 0
    spline.cache_points = 1
    spline.point_cache_size = 33
    assert wrapper.build_spline_point_cache(byref(spline)) == 0
    assert wrapper.build_spline_volume_tree(spline) == 0
    assert spline.num_beziers == 1 and spline.beziers[0].p4.x == 3.0
    wrapper.free_spline(spline)


def bezier(*points):
    return C_CUBIC_BEZIER.fromPythonBezier(SimpleNamespace(points=[MPoint(*p) for p in points]))


@pytest.fixture
def spline():
    """Two straight segments along x, 3 and 1 units long, with a point cache of 65 points."""
    record = C_PIECEWISE_SPLINE()
    assert wrapper.init_spline(byref(record)) == 0
    segments = (C_CUBIC_BEZIER * 2)(bezier((0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0)),
                                    bezier((3, 0, 0), (3.25, 0, 0), (3.75, 0, 0), (4, 0, 0)))
    assert wrapper.set_spline_beziers(byref(record), segments, 2) == 0
    record.cache_points = 1
    record.point_cache_size = 65
    yield record
    wrapper.free_spline(record)  # a bone array the test set stays the test's
    assert record.num_beziers == 0 and not record.beziers and not record.point_cache
    assert not record.bone_start_params


def test_spline_road(spline):
    assert spline.beziers[1].p4.x == 4.0  # the library's copy, read in place
    assert wrapper.build_spline_point_cache(byref(spline)) == 0
    assert wrapper.build_spline_volume_tree(byref(spline)) == 0
    wrapper.build_spline_length_cache(byref(spline))
    out = C_POINT()
    wrapper.get_spline_point(out, spline, 1.0)
    assert (out.x, out.y, out.z) == (4.0, 0.0, 0.0)
    u = wrapper.get_closest_spline_param(spline, C_POINT(3.0, 1.0, 0.0, 1.0))
    assert u == pytest.approx(0.5, abs=1e-9)
    spline.num_bones = 2
    spline.bone_start_params = pythonDoublesToCDoubles([0.0, 0.5])
    assert wrapper.get_bone_param_from_spline_param(spline, u) == pytest.approx(1.0, abs=1e-6)
    assert wrapper.get_bone_param_from_spline_param(spline, 1.0) == 2.0


def test_a_name_of_no_spline_data_gets_39_and_leaves_the_pointer_null():
    out = SPLINE()
    unknown = C_PIECEWISE_SPLINE()
    assert wrapper.get_piecewise_spline_from_spline_data(byref(out), ctypes.addressof(unknown)) == 39
    assert not out


@pytest.mark.parametrize(
    "weights, held, extra, equal_split, code, expected",
    [
        ([0.2, 0.1, 0.3], [0], -1, 0, 0, [0.2, 0.2, 0.6]),
        ([0.7, 0.6, 0.1], [0, 1], -1, 0, 35, None),
        ([0.5, 0.0, 0.0], [], 0, 0, 36, None),
        ([0.5, 0.0, 0.0], [], 0, 1, 0, [0.5, 0.25, 0.25]),
    ],
)
def test_normalize_unheld_weights(weights, held, extra, equal_split, code, expected):
    out = pythonDoublesToCDoubles([-1.0] * len(weights))
    held_list = (c_int * max(len(held), 1))(*held)
    result = wrapper.normalize_unheld_weights(out, pythonDoublesToCDoubles(weights), held_list, len(held),
                                              len(weights), extra, equal_split)
    assert result == code
    assert code in (wrapper.TENDRIX_NO_ERROR, wrapper.HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR,
                    wrapper.NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR)
    assert list(out) == (pytest.approx(expected) if expected else [-1.0] * len(weights))


def test_lapack_loading(tmp_path):
    assert wrapper.load_lapack_library(str(tmp_path).encode()) == 19
    assert wrapper.load_lapack_library(wrapper.extensionsModulePath.encode()) == 0
    assert wrapper.unload_lapack_library() == 0


def test_a_scripts_unload_does_not_release_the_plugins_lapacke(lib, tmp_path):
    """The plug-in's load (through the library itself) outlives a script's loads and unloads:
    the one LAPACKE of the process stays mapped while the plug-in holds it."""
    def lapacke_mapped():
        with open("/proc/self/maps") as maps:
            return any("lapacke" in line for line in maps)

    lib.load_lapack_library.argtypes = [c_char_p]
    assert lib.load_lapack_library(wrapper.extensionsModulePath.encode()) == 0
    assert wrapper.load_lapack_library(str(tmp_path).encode()) == 0  # the loaded one serves
    assert wrapper.unload_lapack_library() == 0
    assert lapacke_mapped()
    assert wrapper.unload_lapack_library() == 0  # the plug-in's own, at last
    assert not lapacke_mapped()


@pytest.fixture
def store_lib(extensions_dir):
    """A library holding its own weight store, declared with wrapper's declarations."""
    path = extensions_dir.parents[2] / "tests" / "python" / "libweight_store_test.so"
    assert path.exists(), f"{path} missing: build the project first"
    library = ctypes.CDLL(str(path))
    for name in DECLARED:
        if name.startswith(("set_weight", "get_weight", "get_influence")):
            declared = getattr(wrapper.riglib, name)
            getattr(library, name).argtypes, getattr(library, name).restype = declared.argtypes, declared.restype
    library.weight_store_test_create.argtypes = [POINTER(c_char)]
    library.weight_store_test_destroy.argtypes = [c_void_p]
    text = ctypes.create_string_buffer(17)
    library.weight_store_test_create(text)
    library.store = int(text.value.decode(), 16)
    yield library
    library.weight_store_test_destroy(library.store)


def test_weight_store_calls_with_the_declared_types(store_lib):
    lib, store = store_lib, store_lib.store
    lib.set_weight_store_changed(store, False)
    assert lib.get_weight_store_changed(store) is False
    lib.set_weight(store, 3, 1, 0.75)
    assert lib.get_weight_store_changed(store) is True
    assert lib.get_weight(store, 3, 1) == 0.75 and lib.get_weight_store_vertex_count(store) == 1
    out = pythonDoublesToCDoubles([9.0] * 3)
    lib.get_weights_for_vertex(out, store, 3, 3)
    assert list(out) == [0.0, 0.75, 0.0]
    indices = (c_int * 1)()
    lib.get_weight_store_vertex_indices(indices, store)
    assert list(indices) == [3]
    table = pythonDoublesToCDoubles([9.0] * 8)
    lib.get_weights_for_vertices(table, store, 2, (c_int * 1)(3), 1)
    assert list(table[6:8]) == [0.0, 0.75]


@pytest.mark.parametrize("vertex", [-7, -1, -(2 ** 31)])
def test_the_store_refuses_negative_vertex_ids(store_lib, vertex):
    lib, store = store_lib, store_lib.store
    lib.set_weight(store, vertex, 0, 0.75)
    assert lib.get_weight_store_vertex_count(store) == 0


def test_an_id_past_32_bits_writes_no_vertex(store_lib):
    lib, store = store_lib, store_lib.store
    with pytest.raises(ctypes.ArgumentError, match="OverflowError"):
        lib.set_weight(store, 2 ** 32 + 5, 0, 0.75)  # would have wrapped to vertex 5
    assert lib.get_weight_store_vertex_count(store) == 0 and lib.get_weight(store, 5, 0) == 1.0

"""The weight-store functions as Python calls them through ctypes: a store is named by the
handle text its deformer publishes (16 upper-case hexadecimal digits), passed as c_void_p."""
import ctypes
from ctypes import POINTER, c_bool, c_char, c_double, c_int, c_void_p

import pytest

DECLARATIONS = {
    "set_weight_store_changed": ([c_void_p, c_bool], None),
    "get_weight_store_changed": ([c_void_p], c_bool),
    "set_weight": ([c_void_p, c_int, c_int, c_double], None),
    "get_weight": ([c_void_p, c_int, c_int], c_double),
    "get_weights_for_vertex": ([POINTER(c_double), c_void_p, c_int, c_int], None),
    "get_weight_store_vertex_count": ([c_void_p], c_int),
    "get_influence_weights": ([c_void_p, c_void_p, c_int, c_int], None),
    "get_weight_store_vertex_indices": ([POINTER(c_int), c_void_p], None),
    "get_weights_for_vertices": ([POINTER(c_double), c_void_p, c_int, POINTER(c_int), c_int], None),
}


def declare(library):
    for name, (argtypes, restype) in DECLARATIONS.items():
        function = getattr(library, name)
        function.argtypes = argtypes
        function.restype = restype
    return library


def doubles(n, value=-1.0):
    return (c_double * n)(*([value] * n))


def ints(*values):
    return (c_int * len(values))(*values)


@pytest.fixture(scope="module")
def plugin(lib):
    return declare(lib)


@pytest.fixture(scope="module")
def store_lib(extensions_dir):
    """A test-only library with its own copy of the store and functions to create and destroy one."""
    path = extensions_dir.parents[2] / "tests" / "python" / "libweight_store_test.so"
    assert path.exists(), f"{path} missing: build the project first"
    library = declare(ctypes.CDLL(str(path)))
    library.weight_store_test_create.argtypes = [POINTER(c_char)]
    library.weight_store_test_create.restype = None
    library.weight_store_test_destroy.argtypes = [c_void_p]
    library.weight_store_test_destroy.restype = None
    return library


@pytest.fixture
def store(store_lib):
    text = ctypes.create_string_buffer(17)
    store_lib.weight_store_test_create(text)
    handle = text.value.decode()
    assert len(handle) == 16 and handle == handle.upper() and int(handle, 16) > 0
    yield int(handle, 16)  # as the package reads the attribute's text
    store_lib.weight_store_test_destroy(int(handle, 16))


def test_read_rule_and_changed_flag(store_lib, store):
    s = store
    assert store_lib.get_weight(s, 10, 0) == 1.0
    assert store_lib.get_weight(s, 10, 3) == 0.0
    assert store_lib.get_weight_store_vertex_count(s) == 0

    store_lib.set_weight_store_changed(s, False)
    store_lib.set_weight(s, 4, 2, 0.25)
    assert (store_lib.get_weight(s, 4, 2), store_lib.get_weight(s, 4, 0), store_lib.get_weight(s, 5, 0)) == (0.25, 0.0, 1.0)
    assert store_lib.get_weight_store_vertex_count(s) == 1
    assert store_lib.get_weight_store_changed(s) is True

    out = doubles(4)
    store_lib.get_weights_for_vertex(out, s, 4, 3)
    assert list(out) == [0.0, 0.0, 0.25, -1.0]
    store_lib.get_weights_for_vertex(out, s, 4, 0)
    assert list(out) == [0.0, 0.0, 0.25, -1.0]


def test_vertex_indices_ascend_and_rows_go_by_vertex_id(store_lib, store):
    s = store
    for vertex in (9, 2, 7):
        store_lib.set_weight(s, vertex, 1, 0.5)
    ids = ints(0, 0, 0)
    store_lib.get_weight_store_vertex_indices(ids, s)
    assert list(ids) == [2, 7, 9]

    out = doubles(9)
    store_lib.get_weights_for_vertices(out, s, 3, ints(2), 1)
    assert list(out) == [-1.0] * 6 + [0.0, 0.5, 0.0]
    out = doubles(9)
    store_lib.get_weights_for_vertices(out, s, 3, ints(-1, 1, -3), 3)
    assert list(out) == [-1.0] * 3 + [1.0, 0.0, 0.0] + [-1.0] * 3


def test_non_finite_weights_and_rows_outside_the_store_are_refused(store_lib, store):
    """A NaN written by a script would turn vertices into NaN with no message; ids far beyond
    the vertices the store knows would place rows past the end of any table sized for them."""
    s = store
    store_lib.set_weight(s, 3, 1, 0.5)
    store_lib.set_weight_store_changed(s, False)
    for bad in (float("nan"), float("inf"), -float("inf")):
        store_lib.set_weight(s, 3, 1, bad)
        store_lib.set_weight(s, 8, 0, bad)
    assert store_lib.get_weight(s, 3, 1) == 0.5
    assert store_lib.get_weight_store_vertex_count(s) == 1  # vertex 8 was never created
    assert store_lib.get_weight_store_changed(s) is False

    out = doubles(8)
    store_lib.get_weights_for_vertices(out, s, 2, ints(3, 4, 1 << 29, 2**31 - 1), 4)
    assert list(out) == [-1.0] * 6 + [0.0, 0.5]  # vertex 3 only: the store's range is 0 .. 3
    store_lib.get_weights_for_vertices(out, s, 2, None, 4)
    for function, args in [
        (store_lib.get_weights_for_vertex, (None, s, 3, 2)),
        (store_lib.get_weights_for_vertices, (None, s, 2, ints(3), 1)),
        (store_lib.get_weight_store_vertex_indices, (None, s)),
        (store_lib.get_influence_weights, (None, s, 0, 4)),
    ]:
        function(*args)  # a NULL output is left alone


def test_unknown_and_freed_handles_do_nothing(plugin, store_lib):
    text = ctypes.create_string_buffer(17)
    store_lib.weight_store_test_create(text)
    freed = int(text.value, 16)
    store_lib.set_weight(freed, 0, 1, 0.5)
    store_lib.weight_store_test_destroy(freed)

    victim = doubles(4, 7.0)  # a forged handle: the address of live memory
    forged = ctypes.addressof(victim)
    for library in (plugin, store_lib):
        for handle in (None, 0, freed, forged, 0xFFFFFFFFFFFFFFFF):
            library.set_weight(handle, 0, 0, 0.25)
            library.set_weight_store_changed(handle, True)
            assert library.get_weight(handle, 0, 0) == 0.0
            assert library.get_weight_store_changed(handle) is False
            assert library.get_weight_store_vertex_count(handle) == 0
            out = doubles(3)
            library.get_weights_for_vertex(out, handle, 0, 3)
            library.get_weights_for_vertices(out, handle, 3, ints(0), 1)
            ids = ints(-1)
            library.get_weight_store_vertex_indices(ids, handle)
            library.get_influence_weights(ctypes.addressof(victim), handle, 0, 4)
            assert list(out) == [-1.0] * 3 and list(ids) == [-1]
    assert list(victim) == [7.0] * 4


@pytest.mark.parametrize(
    "weights, held, fallback, code, expected",
    [
        ([0.7, 0.25, 0.25], [0], 0, 0, [0.7, 0.15, 0.15]),
        ([0.6, 0.6, 0.0], [0, 1], 1, 35, None),
        ([0.4, 0.0, 0.0], [0], 0, 36, None),
        ([0.4, 0.0, 0.0], [0], 1, 0, [0.4, 0.3, 0.3]),
        # Non-finite input has no normalised form (it used to give NaN with code 0).
        ([0.5, float("nan"), 0.5], [0], 1, 3, None),
        ([float("inf"), 0.0, 0.0], [], 1, 3, None),
        ([0.2, -float("inf"), 0.0], [0], 0, 3, None),
    ],
)
def test_normalize_unheld_weights(plugin, weights, held, fallback, code, expected):
    function = plugin.normalize_unheld_weights
    function.argtypes = [POINTER(c_double), POINTER(c_double), POINTER(c_int), c_int, c_int, c_int, c_int]
    function.restype = c_int
    out = doubles(len(weights))
    held_array = ints(*held) if held else None
    assert function(out, (c_double * len(weights))(*weights), held_array, len(held), len(weights), -1, fallback) == code
    if expected is None:
        assert list(out) == [-1.0] * len(weights)  # refused: out untouched
    else:
        assert list(out) == pytest.approx(expected)


def test_normalize_unheld_weights_refuses_missing_arrays_and_negative_counts(plugin):
    function = plugin.normalize_unheld_weights
    function.argtypes = [POINTER(c_double), POINTER(c_double), POINTER(c_int), c_int, c_int, c_int, c_int]
    function.restype = c_int
    weights = (c_double * 2)(0.5, 0.5)
    out = doubles(2)
    assert function(None, weights, None, 0, 2, -1, 1) == 39
    assert function(out, None, None, 0, 2, -1, 1) == 39
    assert function(out, weights, None, 1, 2, -1, 1) == 39
    assert function(out, weights, None, -1, 2, -1, 1) == 3
    assert function(out, weights, None, 0, -2, -1, 1) == 3
    assert list(out) == [-1.0, -1.0]

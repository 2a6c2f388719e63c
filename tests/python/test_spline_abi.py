"""The spline functions of the C-ABI interface as a foreign caller uses them: records laid out
field for field. free_spline releases what the library allocated (segments set through
set_spline_beziers, caches, trees); arrays the caller set (bone starts) stay the caller's."""
import ctypes

import pytest
from core_records import C_POINT, C_CUBIC_BEZIER, C_PIECEWISE_SPLINE

# The process's malloc, found the way the library's own calls find it: a sanitizer runtime
# loaded ahead of the C library replaces it.
libc = ctypes.CDLL(None)
libc.malloc.restype = ctypes.c_void_p
libc.malloc.argtypes = [ctypes.c_size_t]

CURVED = [(0, 0, 0), (1, 3, 0), (5, -2, 0), (6, 1, 0)]
CURVED_LENGTH = 7.133491807650062


def declare(lib):
    P = ctypes.POINTER
    spline = P(C_PIECEWISE_SPLINE)
    for name, restype, argtypes in [
        ("init_spline", ctypes.c_int, [spline]),
        ("free_spline", None, [spline]),
        ("set_spline_beziers", ctypes.c_int, [spline, P(C_CUBIC_BEZIER), ctypes.c_int]),
        ("init_bezier_from_points", None, [P(C_CUBIC_BEZIER)] + [P(C_POINT)] * 4),
        ("get_bezier_point", None, [P(C_POINT), P(C_CUBIC_BEZIER), ctypes.c_double]),
        ("build_spline_point_cache", ctypes.c_int, [spline]),
        ("build_spline_length_cache", None, [spline]),
        ("get_spline_point", None, [P(C_POINT), spline, ctypes.c_double]),
        ("get_spline_length", ctypes.c_double, [spline]),
        ("splines_equal", ctypes.c_int, [spline, spline]),
    ]:
        fn = getattr(lib, name)
        fn.restype = restype
        fn.argtypes = argtypes
    return lib


@pytest.fixture
def core(lib):
    return declare(lib)


def malloc_spline(core, control_points):
    """A spline whose segments a foreign caller hands over through set_spline_beziers, for
    free_spline to release."""
    spline = C_PIECEWISE_SPLINE()
    assert core.init_spline(ctypes.byref(spline)) == 0
    count = (len(control_points) - 1) // 3
    array = (C_CUBIC_BEZIER * count)()
    for i in range(count):
        points = [C_POINT(*control_points[3 * i + k], 1.0) for k in range(4)]
        core.init_bezier_from_points(ctypes.byref(array[i]), *[ctypes.byref(p) for p in points])
    assert core.set_spline_beziers(ctypes.byref(spline), array, count) == 0
    return spline


@pytest.mark.parametrize(
    "cache_points, u, expected",
    [(0, 0.0, (0, 0, 0)), (0, 0.5, (3, 0.5, 0)), (0, 1.0, (6, 1, 0)), (1, 0.5, (3, 0.5, 0)), (1, 1.0, (6, 1, 0))],
)
def test_point_and_length_through_the_interface(core, cache_points, u, expected):
    spline = malloc_spline(core, CURVED)
    spline.cache_points = cache_points
    spline.point_cache_size = 65
    out = C_POINT(0, 0, 0, 9.0)
    core.get_spline_point(ctypes.byref(out), ctypes.byref(spline), u)
    assert (out.x, out.y, out.z) == pytest.approx(expected, abs=1e-12)
    if cache_points:
        assert spline.point_cache  # built on first use, owned by the spline
    core.build_spline_length_cache(ctypes.byref(spline))
    assert spline.length_cache_size == 30
    assert core.get_spline_length(ctypes.byref(spline)) == pytest.approx(CURVED_LENGTH, abs=1e-15)
    core.free_spline(ctypes.byref(spline))
    assert not spline.beziers and not spline.point_cache and not spline.length_cache
    core.free_spline(ctypes.byref(spline))  # a second release finds nothing to free


def test_set_beziers_copies_and_compares(core):
    first = malloc_spline(core, CURVED)
    second = C_PIECEWISE_SPLINE()
    core.init_spline(ctypes.byref(second))
    assert core.set_spline_beziers(ctypes.byref(second), first.beziers, 1) == 0
    assert ctypes.addressof(second.beziers.contents) != ctypes.addressof(first.beziers.contents)
    assert core.splines_equal(ctypes.byref(first), ctypes.byref(second)) == 1
    second.beziers[0].p3.y += 1e-3
    assert core.splines_equal(ctypes.byref(first), ctypes.byref(second)) == 0
    out = C_POINT()
    core.get_bezier_point(ctypes.byref(out), ctypes.byref(first.beziers[0]), 0.5)
    assert (out.x, out.y) == pytest.approx((3, 0.5), abs=1e-15)
    for spline in (first, second):
        core.free_spline(ctypes.byref(spline))
    assert core.get_spline_length(ctypes.byref(first)) == 0.0  # no length cache left to read


def test_bones_and_closest_param_through_the_interface(core):
    """Two straight segments of lengths 1 and 3 with bones from 0 and 0.25: the bone parameter
    follows arc length, and the closest parameter comes from the volume tree over the cache."""
    core.get_bone_param_from_spline_param.restype = ctypes.c_double
    core.get_bone_param_from_spline_param.argtypes = [ctypes.POINTER(C_PIECEWISE_SPLINE), ctypes.c_double]
    core.build_spline_volume_tree.restype = ctypes.c_int
    core.build_spline_volume_tree.argtypes = [ctypes.POINTER(C_PIECEWISE_SPLINE)]
    core.get_closest_spline_param.restype = ctypes.c_double
    core.get_closest_spline_param.argtypes = [ctypes.POINTER(C_PIECEWISE_SPLINE), ctypes.POINTER(C_POINT)]

    spline = malloc_spline(core, [(0, 0, 0), (1 / 3, 0, 0), (2 / 3, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0)])
    spline.num_bones = 2
    starts = (ctypes.c_double * 2)(0.0, 0.25)  # the test's own array: free_spline lets it go
    spline.bone_start_params = starts
    spline.point_cache_size = 129
    assert core.build_spline_point_cache(ctypes.byref(spline)) == 0
    core.build_spline_length_cache(ctypes.byref(spline))
    assert core.build_spline_volume_tree(ctypes.byref(spline)) == 0
    assert spline.volume_tree.tree_size == 7

    for u, bone in [(0.125, 0.5), (0.25, 1.0), (0.75, 1.5714285714285714), (1.0, 2.0)]:
        assert core.get_bone_param_from_spline_param(ctypes.byref(spline), u) == pytest.approx(bone, abs=1e-12)
    for x, u in [(0.5, 0.25), (2.5, 0.75), (-1.0, 0.0), (9.0, 1.0)]:
        query = C_POINT(x, 0.5, 0.0, 1.0)
        assert core.get_closest_spline_param(ctypes.byref(spline), ctypes.byref(query)) == pytest.approx(u, abs=1e-9)
    core.free_spline(ctypes.byref(spline))
    assert not spline.volume_tree.tree and not spline.bone_start_params


def test_bone_params_of_a_spline_built_only_through_the_interface(core):
    """The reverse length caches that the fast inversion reads cannot be built from outside:
    such a spline is answered from exact arc lengths, with or without its length cache."""
    fn = core.get_spline_param_from_bone_param
    fn.restype = ctypes.c_double
    fn.argtypes = [ctypes.POINTER(C_PIECEWISE_SPLINE), ctypes.c_double]
    spline = malloc_spline(core, [(0, 0, 0), (1 / 3, 0, 0), (2 / 3, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0)])
    spline.num_bones = 2
    starts = (ctypes.c_double * 2)(0.0, 0.25)  # the test's own array: free_spline lets it go
    spline.bone_start_params = starts
    for with_length_cache in (False, True):
        if with_length_cache:
            core.build_spline_length_cache(ctypes.byref(spline))
        for bone, u in [(0.0, 0.0), (0.5, 0.125), (1.0, 0.25), (1.5, 17 / 24), (2.0, 1.0)]:
            assert fn(ctypes.byref(spline), bone) == pytest.approx(u, abs=1e-9), (with_length_cache, bone)
    core.free_spline(ctypes.byref(spline))


def test_records_without_segments_or_arrays_are_refused(core):
    """What a script passes by mistake: a spline without segments, NULL records and arrays,
    negative counts. Each call answers with its code (or does nothing) instead of crashing."""
    P = ctypes.POINTER
    for name, restype, argtypes in [
        ("get_spline_param_from_bone_param", ctypes.c_double, [P(C_PIECEWISE_SPLINE), ctypes.c_double]),
        ("get_bone_param_from_spline_param", ctypes.c_double, [P(C_PIECEWISE_SPLINE), ctypes.c_double]),
        ("get_closest_spline_param", ctypes.c_double, [P(C_PIECEWISE_SPLINE), P(C_POINT)]),
        ("build_spline_volume_tree", ctypes.c_int, [P(C_PIECEWISE_SPLINE)]),
    ]:
        getattr(core, name).restype = restype
        getattr(core, name).argtypes = argtypes
    empty = C_PIECEWISE_SPLINE()
    assert core.init_spline(ctypes.byref(empty)) == 0
    for cache_points in (0, 1):
        empty.cache_points = cache_points
        empty.point_cache_size = 65
        out = C_POINT(7.0, 8.0, 9.0, 1.0)
        core.get_spline_point(ctypes.byref(out), ctypes.byref(empty), 0.5)
        assert (out.x, out.y, out.z) == (7.0, 8.0, 9.0)  # no point to give: out untouched
    assert core.build_spline_point_cache(ctypes.byref(empty)) == 39
    core.build_spline_length_cache(ctypes.byref(empty))
    assert not empty.length_cache and core.get_spline_length(ctypes.byref(empty)) == 0.0
    assert core.get_spline_param_from_bone_param(ctypes.byref(empty), 0.5) == 0.0
    assert core.get_bone_param_from_spline_param(ctypes.byref(empty), 0.5) == 0.0
    query = C_POINT(1.0, 2.0, 3.0, 1.0)
    assert core.get_closest_spline_param(ctypes.byref(empty), ctypes.byref(query)) == 0.0
    assert core.build_spline_volume_tree(ctypes.byref(empty)) == 39

    null = P(C_PIECEWISE_SPLINE)()
    assert core.init_spline(null) == 39
    core.free_spline(null)
    assert core.build_spline_point_cache(null) == 39
    core.build_spline_length_cache(null)
    assert core.get_spline_length(null) == 0.0
    core.get_spline_point(None, ctypes.byref(empty), 0.5)
    core.get_spline_point(ctypes.byref(query), null, 0.5)
    assert core.splines_equal(null, ctypes.byref(empty)) == 0
    assert core.get_closest_spline_param(ctypes.byref(empty), None) == 0.0
    assert core.build_spline_volume_tree(null) == 39

    first = malloc_spline(core, CURVED)
    assert core.set_spline_beziers(ctypes.byref(empty), first.beziers, -4) == 3
    assert core.set_spline_beziers(ctypes.byref(empty), first.beziers, 0) == 3
    assert core.set_spline_beziers(ctypes.byref(empty), None, 1) == 39
    assert core.set_spline_beziers(null, first.beziers, 1) == 39
    assert not empty.beziers and empty.num_beziers == 0
    # A segment's cache pointer stays its owner's: the spline frees only what it allocated.
    first.beziers[0].reverse_length_cache = ctypes.cast(ctypes.c_void_p(0x10), P(ctypes.c_double))
    first.beziers[0].reverse_length_cache_size = 15
    assert core.set_spline_beziers(ctypes.byref(empty), first.beziers, 1) == 0
    assert not empty.beziers[0].reverse_length_cache and empty.beziers[0].reverse_length_cache_size == 0
    first.beziers[0].reverse_length_cache = None
    first.beziers[0].reverse_length_cache_size = 0
    for spline in (first, empty):
        core.free_spline(ctypes.byref(spline))


@pytest.mark.parametrize("name", ["unused handle", "record address", "freed address"])
def test_spline_data_names_that_name_no_live_value_are_refused_unread(core, name):
    """A spline data name from a script is looked up among the live values before anything is
    read: anything else gets 39 with the output untouched, and free_buffer leaves it alone."""
    fn = core.get_piecewise_spline_from_spline_data
    fn.restype = ctypes.c_int
    fn.argtypes = [ctypes.POINTER(ctypes.POINTER(C_PIECEWISE_SPLINE)), ctypes.c_void_p]
    core.free_buffer.restype = None
    core.free_buffer.argtypes = [ctypes.c_void_p]
    junk = C_PIECEWISE_SPLINE()
    junk.num_beziers = 3
    junk.beziers = ctypes.cast(ctypes.c_void_p(0x10), ctypes.POINTER(C_CUBIC_BEZIER))
    libc.free.argtypes = [ctypes.c_void_p]
    freed = libc.malloc(64)
    libc.free(freed)
    value = {"unused handle": 2 ** 62 + 1, "record address": ctypes.addressof(junk),
             "freed address": freed}[name]
    out = ctypes.cast(ctypes.c_void_p(0x20), ctypes.POINTER(C_PIECEWISE_SPLINE))
    assert fn(ctypes.byref(out), value) == 39
    assert ctypes.cast(out, ctypes.c_void_p).value == 0x20
    core.free_buffer(value)
    assert junk.num_beziers == 3

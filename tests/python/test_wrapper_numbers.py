"""Numbers the library gives through wrapper where the inputs are allowed but extreme: far and
tiny distances, far query points, spline parameters outside [0, 1] or NaN, weights near the
ends of the double range, ids outside 32 bits. Each is checked against what a direct
computation gives."""
import ctypes
import math
from ctypes import byref, c_int

import pytest

import wrapper
from wrapper import C_CUBIC_BEZIER, C_PIECEWISE_SPLINE, C_POINT, pythonDoublesToCDoubles

NAN, INF = float("nan"), float("inf")


def straight_spline(cache_points, length=10.0):
    """One straight segment from the origin along +x, with its point and length caches and its
    tree, and two bones starting at 0 and 0.5. Arc length is then length * u."""
    record = C_PIECEWISE_SPLINE()
    assert wrapper.init_spline(record) == 0
    segment = C_CUBIC_BEZIER()
    wrapper.init_bezier_from_points(segment, *[C_POINT(length * k / 3, 0, 0, 1) for k in range(4)])
    assert wrapper.set_spline_beziers(record, segment, 1) == 0
    record.cache_points = cache_points
    record.point_cache_size = 65
    assert wrapper.build_spline_point_cache(record) == 0
    assert wrapper.build_spline_volume_tree(record) == 0
    record.num_bones = 2
    record.bone_start_params = record._bones = pythonDoublesToCDoubles([0.0, 0.5])
    return record


@pytest.fixture(params=[0, 1], ids=["exact", "cached"])
def spline(request):
    record = straight_spline(request.param)
    yield record
    wrapper.free_spline(record)


@pytest.mark.parametrize("a, b, expected", [
    ((0, 0, 0), (3, 4, 0), 5.0),
    ((0, 0, 0), (1e200, 0, 0), 1e200),
    ((0, 0, 0), (3e-200, 4e-200, 0), 5e-200),
    ((0, 0, 0), (0, 0, 5e-324), 5e-324),
    ((-8e307, 0, 0), (8e307, 0, 0), 1.6e308),
    ((1e154, 1e154, 0), (0, 0, 0), math.sqrt(2) * 1e154),
    ((-1e308, 0, 0), (1e308, 0, 0), INF),  # farther apart than the largest double
])
def test_point_distance_neither_overflows_nor_underflows(a, b, expected):
    d = wrapper.get_point_distance(C_POINT(*a, 1), C_POINT(*b, 1))
    assert d == pytest.approx(expected, rel=1e-15)


@pytest.mark.parametrize("exponent", [0, 2, 8, 16, 50, 100, 154, 200, 300])
def test_closest_parameter_at_every_distance(spline, exponent):
    x = 10.0 ** exponent
    for point, expected in [((10 + x, 1, 0), 1.0), ((-x, 1, 0), 0.0), ((5, x, 0), 0.5), ((5, -x, x), 0.5)]:
        got = wrapper.get_closest_spline_param(spline, C_POINT(*point, 1))
        assert got == pytest.approx(expected, abs=1e-12), point


@pytest.mark.parametrize("u, bone", [
    (-0.5, 0.0), (-INF, 0.0), (0.0, 0.0), (0.25, 0.5), (0.5, 1.0), (0.75, 1.5), (1.0, 2.0), (1.5, 2.0), (INF, 2.0),
    (NAN, 0.0),
])
def test_bone_parameter_clamps_u_and_refuses_nan(spline, u, bone):
    assert wrapper.get_bone_param_from_spline_param(spline, u) == pytest.approx(bone, abs=1e-12)
    wrapper.build_spline_length_cache(spline)  # the same through the length cache
    assert wrapper.get_bone_param_from_spline_param(spline, u) == pytest.approx(bone, abs=1e-12)


@pytest.mark.parametrize("num_bones", [-3, -1, 0])
def test_no_bones_give_the_neutral_zero(spline, num_bones):
    spline.num_bones = num_bones
    for u in (0.0, 0.5, 1.0, 2.0):
        assert wrapper.get_bone_param_from_spline_param(spline, u) == 0.0


def test_spline_point_at_nan_is_refused_alike_with_and_without_the_cache(spline):
    out = C_POINT(7.0, 8.0, 9.0, 1.0)
    wrapper.get_spline_point(out, spline, NAN)
    assert (out.x, out.y, out.z) == (7.0, 8.0, 9.0)
    for u, x in [(-1.0, 0.0), (2.0, 10.0), (0.3, 3.0)]:
        wrapper.get_spline_point(out, spline, u)
        assert (out.x, out.y, out.z) == pytest.approx((x, 0.0, 0.0), abs=1e-12)


@pytest.mark.parametrize("weights, held, code, expected", [
    ([1e-310, 0, 0], [], 0, [1.0, 0.0, 0.0]),
    ([5e-324, 5e-324], [], 0, [0.5, 0.5]),
    ([1e308, 1e308, 0.5], [], 0, [0.5, 0.5, 0.25e-308]),
    ([1e308, 3e307, 0.25], [2], 0, [0.75 / 1.3, 0.225 / 1.3, 0.25]),
    ([1e-320, 3e-320, 0.5], [2], 0, [0.125, 0.375, 0.5]),
    ([-1e308, -1e308, 0.5], [0, 1], 35, None),  # the rest no finite weight can fill
    ([0.0, 0.0, 0.25], [2], 36, None),
])
def test_normalised_weights_are_finite_and_sum_to_one_or_refused(weights, held, code, expected):
    out = pythonDoublesToCDoubles([-1.0] * len(weights))
    held_list = (c_int * max(len(held), 1))(*held)
    result = wrapper.normalize_unheld_weights(out, pythonDoublesToCDoubles(weights), held_list, len(held),
                                              len(weights), -1, 0)
    assert result == code
    if expected is None:
        assert list(out) == [-1.0] * len(weights)
        return
    assert all(math.isfinite(w) for w in out)
    assert math.fsum(out) == pytest.approx(1.0, abs=1e-15)
    assert list(out) == pytest.approx(expected, rel=1e-12, abs=1e-320)


@pytest.mark.parametrize("call, args", [
    ("set_weight", (None, 2 ** 32 + 5, 0, 0.75)),
    ("set_weight", (None, 5, 2 ** 31, 0.75)),
    ("set_weight", (None, -(2 ** 31) - 1, 0, 0.75)),
    ("get_weight", (None, 2 ** 40, 0)),
    ("get_vertex_weights", (pythonDoublesToCDoubles([0.0]), None, 0, 2 ** 32 + 1)),
    ("normalize_unheld_weights", (None, None, None, 0, 2 ** 32 + 3, -1, 0)),
    ("set_spline_beziers", (C_PIECEWISE_SPLINE(), C_CUBIC_BEZIER(), 2 ** 32 + 1)),
])
def test_ids_and_counts_outside_32_bits_are_refused_before_the_call(call, args):
    with pytest.raises(ctypes.ArgumentError, match="OverflowError"):
        getattr(wrapper, call)(*args)


def test_the_largest_32_bit_ids_still_pass():
    # No store behind None: the call runs and reads the neutral weight.
    assert wrapper.get_weight(None, 2 ** 31 - 1, -(2 ** 31)) == 0.0


def test_a_name_of_no_live_spline_data_is_told_from_an_empty_value():
    out = ctypes.POINTER(C_PIECEWISE_SPLINE)()
    for name in (1, 2 ** 48, 0x5753 << 48 | 1, ctypes.addressof(C_PIECEWISE_SPLINE())):
        assert wrapper.get_piecewise_spline_from_spline_data(byref(out), name) == 39
        assert not out

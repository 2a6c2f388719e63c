"""What a script can get wrong through wrapper that used to crash the process or corrupt memory:
a plain integer or a record of another class where a record goes, something that is not an
array data handle, a bone array the script set, a cache or tree size changed after the build,
the same array set twice. Each case runs in a child process of its own, which must end
cleanly (exit 0, no signal, no sanitizer report) after checking what the call gave."""
import os
import subprocess
import sys
import textwrap

import pytest

from conftest import PACKAGE_DIR

# Shared by every case: a one-segment straight spline from (0, 0, 0) to (10, 0, 0) with a
# 65-point cache and its tree, built the documented way.
PRELUDE = """
import ctypes
from ctypes import byref
import wrapper as w

def straight(length=10.0, cache=65):
    s = w.C_PIECEWISE_SPLINE()
    assert w.init_spline(s) == 0
    b = w.C_CUBIC_BEZIER()
    w.init_bezier_from_points(b, *[w.C_POINT(length * k / 3, 0, 0, 1) for k in range(4)])
    assert w.set_spline_beziers(s, b, 1) == 0
    s.cache_points = 1
    s.point_cache_size = cache
    assert w.build_spline_point_cache(s) == 0
    assert w.build_spline_volume_tree(s) == 0
    return s

def refused(call, *args):
    try:
        call(*args)
    except ctypes.ArgumentError as error:
        return str(error)
    raise AssertionError("accepted")
"""

CASES = {
    "an integer for a point": """
        assert "TypeError" in refused(w.get_point_distance, 1, 2)
    """,
    "a point for an affine transformation": """
        assert "TypeError" in refused(w.copy_affine_transformation, byref(w.C_POINT()), byref(w.C_POINT()))
        assert "TypeError" in refused(w.transform_point, w.C_POINT(), w.C_POINT(), w.C_POINT())
    """,
    "a point for a bezier or a spline": """
        p = w.C_POINT()
        assert "TypeError" in refused(w.init_bezier_from_points, p, p, p, p, p)
        assert "TypeError" in refused(w.init_spline, w.C_POINT())
        assert "TypeError" in refused(w.set_spline_beziers, w.C_PIECEWISE_SPLINE(), p, 1)
    """,
    "a junk address for an array data handle": """
        out, count = ctypes.POINTER(w.C_CUBIC_BEZIER)(), ctypes.c_int(-1)
        junk = (ctypes.c_char * 64)()
        attributes = [ctypes.addressof(junk)] * 4
        assert w.read_bezier_array_handle(byref(out), byref(count), ctypes.addressof(junk), *attributes) == 39
        assert w.read_bezier_array_handle(byref(out), byref(count), 0x10, *attributes) == 39
        assert not out and count.value == 0
    """,
    "a bone array the script set": """
        s = straight()
        s.num_bones = 1
        bones = w.pythonDoublesToCDoubles([0.0])
        s.bone_start_params = bones
        w.free_spline(s)
        assert not s.bone_start_params and not s.beziers and not s.point_cache
        assert list(bones) == [0.0]  # let go, not freed: still the script's
        w.free_spline(s)
    """,
    "point_cache_size raised after the build": """
        for size in (65 + 64, 100000):
            s = straight()
            s.point_cache_size = size
            out = w.C_POINT()
            w.get_spline_point(out, s, 0.3)
            assert abs(out.x - 3.0) < 1e-12 and out.y == 0.0, (size, out)
            w.free_spline(s)
    """,
    "a cache built finer under an old tree": """
        s = straight()
        s.point_cache_size = 129
        assert w.build_spline_point_cache(s) == 0
        near = w.C_POINT(9, 1, 0, 1)
        assert w.get_closest_spline_param(s, near) == 0.0  # the old tree went with the old cache
        assert w.build_spline_volume_tree(s) == 0
        assert s.volume_tree.tree_size == 7
        assert abs(w.get_closest_spline_param(s, near) - 0.9) < 1e-12
        w.free_spline(s)
    """,
    "tree_size raised after the build": """
        s = straight()
        s.volume_tree.tree_size = 30000
        assert w.get_closest_spline_param(s, w.C_POINT(9, 1, 0, 1)) == 0.0
        s.volume_tree.tree_size = 3
        w.free_spline(s)
    """,
    "num_beziers raised after set_spline_beziers": """
        s = straight()
        s.num_beziers = 1000
        w.free_spline(s)
        assert not s.beziers
    """,
    "a free_buffer of what it never handed out": """
        f = w.riglib.free_buffer
        f(None)
        f(0x10)
        f(2 ** 63 + 5)
        junk = (ctypes.c_char * 16)()
        f(junk)
        f(ctypes.addressof(junk))
    """,
}


def run_child(code):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(PACKAGE_DIR), os.path.dirname(__file__), env.get("PYTHONPATH", "")])
    return subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(code)], env=env, capture_output=True,
                          text=True, timeout=120)


@pytest.mark.parametrize("name", CASES)
def test_misuse_ends_cleanly_in_a_child_process(name):
    result = run_child(CASES[name])
    assert result.returncode == 0, result.stderr[-3000:]
    assert "ERROR: AddressSanitizer" not in result.stderr and "free():" not in result.stderr, result.stderr[-3000:]

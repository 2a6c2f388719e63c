"""Memory over thousands of cycles of what a script does through wrapper: spline copies taken
from a spline node's value and released with free_buffer (by pointer object and by integer
address), and spline records whose segments, caches and tree are set again before each
free_spline. The C heap in use may grow by a generous bound over all the cycles together,
far below one cycle's worth of arrays kept for each."""
import ctypes
import gc
import os
import subprocess
import sys

from conftest import PACKAGE_DIR

CYCLES = 3000
# Bytes the heap may grow over all the cycles: allocator bookkeeping and Python's own blocks.
# A copy kept per cycle would be some 24 KB, a record's arrays kept per cycle several KB.
GROWTH_BOUND = 1 << 20


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks",
                                                     "fsmblks", "uordblks", "fordblks", "keepcost")]


_libc = ctypes.CDLL("libc.so.6")
_libc.mallinfo2.restype = _MallInfo2


def heap_in_use():
    info = _libc.mallinfo2()
    return info.uordblks + info.hblkhd


def growth(cycle, count=CYCLES):
    """Heap growth over count cycles, after a warm-up of a tenth as many."""
    for _ in range(count // 10):
        cycle()
    gc.collect()
    before = heap_in_use()
    for _ in range(count):
        cycle()
    gc.collect()
    return heap_in_use() - before


# Run in a child process of its own: the plug-in it loads keeps what it loads (LAPACKE) for the
# rest of the process, which the other tests of this run must not find.
COPIES_CHILD = """
import ctypes, sys
sys.path[:0] = [{tests!r}]
import maya.standalone
from maya import OpenMaya, _host, cmds
import test_abi_leaks as leaks
maya.standalone.initialize()
_host.session_start()
_host.set_echo_messages(False)
cmds.loadPlugin("Tendrix")
import Tendrixlib.scriptdesk
from Tendrixlib.scripts import connections
import wrapper
api = sys.modules["Tendrixlib.scriptdesk.api"]
socket, j0 = api.createJointSocketAndJoint()
j1, _ = api.createJointInChain(j0, 5)
api.createJointInChain(j1, 5)
selection = OpenMaya.MSelectionList()
selection.add("%s.splineOut" % (connections.jointSocketSpline(socket),))
plug = OpenMaya.MPlug()
selection.getPlug(0, plug)
data = OpenMaya.MFnPluginData(plug.asMObject()).data()
value = int(data.this)

def cycle(by_address):
    record = ctypes.POINTER(wrapper.C_PIECEWISE_SPLINE)()
    assert wrapper.get_piecewise_spline_from_spline_data(ctypes.byref(record), value) == 0
    assert record and record.contents.num_beziers > 0
    wrapper.riglib.free_buffer(ctypes.cast(record, ctypes.c_void_p).value if by_address else record)

print(leaks.growth(lambda: cycle(False)), leaks.growth(lambda: cycle(True)))
"""


def test_spline_copies_released_with_free_buffer_are_not_kept():
    """By pointer object and by integer address alike."""
    env = dict(os.environ)
    tests = os.path.dirname(os.path.abspath(__file__))
    env["PYTHONPATH"] = os.pathsep.join([str(PACKAGE_DIR), tests, env.get("PYTHONPATH", "")])
    result = subprocess.run([sys.executable, "-c", COPIES_CHILD.format(tests=tests)], env=env, capture_output=True,
                            text=True, timeout=600)
    assert result.returncode == 0, result.stderr[-3000:]
    by_pointer, by_address = (int(v) for v in result.stdout.split()[-2:])
    assert by_pointer < GROWTH_BOUND and by_address < GROWTH_BOUND


def test_records_whose_arrays_are_set_again_keep_none_of_the_replaced_ones():
    import wrapper
    from wrapper import C_CUBIC_BEZIER, C_PIECEWISE_SPLINE, C_POINT

    segments = (C_CUBIC_BEZIER * 2)()
    for i, segment in enumerate(segments):
        wrapper.init_bezier_from_points(segment, *[C_POINT(3 * i + k, k % 2, 0, 1) for k in range(4)])
    bones = wrapper.pythonDoublesToCDoubles([0.0, 0.5])

    def cycle():
        spline = C_PIECEWISE_SPLINE()
        assert wrapper.init_spline(spline) == 0
        spline.cache_points = 1
        for count, size in [(1, 65), (2, 129), (2, 257)]:
            assert wrapper.set_spline_beziers(spline, segments, count) == 0
            spline.point_cache_size = size
            assert wrapper.build_spline_point_cache(spline) == 0
            assert wrapper.build_spline_volume_tree(spline) == 0
            assert wrapper.build_spline_volume_tree(spline) == 0
        wrapper.build_spline_length_cache(spline)
        spline.num_bones = 2
        spline.bone_start_params = bones
        assert wrapper.get_bone_param_from_spline_param(spline, 0.75) > 1.0
        wrapper.free_spline(spline)

    assert growth(cycle) < GROWTH_BOUND
    assert list(bones) == [0.0, 0.5]

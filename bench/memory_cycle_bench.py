"""Memory kept per create-pose-delete cycle, with undo off: a small rig built through the
scripting API (a chain of two bones, a cylinder bound to it and to a locator, the elbow bent,
the mesh read, everything deleted) beside the host's own cycle of the same meshes and locators
(a cylinder and four locators made, one turned, the mesh read, all deleted). Once both have
warmed up, the bytes each keeps per cycle should be alike: the rig keeps no more than the
host's own nodes do. Run with the staged package on the path:
    PYTHONPATH=build/python /usr/bin/python3 bench/memory_cycle_bench.py [--smoke]
--smoke runs a few cycles, to see that it runs, not what it keeps.

Bytes kept are the growth of the C heap in use (glibc's mallinfo2: every allocation of the
host, the plug-in and Python's larger blocks) over the measured cycles, divided by their
number; Python's own objects are counted apart by tracemalloc over a tenth as many further
cycles, and the process's resident size is shown for reference.
"""
import ctypes
import gc
import os
import sys
import tracemalloc

# One core: the host's thread pool keeps per-thread buffers that would blur the figures.
os.environ.setdefault("TENDRIX_THREADS", "1")

import maya.standalone  # noqa: E402
from maya import _host, cmds  # noqa: E402

FULL_CYCLES, FULL_WARMUP = 1000, 50
SMOKE_CYCLES, SMOKE_WARMUP = 10, 3
# Rounding and allocator bookkeeping: a rig within this many bytes per cycle of the host's
# own cycle keeps no more than it.
TOLERANCE_BYTES = 64


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks",
                                                     "fsmblks", "uordblks", "fordblks", "keepcost")]


_libc = ctypes.CDLL("libc.so.6")
_libc.mallinfo2.restype = _MallInfo2


def heapInUse():
    """Bytes of the C heap in use: blocks handed out from the arenas and mapped blocks."""
    info = _libc.mallinfo2()
    return info.uordblks + info.hblkhd


def residentBytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def meshPoints(shape):
    import maya.api.OpenMaya as om2
    return om2.MFnMesh(om2.MSelectionList().add(shape).getDagPath(0)).getPoints(om2.MSpace.kWorld)


def makeRig():
    """The rig: chain, bound cylinder, posed, its deformed points read."""
    import Tendrixlib.scriptdesk.api as api

    socket, shoulder = api.createJointSocketAndJoint(jointSocketName="arm")
    elbow, upperArm = api.createJointInChain(shoulder, 5.0)
    api.createJointInChain(elbow, 5.0)
    cmds.polyCylinder(n="limb", r=0.6, h=10, sx=8, sy=10, ax=(1, 0, 0))
    cmds.setAttr("limb.translateX", 5)
    chest = cmds.spaceLocator(n="chest")[0]
    api.bindMeshToDeformer("limb", [socket, chest])
    upperArm.nextJointOrient.set((0, 0, 45))
    meshPoints("limbShape")


def makePlain():
    """The host's own cycle: the same cylinder, a locator for each joint and the chest."""
    for name in ("shoulder", "elbow", "wrist", "chest"):
        cmds.spaceLocator(n=name)
    cmds.polyCylinder(n="limb", r=0.6, h=10, sx=8, sy=10, ax=(1, 0, 0))
    cmds.setAttr("limb.translateX", 5)
    cmds.setAttr("elbow.rotateZ", 45)
    meshPoints("limbShape")


def cycle(make, before):
    make()
    cmds.delete([node for node in cmds.ls() if node not in before])


def kept(make, cycles, warmup, before):
    """(heap bytes, resident bytes) kept per cycle once warmed up, and Python's bytes kept per
    cycle over a tenth as many cycles traced apart (tracing's own tables live on the heap)."""
    for _ in range(warmup):
        cycle(make, before)
    gc.collect()
    heap, resident = heapInUse(), residentBytes()
    for _ in range(cycles):
        cycle(make, before)
    gc.collect()
    heap, resident = heapInUse() - heap, residentBytes() - resident
    traced = max(1, cycles // 10)
    tracemalloc.start()
    python = tracemalloc.get_traced_memory()[0]
    for _ in range(traced):
        cycle(make, before)
    gc.collect()
    python = tracemalloc.get_traced_memory()[0] - python
    tracemalloc.stop()
    if set(cmds.ls()) != before:
        raise RuntimeError("a cycle left nodes behind: %s" % sorted(set(cmds.ls()) - before))
    return heap / float(cycles), python / float(traced), resident / float(cycles)


def main():
    smoke = "--smoke" in sys.argv[1:]
    cycles, warmup = (SMOKE_CYCLES, SMOKE_WARMUP) if smoke else (FULL_CYCLES, FULL_WARMUP)
    maya.standalone.initialize()
    _host.set_echo_messages(False)
    cmds.loadPlugin("Tendrix")
    cmds.undoInfo(state=False)
    before = set(cmds.ls())
    rows = [("host: cylinder and locators", kept(makePlain, cycles, warmup, before)),
            ("rig: chain, bound cylinder, locator", kept(makeRig, cycles, warmup, before))]
    print("cycles: %d after %d to warm up, undo off, threads: %s" % (cycles, warmup, os.environ["TENDRIX_THREADS"]))
    width = max(len(label) for label, _ in rows)
    print("%-*s  %12s  %12s  %12s" % (width, "bytes kept per cycle", "heap", "python", "resident"))
    for label, (heap, python, resident) in rows:
        print("%-*s  %12.1f  %12.1f  %12.1f" % (width, label, heap, python, resident))
    plainHeap, rigHeap = rows[0][1][0], rows[1][1][0]
    verdict = "ok" if rigHeap <= max(plainHeap, 0.0) + TOLERANCE_BYTES else "missed"
    print("rig over host, heap: %+.1f bytes per cycle (target <= %d)  %s" % (rigHeap - plainHeap, TOLERANCE_BYTES,
                                                                              verdict))
    if smoke:
        print("(smoke run: too few cycles for the numbers to mean much)")


if __name__ == "__main__":
    main()

"""Seconds the scripting API's weight calls take on a 10,000-vertex mesh with 4 rigid
influences, on one thread: binding, setting every vertex by name, copying to an identical mesh
and to copies of it 0, 1, 10 and 100 units to the side, mirroring and pruning, each the median
of 5 runs beside its target of 1 s. Each run is undone before the next, so every run starts
from the same weights. Run with the staged package on the path:
    PYTHONPATH=build/python /usr/bin/python3 bench/weights_bench.py [--smoke]
--smoke runs each call once, to see that they run, not what they take.
"""
import os
import statistics
import sys
import time

# One core: the figures are for the scripting layer, not the host's thread pool.
os.environ.setdefault("TENDRIX_THREADS", "1")

import maya.standalone  # noqa: E402
from maya import _host, cmds  # noqa: E402
import pymel.core as pm  # noqa: E402

INFLUENCES = (("L_upper", 3.0), ("L_lower", 1.0), ("R_lower", -1.0), ("R_upper", -3.0))
# How far to the side (along y, across the limb) each copy target stands: in place, overlapping
# the source, just clear of it, and a whole character away.
OFFSETS = (0, 1, 10, 100)
TARGET_SECONDS = 1.0
RUNS = 5


def apart(offset):
    return "apart_%d" % offset


def buildRig():
    """"limb" bound to the four transforms, an identical "twin" and copies of it moved to the
    side ("apart_<offset>") bound to the same, and an unbound "spare" for timing the bind; the
    weights of limb painted unevenly."""
    import Tendrixlib.scriptdesk.api as api

    for name, x in INFLUENCES:
        cmds.createNode("transform", n=name)
        cmds.setAttr(name + ".translateX", x)
    bound = ["limb", "twin"] + [apart(offset) for offset in OFFSETS]
    for name in bound + ["spare"]:
        cmds.polyCylinder(n=name, h=8, sx=100, sy=99, ax=(1, 0, 0))
    for offset in OFFSETS:
        cmds.setAttr(apart(offset) + ".translateY", offset)
    names = [name for name, _ in INFLUENCES]
    for name in bound:
        api.bindMeshToDeformer(name, names)
    count = pm.PyNode("limbShape").numVertices()
    api.setWeights("limb", dict((v, {(v * 7) % 4: 0.1 + 0.8 * ((v * 13) % 17) / 16.0}) for v in range(count)))
    return count


def calls(count):
    """(label, call) for each timed call."""
    import Tendrixlib.scriptdesk.api as api

    names = [name for name, _ in INFLUENCES]
    byName = dict((v, dict((names[i], 0.25 + 0.1 * ((v + 3 * i) % 5)) for i in range(4))) for v in range(count))
    return [
        ("bindMeshToDeformer", lambda: api.bindMeshToDeformer("spare", names)),
        ("setWeights, every vertex by name", lambda: api.setWeights("limb", byName)),
        ("copyWeights, closest_influence", lambda: api.copyWeights("limb", "twin")),
        ("copyWeights, same_influence", lambda: api.copyWeights("limb", "twin", association="same_influence")),
    ] + [
        ("copyWeights, target %d units aside" % offset, lambda target=apart(offset): api.copyWeights("limb", target))
        for offset in OFFSETS
    ] + [
        ("mirrorWeights, closest_influence", lambda: api.mirrorWeights("limb")),
        ("mirrorWeights, equivalent_name", lambda: api.mirrorWeights("limb", association="equivalent_name")),
        ("pruneSmallWeights", lambda: api.pruneSmallWeights("limb", 0.3)),
    ]


def timed(call, runs):
    """The medians of runs timings of call, each undone after it: wall-clock seconds, and the
    processor seconds of this process, which other work on the machine does not swell."""
    seconds, processor = [], []
    for _ in range(runs):
        start, startProcessor = time.perf_counter(), time.process_time()
        call()
        seconds.append(time.perf_counter() - start)
        processor.append(time.process_time() - startProcessor)
        cmds.undo()
    return statistics.median(seconds), statistics.median(processor)


def main():
    smoke = "--smoke" in sys.argv[1:]
    maya.standalone.initialize()
    _host.set_echo_messages(False)
    cmds.loadPlugin("Tendrix")
    count = buildRig()
    print("vertices: %d, influences: %d, threads: %s, %s" % (count, len(INFLUENCES), os.environ["TENDRIX_THREADS"],
                                                             "1 run each" if smoke else "median of %d" % RUNS))
    rows = [(label,) + timed(call, 1 if smoke else RUNS) for label, call in calls(count)]
    width = max(len(row[0]) for row in rows)
    print("%-*s  %9s  %9s  %7s" % (width, "call", "seconds", "cpu", "target"))
    for label, seconds, processor in rows:
        verdict = "ok" if seconds < TARGET_SECONDS else "missed"
        print("%-*s  %9.3f  %9.3f  %7s  %s" % (width, label, seconds, processor, "< %g" % TARGET_SECONDS, verdict))
    if smoke:
        print("(smoke run: one run each, the numbers mean little)")


if __name__ == "__main__":
    main()

"""Seconds to build a chain of joints one createJointInChain call at a time, and what the
last calls cost beside the first: a joint added at the end rewires only its own spline element
and bone shape, so a call makes the same commands whatever the chain's length. An insertion
near the start moves every spline element after it and costs in proportion. Run with the
staged package on the path:
    PYTHONPATH=build/python /usr/bin/python3 bench/chain_bench.py [--smoke]
"""
import sys
import time

import maya.standalone
from maya import _host, cmds

FULL_JOINTS = 100
SMOKE_JOINTS = 12
# Calls timed together at each end of the chain, so one slow call does not decide the ratio.
WINDOW = 5


def main():
    smoke = "--smoke" in sys.argv[1:]
    count = SMOKE_JOINTS if smoke else FULL_JOINTS
    maya.standalone.initialize()
    _host.set_echo_messages(False)
    cmds.loadPlugin("Tendrix")
    import Tendrixlib.scriptdesk.api as api

    socket, joint = api.createJointSocketAndJoint()
    firstJoint = joint
    times = []
    start = time.perf_counter()
    for _ in range(count - 1):
        before = time.perf_counter()
        joint, bone = api.createJointInChain(joint, 1.0)
        times.append(time.perf_counter() - before)
    total = time.perf_counter() - start
    first, last = sum(times[:WINDOW]) / WINDOW, sum(times[-WINDOW:]) / WINDOW
    print("joints: %d" % count)
    print("%-40s %.3f s" % ("build the chain", total))
    print("%-40s %.4f s" % ("a call at the chain's start", first))
    print("%-40s %.4f s" % ("a call at the chain's end", last))
    print("%-40s %.2f" % ("end over start (target <= 2)", last / first))
    # An insertion near the start moves every CV after it along the spline's list.
    before = time.perf_counter()
    api.createJointInChain(firstJoint, 1.0)
    print("%-40s %.4f s" % ("a call after the first joint", time.perf_counter() - before))
    before = time.perf_counter()
    cmds.undo()
    print("%-40s %.4f s" % ("undo of that call", time.perf_counter() - before))


if __name__ == "__main__":
    main()

"""Seconds to read, write and mirror every weight of a 10,000-vertex mesh with 4 rigid
influences. Run with the staged package on the path:
    PYTHONPATH=build/python /usr/bin/python3 bench/weights_bench.py
"""
import time

import maya.standalone
from maya import _host, cmds
import pymel.core as pm

from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
from Tendrixlib.scripts import TendrixScriptUtils as utils
from Tendrixlib.scripts import binding, weighting


def timed(label, call):
    start = time.perf_counter()
    result = call()
    print("%-28s %.3f s" % (label, time.perf_counter() - start))
    return result


def main():
    maya.standalone.initialize()
    _host.set_echo_messages(False)
    cmds.loadPlugin("Tendrix")
    cmds.polyCylinder(n="limb", h=8, sx=100, sy=98, ax=(1, 0, 0))
    mesh = pm.PyNode("limbShape")
    influences = []
    for name, x in (("L_upper", 3.0), ("L_lower", 1.0), ("R_lower", -1.0), ("R_upper", -3.0)):
        cmds.createNode("transform", n=name)
        cmds.setAttr(name + ".translateX", x)
        influences.append(pm.PyNode(name))
    count = mesh.numVertices()
    print("vertices: %d, influences: %d" % (count, len(influences)))
    deformer = timed("bind", lambda: binding.bindMeshAndInfluencesToTendrixDeformer(mesh, influences))
    store = TendrixDeformer.weightStoreForPyNode(deformer)
    rows = timed("get every vertex", lambda: store.getWeightsForVertices(range(count), 4))

    def setAll():
        with pm.UndoChunk():
            for v in range(count):
                utils.setWeightsForVertex(deformer, v, {0: rows[v][1], 1: rows[v][0]}, normalize=False,
                                          influenceCount=4)
    timed("set every vertex", setAll)
    import Tendrixlib.scriptdesk.api as api
    weights = api.getWeightsUsingInfluenceIndices(deformer)
    timed("get every vertex (API)", lambda: api.getWeightsUsingInfluenceIndices(deformer))
    timed("set every vertex (API)", lambda: api.setWeights(deformer, weights))
    timed("mirror by proximity", lambda: weighting.mirrorWeightsByProximity(mesh, "x"))
    timed("undo of the mirror", cmds.undo)


if __name__ == "__main__":
    main()

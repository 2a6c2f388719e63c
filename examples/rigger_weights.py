"""A rigger's session in Python: an arm of three transforms, a cylinder bound to them, the
weights pruned and set, and the arm posed in a few steps with one OBJ written per pose.

    hostpy examples/rigger_weights.py [output directory]
"""
import os
import sys

import maya.standalone
import maya.api.OpenMaya as om2
import pymel.core as pm
from maya import cmds

from Tendrixlib.scripts import TendrixScriptUtils as utils
from Tendrixlib.scripts import binding, weighting


def writeObj(mesh, path):
    """The mesh's points as deformed now, in world space (the host's Python face gives no
    face lists yet, so the file holds the points)."""
    selection = om2.MSelectionList()
    selection.add(mesh.name())
    fn = om2.MFnMesh(selection.getDagPath(0))
    with open(path, "w") as out:
        for p in fn.getPoints(om2.MSpace.kWorld):
            out.write("v %.6f %.6f %.6f\n" % (p[0], p[1], p[2]))


def main(output):
    maya.standalone.initialize()
    cmds.loadPlugin("Tendrix")
    os.makedirs(output, exist_ok=True)

    # An arm along x: shoulder, elbow and wrist, each a child of the one before.
    shoulder = pm.createNode("transform", n="L_shoulder")
    elbow = pm.createNode("transform", n="L_elbow", p=shoulder)
    wrist = pm.createNode("transform", n="L_wrist", p=elbow)
    elbow.translateX.set(2.0)
    wrist.translateX.set(2.0)
    cmds.polyCylinder(n="arm", r=0.4, h=4, sx=12, sy=16, ax=(1, 0, 0))
    cmds.setAttr("arm.translateX", 2.0)

    deformer = binding.bindMeshAndInfluencesToTendrixDeformer(pm.PyNode("arm"), [shoulder, elbow, wrist])
    mesh = pm.PyNode("armShape")
    weighting.pruneSmallWeights(deformer, minimumWeight=0.2)
    # The upper arm's vertices follow the shoulder alone.
    points = utils.meshWorldPoints(mesh)
    with pm.UndoChunk():
        for v, p in enumerate(points):
            if p[0] < 1.0:
                utils.setWeightsForVertex(deformer, v, {0: 1.0})

    for step, angle in enumerate((0, 30, 60, 90)):
        elbow.rotateZ.set(angle)
        path = os.path.join(output, "arm_pose_%d.obj" % step)
        writeObj(mesh, path)
        print("wrote %s (elbow at %d degrees)" % (path, angle))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "example-output")

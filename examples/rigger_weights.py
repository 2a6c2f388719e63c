"""A rigger's session in Python through the scripting API: two arms built as joint chains, a
cylinder across both bound to the two chains and a chest locator, the chest's weights painted
on the left and mirrored to the right, then both elbows bent in a few steps with one OBJ (the
deformed cylinder) and one PNG (the persp view) written per pose.

    hostpy examples/rigger_weights.py [output directory]
"""
import os
import sys
import tempfile

import maya.standalone
import maya.api.OpenMaya as om2
from maya import cmds

POSES = (0, 30, 60, 90)


def meshFn(meshName):
    # A bound mesh's transform also holds the deformer's original shape (an intermediate
    # object), so the shape is named, not reached from the transform.
    return om2.MFnMesh(om2.MSelectionList().add(meshName + "Shape").getDagPath(0))


def writeObj(meshName, path):
    """The mesh as deformed now, in world space, with its polygons."""
    fn = meshFn(meshName)
    counts, connects = fn.getVertices()
    # Written beside the target and renamed over it, so a failed write never leaves half a file.
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix=".obj-", dir=folder)
    try:
        with os.fdopen(handle, "w") as out:
            for p in fn.getPoints(om2.MSpace.kWorld):
                out.write("v %.6f %.6f %.6f\n" % (p[0], p[1], p[2]))
            start = 0
            for count in counts:
                out.write("f %s\n" % " ".join(str(v + 1) for v in connects[start:start + count]))
                start += count
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def writePicture(path):
    cmds.viewFit(camera="persp")
    cmds.playblast(camera="persp", format="image", compression="png", viewer=False, showOrnaments=False,
                   percent=100, widthHeight=(480, 320), completeFilename=path)


def buildArm(td, side, direction):
    """Shoulder, elbow and wrist of one side, 4 apart, from x = 1 outwards."""
    socket, shoulder = td.createJointSocketAndJoint(translation=(direction, 0, 0), boneAxis="x" if direction > 0 else "-x",
                                                    jointSocketName=side + "_arm", jointName=side + "_shoulder")
    elbow, upperArm = td.createJointInChain(shoulder, 4, jointName=side + "_elbow", boneName=side + "_upperArm")
    wrist, forearm = td.createJointInChain(elbow, 4, jointName=side + "_wrist", boneName=side + "_forearm")
    return socket, upperArm


def main(output):
    maya.standalone.initialize()
    cmds.loadPlugin("Tendrix")
    import Tendrixlib.scriptdesk as td
    os.makedirs(output, exist_ok=True)

    leftArm, leftUpper = buildArm(td, "left", 1)
    rightArm, rightUpper = buildArm(td, "right", -1)
    chest = cmds.spaceLocator(name="chest")[0]
    cmds.polyCylinder(name="arms", radius=0.6, height=18, subdivisionsX=12, subdivisionsY=36, axis=(1, 0, 0))
    deformer = td.bindMeshToDeformer("arms", [leftArm, rightArm, chest])
    print("bound arms to %s with the influences %s" % (
        deformer, ", ".join(td.getWeightsUsingInfluenceNames("arms", [0])[0])))

    # The chest holds the middle of the left side, fading into the left arm by the shoulder;
    # the right side takes the same weights mirrored, the right arm where the left had the left.
    points = meshFn("arms").getPoints(om2.MSpace.kWorld)
    painted = {}
    for v, p in enumerate(points):
        if 0 <= p[0] < 2:
            chestWeight = min(1.0, max(0.0, 1.5 - p[0]))
            painted[v] = {"chest": chestWeight, "left_arm": 1.0 - chestWeight}
    td.setWeights("arms", painted)
    td.mirrorWeights("arms", "x", negativeToPositive=False, association="equivalent_name")
    middle = {v: p[0] for v, p in enumerate(points) if abs(abs(p[0]) - 1.0) < 0.3 and p[1] > 0.5}
    weights = td.getWeightsUsingInfluenceNames("arms", sorted(middle))
    for v in sorted(middle, key=middle.get)[::max(1, len(middle) - 1)]:
        print("vertex %d at x = %.2f: %s" % (v, middle[v], ", ".join(
            "%s %.2f" % (name, w) for name, w in sorted(weights[v].items()) if w > 0)))

    for step, angle in enumerate(POSES):
        leftUpper.nextJointOrient.set((0, 0, angle))
        rightUpper.nextJointOrient.set((0, 0, -angle))
        obj = os.path.join(output, "arm_pose_%d.obj" % step)
        png = os.path.join(output, "arm_pose_%d.png" % step)
        writeObj("arms", obj)
        writePicture(png)
        print("wrote %s and %s (elbows at %d degrees)" % (obj, png, angle))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "example-output")

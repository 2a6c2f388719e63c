"""Builds a three-joint arm through the scripting API, run by the host's Python runner
(build/host/hostpy examples/build_arm.py): a joint socket, two bones of 5 and their joints, a
bone CV, the chain's spline with its bind spline and deform fields, a locator riding on the
forearm, and an IK system that reaches for a handle. Prints what it made and where the joints
go."""
from maya import cmds
import pymel.core as pm

import Tendrixlib.scriptdesk as td
from Tendrixlib.scripts import connections, fields
from Tendrixlib.scripts.constants import PLUGIN_NAME


def position(node):
    return "(%s)" % ", ".join("%.3g" % v for v in cmds.xform(str(node), query=True, worldSpace=True,
                                                               translation=True))


def main():
    if not cmds.pluginInfo(PLUGIN_NAME, query=True, loaded=True):
        cmds.loadPlugin(PLUGIN_NAME)
    socket, shoulder = td.createJointSocketAndJoint(jointSocketName="armSocket", jointName="shoulder")
    elbow, upperArm = td.createJointInChain(shoulder, 5, jointName="elbow")
    wrist, forearm = td.createJointInChain(elbow, 5, jointName="wrist")
    spline = connections.jointSocketSpline(socket)
    boneCV = td.createBoneCV(shoulder)
    current, bind, field, bindField = fields.ensureChainFields(socket)
    print("chain: %s -> %s" % (socket, " -> ".join(str(n) for n in connections.chainCVs(socket))))
    for node in connections.chainCVs(socket):
        print("  %-12s at %s" % (node, position(node)))
    print("spline %s: arc length %.4g, bone lengths %s" % (
        spline, spline.arcLength.get(), ["%.4g" % v for v in cmds.getAttr("%s.boneLengths" % (spline,))]))
    print("bind spline %s, deform fields %s (current) and %s (bind)" % (bind, field, bindField))

    rider = pm.spaceLocator(name="forearmRider")
    rider.translate.set((7.5, 0, 0))
    constraint = td.createDeformFieldConstraint(socket, rider)
    print("%s rides on the deform field through %s" % (rider, constraint))

    upperArm.nextJointOrient.set((0, 0, -20))
    handle, pole, solver = td.createIKSystem(shoulder, elbow, wrist)
    print("IK: handle %s, pole vector %s, solver %s" % (handle, pole, solver))
    handle.translate.set((6, -3, 0))
    print("handle moved to (6, -3, 0): elbow at %s, wrist at %s, %s at %s; arc length %.4g" % (
        position(elbow), position(wrist), rider, position(rider), spline.arcLength.get()))


main()

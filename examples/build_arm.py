"""Builds a three-joint arm with the package's chain modules, run by the host's Python runner
(build/host/hostpy examples/build_arm.py): a joint socket, two bones of 5 and their joints, a
bone CV, the chain's spline with its bind spline and deform fields, a locator riding on the
forearm, and an IK system that reaches for a handle. Prints what it made and where the joints
go."""
from maya import cmds
import pymel.core as pm

from Tendrixlib.scripts import connections, fieldConstraint, fields, ik, nodes
from Tendrixlib.scripts.constants import PLUGIN_NAME


def position(node):
    return "(%s)" % ", ".join("%.3g" % v for v in cmds.xform(str(node), query=True, worldSpace=True,
                                                               translation=True))


def main():
    if not cmds.pluginInfo(PLUGIN_NAME, query=True, loaded=True):
        cmds.loadPlugin(PLUGIN_NAME)
    socket = nodes.createJointSocket(name="armSocket")
    shoulder = nodes.createJoint(parent=socket, name="shoulder")
    spline = connections.createTendrixSplineForChain(socket)
    upperArm, elbow = connections.createJointInChain(shoulder)
    forearm, wrist = connections.createJointInChain(elbow)
    for bone, joint, name in ((upperArm, elbow, "elbow"), (forearm, wrist, "wrist")):
        bone.length.set(5)
        joint.rename(name)
    boneCV = connections.insertBoneCVFromJointOrBoneCV(shoulder)
    current, bind, field, bindField = fields.ensureChainFields(socket)
    print("chain: %s -> %s" % (socket, " -> ".join(str(n) for n in connections.chainCVs(socket))))
    for node in connections.chainCVs(socket):
        print("  %-12s at %s" % (node, position(node)))
    print("spline %s: arc length %.4g, bone lengths %s" % (
        spline, spline.arcLength.get(), ["%.4g" % v for v in cmds.getAttr("%s.boneLengths" % (spline,))]))
    print("bind spline %s, deform fields %s (current) and %s (bind)" % (bind, field, bindField))

    rider = pm.spaceLocator(name="forearmRider")
    rider.translate.set((7.5, 0, 0))
    constraint = fieldConstraint.createConstraintFromJointSocketAndTransform(socket, rider)
    print("%s rides on the deform field through %s" % (rider, constraint))

    upperArm.nextJointOrient.set((0, 0, -20))
    handle, pole, solver = ik.createIK(shoulder, elbow, wrist)
    print("IK: handle %s, pole vector %s, solver %s" % (handle, pole, solver))
    handle.translate.set((6, -3, 0))
    print("handle moved to (6, -3, 0): elbow at %s, wrist at %s, %s at %s; arc length %.4g" % (
        position(elbow), position(wrist), rider, position(rider), spline.arcLength.get()))


main()

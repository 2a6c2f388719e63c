"""A rig's outputs follow from the scene as it stands, whatever was read before: a chain that
fails to make its spline, a deform field that fails to build, a missing input. Each failing
scene is built twice, once read just before the failing edit and once not, and shows the same
points and the same messages either way."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


def points(cmds, mesh="limb"):
    import maya.api.OpenMaya as om2

    shape = cmds.listRelatives(mesh, shapes=True, ni=True, path=True)[0]
    path = om2.MSelectionList().add(shape).getDagPath(0)
    return [tuple(p)[:3] for p in om2.MFnMesh(path).getPoints(om2.MSpace.kWorld)]


def build(cmds):
    """A two-bone chain and a locator bound to a cylinder along it, the locator weighing half
    of every vertex, the elbow bent 30 degrees."""
    import Tendrixlib.scriptdesk as td

    socket, shoulder = td.createJointSocketAndJoint(jointSocketName="arm")
    elbow, _ = td.createJointInChain(shoulder, 4)
    wrist, _ = td.createJointInChain(elbow, 4)
    cmds.spaceLocator(name="handle")
    cmds.polyCylinder(name="limb", radius=0.5, height=8, subdivisionsX=8, subdivisionsY=8, axis=(1, 0, 0))
    cmds.setAttr("limb.translateX", 4)
    td.bindMeshToDeformer("limb", [socket, "handle"])
    td.setWeights("limb", dict((v, {"arm": 0.5, "handle": 0.5}) for v in range(len(points(cmds)))))
    cmds.setAttr(str(elbow) + ".rotateZ", 30)
    return str(socket), str(elbow), str(wrist)


def _fieldOverBudget(cmds, socket, elbow, wrist):
    # Set on the field itself, away from the socket: the budget is judged when it evaluates.
    field = socket + "DeformField"
    for attribute, value in (("radialSamples", 256), ("longitudinalDensityFactor", 100.0)):
        cmds.disconnectAttr("%s.%s" % (socket, attribute), "%s.%s" % (field, attribute))
        cmds.setAttr("%s.%s" % (field, attribute), value)


def _fieldWithoutSpline(cmds, socket, elbow, wrist):
    field = cmds.createNode("TendrixDeformField", name="strayField")
    cmds.connectAttr(field + ".deformFieldOut", "tendrixDeformer1.influences[0].deformFieldInf", force=True)


# (name, the failing edit given the scene and the chain's socket, elbow and wrist). A deleted
# joint leaves its chain's spline the matrices the joint had, and it rides them quietly.
FAILURES = [
    ("joint onto the one before", lambda cmds, s, e, w: cmds.setAttr(w + ".translateX", -4)),
    ("joint node deleted", lambda cmds, s, e, w: cmds.delete(w)),
    ("fields over the work budget", _fieldOverBudget),
    ("field without a spline", _fieldWithoutSpline),
]


def failedScene(cmds, failure, readEarly):
    """The points and messages of the rig after the failing edit and a move of the locator."""
    from maya import _host

    chain = build(cmds)
    if readEarly:
        points(cmds)
    _host.clear_message_log()
    failure(cmds, *chain)
    cmds.setAttr("handle.translateY", 1)
    cmds.setAttr(chain[1] + ".rotateZ", 45)
    shown = points(cmds)
    return shown, _host.message_log()


@pytest.mark.parametrize("failure", [f for _, f in FAILURES], ids=[n for n, _ in FAILURES])
def test_a_failing_rig_shows_the_same_whatever_was_read_before(scene, failure):
    from maya import _host

    cmds = scene
    unreadPoints, unreadMessages = failedScene(cmds, failure, False)
    _host.session_stop()
    _host.session_start()
    _host.set_echo_messages(False)
    cmds.loadPlugin("Tendrix")
    readPoints, readMessages = failedScene(cmds, failure, True)
    assert [c for p in readPoints for c in p] == pytest.approx([c for p in unreadPoints for c in p], abs=1e-9)
    assert readMessages == unreadMessages


def test_a_failed_spline_publishes_no_spline(scene):
    """A joint moved onto the one before it: no length, no segments, no spline data, whatever
    the chain gave before."""
    import pymel.core as pm

    cmds = scene
    socket, elbow, _ = build(cmds)
    assert cmds.getAttr(socket + "Spline.arcLength") > 7.0
    cmds.setAttr(elbow + ".translateX", -4)
    spline = pm.PyNode(socket + "Spline")
    assert cmds.getAttr(socket + "Spline.arcLength") == 0.0
    assert spline.boneLengths.evaluateNumElements() == 0
    assert spline.attr("spline").evaluateNumElements() == 0

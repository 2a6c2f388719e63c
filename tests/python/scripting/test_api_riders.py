"""Riders of the chain constraints whatever their own values: a deform-field rider keeps its world
matrix when it is constrained, and a spline rider's rotate pivot sits on the spline point with
its axes along the spline's frame, whatever its rotate pivot, joint orient (a host joint's) or
rotate axis, in every rotate order. A rider that is its chain's socket or above it is refused
before anything is made."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)

TOLERANCE = 1e-9
ROTATE_ORDERS = range(6)


def _chain():
    """A three-joint chain "arm" under "hips" under "body", its elbow bent; returns the socket."""
    from maya import cmds
    import Tendrixlib.scriptdesk.api as api

    cmds.createNode("transform", name="body")
    cmds.createNode("transform", name="hips", parent="body")
    cmds.setAttr("body.translate", 0.5, -1, 0.25)
    cmds.setAttr("hips.rotate", 0, 15, 0)
    socket, shoulder = api.createJointSocketAndJoint(parent="hips", jointSocketName="arm")
    elbow, upperArm = api.createJointInChain(shoulder, 4)
    api.createJointInChain(elbow, 4)
    upperArm.nextJointOrient.set((0, 0, 30))
    return socket


def _rider(nodeType, values, order):
    """A rider beside the chain's first bone, turned, below a turned and moved "holder", with
    the given attribute values."""
    from maya import cmds
    cmds.createNode("transform", name="holder")
    cmds.setAttr("holder.translate", -0.5, 0.25, 1)
    cmds.setAttr("holder.rotate", 20, 0, -10)
    node = cmds.createNode(nodeType, name="rider", parent="holder")
    cmds.setAttr(node + ".translate", 2.5, 0.4, 0.3)
    cmds.setAttr(node + ".rotate", 10, -20, 35)
    cmds.setAttr(node + ".rotateOrder", order)
    for attribute, value in values.items():
        cmds.setAttr("%s.%s" % (node, attribute), *value)
    return node


def _worldMatrix(node):
    import pymel.core as pm
    return pm.PyNode(node).worldMatrix[0].get()


def _axes(matrix):
    """The matrix's three axes, each of unit length."""
    rows = []
    for r in range(3):
        row = [matrix[r][c] for c in range(3)]
        length = sum(v * v for v in row) ** 0.5
        rows.append([v / length for v in row])
    return rows


def _farthest(a, b):
    return max(abs(x - y) for p, q in zip(a, b) for x, y in zip(p, q))


# The rider's node type and own values.
RIDERS = [
    ("pivot", "transform", {"rotatePivot": (0.3, 0.2, 0.1), "rotatePivotTranslate": (-0.1, 0.05, 0.2)}),
    ("jointOrient", "joint", {"jointOrient": (45, 0, 10)}),
    ("rotateAxis", "transform", {"rotateAxis": (0, 45, 20)}),
    ("all", "joint", {"jointOrient": (-30, 20, 0), "rotateAxis": (15, 0, -40)}),
]


@pytest.mark.parametrize("order", ROTATE_ORDERS)
@pytest.mark.parametrize("nodeType, values", [r[1:] for r in RIDERS], ids=[r[0] for r in RIDERS])
def test_a_deform_field_rider_keeps_its_world_matrix(scene, nodeType, values, order):
    import Tendrixlib.scriptdesk.api as api

    socket = _chain()
    rider = _rider(nodeType, values, order)
    before = _worldMatrix(rider)
    api.createDeformFieldConstraint(socket, rider)
    assert _farthest(_worldMatrix(rider), before) < TOLERANCE
    scene.undo()
    assert _farthest(_worldMatrix(rider), before) < TOLERANCE


@pytest.mark.parametrize("order", ROTATE_ORDERS)
@pytest.mark.parametrize("nodeType, values", [r[1:] for r in RIDERS], ids=[r[0] for r in RIDERS])
def test_a_spline_rider_sits_on_the_spline_with_its_axes_along_the_frame(scene, nodeType, values, order):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    socket = _chain()
    rider = _rider(nodeType, values, order)
    constraint = api.createSplineConstraint(socket, rider)
    # A plain transform at the same bone parameter shows the spline's point and frame there.
    reference = scene.createNode("transform", name="reference")
    api.createSplineConstraint(socket, reference).parameter.set(constraint.parameter.get())
    frame = _worldMatrix(reference)
    placed = _worldMatrix(rider)
    pivot = pm.dt.Point(pm.PyNode(rider).rotatePivot.get()) * placed
    assert _farthest([[pivot[k] for k in range(3)]], [[frame[3][k] for k in range(3)]]) < TOLERANCE
    assert _farthest(_axes(placed), _axes(frame)) < TOLERANCE


# The rider, as a node name relative to the chain's socket.
ABOVE = [
    ("socket", "arm"),
    ("parent", "hips"),
    ("grandparent", "body"),
]


@pytest.mark.parametrize("function", ["createDeformFieldConstraint", "createSplineConstraint"])
@pytest.mark.parametrize("rider", [a[1] for a in ABOVE], ids=[a[0] for a in ABOVE])
def test_a_rider_that_carries_its_own_chain_is_refused(scene, function, rider):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    cmds = scene
    _chain()
    nodes = sorted(cmds.ls())
    links = sorted(cmds.listConnections(rider, plugs=True, connections=True) or [])
    queued = _host.undo_queue_length()
    with pytest.raises(TendrixBadArgumentsError) as caught:
        getattr(api, function)("arm", rider)
    assert str(caught.value) == "%s cannot ride the chain of arm: it is that joint socket or above it" % (rider,)
    assert sorted(cmds.ls()) == nodes
    assert sorted(cmds.listConnections(rider, plugs=True, connections=True) or []) == links
    assert _host.undo_queue_length() == queued

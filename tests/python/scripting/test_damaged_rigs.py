"""Scripting calls on rigs that plain host edits damaged (a field, a spline or a bone shape
deleted, a joint or bone moved off its chain): a call that goes ahead is one undo step whose
undo gives back the scene before it and whose redo the scene after it; a call that is refused
says which node is damaged, and leaves the scene as it was and no undo step."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)
from test_undo_storm import snapshot

TOLERANCE = 1e-9


def sceneState(cmds):
    """The storm's snapshot (every node, each transform's world matrix, each mesh's world
    points and each deformer's stored weights) and every connection."""
    nodes, matrices, points, weights = snapshot(cmds)
    connections = sorted(tuple(pair) for node in cmds.ls() for pair in
                         zip(*[iter(cmds.listConnections(node, s=True, d=False, c=True, p=True) or [])] * 2))
    return nodes, connections, matrices, points, weights


def assertSameScene(expected, actual, when):
    for label, a, b in zip(("nodes", "connections", "world matrices", "points", "weights"), expected, actual):
        if label != "points":
            assert a == b, "%s: %s differ" % (when, label)
            continue
        assert a.keys() == b.keys(), "%s: meshes differ" % when
        for shape in a:
            far = max(abs(x - y) for p, q in zip(a[shape], b[shape]) for x, y in zip(p, q))
            assert far <= TOLERANCE, "%s: %s is %g off" % (when, shape, far)


def points(name):
    import maya.api.OpenMaya as om2

    path = om2.MSelectionList().add(name).getDagPath(0)
    return [tuple(p) for p in om2.MFnMesh(path).getPoints(om2.MSpace.kWorld)]


def twoArms(cmds, td):
    """Two chains of three joints and a locator bound to one cylinder."""
    td.createJointSocketAndJoint(jointSocketName="left_arm")
    td.createJointInChain("|left_arm|tendrixJoint1", 4.0, jointOrient=(0.0, 0.0, 20.0))
    td.createJointInChain("|left_arm|tendrixJoint1|tendrixBone1|tendrixJoint2", 4.0)
    td.createJointSocketAndJoint(rotation=(0.0, 180.0, 0.0), jointSocketName="right_arm")
    td.createJointInChain("|right_arm|tendrixJoint4", 4.0, jointOrient=(0.0, 0.0, 20.0))
    td.createJointInChain("|right_arm|tendrixJoint4|tendrixBone3|tendrixJoint5", 4.0)
    cmds.polyCylinder(radius=0.8, height=8.0, subdivisionsX=6, subdivisionsY=4, axis=(0, 1, 0))
    cmds.spaceLocator(position=(0.0, -3.0, 1.0))
    return td.bindMeshToDeformer("pCylinder1", ["left_arm", "right_arm", "locator1"])


def arm(cmds, td, bound=True, posed=False):
    """A chain "arm" of two joints with a cylinder bound to it and a locator "rider"; posed: its
    bone is stretched to twice its bind length."""
    socket, first = td.createJointSocketAndJoint(jointSocketName="arm")
    second, bone = td.createJointInChain(first, 4.0)
    cmds.polyCylinder(n="limb", radius=1.0, height=8.0, axis=(1, 0, 0))
    cmds.spaceLocator(n="rider")
    cmds.setAttr("rider.translate", 2.0, 0.5, 0.0)
    if bound:
        td.bindMeshToDeformer("limb", [socket, "rider"] if bound == "rider" else socket)
    if posed:
        cmds.setAttr("%s.length" % bone, 8.0)
    return socket, first, second, bone


def _removeAfterFieldDeleted(cmds, td):
    deformer = twoArms(cmds, td)
    cmds.delete("left_armDeformField")
    return lambda: td.removeInfluencesFromDeformer(deformer, 0)


def _removeAfterBindFieldDeleted(cmds, td):
    deformer = twoArms(cmds, td)
    cmds.delete("right_armBindDeformField")
    return lambda: td.removeInfluencesFromDeformer(deformer, ["left_arm"])


def _removeAfterSplineDeleted(cmds, td):
    import pymel.core as pm

    socket, _, _, _ = arm(cmds, td, bound="rider")
    cmds.delete("armSpline")
    # A second joint below the socket: the chain cannot be walked any more.
    pm.createNode("TendrixJoint", parent=str(socket))
    return lambda: td.removeInfluencesFromDeformer("limb", ["rider"])


def _constrainAfterBindFieldDeleted(cmds, td):
    socket, _, _, _ = arm(cmds, td, posed=True)
    cmds.delete("armBindDeformField")
    return lambda: td.createDeformFieldConstraint(socket, "rider")


def _constrainAfterBindSplineDeleted(cmds, td):
    socket, _, _, _ = arm(cmds, td, posed=True)
    cmds.delete("armBindSpline")
    return lambda: td.createDeformFieldConstraint(socket, "rider")


def _bindAfterFieldDeleted(cmds, td):
    socket, _, _, _ = arm(cmds, td, posed=True)
    cmds.delete("armDeformField")
    cmds.polyCylinder(n="box", radius=1.0, height=6.0, axis=(1, 0, 0))
    return lambda: td.bindMeshToDeformer("box", socket)


def _addAfterBindFieldDeleted(cmds, td):
    socket, _, _, _ = arm(cmds, td, bound=False, posed=True)
    td.bindMeshToDeformer("limb", "rider")
    other, first = td.createJointSocketAndJoint(jointSocketName="leg")
    _, legBone = td.createJointInChain(first, 4.0)
    knee = cmds.spaceLocator(n="kneeRider")[0]
    cmds.setAttr(knee + ".translate", 3.0, 0.5, 0.0)
    td.createDeformFieldConstraint(other, knee)
    cmds.setAttr("%s.length" % legBone, 8.0)
    cmds.delete("legBindDeformField")
    return lambda: td.addInfluencesToDeformer("limb", other)


def _resetBindOfARiddenChain(cmds, td):
    socket, _, _, bone = arm(cmds, td)
    td.createDeformFieldConstraint(socket, "rider")
    cmds.setAttr("%s.length" % bone, 6.0)
    return lambda: td.resetBind(socket)


GOES_AHEAD = [
    ("remove after the current field of another chain was deleted", _removeAfterFieldDeleted),
    ("remove after the bind field of a kept chain was deleted", _removeAfterBindFieldDeleted),
    ("remove beside a chain whose spline was deleted", _removeAfterSplineDeleted),
    ("field constraint on a posed chain whose bind field was deleted", _constrainAfterBindFieldDeleted),
    ("field constraint on a posed chain whose bind spline was deleted", _constrainAfterBindSplineDeleted),
    ("bind to a posed chain whose current field was deleted", _bindAfterFieldDeleted),
    ("add a chain whose bind field was deleted", _addAfterBindFieldDeleted),
    ("rebind a chain that a constraint rides", _resetBindOfARiddenChain),
]


@pytest.mark.parametrize("label, setup", GOES_AHEAD, ids=[g[0] for g in GOES_AHEAD])
def test_a_call_on_a_damaged_rig_is_one_step_undone_and_redone_exactly(scene, label, setup):
    import Tendrixlib.scriptdesk as td

    cmds = scene
    call = setup(cmds, td)
    before = sceneState(cmds)
    call()
    after = sceneState(cmds)
    cmds.undo()
    assertSameScene(before, sceneState(cmds), "undo")
    cmds.redo()
    assertSameScene(after, sceneState(cmds), "redo")


def test_a_chain_whose_bind_field_was_deleted_is_constrained_without_moving_its_mesh(scene):
    # The mesh keeps the bind its current field last held; the constraint rides new fields.
    import Tendrixlib.scriptdesk as td

    cmds = scene
    call = _constrainAfterBindFieldDeleted(cmds, td)
    before = points("limbShape")
    constraint = call()
    assert points("limbShape") == before
    assert cmds.listConnections(str(constraint) + ".bindDeformField", s=True, d=False)


def _offSocket(where):
    def damage(cmds, td):
        socket, first, second, _ = arm(cmds, td, bound=False)
        third, _ = td.createJointInChain(second, 3.0)
        if where == "world":
            cmds.parent(str(first), world=True)
        elif where == "locator":
            cmds.parent(str(first), "rider")
        else:
            other, _ = td.createJointSocketAndJoint(jointSocketName="other")
            cmds.parent(str(first), str(other))
        return second, third
    return damage


def _createJointOffSocket(where, which):
    def setup(cmds, td):
        second, third = _offSocket(where)(cmds, td)
        joint = second if which == "middle" else third
        return (lambda: td.createJointInChain(joint, 2.0)), joint
    return setup


def _aimAtBoneUnderSocket(cmds, td):
    socket, _, second, bone = arm(cmds, td, bound=False)
    cmds.parent(str(bone), str(socket))
    return (lambda: td.createAimHandle(second)), bone


def _withoutBoneShape(call):
    def setup(cmds, td):
        socket, first, _, bone = arm(cmds, td, bound=False)
        cmds.delete(cmds.listRelatives(str(bone), shapes=True)[0])
        return (lambda: call(td, socket, first)), bone
    return setup


def _rebindWithoutSpline(cmds, td):
    socket, _, _, _ = arm(cmds, td, posed=True)
    cmds.delete("armSpline")
    return (lambda: td.resetBind(socket)), socket


REFUSED = [
    ("joint after the middle joint of a chain moved to the world", _createJointOffSocket("world", "middle")),
    ("joint after the last joint of a chain moved under a locator", _createJointOffSocket("locator", "last")),
    ("joint after a chain moved under another socket", _createJointOffSocket("socket", "middle")),
    ("aim handle of a joint whose bone hangs under the socket", _aimAtBoneUnderSocket),
    ("duplicate of a chain without a bone shape", _withoutBoneShape(lambda td, s, j: td.duplicateJointChain(s))),
    ("bone CV on a bone without its shape", _withoutBoneShape(lambda td, s, j: td.createBoneCV(j))),
    ("joint on a chain without a bone shape", _withoutBoneShape(lambda td, s, j: td.createJointInChain(j, 2.0))),
    ("binding a chain without a bone shape",
     _withoutBoneShape(lambda td, s, j: td.bindMeshToDeformer("limb", s))),
    ("rebind of a bound chain whose spline was deleted", _rebindWithoutSpline),
]


@pytest.mark.parametrize("label, setup", REFUSED, ids=[r[0] for r in REFUSED])
def test_a_damaged_chain_is_refused_naming_the_node_and_nothing_changes(scene, label, setup):
    import Tendrixlib.scriptdesk as td
    from Tendrixlib.scripts.exceptions import TendrixDegenerateSceneGraphError

    cmds = scene
    call, damaged = setup(cmds, td)
    before = sceneState(cmds)
    steps = cmds.undoInfo(q=True)
    with pytest.raises(TendrixDegenerateSceneGraphError) as caught:
        call()
    assert str(damaged) in str(caught.value)
    assertSameScene(before, sceneState(cmds), "refused")
    assert cmds.undoInfo(q=True) == steps


@pytest.mark.parametrize("shape", ["locatorShape1", "limbShape"])
def test_delete_aim_handle_refuses_a_shape_as_no_handle(scene, shape):
    import Tendrixlib.scriptdesk as td
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    cmds = scene
    arm(cmds, td, bound=False)
    cmds.spaceLocator()
    before = sceneState(cmds)
    steps = cmds.undoInfo(q=True)
    with pytest.raises(TendrixBadArgumentsError, match="%s is not a Tendrix aim handle" % shape):
        td.deleteAimHandle(shape)
    assertSameScene(before, sceneState(cmds), "refused")
    assert cmds.undoInfo(q=True) == steps


def test_a_rider_driven_by_a_constraint_refuses_setattr_of_one_channel(scene):
    # A set channel of a driven rotate would leave a value undo of a later rebind cannot keep.
    import Tendrixlib.scriptdesk as td

    cmds = scene
    socket, _, _, _ = arm(cmds, td)
    td.createDeformFieldConstraint(socket, "rider")
    with pytest.raises(RuntimeError, match="locked or connected"):
        cmds.setAttr("rider.ry", 30)


def _setWeights(td, cmds, weight):
    td.setWeights("limb", {0: {0: weight}}, normalize=False)


def _setAttr(td, cmds, weight):
    deformer = cmds.ls(type="TendrixDeformer")[0]
    cmds.setAttr("%s.artWeightList[0].artWeights[0]" % deformer, weight)


@pytest.mark.parametrize("write", [_setWeights, _setAttr])
@pytest.mark.parametrize("weight", [1e308, 1.7e308])
def test_a_weight_past_the_range_of_points_leaves_its_vertex_undeformed_and_named(scene, write, weight):
    import math
    from maya import _host
    import Tendrixlib.scriptdesk as td

    cmds = scene
    socket, _, _, bone = arm(cmds, td, bound=False)
    rest = points("limbShape")
    td.bindMeshToDeformer("limb", [socket, "rider"])
    cmds.setAttr("%s.length" % bone, 6.0)
    posed = points("limbShape")
    _host.clear_message_log()
    write(td, cmds, weight)
    deformed = points("limbShape")
    assert all(math.isfinite(c) for p in deformed for c in p)
    assert deformed[0] == rest[0]
    assert deformed[1:] == posed[1:]
    assert any(kind == "error" and "left vertex 0 undeformed" in text for kind, text in _host.message_log())
    cmds.undo()
    assert points("limbShape") == posed

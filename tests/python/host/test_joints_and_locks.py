"""The host's joint node type (its matrix, the joint command, PyMEL's Joint) and attribute locks
(setAttr/getAttr -lock, PyMEL, both APIs): a locked plug refuses values and connections and
changes nothing, and its lock state undoes."""
import math

import maya.api.OpenMaya as om2
import maya.OpenMaya as om1
import pytest
from maya import cmds

import pymel.core as pm
from pymel.core import dt


def scaleMatrix(s):
    return dt.Matrix([[s[0], 0, 0, 0], [0, s[1], 0, 0], [0, 0, s[2], 0], [0, 0, 0, 1]])


def translateMatrix(t):
    return dt.Matrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [t[0], t[1], t[2], 1]])


def rotateMatrix(angles, order="XYZ"):
    return dt.EulerRotation(list(angles), order=order).asMatrix()


def worldTranslation(node):
    return dt.Vector(cmds.xform(node, q=True, ws=True, t=True))


JOINT_CASES = [
    # rotate, rotate order, joint orient, rotate axis, scale, translate
    ((0, 0, 0), 0, (0, 0, 90), (0, 0, 0), (1, 1, 1), (1, 2, 3)),
    ((10, 20, 30), 0, (0, 45, 0), (0, 0, 0), (1, 1, 1), (0, 0, 0)),
    ((10, 20, 30), 5, (30, -20, 60), (0, 0, 0), (2, 1, 0.5), (4, -1, 2)),
    ((-40, 15, 80), 2, (5, 10, 15), (20, 0, -10), (1, 3, 1), (0, 2, 0)),
]


@pytest.mark.parametrize("rotate, order, orient, axis, scale, translate", JOINT_CASES)
def test_joint_matrix_puts_the_orient_between_rotation_and_translation(scene, rotate, order, orient, axis, scale,
                                                                        translate):
    joint = pm.createNode("joint")
    joint.rotateOrder.set(order)
    joint.r.set(rotate)
    joint.jointOrient.set(orient)
    joint.rotateAxis.set(axis)
    joint.s.set(scale)
    joint.t.set(translate)
    orderName = ("XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX")[order]
    expected = (scaleMatrix(scale) * rotateMatrix(axis) * rotateMatrix(rotate, orderName) * rotateMatrix(orient) *
                translateMatrix(translate))
    assert joint.getMatrix().isEquivalent(expected, 1e-9)
    assert joint.getMatrix(worldSpace=True).isEquivalent(expected, 1e-9)


@pytest.mark.parametrize("compensate", [True, False])
def test_child_joint_undoes_its_parent_joints_scale_when_compensating(scene, compensate):
    parent = pm.joint(p=(0, 0, 0))
    child = pm.joint(p=dt.Vector(4, 0, 0))
    assert child.inverseScale.inputs(plugs=True) == [parent.scale]
    child.segmentScaleCompensate.set(compensate)
    parent.s.set((2, 2, 2))
    child.r.set((0, 0, 90))
    world = child.getMatrix(worldSpace=True)
    rowLength = math.sqrt(sum(world[0][c] ** 2 for c in range(3)))
    assert rowLength == pytest.approx(1.0 if compensate else 2.0)
    # The translation is in the parent's (scaled) space either way.
    assert tuple(world[3][:3]) == pytest.approx((8, 0, 0))


def test_joint_command_chains_below_the_selected_joint_at_world_positions(scene):
    cmds.select(clear=True)
    root = cmds.joint(p=(0, 0, 0), n="hip")
    knee = cmds.joint(p=(0, -5, 1), o=(0, 0, -90))
    ankle = cmds.joint(p=(0, -10, 0), rad=2)
    assert (root, knee, ankle) == ("hip", "joint1", "joint2")
    assert cmds.listRelatives(ankle, p=True) == [knee]
    assert cmds.listRelatives(knee, p=True) == [root]
    assert cmds.ls(sl=True) == [ankle]
    for name, position in ((root, (0, 0, 0)), (knee, (0, -5, 1)), (ankle, (0, -10, 0))):
        assert tuple(worldTranslation(name)) == pytest.approx(position, abs=1e-9)
    assert cmds.getAttr(knee + ".jointOrient") == [pytest.approx((0, 0, -90))]
    assert cmds.getAttr(ankle + ".radius") == 2
    # A selected node that is no joint leaves the new joint under the world.
    cmds.select(cmds.createNode("transform", n="group"))
    assert not cmds.listRelatives(cmds.joint(), p=True)
    cmds.undo()
    cmds.undo()
    assert not cmds.objExists("joint3") and cmds.objExists(ankle)
    with pytest.raises(RuntimeError, match="radius"):
        cmds.joint(rad=-1)


def test_joint_is_a_transform_of_its_own_type_everywhere(scene):
    made = (cmds.createNode("joint", n="byCreateNode"), cmds.joint(n="byCommand"))
    for name in made:
        node = pm.PyNode(name)
        assert isinstance(node, pm.nt.Joint) and isinstance(node, pm.nt.Transform)
        assert node.nodeType() == "joint"
        assert cmds.nodeType(name, inherited=True)[-2:] == ["transform", "joint"]
        obj = om2.MSelectionList().add(name).getDependNode(0)
        assert obj.hasFn(om2.MFn.kJoint) and obj.hasFn(om2.MFn.kTransform)
        assert cmds.getAttr(name + ".segmentScaleCompensate") is True
        assert node.getRadius() == 1.0
    assert sorted(cmds.ls(type="joint")) == sorted(made)
    assert set(made) <= set(cmds.ls(type="transform"))


# ---------------------------------------------------------------------------------------------
# Locks


def lockedBy(how, plug):
    """Locks the plug through one of the faces that can."""
    if how == "cmds":
        cmds.setAttr(plug, lock=True)
    elif how == "pymel":
        pm.Attribute(plug).lock()
    elif how == "api2":
        om2.MSelectionList().add(plug).getPlug(0).isLocked = True
    else:
        selection = om1.MSelectionList()
        selection.add(plug)
        found = om1.MPlug()
        selection.getPlug(0, found)
        found.setLocked(True)


def isLockedEverywhere(plug):
    answers = {cmds.getAttr(plug, lock=True), pm.Attribute(plug).isLocked(),
               om2.MSelectionList().add(plug).getPlug(0).isLocked}
    selection = om1.MSelectionList()
    selection.add(plug)
    found = om1.MPlug()
    selection.getPlug(0, found)
    answers.add(found.isLocked())
    assert len(answers) == 1, answers
    return answers.pop()


@pytest.mark.parametrize("how", ["cmds", "pymel", "api2", "api1"])
def test_lock_is_seen_by_every_face(scene, how):
    cmds.createNode("transform", n="a")
    assert not isLockedEverywhere("a.tx")
    lockedBy(how, "a.tx")
    assert isLockedEverywhere("a.tx")
    assert not isLockedEverywhere("a.ty")


REFUSED_WRITES = [
    # locked plug, write
    ("a.tx", lambda: cmds.setAttr("a.tx", 5)),
    ("a.tx", lambda: cmds.setAttr("a.translate", 1, 2, 3)),
    ("a.translate", lambda: cmds.setAttr("a.ty", 5)),
    ("a.tx", lambda: cmds.connectAttr("b.tx", "a.tx")),
    ("a.translate", lambda: cmds.connectAttr("b.translate", "a.translate")),
    ("a.tx", lambda: cmds.connectAttr("b.translate", "a.translate", force=True)),
]


@pytest.mark.parametrize("locked, write", REFUSED_WRITES)
def test_locked_plug_refuses_values_and_connections_and_keeps_its_value(scene, locked, write):
    cmds.createNode("transform", n="a")
    cmds.createNode("transform", n="b")
    cmds.setAttr("b.translate", 7, 8, 9)
    cmds.setAttr("a.translate", 0.5, 0.25, 0.125)
    cmds.setAttr(locked, lock=True)
    with pytest.raises(RuntimeError, match="locked"):
        write()
    assert cmds.getAttr("a.translate") == [(0.5, 0.25, 0.125)]
    assert not cmds.listConnections("a", s=True, d=False)


def test_locked_plug_refuses_the_api_and_its_messages_match_the_host(scene):
    cmds.createNode("transform", n="a")
    cmds.createNode("transform", n="b")
    cmds.setAttr("a.tx", lock=True)
    plug = om2.MSelectionList().add("a.tx").getPlug(0)
    with pytest.raises(RuntimeError):
        plug.setDouble(3.0)
    assert cmds.getAttr("a.tx") == 0
    with pytest.raises(RuntimeError) as caught:
        cmds.setAttr("a.tx", 1)
    assert "The attribute 'a.tx' is locked or connected and cannot be modified." in str(caught.value)
    with pytest.raises(RuntimeError) as caught:
        cmds.connectAttr("b.tx", "a.tx")
    assert "Connection not made: 'b.tx' -> 'a.tx'. Destination is locked." in str(caught.value)


@pytest.mark.parametrize("locked, connected", [
    ("a.tx", ("b.translateX", "a.translateX")),
    ("a.tx", ("b.translate", "a.translate")),
    ("a.translate", ("b.translateY", "a.translateY")),
])
def test_locked_destination_refuses_a_disconnect_and_keeps_the_connection(scene, locked, connected):
    cmds.createNode("transform", n="a")
    cmds.createNode("transform", n="b")
    cmds.connectAttr(*connected)
    cmds.setAttr(locked, lock=True)
    steps = cmds.undoInfo(q=True)
    with pytest.raises(RuntimeError) as caught:
        cmds.disconnectAttr(*connected)
    assert ("Disconnection not made: '%s' -> '%s'. Destination is locked." % connected) in str(caught.value)
    assert cmds.listConnections(connected[1], s=True, d=False, p=True) == [connected[0]]
    assert cmds.undoInfo(q=True) == steps
    cmds.setAttr(locked, lock=False)
    cmds.disconnectAttr(*connected)
    assert not cmds.listConnections(connected[1], s=True, d=False)


@pytest.mark.parametrize("connected, written, values", [
    (("b.rotate", "a.rotate"), "a.ry", (30,)),
    (("b.rotate", "a.rotate"), "a.rotateY", (30,)),
    (("b.rotate", "a.rotate"), "a.rotate", (1, 2, 3)),
    (("b.translate", "a.translate"), "a.tx", (4,)),
    (("b.translateY", "a.translateY"), "a.ty", (4,)),
    # A compound whose child is driven (a constraint drives rotateX, Y and Z one by one).
    (("b.rotateX", "a.rotateX"), "a.rotate", (1, 2, 3)),
    (("b.translateZ", "a.translateZ"), "a.translate", (1, 2, 3)),
])
def test_setattr_refuses_a_driven_plug_a_child_of_a_driven_compound_and_a_compound_with_a_driven_child(scene, connected, written, values):
    # setAttr documentation: a destination of a connection cannot be set, and a compound drives
    # each of its children.
    cmds.createNode("transform", n="a")
    cmds.createNode("transform", n="b")
    cmds.setAttr("b.translate", 7, 8, 9)
    cmds.setAttr("b.rotate", 10, 20, 40)
    cmds.connectAttr(*connected)
    before = (cmds.getAttr("a.translate"), cmds.getAttr("a.rotate"))
    steps = cmds.undoInfo(q=True)
    with pytest.raises(RuntimeError) as caught:
        cmds.setAttr(written, *values)
    assert ("The attribute '%s' is locked or connected and cannot be modified." % written) in str(caught.value)
    assert (cmds.getAttr("a.translate"), cmds.getAttr("a.rotate")) == before
    assert cmds.undoInfo(q=True) == steps


def test_a_child_of_a_driven_compound_takes_setattr_again_once_the_connection_goes(scene):
    cmds.createNode("transform", n="a")
    cmds.createNode("transform", n="b")
    cmds.connectAttr("b.translate", "a.translate")
    cmds.disconnectAttr("b.translate", "a.translate")
    cmds.setAttr("a.ty", 4)
    assert cmds.getAttr("a.ty") == 4
    cmds.undo()
    assert cmds.getAttr("a.ty") == 0


def test_duplicate_copies_lock_state_below_the_root_and_undo_redo_keep_it(scene):
    # duplicate documentation: the copy is of the node as it stands, its locked channels included.
    cmds.createNode("transform", n="root")
    cmds.createNode("transform", n="kid", p="root")
    cmds.setAttr("root.translate", lock=True)
    cmds.setAttr("kid.rx", lock=True)
    copy = cmds.duplicate("root", rc=True)
    assert copy == ["root1", "kid1"]
    assert [cmds.getAttr("root1." + c, lock=True) for c in ("tx", "ty", "rx")] == [True, True, False]
    assert [cmds.getAttr("kid1." + c, lock=True) for c in ("rx", "ry", "tx")] == [True, False, False]
    with pytest.raises(RuntimeError, match="locked"):
        cmds.setAttr("kid1.rx", 3)
    cmds.setAttr("root1.translate", lock=False)
    assert cmds.getAttr("root.translate", lock=True)
    cmds.undo()
    cmds.undo()
    assert not cmds.objExists("root1")
    cmds.redo()
    assert cmds.getAttr("kid1.rx", lock=True) and cmds.getAttr("root1.tx", lock=True)


def test_lock_state_undoes_and_an_unlock_with_a_value_sets_it(scene):
    cmds.createNode("transform", n="a")
    cmds.setAttr("a.tx", lock=True)
    cmds.setAttr("a.tx", 4, lock=False)
    assert cmds.getAttr("a.tx") == 4 and not cmds.getAttr("a.tx", lock=True)
    cmds.setAttr("a.tx", 6, lock=True)
    assert cmds.getAttr("a.tx") == 6 and cmds.getAttr("a.tx", lock=True)
    expected = [(6, True), (4, False), (0, True), (0, False)]
    for value, locked in expected[1:]:
        cmds.undo()
        assert (cmds.getAttr("a.tx"), cmds.getAttr("a.tx", lock=True)) == (value, locked)
    for value, locked in reversed(expected[:-1]):
        cmds.redo()
        assert (cmds.getAttr("a.tx"), cmds.getAttr("a.tx", lock=True)) == (value, locked)
    pm.PyNode("a").tx.unlock()
    cmds.setAttr("a.tx", 1)
    assert cmds.getAttr("a.tx") == 1


def test_a_locked_compound_locks_its_children_and_a_connected_plug_can_be_locked(scene):
    cmds.createNode("transform", n="a")
    cmds.createNode("transform", n="b")
    cmds.connectAttr("b.rx", "a.rx")
    cmds.setAttr("a.rotate", lock=True)
    assert [cmds.getAttr("a." + c, lock=True) for c in ("rx", "ry", "rz", "tx")] == [True, True, True, False]
    cmds.setAttr("b.rx", 30)
    assert cmds.getAttr("a.rx") == pytest.approx(30)


@pytest.mark.parametrize("deleted", ["root", "kid"])
def test_a_deleted_node_leaves_what_it_fed_the_value_it_had_there(scene, deleted):
    # A disconnect leaves the destination the value it had through the connection: also when
    # the source goes because the node above it is deleted, unread since it moved.
    cmds.loadPlugin("matrixNodes")
    cmds.createNode("transform", n="root")
    cmds.createNode("transform", n="kid", p="root")
    cmds.setAttr("kid.tx", 4)
    cmds.createNode("decomposeMatrix", n="reader")
    cmds.connectAttr("kid.worldMatrix[0]", "reader.inputMatrix")
    cmds.setAttr("root.translate", 5, 5, 5)
    cmds.delete(deleted)
    assert cmds.getAttr("reader.inputMatrix")[12:15] == [9.0, 5.0, 5.0]
    cmds.undo()
    assert cmds.listConnections("reader.inputMatrix", s=True, d=False) == ["kid"]
    # Reconnected and unread, then pulled again by the redo.
    cmds.redo()
    assert cmds.getAttr("reader.inputMatrix")[12:15] == [9.0, 5.0, 5.0]

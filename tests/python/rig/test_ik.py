"""IK systems on a chain: the end joint reaches the handle, the elbow bends toward the pole
vector, deletion gives the joints their own pose back, refusals change nothing."""
import math

import pytest
from maya import _host, cmds
import pymel.core as pm

from Tendrixlib.scripts import ik
from Tendrixlib.scripts.exceptions import (TendrixBadArgumentsError, TendrixIKCollinearityError,
                                           TendrixIKHierarchyError, TendrixIKUnstretchableTransformError)

from rigfixtures import arm, plugin, worldPosition  # noqa: F401


@pytest.fixture
def bentArm(arm):
    arm.b0.nextJointOrient.set((0, 0, -20))
    arm.rest = [worldPosition(j) for j in (arm.j0, arm.j1, arm.j2)]
    return arm


def _close(a, b, tolerance=1e-4):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def test_the_end_joint_reaches_the_handle(bentArm):
    arm = bentArm
    handle, pole, solver = ik.createIK(arm.j0, arm.j1, arm.j2)
    assert _close(worldPosition(handle), arm.rest[2]) and _close(worldPosition(arm.j2), arm.rest[2])
    handle.translate.set((6, -3, 0))
    assert _close(worldPosition(arm.j2), (6, -3, 0))
    # The elbow bends toward the pole vector (above the chain) and the bones keep their length.
    elbow = worldPosition(arm.j1)
    assert elbow[1] > 0
    assert math.isclose(math.dist(elbow, (0, 0, 0)), 5, abs_tol=1e-4)
    # Out of reach, the arm points at the handle, straight.
    handle.translate.set((20, 0, 0))
    assert _close(worldPosition(arm.j2), (10, 0, 0))
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-4)


def test_delete_removes_handle_pole_and_solver_and_gives_the_pose_back(bentArm):
    arm = bentArm
    constraints = cmds.ls(type="orientConstraint")
    handle, pole, solver = ik.createIK(arm.j0, arm.j1, arm.j2)
    handle.translate.set((6, -3, 0))
    ik.deleteIK(solver)
    assert not any(n.exists() for n in (handle, pole, solver))
    assert [worldPosition(j) for j in (arm.j0, arm.j1, arm.j2)] == arm.rest
    assert cmds.ls(type="orientConstraint") == constraints


def test_making_and_deleting_are_one_undo_step_each(bentArm):
    arm = bentArm
    before = sorted(cmds.ls())
    handle, pole, solver = ik.createIK(arm.j0, arm.j1, arm.j2)
    cmds.undo()
    assert sorted(cmds.ls()) == before
    handle, pole, solver = ik.createIK(arm.j0, arm.j1, arm.j2)
    made = sorted(cmds.ls())
    ik.deleteIK(handle)
    cmds.undo()
    assert sorted(cmds.ls()) == made


def test_given_handle_and_pole_are_used(bentArm):
    arm = bentArm
    handle, pole = pm.spaceLocator(), pm.spaceLocator()
    handle.translate.set((6, -3, 0))
    pole.translate.set((3, -10, 0))
    assert ik.createIK(arm.j0, arm.j1, arm.j2, ikHandle=handle, poleVector=pole, createConstraint=False)[:2] == \
        (handle, pole)
    assert _close(worldPosition(arm.j2), (6, -3, 0)) and worldPosition(arm.j1)[1] < 0


@pytest.mark.parametrize("case, error", [
    ("straight", TendrixIKCollinearityError),
    ("order", TendrixIKHierarchyError),
    ("handleBelowFirst", TendrixIKHierarchyError),
    ("handleIsFirst", TendrixIKHierarchyError),
    ("handleIsThird", TendrixIKHierarchyError),
    ("poleIsFirst", TendrixIKHierarchyError),
    ("poleUnderBone", TendrixIKHierarchyError),
    ("spline", TendrixBadArgumentsError),
    ("unstretchable", TendrixIKUnstretchableTransformError),
])
def test_refusals_change_nothing(arm, case, error):
    if case != "straight":
        arm.b0.nextJointOrient.set((0, 0, -20))
    args, kwargs = (arm.j0, arm.j1, arm.j2), {}
    if case == "order":
        args = (arm.j1, arm.j0, arm.j2)
    elif case == "handleBelowFirst":
        kwargs["ikHandle"] = arm.j1
    elif case == "handleIsFirst":
        kwargs["ikHandle"] = arm.j0
    elif case == "handleIsThird":
        kwargs["ikHandle"] = arm.j2
    elif case == "poleIsFirst":
        kwargs["poleVector"] = arm.j0
    elif case == "poleUnderBone":
        kwargs["poleVector"] = pm.spaceLocator()
        pm.parent(kwargs["poleVector"], arm.b0)
    elif case == "spline":
        kwargs["poleVector"] = arm.spline
    elif case == "unstretchable":
        # A plain transform with a translation between the joints cannot stretch.
        extra = pm.createNode("transform", parent=str(arm.b1))
        extra.translate.set((1, 0, 0))
        pm.parent(arm.j2, extra)
        kwargs["allowUnstretchableTransforms"] = False
    before = sorted(cmds.ls()), _host.undo_queue_length()
    with pytest.raises(error):
        ik.createIK(*args, **kwargs)
    assert (sorted(cmds.ls()), _host.undo_queue_length()) == before


def test_delete_refuses_a_node_of_no_system(bentArm):
    with pytest.raises(TendrixBadArgumentsError):
        ik.deleteIK(bentArm.j0)


ORDERS = ["xyz", "yzx", "zxy", "xzy", "yxz", "zyx"]


def _matrices(nodes):
    return [cmds.getAttr("%s.worldMatrix[0]" % (n,)) for n in nodes]


def _farthest(a, b):
    """The largest difference between two lists of matrices or of points."""
    return max(abs(x - y) for m, n in zip(a, b) for x, y in zip(m, n))


@pytest.fixture
def boundArm(arm):
    """The arm bent at the elbow, its joints turned by their own rotate values, and a cylinder
    bound to it; `meshPoints()` reads the cylinder's world points."""
    from Tendrixlib.scriptdesk import api
    from Tendrixlib.scripts import TendrixScriptUtils

    arm.b0.nextJointOrient.set((0, 0, -20))
    mesh = pm.PyNode(cmds.polyCylinder(radius=0.5, height=10, axis=(1, 0, 0), subdivisionsX=6, subdivisionsY=6)[0])
    mesh.translateX.set(5)
    api.bindMeshToDeformer(str(mesh), [str(arm.socket)])
    arm.meshPoints = lambda: [tuple(p) for p in TendrixScriptUtils.meshWorldPoints(mesh.getShape())]
    return arm


def _turnJoints(arm, order, rotateAxis):
    for joint, rotation in ((arm.j0, (10, 20, 30)), (arm.j1, (-15, 25, 40))):
        joint.rotateOrder.set(order)
        joint.rotate.set(rotation)
        joint.rotateAxis.set(rotateAxis)


@pytest.mark.parametrize("useOverride", [True, False], ids=["override", "rotate"])
@pytest.mark.parametrize("rotateAxis", [(0, 0, 0), (20, -35, 50)], ids=["noAxis", "rotateAxis"])
@pytest.mark.parametrize("order", range(6), ids=ORDERS)
def test_making_a_system_moves_no_joint_and_no_mesh(boundArm, order, rotateAxis, useOverride):
    """The handle is made at the third joint: the solve gives each joint the rotation it has,
    which the solver reads in the joint's own rotate order, rotate axis included. A joint driven
    through `rotate` turns by its rotate axis first, so it takes the rotate values alone."""
    arm = boundArm
    _turnJoints(arm, order, rotateAxis)
    joints = (arm.j0, arm.j1, arm.j2)
    before, points = _matrices(joints), arm.meshPoints()
    ik.createIK(arm.j0, arm.j1, arm.j2, useOverride=useOverride)
    assert _farthest(_matrices(joints), before) <= 1e-9
    assert _farthest(arm.meshPoints(), points) <= 1e-9


@pytest.mark.parametrize("rotateAxis, useOverride", [((0, 0, 0), True), ((0, 0, 0), False), ((20, -35, 50), True),
                                                     ((-40, 10, 75), True), ((-40, 10, 75), False)],
                         ids=["override", "rotate", "rotateAxis", "otherRotateAxis", "rotateAxisOnRotate"])
@pytest.mark.parametrize("order", range(6), ids=ORDERS)
def test_an_unsolvable_system_leaves_the_joints_at_their_own_rotations(arm, order, rotateAxis, useOverride):
    """With the pole vector on the first joint the solver cannot compute: both joints stay where
    their own values put them, in their own rotate order and with their rotate axis."""
    _turnJoints(arm, order, rotateAxis)
    own = _matrices((arm.j0, arm.j1))
    handle, pole, solver = ik.createIK(arm.j0, arm.j1, arm.j2, useOverride=useOverride)
    pole.translate.set(cmds.xform(str(arm.j0), query=True, worldSpace=True, translation=True))
    assert _farthest(_matrices((arm.j0, arm.j1)), own) <= 1e-9


@pytest.mark.parametrize("useOverride", [True, False], ids=["override", "rotate"])
@pytest.mark.parametrize("order", [0, 2, 5], ids=["xyz", "zxy", "zyx"])
def test_a_solved_chain_with_a_rotate_axis_reaches_the_handle(boundArm, order, useOverride):
    arm = boundArm
    _turnJoints(arm, order, (20, -35, 50))
    handle, pole, solver = ik.createIK(arm.j0, arm.j1, arm.j2, useOverride=useOverride)
    target = (5, -4, 2)
    handle.translate.set(target)
    assert _farthest([worldPosition(arm.j2)], [target]) <= 1e-9


def _scene(arm):
    """What a hand-back must give again: the joints' and bones' world matrices, the mesh, and
    every override blend of the chain."""
    nodes = (arm.j0, arm.b0, arm.j1, arm.b1, arm.j2)
    return _matrices(nodes), arm.meshPoints(), [n.overrideBlend.get() for n in nodes if n.hasAttr("overrideBlend")]


def _assertSameScene(actual, expected):
    assert _farthest(actual[0], expected[0]) <= 1e-9
    assert _farthest(actual[1], expected[1]) <= 1e-9
    assert actual[2] == expected[2]


@pytest.mark.parametrize("deleted", ["handle", "pole", "solver", "deleteIK"])
@pytest.mark.parametrize("order", [0, 5], ids=["xyz", "zyx"])
def test_a_system_deleted_by_hand_hands_the_chain_back_and_undo_gives_the_system_back(boundArm, order, deleted):
    arm = boundArm
    _turnJoints(arm, order, (10, 0, -30))
    own = _scene(arm)
    handle, pole, solver = ik.createIK(arm.j0, arm.j1, arm.j2)
    solver.autostretch.set(1)
    handle.translate.set((7, -4, 2))
    posed = _scene(arm)
    assert _farthest(posed[0], own[0]) > 0.1
    if deleted == "deleteIK":
        ik.deleteIK(handle)
    else:
        cmds.delete(str(dict(handle=handle, pole=pole, solver=solver)[deleted]))
    assert not solver.exists() and not cmds.ls(type="orientConstraint")
    _assertSameScene(_scene(arm), own)
    # The chain is the rigger's again: its own rotate values pose it.
    arm.j0.rotateZ.set(arm.j0.rotateZ.get() + 10)
    assert _farthest(_matrices((arm.j2,)), own[0][4:]) > 0.1
    cmds.undo()
    cmds.undo()
    assert solver.exists()
    _assertSameScene(_scene(arm), posed)
    cmds.redo()
    assert not solver.exists()
    _assertSameScene(_scene(arm), own)
    cmds.undo()
    handle.translate.set((6, -3, 0))
    assert _close(worldPosition(arm.j2), (6, -3, 0))


def _plainChain():
    """Three plain transforms, bent at the second."""
    first = pm.createNode("transform")
    second = pm.createNode("transform", parent=str(first))
    second.translate.set((4, 0, 0))
    second.rotate.set((0, 0, 30))
    third = pm.createNode("transform", parent=str(second))
    third.translate.set((4, 0, 0))
    return first, second, third


@pytest.mark.parametrize("useOverride", [True, False], ids=["override", "rotate"])
@pytest.mark.parametrize("order", range(6), ids=ORDERS)
def test_plain_transforms_with_a_rotate_axis_do_not_move_when_a_system_is_made(arm, order, useOverride):
    """Plain transforms take the solver's rotate values either way (the arm fixture clears
    the scene after)."""
    chain = _plainChain()
    for node, rotation in zip(chain[:2], ((10, 20, 30), (-15, 25, 40))):
        node.rotateOrder.set(order)
        node.rotate.set(rotation)
        node.rotateAxis.set((20, -35, 50))
    before = _matrices(chain)
    ik.createIK(*chain, useOverride=useOverride)
    assert _farthest(_matrices(chain), before) <= 1e-9


@pytest.mark.parametrize("useOverride", [True, False], ids=["override", "rotate"])
@pytest.mark.parametrize("joints", ["tendrix", "plain"])
def test_undo_of_making_a_system_gives_every_rotation_back_exactly(arm, joints, useOverride):
    """The handle away from the third joint poses the chain at once; undo gives back every
    value the system drove, though the solver's values arrived through connections."""
    arm.b0.nextJointOrient.set((0, 0, -20))
    if joints == "plain":
        chain = _plainChain()
    else:
        chain = (arm.j0, arm.j1, arm.j2)
    chain[0].rotate.set((5, -10, 15))
    handle = pm.spaceLocator()
    handle.translate.set((3, 4, 1))
    nodes = chain + (arm.b0, arm.b1)
    attributes = ("rotate", "overrideRotation", "overrideBlend", "stretch", "overrideStretch")
    values = lambda: [cmds.getAttr("%s.%s" % (n, a)) for n in nodes for a in attributes if n.hasAttr(a)]  # noqa: E731
    before, matrices = values(), _matrices(chain)
    ik.createIK(*chain, ikHandle=handle, useOverride=useOverride)
    assert _farthest(_matrices(chain), matrices) > 0.1
    cmds.undo()
    assert values() == before and _matrices(chain) == matrices

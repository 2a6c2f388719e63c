"""IK systems on a chain: the end joint reaches the handle, the elbow bends toward the pole
vector, deletion gives the joints their own pose back, refusals change nothing."""
import math

import pytest
from maya import cmds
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
    elif case == "spline":
        kwargs["poleVector"] = arm.spline
    elif case == "unstretchable":
        # A plain transform with a translation between the joints cannot stretch.
        extra = pm.createNode("transform", parent=str(arm.b1))
        extra.translate.set((1, 0, 0))
        pm.parent(arm.j2, extra)
        kwargs["allowUnstretchableTransforms"] = False
    before = sorted(cmds.ls())
    with pytest.raises(error):
        ik.createIK(*args, **kwargs)
    assert sorted(cmds.ls()) == before


def test_delete_refuses_a_node_of_no_system(bentArm):
    with pytest.raises(TendrixBadArgumentsError):
        ik.deleteIK(bentArm.j0)


@pytest.mark.parametrize("useOverride", [True, False], ids=["override", "rotate"])
@pytest.mark.parametrize("order", range(6), ids=["xyz", "yzx", "zxy", "xzy", "yxz", "zyx"])
def test_an_unsolvable_system_leaves_the_joints_at_their_own_rotations(arm, order, useOverride):
    """With the pole vector on the first joint the solver cannot compute: both joints stay where
    their own rotate values put them, in their own rotate order."""
    for joint, rotation in ((arm.j0, (10, 20, 30)), (arm.j1, (-15, 25, 40))):
        joint.rotateOrder.set(order)
        joint.rotate.set(rotation)
    own = [cmds.getAttr("%s.worldMatrix[0]" % (j,)) for j in (arm.j0, arm.j1)]
    handle, pole, solver = ik.createIK(arm.j0, arm.j1, arm.j2, useOverride=useOverride)
    pole.translate.set(cmds.xform(str(arm.j0), query=True, worldSpace=True, translation=True))
    driven = [cmds.getAttr("%s.worldMatrix[0]" % (j,)) for j in (arm.j0, arm.j1)]
    assert max(abs(a - b) for m, n in zip(own, driven) for a, b in zip(m, n)) <= 1e-12

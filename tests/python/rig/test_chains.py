"""Chains built by the package modules evaluate: joint positions, the spline's CV list in chain
order, bone CVs, mid-chain joints, one undo step per edit, and refusals that change nothing."""
import math

import pytest
from maya import cmds
import pymel.core as pm

from Tendrixlib.scripts import connections, nodes
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

from rigfixtures import arm, plugin, worldPosition  # noqa: F401


def test_three_joint_arm_evaluates(arm):
    assert [worldPosition(j) for j in (arm.j0, arm.j1, arm.j2)] == [(0, 0, 0), (5, 0, 0), (10, 0, 0)]
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6)
    assert arm.splineCVs() == {0: arm.j0.nodeName(), 1: arm.j1.nodeName(), 2: arm.j2.nodeName()}
    assert [cmds.getAttr("%s.cvs[%d].cvIsJoint" % (arm.spline, i)) for i in range(3)] == [True] * 3
    assert connections.jointSocketSpline(arm.socket) == arm.spline
    # Each bone shape draws its bone's Bezier from the spline.
    for index, bone in enumerate((arm.b0, arm.b1)):
        source = cmds.listConnections("%s.beziers[0].controlPoint4" % (bone.getShape(),), s=True, d=False,
                                      plugs=True)
        assert source == ["%s.boneBezierList[%d].boneBeziers[0].boneControlPoint4" % (arm.spline, index)]


def test_bent_elbow_moves_the_spline(arm):
    arm.b0.nextJointOrient.set((0, 0, 90))
    assert worldPosition(arm.j2) == (5, 5, 0)
    assert arm.spline.arcLength.get() < 10 - 1e-3
    arm.b0.nextJointOrient.set((0, 0, 0))
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6)


def test_bone_cvs_keep_the_cv_list_in_chain_order(arm):
    first = connections.insertBoneCVFromJointOrBoneCV(arm.j0)
    assert worldPosition(first) == (2.5, 0, 0)
    second = connections.insertBoneCVFromJointOrBoneCV(first)
    assert worldPosition(second) == (3.75, 0, 0)
    before = connections.insertBoneCVFromJointOrBoneCV(arm.j0)
    assert worldPosition(before) == (1.25, 0, 0)
    order = [arm.j0, before, first, second, arm.j1, arm.j2]
    assert arm.splineCVs() == {i: n.nodeName() for i, n in enumerate(order)}
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6)
    # Every Bezier of the bone is drawn: one per stretch between its CVs.
    assert arm.b0.getShape().beziers.getArrayIndices() == [0, 1, 2, 3]

    connections.deleteBoneCV(first)
    order = [arm.j0, before, second, arm.j1, arm.j2]
    assert arm.splineCVs() == {i: n.nodeName() for i, n in enumerate(order)}
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6)
    assert arm.b0.getShape().beziers.getArrayIndices() == [0, 1, 2]



def test_a_bone_cv_stretches_with_its_bone(arm):
    cv = connections.insertBoneCVFromJointOrBoneCV(arm.j1)
    assert worldPosition(cv) == (7.5, 0, 0)
    arm.b1.stretch.set(2)
    assert worldPosition(cv) == (10, 0, 0) and worldPosition(arm.j2) == (15, 0, 0)
    assert math.isclose(arm.spline.arcLength.get(), 15, abs_tol=1e-6)


def test_joint_in_the_middle_of_a_chain(arm):
    bone, joint = connections.createJointInChain(arm.j0)
    bone.length.set(2)
    assert arm.b0.getParent() == joint and joint.getParent() == bone
    assert [worldPosition(j) for j in (joint, arm.j1, arm.j2)] == [(2, 0, 0), (7, 0, 0), (12, 0, 0)]
    assert arm.splineCVs() == {i: n.nodeName() for i, n in enumerate((arm.j0, joint, arm.j1, arm.j2))}
    assert math.isclose(arm.spline.arcLength.get(), 12, abs_tol=1e-6)


def _boneCVAfterJ0(arm):
    return connections.insertBoneCVFromJointOrBoneCV(arm.j0)


def _deleteBoneCV(arm):
    cv = connections.insertBoneCVFromJointOrBoneCV(arm.j1)
    connections.insertBoneCVFromJointOrBoneCV(cv)
    arm.snapshot = _scene(arm)
    connections.deleteBoneCV(cv)


def _scene(arm):
    return sorted(cmds.ls()), arm.splineCVs(), round(arm.spline.arcLength.get(), 6)


@pytest.mark.parametrize("edit", [
    _boneCVAfterJ0,
    _deleteBoneCV,
    lambda arm: connections.createJointInChain(arm.j0),
    lambda arm: connections.createJointInChain(arm.j2),
])
def test_each_edit_is_one_undo_step(arm, edit):
    arm.snapshot = _scene(arm)
    edit(arm)
    cmds.undo()
    assert _scene(arm) == arm.snapshot
    cmds.redo()
    assert _scene(arm) != arm.snapshot


@pytest.mark.parametrize("call, message", [
    (lambda arm: connections.createJointInChain(arm.b0), "%(b0)s is not a Tendrix joint"),
    (lambda arm: connections.insertBoneCVFromJointOrBoneCV(arm.b0), "%(b0)s is not a Tendrix joint or bone CV"),
    (lambda arm: connections.insertBoneCVFromJointOrBoneCV(arm.j2), "%(j2)s is the last joint of its chain"),
    (lambda arm: connections.deleteBoneCV(arm.j1), "%(j1)s is not a Tendrix bone CV"),
    (lambda arm: connections.createTendrixSplineForChain(arm.j0), "%(j0)s is not a Tendrix joint socket"),
    (lambda arm: nodes.createJoint(parent=arm.j0), "%(j0)s is not a TendrixJointSocket or TendrixBone"),
    (lambda arm: nodes.createJointSocket(parent=arm.spline), "%(spline)s is not a transform"),
])
def test_refusals_change_nothing(arm, call, message):
    before = sorted(cmds.ls())
    with pytest.raises(TendrixBadArgumentsError) as raised:
        call(arm)
    names = {k: getattr(arm, k).nodeName() for k in ("b0", "j0", "j1", "j2", "spline")}
    assert str(raised.value) == message % names
    assert sorted(cmds.ls()) == before


@pytest.mark.parametrize("which, remaining, positions, arcLength", [
    ("j1", ("j0", "j2"), [(0, 0, 0), (10, 0, 0)], 10),
    ("j0", ("j1", "j2"), [(5, 0, 0), (10, 0, 0)], 5),
    ("j2", ("j0", "j1"), [(0, 0, 0), (5, 0, 0)], 5),
])
def test_deleting_a_joint_keeps_the_rest_in_place(arm, which, remaining, positions, arcLength):
    connections.insertBoneCVFromJointOrBoneCV(arm.j0)
    connections.insertBoneCVFromJointOrBoneCV(arm.j1)
    before = _scene(arm)
    connections.deleteJointInChain(getattr(arm, which))
    cmds.undo()
    assert _scene(arm) == before
    connections.deleteJointInChain(getattr(arm, which))
    joints = [getattr(arm, name) for name in remaining]
    assert [j for j, b in connections.chainJoints(arm.socket)] == joints
    assert [worldPosition(j) for j in joints] == positions
    assert math.isclose(arm.spline.arcLength.get(), arcLength, abs_tol=1e-6)
    # One bone CV is left on the one bone left, and the CV list has no gap.
    cvs = connections.chainCVs(arm.socket)
    assert len(cvs) == 3 and list(arm.splineCVs()) == [0, 1, 2]


def test_the_only_joint_is_not_deleted(arm):
    connections.deleteJointInChain(arm.j2)
    connections.deleteJointInChain(arm.j1)
    with pytest.raises(TendrixBadArgumentsError):
        connections.deleteJointInChain(arm.j0)
    assert arm.j0.exists()


def test_a_duplicated_chain_is_independent_with_its_own_spline(arm):
    from Tendrixlib.scripts import mirror
    connections.insertBoneCVFromJointOrBoneCV(arm.j0)
    inner = nodes.createJointSocket(parent=arm.j1)
    nodes.createJoint(parent=inner)
    connections.createTendrixSplineForChain(inner)
    before = sorted(cmds.ls())
    sockets = mirror.duplicateHierarchyAndSetUpSplines(arm.socket)
    cmds.undo()
    assert sorted(cmds.ls()) == before
    sockets = mirror.duplicateHierarchyAndSetUpSplines(arm.socket)
    assert len(sockets) == 2 and mirror.getTopLevelNodes(sockets) == [sockets[0]]
    copy = sockets[0]
    spline = connections.jointSocketSpline(copy)
    assert spline not in (None, arm.spline) and connections.jointSocketSpline(sockets[1]) is not None
    assert math.isclose(spline.arcLength.get(), 10, abs_tol=1e-6)
    copy.translate.set((0, 3, 0))
    joints = [j for j, b in connections.chainJoints(copy)]
    assert worldPosition(joints[2]) == (10, 3, 0) and worldPosition(arm.j2) == (10, 0, 0)
    # Bending the copy leaves the original alone.
    joints_bones = connections.chainJoints(copy)
    joints_bones[0][1].nextJointOrient.set((0, 0, 90))
    assert spline.arcLength.get() < 10 - 1e-3
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6)
    # The copied bone CV stretches with its copied bone.
    joints_bones[0][1].stretch.set(2)
    cv = connections.boneCVsOfJoint(joints[0])[0]
    assert worldPosition(cv) == (5, 3, 0)

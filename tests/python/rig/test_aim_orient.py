"""Aim handles and orients turn the joint; their deletions give the joint its own rotation
back; refusals change nothing; each edit is one undo step."""
import pytest
from maya import cmds
import pymel.core as pm

from Tendrixlib.pxlib import miscutils
from Tendrixlib.scripts import aim, autoRig
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError, TendrixMayaPluginNotFoundError

from rigfixtures import arm, plugin, worldPosition  # noqa: F401


@pytest.mark.parametrize("upVector", [False, True])
def test_an_aim_handle_turns_the_bone_toward_it(arm, upVector):
    constraints = cmds.ls(type="aimConstraint")
    handle, up = aim.createTendrixAimFromJoint(arm.j1, upVector)
    assert (up is not None) == upVector
    assert worldPosition(handle) == (5, 0, 0) and worldPosition(arm.j1) == (5, 0, 0)
    handle.translate.set((0, 8, 0))
    assert worldPosition(arm.j1) == (0, 5, 0) and worldPosition(arm.j2) == (0, 10, 0)
    aim.deleteTendrixAimHandle(handle)
    assert not handle.exists() and (up is None or not up.exists())
    assert worldPosition(arm.j2) == (10, 0, 0) and cmds.ls(type="aimConstraint") == constraints


def test_an_orient_gives_the_joint_the_drivers_world_orientation(arm):
    mults = cmds.ls(type="multMatrix")
    driver = pm.spaceLocator()
    driver.rotate.set((0, 0, 90))
    assert autoRig.createTendrixOrient(driver, arm.j1) == (driver, arm.j1)
    assert worldPosition(arm.j2) == (5, 5, 0)
    # World orientation: turning the joint's parent leaves the joint's bone as the driver has it.
    arm.b0.nextJointOrient.set((0, 0, 45))
    assert worldPosition(arm.j2)[0] == pytest.approx(worldPosition(arm.j1)[0])
    autoRig.deleteTendrixOrient(arm.j1)
    arm.b0.nextJointOrient.set((0, 0, 0))
    assert worldPosition(arm.j2) == (10, 0, 0) and cmds.ls(type="multMatrix") == mults


@pytest.mark.parametrize("make", [
    lambda arm: aim.createTendrixAimFromJoint(arm.j2, True),
    lambda arm: autoRig.createTendrixOrient(pm.spaceLocator(), arm.j1),
])
def test_making_and_deleting_are_one_undo_step_each(arm, make):
    def system():
        return cmds.ls(type="aimConstraint") + cmds.ls(type="multMatrix") + cmds.ls(type="decomposeMatrix")

    before, made = sorted(cmds.ls()), system()
    make(arm)
    cmds.undo()
    # A locator made before the call stays; nothing of the system does.
    assert set(before) <= set(cmds.ls()) and system() == made


@pytest.mark.parametrize("call", [
    lambda arm: aim.createTendrixAimFromJoint(arm.j0),  # no bone above the first joint
    lambda arm: aim.createTendrixAimFromJoint(arm.b0),
    lambda arm: aim.deleteTendrixAimHandle(arm.j1),
    lambda arm: autoRig.createTendrixOrient(arm.spline, arm.j1),
    lambda arm: autoRig.createTendrixOrient(arm.j0, arm.b0),
    lambda arm: autoRig.deleteTendrixOrient(arm.j1),
])
def test_refusals_change_nothing(arm, call):
    before = sorted(cmds.ls())
    with pytest.raises(TendrixBadArgumentsError):
        call(arm)
    assert sorted(cmds.ls()) == before


def test_a_host_plugin_that_cannot_be_loaded_is_reported(arm):
    with pytest.raises(TendrixMayaPluginNotFoundError):
        miscutils.ensureMayaPlugin("noSuchPlugin")


def _aimScene(arm):
    return [cmds.getAttr("%s.worldMatrix[0]" % (j,)) for j in (arm.j0, arm.j1, arm.j2)], sorted(cmds.ls())


@pytest.mark.parametrize("given", ["handle", "up", "buffer", "constraint", "handleGoneByHand"])
def test_any_node_of_an_aim_system_deletes_the_system_and_hands_the_joint_back(arm, given):
    own = _aimScene(arm)
    handle, up = aim.createTendrixAimFromJoint(arm.j1, True)
    constraint = pm.PyNode(cmds.ls(type="aimConstraint")[-1])
    buffer = arm.j0.overrideRotation.inputs()[0]
    handle.translate.set((0, 8, 0))
    aimed = _aimScene(arm)
    if given == "handleGoneByHand":
        # What the host's delete left: the buffer and its constraint, still turning the joint.
        cmds.delete(str(handle))
    node = dict(handle=handle, up=up, buffer=buffer, constraint=constraint, handleGoneByHand=buffer)[given]
    aim.deleteTendrixAimHandle(node)
    # An up vector whose handle was deleted by hand aims at nothing: it is the rigger's locator.
    left = [buffer.name()] + ([up.name(), up.getShape().name()] if given == "handleGoneByHand" else [])
    assert not any(n.exists() for n in (handle, constraint)) and buffer.exists()
    assert arm.j0.overrideBlend.get() == 0 and not arm.j0.overrideRotation.inputs()
    assert _aimScene(arm)[0] == own[0] and sorted(cmds.ls()) == sorted(own[1] + left)
    # The joint can take an aim again.
    aim.createTendrixAimFromJoint(arm.j1)
    cmds.undo()
    cmds.undo()
    if given != "handleGoneByHand":
        assert _aimScene(arm) == aimed


@pytest.mark.parametrize("node", ["locatorShape", "plainLocator", "boneShape"])
def test_a_node_of_no_aim_system_is_refused_and_nothing_changes(arm, node):
    aim.createTendrixAimFromJoint(arm.j1)
    given = dict(locatorShape=lambda: pm.spaceLocator().getShape(), plainLocator=pm.spaceLocator,
                 boneShape=lambda: arm.b0.getShape())[node]()
    before = sorted(cmds.ls()), [cmds.getAttr("%s.worldMatrix[0]" % (j,)) for j in (arm.j1, arm.j2)]
    with pytest.raises(TendrixBadArgumentsError, match=str(given.nodeName())):
        aim.deleteTendrixAimHandle(given)
    assert (sorted(cmds.ls()), [cmds.getAttr("%s.worldMatrix[0]" % (j,)) for j in (arm.j1, arm.j2)]) == before


@pytest.mark.parametrize("deleted", ["handle", "buffer"])
@pytest.mark.parametrize("upVector", [False, True])
def test_an_aim_deleted_by_hand_hands_the_joint_back_and_undo_gives_the_aim_back(arm, upVector, deleted):
    own = _aimScene(arm)[0]
    handle, up = aim.createTendrixAimFromJoint(arm.j1, upVector)
    buffer = arm.j0.overrideRotation.inputs()[0]
    handle.translate.set((0, 8, 0))
    aimed = _aimScene(arm)
    cmds.delete(str(dict(handle=handle, buffer=buffer)[deleted]))
    assert arm.j0.overrideBlend.get() == 0 and _aimScene(arm)[0] == own
    cmds.undo()
    assert _aimScene(arm) == aimed
    cmds.redo()
    assert arm.j0.overrideBlend.get() == 0 and _aimScene(arm)[0] == own
    cmds.undo()
    handle.translate.set((0, -8, 0))
    assert worldPosition(arm.j1) == (0, -5, 0)
    cmds.delete(str(dict(handle=handle, buffer=buffer)[deleted]))
    # What is left of the system goes through any node of it, and the joint takes a new aim.
    aim.deleteTendrixAimHandle(dict(handle=buffer, buffer=handle)[deleted])
    assert not arm.j0.overrideRotation.inputs() and arm.j0.overrideBlend.get() == 0
    aim.createTendrixAimFromJoint(arm.j1)

"""Rebinding a chain: the pose it is in becomes the bind spline's shape, found through the same
connections by every caller, in one undo step."""
import math

from maya import cmds

from Tendrixlib.scripts import TendrixScriptUtils, fields, userRebind

from rigfixtures import arm, plugin  # noqa: F401


def test_rebind_takes_the_current_pose_in_one_undo_step(arm):
    assert TendrixScriptUtils.correspondingBindSpline(arm.spline) is None
    bind = fields.bindSpline(arm.socket)
    assert TendrixScriptUtils.correspondingBindSpline(arm.spline) == bind
    assert TendrixScriptUtils.correspondingBindSpline(str(arm.spline)) == bind
    arm.b0.nextJointOrient.set((0, 0, 90))
    bent = arm.spline.arcLength.get()
    assert not math.isclose(bind.arcLength.get(), bent, abs_tol=1e-3)

    userRebind.rebindDeformFieldInfluence(arm.spline, bind)
    assert math.isclose(bind.arcLength.get(), bent, abs_tol=1e-6)
    # The bind spline keeps its values, not links to the chain.
    assert not cmds.listConnections("%s.cvs" % (bind,), s=True, d=False)
    arm.b0.nextJointOrient.set((0, 0, 0))
    assert math.isclose(bind.arcLength.get(), bent, abs_tol=1e-6)

    cmds.undo()  # the straightening
    cmds.undo()  # the rebind
    assert math.isclose(bind.arcLength.get(), 10, abs_tol=1e-6)

"""A chain's bind spline and deform fields: made once, found again through their connections,
the bind spline keeps the pose it was made in, and making them is one undo step."""
import math

from maya import cmds

from Tendrixlib.scripts import fields
from Tendrixlib.scripts.exceptions import TendrixNoSplineError

import pytest

from rigfixtures import arm, plugin  # noqa: F401


def test_fields_are_made_once_and_found_again(arm):
    assert fields.bindSpline(arm.socket, create=False) is None
    assert fields.currentField(arm.socket, create=False) is None
    current, bind, field, bindField = fields.ensureChainFields(arm.socket)
    assert current == arm.spline and bind != arm.spline
    assert fields.ensureChainFields(arm.socket) == (current, bind, field, bindField)
    assert fields.bindSpline(arm.socket) == bind and fields.correspondingBindSpline(current) == bind
    assert fields.currentField(arm.socket) == field and fields.bindField(arm.socket) == bindField
    assert fields.jointSocketOfSpline(current) == arm.socket
    assert bindField.isBind.get() and not field.isBind.get()
    # Both fields take the socket's settings.
    arm.socket.radialSamples.set(12)
    assert field.radialSamples.get() == 12 and bindField.radialSamples.get() == 12


def test_the_bind_spline_keeps_its_pose(arm):
    bind = fields.bindSpline(arm.socket)
    arm.b0.nextJointOrient.set((0, 0, 90))
    assert arm.spline.arcLength.get() < 10 - 1e-3
    assert math.isclose(bind.arcLength.get(), 10, abs_tol=1e-6)
    assert not cmds.listConnections("%s.cvs" % (bind,), s=True, d=False)
    # Taking the current pose as the bind pose.
    fields.copyCurrentPoseToBindSpline(arm.socket)
    assert math.isclose(bind.arcLength.get(), arm.spline.arcLength.get(), abs_tol=1e-6)


def test_making_the_fields_is_one_undo_step(arm):
    before = sorted(cmds.ls())
    fields.ensureChainFields(arm.socket)
    cmds.undo()
    assert sorted(cmds.ls()) == before


def test_a_spline_that_follows_no_chain_is_refused(arm):
    bind = fields.bindSpline(arm.socket)
    with pytest.raises(TendrixNoSplineError):
        fields.jointSocketOfSpline(bind)

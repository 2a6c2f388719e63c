"""A chain's bind spline and deform fields: made once, found again through their connections,
the bind spline keeps the pose it was made in, and making them is one undo step."""
import math

from maya import cmds

from Tendrixlib.scripts import connections, fields, plugs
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


_MATRIX = [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 2.0, 3.0, 4.0, 1.0]
_SIXTEEN = [0.25 * i for i in range(16)]


@pytest.mark.parametrize("owner, attribute, value", [
    # Matrices, as getAttr gives them: 16 numbers.
    ("bindSpline", "cvs[0].cvMatrix", _MATRIX),
    ("bindSpline", "jointSocketWorldMatrix", _MATRIX),
    # A double array of 16 numbers is no matrix, nor one of another length.
    ("bindField", "bindData", _SIXTEEN),
    ("bindField", "bindData", [0.0, 0.5, 1.0]),
    # A numeric compound as a list of one tuple, and single values.
    ("socket", "translate", [(1.0, 2.0, 3.0)]),
    ("bindSpline", "cvs[0].cvRadius", 0.75),
    ("bindSpline", "cvs[0].cvIsJoint", False),
    ("bindSpline", "cvs[0].cvAxis", 2),
])
def test_a_plug_takes_back_the_value_getAttr_gave_by_its_attributes_type(arm, owner, attribute, value):
    owners = {"bindSpline": lambda: fields.bindSpline(arm.socket),
              "bindField": lambda: fields.bindField(arm.socket),
              "socket": lambda: arm.socket}
    plug = "%s.%s" % (owners[owner](), attribute)
    plugs.setPlugValue(plug, value)
    assert cmds.getAttr(plug) == value
    # Straight back from getAttr, too.
    plugs.setPlugValue(plug, cmds.getAttr(plug))
    assert cmds.getAttr(plug) == value


def test_a_matrix_of_another_length_is_refused_and_changes_nothing(arm):
    plug = "%s.jointSocketWorldMatrix" % (fields.bindSpline(arm.socket),)
    before = cmds.getAttr(plug)
    with pytest.raises(RuntimeError):
        plugs.setPlugValue(plug, _SIXTEEN[:15])
    assert cmds.getAttr(plug) == before


@pytest.mark.parametrize("grown", [False, True])
def test_taking_the_current_pose_as_the_bind_pose_is_one_undo_step(arm, grown):
    bind = fields.bindSpline(arm.socket)

    def bindCVs():
        return {index: [cmds.getAttr("%s.cvs[%d].%s" % (bind, index, child)) for child in ("cvMatrix", "cvRadius")]
                for index in bind.cvs.getArrayIndices()}

    before = bindCVs()
    arm.b0.nextJointOrient.set((0, 0, 90))
    if grown:
        connections.createJointInChain(arm.j2)
    fields.copyCurrentPoseToBindSpline(arm.socket)
    assert bindCVs() != before
    cmds.undo()
    assert bindCVs() == before

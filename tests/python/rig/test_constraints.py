"""Transforms under the two chain constraints follow the chain when it bends; refusals leave
the scene as it was; making a constraint is one undo step."""
import pytest
from maya import cmds
import pymel.core as pm

from Tendrixlib.scripts import fieldConstraint, splineConstraint
from Tendrixlib.scripts.exceptions import (TendrixBadArgumentsError, TendrixNoSplineError,
                                           TendrixUnbindableInfluenceError)
from Tendrixlib.scripts import nodes, connections

from rigfixtures import arm, plugin, worldPosition  # noqa: F401

MODULES = [fieldConstraint, splineConstraint]


def _locatorAt(position):
    locator = pm.spaceLocator()
    locator.translate.set(position)
    return locator


def _close(a, b, tolerance=1e-3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


@pytest.mark.parametrize("module", MODULES)
def test_a_constrained_transform_follows_the_bending_chain(arm, module):
    locator = _locatorAt((7.5, 0, 0))
    constraint = module.createConstraintFromJointSocketAndTransform(arm.socket, locator)
    assert constraint.getParent() == locator
    assert _close(worldPosition(locator), (7.5, 0, 0))
    # Turning the elbow a quarter turn carries the point on the forearm round with it.
    arm.b0.nextJointOrient.set((0, 0, 90))
    assert worldPosition(arm.j2) == (5, 5, 0)
    moved = worldPosition(locator)
    assert abs(moved[0] - 5) < 0.5 and 1.5 < moved[1] < 3.5, moved
    arm.b0.nextJointOrient.set((0, 0, 0))
    assert _close(worldPosition(locator), (7.5, 0, 0))


@pytest.mark.parametrize("module", MODULES)
def test_making_a_constraint_is_one_undo_step(arm, module):
    locator = _locatorAt((2, 0, 0))
    before = sorted(cmds.ls())
    module.createConstraintFromJointSocketAndTransform(arm.socket, locator)
    cmds.undo()
    assert sorted(cmds.ls()) == before
    assert not cmds.listConnections("%s.translate" % (locator,), s=True, d=False)


@pytest.mark.parametrize("module, case, error", [
    (fieldConstraint, "socketIsAJoint", TendrixBadArgumentsError),
    (splineConstraint, "socketIsAJoint", TendrixBadArgumentsError),
    (fieldConstraint, "transformIsTheSpline", TendrixBadArgumentsError),
    (splineConstraint, "driven", TendrixBadArgumentsError),
    (fieldConstraint, "oneJoint", TendrixUnbindableInfluenceError),
    (splineConstraint, "oneJoint", TendrixNoSplineError),
])
def test_refusals_change_nothing(arm, module, case, error):
    locator = _locatorAt((2, 0, 0))
    socket = arm.socket
    if case == "driven":
        module.createConstraintFromJointSocketAndTransform(arm.socket, locator)
    if case == "oneJoint":
        socket = nodes.createJointSocket()
        nodes.createJoint(parent=socket)
        connections.createTendrixSplineForChain(socket)
    target = {"socketIsAJoint": (arm.j0, locator), "transformIsTheSpline": (socket, arm.spline)}.get(
        case, (socket, locator))
    before = sorted(cmds.ls())
    with pytest.raises(error):
        module.createConstraintFromJointSocketAndTransform(*target)
    assert sorted(cmds.ls()) == before

"""Scenes built through the scripting API for its binding and weight tests: an arm (a chain of
three joints along +X) with a cylinder around it, and a mesh symmetric about x = 0 between two
transforms named as a left/right pair."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


class Arm(object):
    """The chain socket "arm" at the origin with joints at x = 0, 5 and 10, a cylinder "limb"
    (radius 0.5) along it, and a locator "handle" near the wrist, nothing bound yet."""

    def __init__(self, cmds):
        import pymel.core as pm
        import Tendrixlib.scriptdesk.api as api

        self.socket, self.shoulder = api.createJointSocketAndJoint(jointSocketName="arm", jointName="shoulder")
        self.elbow, self.upperBone = api.createJointInChain(self.shoulder, boneLength=5.0, jointName="elbow")
        self.wrist, self.foreBone = api.createJointInChain(self.elbow, boneLength=5.0, jointName="wrist")
        cmds.polyCylinder(n="limb", r=0.5, h=10, sx=8, sy=10, ax=(1, 0, 0))
        cmds.setAttr("limb.translateX", 5.0)
        self.mesh = pm.PyNode("limbShape")
        self.handle = pm.PyNode(cmds.spaceLocator(n="handle")[0])
        self.handle.translate.set((9.0, 1.0, 0.0))

    def bendElbow(self, degrees):
        """Turns the forearm about the elbow's z axis."""
        self.upperBone.nextJointOrient.set((0, 0, degrees))

    def points(self):
        from Tendrixlib.scripts import TendrixScriptUtils
        return TendrixScriptUtils.meshWorldPoints(self.mesh)


@pytest.fixture
def arm(scene):
    return Arm(scene)


@pytest.fixture
def bound(arm):
    """The arm with the limb bound to the chain alone."""
    import Tendrixlib.scriptdesk.api as api

    arm.deformer = api.bindMeshToDeformer("limb", [arm.socket])
    return arm


@pytest.fixture
def pair(scene):
    """A cylinder "body" along X, symmetric about x = 0, bound to "left_arm" at x = 2 and
    "right_arm" at x = -2, and an identical cylinder "twin" bound to the same two."""
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    for name, x in (("left_arm", 2.0), ("right_arm", -2.0)):
        cmds.createNode("transform", n=name)
        cmds.setAttr(name + ".translateX", x)
    for name in ("body", "twin"):
        cmds.polyCylinder(n=name, r=0.5, h=4, sx=6, sy=4, ax=(1, 0, 0))
        api.bindMeshToDeformer(name, ["left_arm", "right_arm"])
    return cmds


def weightsOf(mesh):
    import Tendrixlib.scriptdesk.api as api
    return api.getWeightsUsingInfluenceIndices(mesh)


def assertRowsSumToOne(weights):
    for v, row in weights.items():
        assert sum(row.values()) == pytest.approx(1.0), v


def flatRows(weights):
    """A weight query's keys and its weights as one flat list, for approximate comparison."""
    return [(v, list(row)) for v, row in weights.items()], [w for row in weights.values() for w in row.values()]


def assertSameWeights(actual, expected):
    actualKeys, actualValues = flatRows(actual)
    expectedKeys, expectedValues = flatRows(expected)
    assert actualKeys == expectedKeys
    assert actualValues == pytest.approx(expectedValues)

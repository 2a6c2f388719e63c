"""Helpers of the scripting API tests: the API module, a three-joint arm built through it, world
positions, the scene as a set of node names, and a node given in each form the API takes.
Test modules import the fixtures they use from here."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


def api():
    import Tendrixlib.scriptdesk  # noqa: F401 (the package imports its module)
    import sys
    return sys.modules["Tendrixlib.scriptdesk.api"]


def worldPosition(node):
    from maya import cmds
    return tuple(round(v, 4) for v in cmds.xform(str(node), query=True, worldSpace=True, translation=True))


def close(a, b, tolerance=1e-3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def sceneNodes():
    from maya import cmds
    return sorted(cmds.ls())


def assertRefusedLeavingNothing(arm, call, errorName, message, nodeKeys):
    """The call raises the named exception with the message (a text formatted with the names of
    the arm's nodes under nodeKeys, or a compiled pattern) and the scene keeps its nodes."""
    from Tendrixlib.scripts import exceptions
    names = dict((k, getattr(arm, k).nodeName()) for k in nodeKeys)
    before = sceneNodes()
    with pytest.raises(getattr(exceptions, errorName)) as caught:
        call(arm)
    if isinstance(message, str):
        assert str(caught.value) == message % names
    else:
        assert message.fullmatch(str(caught.value)), str(caught.value)
    assert sceneNodes() == before


def spline(socket):
    from Tendrixlib.scripts import connections
    return connections.jointSocketSpline(socket)


class Arm(object):
    """A chain along +X built through the API: joints at 0, 5 and 10, bones of 5."""

    def __init__(self):
        sd = api()
        self.socket, self.j0 = sd.createJointSocketAndJoint()
        self.j1, self.b0 = sd.createJointInChain(self.j0, 5)
        self.j2, self.b1 = sd.createJointInChain(self.j1, 5)
        self.spline = spline(self.socket)

    def positions(self):
        return [worldPosition(j) for j in (self.j0, self.j1, self.j2)]


@pytest.fixture
def arm(scene):
    return Arm()


# A node handed over as each kind of value the API turns into a PyMEL node.
def asName(node):
    return node.longName() if hasattr(node, "longName") else node.name()


def asPyNode(node):
    return node


def asMObject1(node):
    import maya.OpenMaya as om
    selection = om.MSelectionList()
    selection.add(asName(node))
    obj = om.MObject()
    selection.getDependNode(0, obj)
    return obj


def asMObject2(node):
    import maya.api.OpenMaya as om2
    selection = om2.MSelectionList()
    selection.add(asName(node))
    return selection.getDependNode(0)


NODE_FORMS = [asName, asPyNode, asMObject1, asMObject2]

"""Fixtures and helpers of the rig module tests: a host session in this process with the
plug-in loaded, world positions, and an arm built by the package modules. Test modules import
the fixtures they use from here (a conftest.py here would shadow the one above it for modules
that import from it)."""
import pytest

import maya.standalone

maya.standalone.initialize()

from maya import cmds  # noqa: E402

from Tendrixlib.scripts import connections, nodes  # noqa: E402
from Tendrixlib.scripts.constants import PLUGIN_NAME  # noqa: E402


def worldPosition(node):
    return tuple(round(v, 6) for v in cmds.xform(str(node), q=True, ws=True, t=True))


class Arm(object):
    """A chain along +X: joints at 0, 5 and 10, its spline, and the two bones."""

    def __init__(self):
        self.socket = nodes.createJointSocket()
        self.j0 = nodes.createJoint(parent=self.socket)
        self.spline = connections.createTendrixSplineForChain(self.socket)
        self.b0, self.j1 = connections.createJointInChain(self.j0)
        self.b0.length.set(5)
        self.b1, self.j2 = connections.createJointInChain(self.j1)
        self.b1.length.set(5)

    def splineCVs(self):
        """The nodes that feed the spline's CV list, by element index."""
        result = {}
        for index in self.spline.cvs.getArrayIndices():
            sources = cmds.listConnections("%s.cvs[%d].cvMatrix" % (self.spline, index), s=True, d=False) or []
            result[index] = sources[0] if sources else None
        return result


@pytest.fixture(autouse=True)
def plugin():
    if not cmds.pluginInfo(PLUGIN_NAME, q=True, loaded=True):
        cmds.loadPlugin(PLUGIN_NAME)


@pytest.fixture
def arm():
    before = set(cmds.ls())
    made = Arm()
    yield made
    leftovers = [n for n in cmds.ls() if n not in before and cmds.objExists(n)]
    roots = [n for n in leftovers if not cmds.listRelatives(n, parent=True)]
    if roots:
        cmds.delete(*roots)

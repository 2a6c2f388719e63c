"""Helpers of the rig module tests: world positions, and an arm built by the package modules."""
from maya import cmds

from Tendrixlib.scripts import connections, nodes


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

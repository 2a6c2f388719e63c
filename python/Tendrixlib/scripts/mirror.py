"""Copies of joint chains."""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.scripts import connections
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError


def duplicateHierarchyAndSetUpSplines(socket):
    """Duplicates the joint socket with its chain and every chain below it, wires each copied
    chain and gives it its own spline. Returns the new joint sockets, the copy of `socket`
    first."""
    if not nodeIds.isJointSocket(socket):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint socket" % (socket,))
    # Refuse a badly connected chain before anything is copied.
    connections.chainJoints(socket)
    with pm.UndoChunk():
        root = pm.PyNode(cmds.duplicate(str(socket))[0])
        below = cmds.listRelatives(str(root), allDescendents=True, fullPath=True,
                                   type=nodeIds.JOINT_SOCKET) or []
        sockets = [root] + [pm.PyNode(n) for n in reversed(below)]
        for copy in sockets:
            connections.wireChainNodes(copy)
            connections.createTendrixSplineForChain(copy)
        return sockets


def getTopLevelNodes(nodes):
    """The nodes none of whose ancestors is among them, in their order."""
    chosen = set(n.longName() for n in nodes)
    top = []
    for node in nodes:
        parent = node.getParent()
        while parent is not None and parent.longName() not in chosen:
            parent = parent.getParent()
        if parent is None:
            top.append(node)
    return top

"""Copies of joint chains."""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.scripts import connections, plugs
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError


def duplicateHierarchyAndSetUpSplines(socket):
    """Duplicates the joint socket with its chain and every chain below it, wires each copied
    chain and gives it its own spline. Returns the new joint sockets, the copy of `socket`
    first.

    No IK system, aim, orient or constraint comes along (see _dropCopiedSystems): a chain one of
    them drives is copied in its own pose, not in the driven pose the original shows."""
    if not nodeIds.isJointSocket(socket):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint socket" % (socket,))
    # Refuse a badly connected chain, or one whose bone axis is none of its six values, before
    # anything is copied.
    below = cmds.listRelatives(str(socket), allDescendents=True, fullPath=True, type=nodeIds.JOINT_SOCKET) or []
    chains = [socket] + [pm.PyNode(n) for n in below]
    for chain in chains:
        connections.chainJoints(chain)
        connections.boneAxisVector(chain)
    # The copy keeps the original's locks but none of its connections: refuse what the copy's
    # wiring would then write into a locked plug, before anything is copied.
    plugs.checkUnlocked(_copyWrites(socket, chains))
    with pm.UndoChunk():
        root = pm.PyNode(cmds.duplicate(str(socket))[0])
        below = cmds.listRelatives(str(root), allDescendents=True, fullPath=True,
                                   type=nodeIds.JOINT_SOCKET) or []
        sockets = [root] + [pm.PyNode(n) for n in reversed(below)]
        _dropCopiedSystems(root)
        for copy in sockets:
            connections.wireChainNodes(copy)
            connections.createTendrixSplineForChain(copy)
        return sockets


# The override each rig node blends in, and what drives it in an IK, aim or orient system.
_OVERRIDES = ((nodeIds.JOINT, "overrideRotation"), (nodeIds.BONE, "overrideStretch"))


def _copyWrites(socket, chains):
    """The plugs of the original whose counterparts in a copy are wired or set: each bone's
    axis and shape, its bone CV sockets' axis and stretch, and the override blend that
    _dropCopiedSystems turns off."""
    written = []
    for chain in chains:
        for joint, bone in connections.chainJoints(chain):
            if bone is None:
                continue
            written += [bone.boneAxis, "%s.beziers" % (bone.getShape(),)]
            for cvSocket in connections._childrenOfType(joint, nodeIds.BONE_CV_SOCKET):
                written += [cvSocket.boneAxis, cvSocket.boneStretch]
    for typeName, _ in _OVERRIDES:
        for node in cmds.listRelatives(str(socket), allDescendents=True, fullPath=True, type=typeName) or []:
            if cmds.getAttr(node + ".overrideBlend") != 0:
                written.append(node + ".overrideBlend")
    return written


def _dropCopiedSystems(root):
    """A copy takes no IK system, aim, orient or constraint along: the constraint nodes copied
    below it have lost their targets and go, and an override that nothing drives any more stops
    blending, so the copy holds its own pose instead of a frozen one."""
    below = cmds.listRelatives(str(root), allDescendents=True, fullPath=True) or []
    constraints = [n for n in below if cmds.nodeType(n).endswith("Constraint")]
    if constraints:
        cmds.delete(*constraints)
    for typeName, override in _OVERRIDES:
        for node in cmds.listRelatives(str(root), allDescendents=True, fullPath=True, type=typeName) or []:
            driven = cmds.listConnections("%s.%s" % (node, override), source=True, destination=False)
            if not driven and cmds.getAttr(node + ".overrideBlend") != 0:
                cmds.setAttr(node + ".overrideBlend", 0)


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

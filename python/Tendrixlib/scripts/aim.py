"""Aim handles: a locator at a Tendrix joint that the joint before its bone aims at, so the
bone points at the handle wherever it goes.

A buffer transform beside the aiming joint (same parent, same place) is turned by a host
aimConstraint to the handle (aim along the chain's bone axis; with an up vector locator, its
up axis toward it); the buffer's rotation drives the aiming joint's override rotation at full
blend. The constraint lives below the handle, so that deleting the handle by hand takes it
along, and the joint, which watches what drives its override, gets its own rotation back; so
does deleting the buffer. The buffer stays when deleteTendrixAimHandle deletes the system.
"""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.pxlib.miscutils import ensureMayaPlugin, isTransform
from Tendrixlib.scripts import connections, plugs
from Tendrixlib.scripts.autoRig import MATRIX_NODES_PLUGIN
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError, TendrixDegenerateSceneGraphError

_UP_DISTANCE = 5.0


def _worldPosition(node):
    return cmds.xform(str(node), query=True, worldSpace=True, translation=True)


def _upAxis(axis):
    """An axis at right angles to the bone axis, for the aim's up vector."""
    return (0, 1, 0) if abs(axis[1]) < 0.5 else (0, 0, 1)


def createTendrixAimFromJoint(joint, upVector=False):
    """Creates the aim handle of a TendrixJoint that has a TendrixBone above it, and an up
    vector locator when `upVector` is true; returns (aim handle, up vector or None).

    Raises TendrixBadArgumentsError for any other node or a joint before whose bone the joint's
    rotation is already overridden, TendrixDegenerateSceneGraphError for a bone that is not
    below a joint, TendrixLockedPlugError when that joint's override rotation
    or blend is locked, TendrixMayaPluginNotFoundError when the "matrixNodes" plug-in cannot be
    loaded."""
    bone = joint.getParent() if nodeIds.isJoint(joint) else None
    if bone is None or not nodeIds.isBone(bone):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint with a bone above it" % (joint,))
    aiming = bone.getParent()
    if not nodeIds.isJoint(aiming):
        raise TendrixDegenerateSceneGraphError("%s is not below a Tendrix joint" % (bone,))
    # The aim drives the override and sets its blend: both must be free.
    for attribute in ("overrideRotation", "overrideBlend"):
        if cmds.listConnections("%s.%s" % (aiming, attribute), source=True, destination=False):
            raise TendrixBadArgumentsError("The rotation of %s is already overridden" % (aiming,))
    plugs.checkUnlocked([aiming.overrideRotation, aiming.overrideBlend])
    ensureMayaPlugin(MATRIX_NODES_PLUGIN)
    axis = connections.boneAxisVector(connections.jointSocketOf(joint))
    up = _upAxis(axis)
    with pm.UndoChunk():
        handle = pm.spaceLocator(name=joint.nodeName() + "_aimHandle")
        handle.translate.set(_worldPosition(joint))
        upLocator = None
        buffer = pm.createNode("transform", name=aiming.nodeName() + "_aimBuffer", parent=str(aiming.getParent()))
        buffer.translate.set(aiming.translate.get())
        buffer.rotate.set(aiming.rotate.get())
        aiming.rotateOrder.connect(buffer.rotateOrder)
        flags = dict(aimVector=axis, upVector=up)
        if upVector:
            upLocator = pm.spaceLocator(name=joint.nodeName() + "_aimUp")
            start = _worldPosition(aiming)
            worldUp = cmds.xform(str(aiming), query=True, worldSpace=True, matrix=True)[4 * up.index(1):][:3]
            upLocator.translate.set([s + u * _UP_DISTANCE for s, u in zip(start, worldUp)])
            flags.update(worldUpType="object", worldUpObject=str(upLocator))
        constraint = pm.aimConstraint(handle, buffer, **flags)
        cmds.parent(str(constraint), str(handle))
        buffer.rotate.connect(aiming.overrideRotation)
        aiming.overrideBlend.set(1)
        return handle, upLocator


def _sources(plug):
    return cmds.listConnections(plug, source=True, destination=False) or []


def _constraintOf(node):
    """The aimConstraint of the aim system that the node belongs to as its handle, up vector,
    buffer or constraint, else None."""
    name = str(node)
    if cmds.nodeType(name) == "aimConstraint":
        return name
    if not isTransform(node):
        return None
    found = [t for t in cmds.listConnections(name, source=False, destination=True) or []
             if cmds.nodeType(t) == "aimConstraint"]
    # A buffer carries its constraint below it, which drives its rotate.
    found += [c for c in _sources("%s.rotate" % (name,)) if cmds.nodeType(c) == "aimConstraint"]
    found = sorted(set(found))
    return found[0] if found else None


def _aimSystem(node):
    """(constraint, buffer, aiming joint, handle, up vector) of the aim system the node belongs
    to, connected as createTendrixAimFromJoint connects it; what was deleted by hand is None
    (the handle and up vector, or the constraint, or the buffer with the joint). None when the
    node belongs to no such system."""
    constraint = _constraintOf(node)
    if constraint is None:
        # A buffer whose constraint went with its handle still holds the joint's override.
        buffer = [str(node)] if isTransform(node) else []
    else:
        buffer = cmds.listConnections("%s.constraintRotateX" % (constraint,), source=False, destination=True) or []
    if not buffer:
        # A constraint whose buffer was deleted by hand, below the handle it aims at.
        handle = cmds.listRelatives(constraint, parent=True, path=True) if constraint else None
        if not handle or handle[0] not in _sources("%s.target" % (constraint,)):
            return None
        ups = _sources("%s.worldUpMatrix" % (constraint,))
        return pm.PyNode(constraint), None, None, pm.PyNode(handle[0]), pm.PyNode(ups[0]) if ups else None
    aiming = [p.split(".")[0] for p in cmds.listConnections("%s.rotate" % (buffer[0],), source=False,
                                                            destination=True, plugs=True) or []
              if p.split(".")[-1] in ("overrideRotation", "or") and nodeIds.isJoint(p.split(".")[0])]
    if not aiming:
        return None
    if constraint is None:
        return None, pm.PyNode(buffer[0]), pm.PyNode(aiming[0]), None, None
    handles = [h for h in _sources("%s.target" % (constraint,)) if h != buffer[0]]
    ups = _sources("%s.worldUpMatrix" % (constraint,))
    return (pm.PyNode(constraint), pm.PyNode(buffer[0]), pm.PyNode(aiming[0]),
            pm.PyNode(handles[0]) if handles else None, pm.PyNode(ups[0]) if ups else None)


def deleteTendrixAimHandle(node):
    """Deletes the aim system that the node belongs to (its handle, up vector or buffer, or the
    system's aimConstraint): the handle, the up vector and the constraint go, the buffer stays,
    and the aiming joint gets its own rotation back; returns None. Raises
    TendrixBadArgumentsError, deleting nothing, when the node belongs to no such system, and
    TendrixLockedPlugError when the aiming joint's override rotation or blend is locked."""
    system = _aimSystem(node)
    if system is None:
        raise TendrixBadArgumentsError("%s is not a Tendrix aim handle" % (node,))
    constraint, buffer, aiming, handle, up = system
    if aiming is not None:
        plugs.checkUnlocked([aiming.overrideRotation, aiming.overrideBlend])
    with pm.UndoChunk():
        if aiming is not None:
            buffer.rotate.disconnect(aiming.overrideRotation)
            aiming.overrideBlend.set(0)
        doomed = [n for n in (constraint, handle, up) if n is not None]
        if doomed:
            pm.delete(*doomed)

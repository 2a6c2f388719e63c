"""Aim handles: a locator at a Tendrix joint that the joint before its bone aims at, so the
bone points at the handle wherever it goes.

A buffer transform beside the aiming joint (same parent, same place) carries a host
aimConstraint to the handle (aim along the chain's bone axis; with an up vector locator, its
up axis toward it); the buffer's rotation drives the aiming joint's override rotation at full
blend. The buffer stays when the handle is deleted.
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
        pm.aimConstraint(handle, buffer, **flags)
        buffer.rotate.connect(aiming.overrideRotation)
        aiming.overrideBlend.set(1)
        return handle, upLocator


def _aimSystem(handle):
    """(constraint, buffer, aiming joint, up locator or None) of a handle connected as
    createTendrixAimFromJoint connects it, else None."""
    targets = cmds.listConnections("%s.translate" % (handle,), source=False, destination=True) or []
    for constraint in sorted(set(t for t in targets if cmds.nodeType(t) == "aimConstraint")):
        buffer = cmds.listRelatives(constraint, parent=True, path=True) or []
        if not buffer:
            continue
        aiming = cmds.listConnections("%s.rotate" % (buffer[0],), source=False, destination=True) or []
        aiming = [a for a in aiming if nodeIds.isJoint(a)]
        if not aiming:
            continue
        ups = cmds.listConnections("%s.worldUpMatrix" % (constraint,), source=True, destination=False) or []
        return (pm.PyNode(constraint), pm.PyNode(buffer[0]), pm.PyNode(aiming[0]),
                pm.PyNode(ups[0]) if ups else None)
    return None


def deleteTendrixAimHandle(handle):
    """Deletes the aim system of the handle (handle, up vector and constraint; the buffer
    stays) and gives the aiming joint its own rotation back; returns None. Raises
    TendrixBadArgumentsError, deleting nothing, when the handle belongs to no such system, and
    TendrixLockedPlugError when the aiming joint's override rotation or blend is locked."""
    system = _aimSystem(handle) if isTransform(handle) else None
    if system is None:
        raise TendrixBadArgumentsError("%s is not a Tendrix aim handle" % (handle,))
    constraint, buffer, aiming, up = system
    plugs.checkUnlocked([aiming.overrideRotation, aiming.overrideBlend])
    with pm.UndoChunk():
        buffer.rotate.disconnect(aiming.overrideRotation)
        aiming.overrideBlend.set(0)
        pm.delete(*[n for n in (constraint, handle, up) if n is not None])

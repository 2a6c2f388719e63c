"""Orients: a Tendrix joint that takes on the world-space orientation of a driver transform.

The driver's world matrix times the joint's parent inverse matrix (a multMatrix of the host's
"matrixNodes" plug-in), decomposed, drives the joint's override rotation at full blend, so the
joint's own rotation is kept for when the orient goes.
"""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.pxlib.miscutils import ensureMayaPlugin, isTransform
from Tendrixlib.scripts import plugs
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

MATRIX_NODES_PLUGIN = "matrixNodes"


def _orientNodes(joint):
    """The (multMatrix, decomposeMatrix) of the joint's orient, or None when it has none that is
    connected as createTendrixOrient connects it."""
    decompose = cmds.listConnections("%s.overrideRotation" % (joint,), source=True, destination=False) or []
    if not decompose or cmds.nodeType(decompose[0]) != "decomposeMatrix":
        return None
    mult = cmds.listConnections("%s.inputMatrix" % (decompose[0],), source=True, destination=False) or []
    if not mult or cmds.nodeType(mult[0]) != "multMatrix":
        return None
    parentInverse = cmds.listConnections("%s.matrixIn[1]" % (mult[0],), source=True, destination=False,
                                         plugs=True) or []
    if parentInverse != ["%s.parentInverseMatrix[0]" % (joint.name(),)]:
        return None
    return pm.PyNode(mult[0]), pm.PyNode(decompose[0])


def createTendrixOrient(driver, joint):
    """Makes the joint take on the driver's world-space orientation; returns (driver, joint).

    Raises TendrixBadArgumentsError for a driver that is not a transform or that is the joint
    or below it, a target that is not a TendrixJoint or one whose rotation is already
    overridden, TendrixLockedPlugError when the joint's override rotation or blend is locked,
    and TendrixMayaPluginNotFoundError when the "matrixNodes" plug-in cannot be loaded."""
    if not isTransform(driver):
        raise TendrixBadArgumentsError("%s is not a transform" % (driver,))
    if not nodeIds.isJoint(joint):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint" % (joint,))
    # The joint's rotation moves whatever is below it: such a driver would drive the joint from
    # itself, a cycle after which the joint stops following anything.
    current = driver
    while current is not None:
        if current == joint:
            raise TendrixBadArgumentsError("%s cannot drive the orient of %s: it is that joint or below it"
                                           % (driver, joint))
        current = current.getParent()
    # The orient drives the override and sets its blend: both must be free.
    for attribute in ("overrideRotation", "overrideBlend"):
        if cmds.listConnections("%s.%s" % (joint, attribute), source=True, destination=False):
            raise TendrixBadArgumentsError("The rotation of %s is already overridden" % (joint,))
    plugs.checkUnlocked([joint.overrideRotation, joint.overrideBlend])
    ensureMayaPlugin(MATRIX_NODES_PLUGIN)
    with pm.UndoChunk():
        mult = pm.createNode("multMatrix", name=joint.nodeName() + "_orientMultMatrix")
        decompose = pm.createNode("decomposeMatrix", name=joint.nodeName() + "_orientDecomposeMatrix")
        cmds.connectAttr("%s.worldMatrix[0]" % (driver,), "%s.matrixIn[0]" % (mult,))
        cmds.connectAttr("%s.parentInverseMatrix[0]" % (joint,), "%s.matrixIn[1]" % (mult,))
        mult.matrixSum.connect(decompose.inputMatrix)
        joint.rotateOrder.connect(decompose.inputRotateOrder)
        decompose.outputRotate.connect(joint.overrideRotation)
        joint.overrideBlend.set(1)
        return driver, joint


def deleteTendrixOrient(joint):
    """Deletes the joint's orient and gives the joint its own rotation back; returns None.
    Raises TendrixBadArgumentsError, deleting nothing, when the joint has no orient, and
    TendrixLockedPlugError when its override rotation or blend is locked."""
    nodes = _orientNodes(joint) if nodeIds.isJoint(joint) else None
    if nodes is None:
        raise TendrixBadArgumentsError("%s has no Tendrix orient" % (joint,))
    plugs.checkUnlocked([joint.overrideRotation, joint.overrideBlend])
    with pm.UndoChunk():
        pm.delete(*nodes)
        joint.overrideBlend.set(0)

"""Creation of the rig's transforms, each with the shape that draws it.

Every creator returns the new transform as a PyMEL node. A creator makes nodes only: wiring a
node into its chain and its spline is the work of ``Tendrixlib.scripts.connections``.
"""
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.pxlib.miscutils import isTransform
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError


def _shapeName(transform):
    return transform.nodeName() + "Shape"


def _createTransformWithShape(typeName, shapeTypeName, parent, name):
    """A transform of the type, under the parent (or the world), with its shape below it."""
    flags = {}
    if parent is not None:
        flags["parent"] = str(parent)
    if name is not None:
        flags["name"] = name
    transform = pm.createNode(typeName, **flags)
    if shapeTypeName is not None:
        pm.createNode(shapeTypeName, name=_shapeName(transform), parent=str(transform))
    return transform


def _checkParent(parent, typeNames=None):
    if parent is None:
        return
    if typeNames is None:
        if not isTransform(parent):
            raise TendrixBadArgumentsError("%s is not a transform" % (parent,))
    elif nodeIds.nodeTypeName(parent) not in typeNames:
        raise TendrixBadArgumentsError("%s is not a %s" % (parent, " or ".join(typeNames)))


def createJointSocket(parent=None, name=None):
    """A new TendrixJointSocket with its shape, under `parent` (a transform) or the world.

    Raises TendrixBadArgumentsError for a parent that is not a transform."""
    _checkParent(parent)
    with pm.UndoChunk():
        return _createTransformWithShape(nodeIds.JOINT_SOCKET, nodeIds.JOINT_SOCKET_SHAPE, parent, name)


def createJoint(parent=None, name=None):
    """A new TendrixJoint with its shape, under `parent`: the chain's joint socket for the first
    joint, the bone before it for any other."""
    _checkParent(parent, (nodeIds.JOINT_SOCKET, nodeIds.BONE))
    with pm.UndoChunk():
        return _createTransformWithShape(nodeIds.JOINT, nodeIds.JOINT_SHAPE, parent, name)


def createBone(parent=None, name=None):
    """A new TendrixBone with its shape under the joint it starts at. The bone draws what its
    chain's spline gives it once the chain is wired."""
    _checkParent(parent, (nodeIds.JOINT,))
    with pm.UndoChunk():
        bone = _createTransformWithShape(nodeIds.BONE, nodeIds.BONE_SHAPE, parent, name)
        # The chain's spline draws the bone; the shape's own radius sphere would hide it.
        bone.getShape().drawJointChainRadius.set(False)
        return bone


def createBoneCVSocket(parent=None, name=None):
    """A new TendrixBoneCVSocket under the joint whose distal bone it sits on. It has no shape:
    the bone CV below it is what the user sees and moves."""
    _checkParent(parent, (nodeIds.JOINT,))
    with pm.UndoChunk():
        return _createTransformWithShape(nodeIds.BONE_CV_SOCKET, None, parent, name)


def createBoneCV(parent=None, name=None):
    """A new TendrixBoneCV with its shape under its bone CV socket."""
    _checkParent(parent, (nodeIds.BONE_CV_SOCKET,))
    with pm.UndoChunk():
        return _createTransformWithShape(nodeIds.BONE_CV, nodeIds.BONE_CV_SHAPE, parent, name)

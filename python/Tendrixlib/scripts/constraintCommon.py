"""What the two chain constraints share: the constraint node under the transform, wired to the
transform's parent, pivots, rotate axis, joint orient (a host joint's) and rotate order, and
driving its translate and rotate."""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.pxlib.miscutils import isTransform
from Tendrixlib.scripts import connections, plugs
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError


def checkSocketAndTransform(socket, transform):
    """Refuses, before anything is made, a socket or transform of the wrong kind, a transform
    that is the socket or above it, a transform whose translate or rotate is driven
    (TendrixBadArgumentsError) or locked (TendrixLockedPlugError), and a chain whose bone axis
    is none of its six values."""
    if not nodeIds.isJointSocket(socket):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint socket" % (socket,))
    if not isTransform(transform):
        raise TendrixBadArgumentsError("%s is not a transform" % (transform,))
    # The chain hangs below the socket: a rider there or above would move the chain it rides,
    # a cycle that moves the rig at every evaluation.
    current = socket
    while current is not None:
        if current == transform:
            raise TendrixBadArgumentsError("%s cannot ride the chain of %s: it is that joint socket or above it"
                                           % (transform, socket))
        current = current.getParent()
    if nodeIds.isTendrixNode(transform):
        raise TendrixBadArgumentsError("%s is a node of a Tendrix rig" % (transform,))
    for channel in ("translate", "rotate"):
        if cmds.listConnections("%s.%s" % (transform, channel), source=True, destination=False):
            raise TendrixBadArgumentsError("%s.%s is already driven" % (transform, channel))
    # The constraint sets both channels and then drives them.
    plugs.checkUnlocked([transform.translate, transform.rotate])
    connections.boneAxisVector(socket)


def createConstraintNode(typeName, transform):
    """The constraint node below the transform, taking the transform's parent inverse matrix,
    rotate pivot, rotate pivot translation, rotate axis, joint orient (when it has one, as a
    host joint does) and rotate order, so that the transform's pivot and axes, not its channels,
    follow the chain. Its outputs are connected by `driveTransform` once its other inputs are in
    place."""
    constraint = pm.createNode(typeName, name=transform.nodeName() + "_" + typeName[0].lower() + typeName[1:] + "1",
                               parent=str(transform))
    transform.parentInverseMatrix[0].connect(constraint.constraintParentInverseMatrix)
    transform.rotatePivot.connect(constraint.constraintRotatePivot)
    transform.rotatePivotTranslate.connect(constraint.constraintRotatePivotTranslate)
    transform.rotateAxis.connect(constraint.constraintRotateAxis)
    if transform.hasAttr("jointOrient"):
        transform.jointOrient.connect(constraint.constraintJointOrient)
    transform.rotateOrder.connect(constraint.constraintRotateOrder)
    return constraint


def driveTransform(constraint, transform):
    # A channel keeps its last driven value when its connection goes. Setting the channels to
    # what they hold first puts their own values on the undo queue, so undoing the constraint
    # gives the transform its place back.
    for channel in (transform.translate, transform.rotate):
        channel.set(channel.get())
    constraint.constraintTranslate.connect(transform.translate)
    constraint.constraintRotate.connect(transform.rotate)

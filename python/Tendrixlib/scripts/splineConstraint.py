"""Spline constraints: a transform placed on a chain's spline at the bone parameter of the spline
point nearest to where it is, turned with the spline's frame and the chain's twist."""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.scripts import connections, fields, splineRecords
from Tendrixlib.scripts.constraintCommon import checkSocketAndTransform, createConstraintNode, driveTransform
from Tendrixlib.scripts.exceptions import TendrixDegenerateSplineError, TendrixNoSplineError


def _worldPosition(node):
    return cmds.xform(str(node), query=True, worldSpace=True, translation=True)


def createConstraintFromJointSocketAndTransform(socket, transform):
    """Constrains the transform to the spline of the socket's chain at the bone parameter
    nearest to it and returns the new TendrixSplineConstraint.

    Raises TendrixBadArgumentsError for a node of the wrong kind or a transform whose translate
    or rotate is already driven, TendrixNoSplineError for a chain of one joint,
    TendrixDegenerateSplineError when the chain's spline node gives no valid spline."""
    checkSocketAndTransform(socket, transform)
    if len(connections.chainJoints(socket)) < 2:
        raise TendrixNoSplineError("The chain of %s has only one joint" % (socket,))
    spline = fields.currentSpline(socket)
    if not spline.arcLength.get() > 0.0:
        raise TendrixDegenerateSplineError("%s gives no valid spline" % (spline,))
    with splineRecords.heldSpline(spline) as record:
        if record is None:
            raise TendrixDegenerateSplineError("%s gives no valid spline" % (spline,))
        parameter = splineRecords.nearestBoneParameter(record, _worldPosition(transform))
    with pm.UndoChunk():
        constraint = createConstraintNode(nodeIds.SPLINE_CONSTRAINT, transform)
        constraint.parameter.set(parameter)
        spline.splineOut.connect(constraint.splineIn)
        socket.twistInterpolationType.connect(constraint.twistInterpolationType)
        driveTransform(constraint, transform)
        return constraint

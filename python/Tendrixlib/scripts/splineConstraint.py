"""Spline constraints: a transform placed on a chain's spline at the bone parameter of the spline
point nearest to its rotate pivot, its pivot on that point and its axes turned with the spline's
frame and the chain's twist."""
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.scripts import connections, fields, splineRecords
from Tendrixlib.scripts.constraintCommon import checkSocketAndTransform, createConstraintNode, driveTransform
from Tendrixlib.scripts.exceptions import TendrixDegenerateSplineError, TendrixNoSplineError


def _worldPivot(node):
    """Where the transform's rotate pivot stands in world space: the point the constraint puts on
    the spline."""
    point = pm.dt.Point(node.rotatePivot.get()) * node.worldMatrix[0].get()
    return [point[0], point[1], point[2]]


def createConstraintFromJointSocketAndTransform(socket, transform):
    """Constrains the transform to the spline of the socket's chain at the bone parameter
    nearest to its rotate pivot and returns the new TendrixSplineConstraint. The pivot sits on
    the spline point and the transform's axes follow the spline's frame there (X along the
    tangent), whatever its rotate axis or joint orient.

    Raises TendrixBadArgumentsError for a node of the wrong kind, a transform that is the
    socket or above it, or a transform whose translate or rotate is already driven,
    TendrixNoSplineError for a chain of one joint, TendrixDegenerateSplineError when the
    chain's spline node gives no valid spline."""
    checkSocketAndTransform(socket, transform)
    if len(connections.chainJoints(socket)) < 2:
        raise TendrixNoSplineError("The chain of %s has only one joint" % (socket,))
    spline = fields.currentSpline(socket)
    if not spline.arcLength.get() > 0.0:
        raise TendrixDegenerateSplineError("%s gives no valid spline" % (spline,))
    with splineRecords.heldSpline(spline) as record:
        if record is None:
            raise TendrixDegenerateSplineError("%s gives no valid spline" % (spline,))
        parameter = splineRecords.nearestBoneParameter(record, _worldPivot(transform))
    with pm.UndoChunk():
        constraint = createConstraintNode(nodeIds.SPLINE_CONSTRAINT, transform)
        constraint.parameter.set(parameter)
        spline.splineOut.connect(constraint.splineIn)
        socket.twistInterpolationType.connect(constraint.twistInterpolationType)
        driveTransform(constraint, transform)
        return constraint

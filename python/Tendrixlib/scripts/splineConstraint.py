"""Spline constraints: a transform placed on a chain's spline at the bone parameter nearest to
where it is, turned with the spline's frame and the chain's twist."""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.scripts import connections, fields
from Tendrixlib.scripts.constraintCommon import checkSocketAndTransform, createConstraintNode, driveTransform
from Tendrixlib.scripts.exceptions import TendrixDegenerateSplineError, TendrixNoSplineError


def _worldPosition(node):
    return cmds.xform(str(node), query=True, worldSpace=True, translation=True)


def nearestBoneParameter(socket, point):
    """The bone parameter (bone index plus the fraction along it) of the point of the chain's
    bones, taken as straight segments between their joints, nearest to `point`."""
    joints = [joint for joint, bone in connections.chainJoints(socket)]
    positions = [_worldPosition(j) for j in joints]
    best = (None, 0.0)
    for index in range(len(positions) - 1):
        a, b = positions[index], positions[index + 1]
        ab = [y - x for x, y in zip(a, b)]
        lengthSquared = sum(v * v for v in ab)
        t = 0.0
        if lengthSquared > 0.0:
            t = sum((p - x) * v for p, x, v in zip(point, a, ab)) / lengthSquared
            t = min(1.0, max(0.0, t))
        closest = [x + t * v for x, v in zip(a, ab)]
        distance = sum((p - c) ** 2 for p, c in zip(point, closest))
        if best[0] is None or distance < best[0]:
            best = (distance, index + t)
    return best[1]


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
    with pm.UndoChunk():
        constraint = createConstraintNode(nodeIds.SPLINE_CONSTRAINT, transform)
        constraint.parameter.set(nearestBoneParameter(socket, _worldPosition(transform)))
        spline.splineOut.connect(constraint.splineIn)
        socket.twistInterpolationType.connect(constraint.twistInterpolationType)
        driveTransform(constraint, transform)
        return constraint

"""Deform-field constraints: a transform that rides on a chain's deform field the way a bound
mesh point does."""
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.scripts import connections, fields
from Tendrixlib.scripts.constraintCommon import checkSocketAndTransform, createConstraintNode, driveTransform
from Tendrixlib.scripts.exceptions import TendrixUnbindableInfluenceError


def createConstraintFromJointSocketAndTransform(socket, transform):
    """Constrains the transform to the deform field of the socket's chain, bound where the
    transform is now, and returns the new TendrixDeformFieldConstraint. The transform keeps its
    world matrix, whatever its rotate pivot, rotate axis or joint orient: its pivot rides the
    field and it turns about it. The chain's bind spline and fields are made when missing.

    Raises TendrixBadArgumentsError for a node of the wrong kind, a transform that is the
    socket or above it, or a transform whose translate or rotate is already driven,
    TendrixUnbindableInfluenceError for a chain of one joint."""
    checkSocketAndTransform(socket, transform)
    if len(connections.chainJoints(socket)) < 2:
        raise TendrixUnbindableInfluenceError("The chain of %s has only one joint" % (socket,))
    with pm.UndoChunk():
        current, bind, field, bindField = fields.ensureChainFields(socket)
        constraint = createConstraintNode(nodeIds.DEFORM_FIELD_CONSTRAINT, transform)
        constraint.initialWorldMatrix.set(transform.worldMatrix[0].get())
        field.deformFieldOut.connect(constraint.deformField)
        bindField.deformFieldOut.connect(constraint.bindDeformField)
        driveTransform(constraint, transform)
        return constraint

"""Rebinding a chain: its pose as it is now becomes its bind pose."""
import pymel.core as pm

from Tendrixlib.scripts import fields


def rebindDeformFieldInfluence(spline, bindSpline):
    """Makes the current shape of a chain's spline the shape of its bind spline, so whatever the
    chain deforms or constrains rests where it is now. One undo step."""
    spline = pm.PyNode(spline)
    socket = fields.jointSocketOfSpline(spline)
    with pm.UndoChunk():
        return fields.copyCurrentPoseToBindSpline(socket, pm.PyNode(bindSpline))


def rebindEditedChain(socket):
    """After an edit that adds or deletes a joint: a chain that something is bound to (it has a
    bind spline) takes its pose as it now is as its bind pose, so its bind spline has the
    chain's bones and its deform fields keep evaluating. A chain bound to nothing is left as it
    is."""
    bind = fields.bindSpline(socket, create=False)
    if bind is not None:
        fields.copyCurrentPoseToBindSpline(socket, bind)

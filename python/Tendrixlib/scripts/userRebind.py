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

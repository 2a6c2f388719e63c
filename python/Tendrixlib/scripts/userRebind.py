"""Rebinding a chain: its pose as it is now becomes its bind pose."""
import pymel.core as pm

from Tendrixlib.scripts import connections, fields


def rebindDeformFieldInfluence(spline, bindSpline):
    """Makes the current shape of a chain's spline the shape of its bind spline, so whatever the
    chain deforms or constrains rests where it is now. One undo step."""
    spline = pm.PyNode(spline)
    socket = fields.jointSocketOfSpline(spline)
    with pm.UndoChunk():
        return fields.copyCurrentPoseToBindSpline(socket, pm.PyNode(bindSpline))


def checkEditedChainRebind(node):
    """Refuses, before a chain edit makes anything, a locked plug of the bind spline that
    rebindEditedChain would rewrite; node is the chain's socket or a joint of it."""
    spline = connections.chainSplineOf(node)
    bind = fields.correspondingBindSpline(spline) if spline is not None else None
    if bind is not None:
        fields.checkBindSplineWrites(bind)


def rebindEditedChain(joint):
    """After an edit that adds or deletes a joint, given the chain's socket or a joint of the
    chain as it now is (a joint is found faster at a long chain's end): a chain that something is bound to (it has a bind spline) takes its pose as it now is as its
    bind pose, so its bind spline has the chain's bones and its deform fields keep evaluating.
    A chain bound to nothing is left as it is."""
    spline = connections.chainSplineOf(joint)
    bind = fields.correspondingBindSpline(spline) if spline is not None else None
    if bind is not None:
        fields.copyCurrentPoseToBindSpline(fields.jointSocketOfSpline(spline), bind)

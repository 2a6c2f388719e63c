"""A chain's splines and deform fields.

A chain has a current spline that follows its joints (``connections``), and, once something
binds to it, a bind spline that keeps the chain's bind pose, with two deform fields:

    bind spline.splineOut    -> bind field.splineIn      (bind field: isBind on)
    current spline.splineOut -> current field.splineIn
    bind field.bindDataOut   -> current field.bindData

The joint socket's deform-field settings feed both fields, so the two are always laid out
alike. Deformers take the current field as an influence's deform field and the bind field as
its bind deform field; constraints take the current field.

Each getter below finds the node through these connections and, unless `create` is False,
makes what is missing (returning None in its place otherwise). A current field whose bind
field, or whose bind field's bind spline, was deleted is left as it is, with what its inputs
last held: a new bind part wired into it would change what it gives, and undo could not give
back what the plug held before. Such a chain gets a new current field with its bind part, and
the getters prefer a current field whose bind part is whole.
"""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.scripts import connections, plugs
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError, TendrixNoSplineError

# Socket attributes that lay out the chain's deform fields, under the same names on the field.
FIELD_SETTINGS = ("twistInterpolationType", "spread", "radius", "longitudinalDensityFactor", "radialSamples",
                  "volumeGain", "volumeGainSpread", "deformFieldSubdivisions")


def _requireSocket(socket):
    if not nodeIds.isJointSocket(socket):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint socket" % (socket,))


def currentSpline(socket, create=True):
    """The chain's current spline (the one that follows the joints)."""
    _requireSocket(socket)
    spline = connections.jointSocketSpline(socket)
    if spline is None and create:
        spline = connections.createTendrixSplineForChain(socket)
    return spline


def jointSocketOfSpline(spline):
    """The joint socket whose chain a current spline follows; TendrixNoSplineError when the node
    is not such a spline."""
    if nodeIds.isTendrixSpline(spline):
        socket = connections.inputNode(spline.jointSocketWorldMatrix, nodeIds.JOINT_SOCKET)
        if socket is not None:
            return socket
    raise TendrixNoSplineError("%s is not the spline of a joint chain" % (spline,))


def _bindPart(field):
    """(bind field, bind spline) of a current field, None for each that is missing."""
    bindField = bindFieldOfCurrentField(field)
    return bindField, connections.inputNode(bindField.splineIn, nodeIds.SPLINE) if bindField is not None else None


def _wholeCurrentField(spline):
    """The first current field fed by the spline whose bind field and bind spline are there, as
    (field, bind field, bind spline); None when there is none."""
    for field in connections.outputNodes(spline.splineOut, nodeIds.DEFORM_FIELD, "splineIn"):
        if not field.isBind.get():
            bindField, bindSpline = _bindPart(field)
            if bindSpline is not None:
                return field, bindField, bindSpline
    return None


def currentFieldOfSpline(spline):
    """The current deform field fed by the spline, or None: one whose bind part is whole, else
    the first."""
    whole = _wholeCurrentField(spline)
    if whole is not None:
        return whole[0]
    for field in connections.outputNodes(spline.splineOut, nodeIds.DEFORM_FIELD, "splineIn"):
        if not field.isBind.get():
            return field
    return None


def bindFieldOfCurrentField(field):
    return connections.inputNode(field.bindData, nodeIds.DEFORM_FIELD)


def correspondingBindSpline(spline):
    """The bind spline of a chain's current spline, or None when the chain has none yet."""
    field = currentFieldOfSpline(spline)
    return _bindPart(field)[1] if field is not None else None


def _connectSettings(socket, field):
    for name in FIELD_SETTINGS:
        socket.attr(name).connect(field.attr(name))


def checkBindSplineWrites(bindSpline):
    """Refuses (TendrixLockedPlugError) a locked plug among those copyCurrentPoseToBindSpline
    clears and sets on the bind spline, before anything changes."""
    plugs.checkUnlocked(["%s.cvs" % (bindSpline,), "%s.jointSocketWorldMatrix" % (bindSpline,)])


def copyCurrentPoseToBindSpline(socket, bindSpline=None):
    """Makes the chain's pose as it is now the bind spline's shape: the bind spline's CVs and
    socket matrix are set to the values the current spline evaluates, each by setAttr, so that
    undo gives the bind spline back its earlier values (a value that arrives through a
    connection would leave no undo record)."""
    spline = currentSpline(socket)
    if bindSpline is None:
        bindSpline = correspondingBindSpline(spline)
    if bindSpline is None:
        raise TendrixNoSplineError("The chain of %s has no bind spline" % (socket,))
    checkBindSplineWrites(bindSpline)
    # Everything is read before anything is written.
    values = [("%s.cvs[%d].%s" % (bindSpline, index, child),
               cmds.getAttr("%s.cvs[%d].%s" % (spline, index, child)))
              for index in spline.cvs.getArrayIndices() for child in connections._CV_CHILDREN]
    values.append(("%s.jointSocketWorldMatrix" % (bindSpline,), cmds.getAttr("%s.worldMatrix[0]" % (socket,))))
    with pm.UndoChunk():
        for index in bindSpline.cvs.getArrayIndices():
            cmds.removeMultiInstance("%s.cvs[%d]" % (bindSpline, index), b=True)
        for target, value in values:
            plugs.setPlugValue(target, value)
        return bindSpline


def ensureChainFields(socket):
    """The chain's (current spline, bind spline, current field, bind field). A chain with no
    current field whose bind part is whole gets the three made anew, wired only to each other
    and the chain: nothing that existed changes, so undo gives it all back. A new bind spline
    takes the chain's pose as it is now."""
    spline = currentSpline(socket)
    whole = _wholeCurrentField(spline)
    if whole is not None:
        field, bindField, bindSpline = whole
        return spline, bindSpline, field, bindField
    with pm.UndoChunk():
        field = pm.createNode(nodeIds.DEFORM_FIELD, name=socket.nodeName() + "DeformField")
        spline.splineOut.connect(field.splineIn)
        _connectSettings(socket, field)
        bindField = pm.createNode(nodeIds.DEFORM_FIELD, name=socket.nodeName() + "BindDeformField")
        bindField.isBind.set(True)
        _connectSettings(socket, bindField)
        bindField.bindDataOut.connect(field.bindData)
        bindSpline = pm.createNode(nodeIds.SPLINE, name=socket.nodeName() + "BindSpline")
        copyCurrentPoseToBindSpline(socket, bindSpline)
        # Connected once it holds the pose: undo takes the link away first, while the
        # spline still has its CVs, so the field never reads a spline without them.
        bindSpline.splineOut.connect(bindField.splineIn)
        return spline, bindSpline, field, bindField


def bindSpline(socket, create=True):
    """The chain's bind spline."""
    if not create:
        spline = currentSpline(socket, create=False)
        return correspondingBindSpline(spline) if spline is not None else None
    return ensureChainFields(socket)[1]


def currentField(socket, create=True):
    """The chain's current deform field (what deformers and field constraints follow)."""
    if not create:
        spline = currentSpline(socket, create=False)
        return currentFieldOfSpline(spline) if spline is not None else None
    return ensureChainFields(socket)[2]


def bindField(socket, create=True):
    """The chain's bind deform field."""
    if not create:
        field = currentField(socket, create=False)
        return bindFieldOfCurrentField(field) if field is not None else None
    return ensureChainFields(socket)[3]

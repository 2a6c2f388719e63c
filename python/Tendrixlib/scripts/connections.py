"""Building and editing joint chains and keeping their splines wired.

A chain hangs below its TendrixJointSocket: joint, bone, joint, bone, ... each bone the child
of the joint it starts at and the parent of the joint it ends at. A bone CV sits below a
TendrixBoneCVSocket that is a sibling of the bone it lies on, placed along the bone axis.

The chain's TendrixSpline takes the socket's world matrix and one `cvs` element per CV, in
chain order and without gaps: each joint followed by the bone CVs of its distal bone. Adding a
joint, or adding or deleting a bone CV, rewires the elements from the edit on, so an edit at
the chain's end costs the same whatever the chain's length; deleting a joint rewires the whole
list.
"""
from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.pxlib.miscutils import isTransform
from Tendrixlib.scripts import nodes, plugs
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError, TendrixDegenerateSceneGraphError

# The spline's per-CV inputs, and what feeds each from a joint and from a bone CV.
_CV_CHILDREN = ("cvRadius", "cvTwist", "cvBulge", "cvMatrix", "cvAxis", "cvIsJoint", "cvInheritTwist",
                "cvUseTransformTwist")
_JOINT_INPUTS = (("radius", "cvRadius"), ("twist", "cvTwist"), ("bulge", "cvBulge"),
                 ("inheritTwist", "cvInheritTwist"))
_BONE_CV_INPUTS = (("radius", "cvRadius"), ("twist", "cvTwist"), ("bulge", "cvBulge"),
                   ("useTransformTwist", "cvUseTransformTwist"))
_BEZIER_POINTS = 4

# Axis unit vectors by boneAxis enum value.
_AXES = ((1, 0, 0), (0, 1, 0), (0, 0, 1), (-1, 0, 0), (0, -1, 0), (0, 0, -1))


def _childrenOfType(node, typeName):
    return [c for c in (node.getChildren() or []) if nodeIds.nodeTypeName(c) == typeName]


def _onlyChildOfType(node, typeName):
    """The one child of the type, None when there is none; a chain that forks is not a chain."""
    found = _childrenOfType(node, typeName)
    if len(found) > 1:
        raise TendrixDegenerateSceneGraphError("%s has more than one %s child" % (node, typeName))
    return found[0] if found else None


def _distalBone(joint):
    """The bone that leaves the joint, or None; a bone without its shape is a damaged chain."""
    bone = _onlyChildOfType(joint, nodeIds.BONE)
    if bone is not None and bone.getShape() is None:
        raise TendrixDegenerateSceneGraphError("%s has no bone shape" % (bone,))
    return bone


def jointSocketOf(node):
    """The TendrixJointSocket of the chain that a joint, bone, bone CV socket or bone CV belongs
    to; TendrixDegenerateSceneGraphError when none is above it."""
    current = node
    while current is not None:
        if nodeIds.isJointSocket(current):
            return current
        current = current.getParent()
    raise TendrixDegenerateSceneGraphError("%s does not belong to a joint chain" % (node,))


def boneAxisVector(socket):
    """The unit vector of the chain's bone axis. The attribute takes any number, so one outside
    its six values is refused here, before a call that needs the axis makes anything."""
    value = socket.boneAxis.get()
    if value not in range(len(_AXES)):
        raise TendrixBadArgumentsError("%s.boneAxis is %s, not one of the six bone axes (0 to 5: x, y, z, -x, -y, -z)"
                                       % (socket, value))
    return _AXES[value]


def _alongAxis(boneCV, axis):
    rest = boneCV.getParent().restPosition.get()
    return sum(r * a for r, a in zip(rest, axis))


def boneCVsOfJoint(joint, axis=None):
    """The bone CVs on the joint's distal bone, from the joint outwards."""
    if axis is None:
        axis = boneAxisVector(jointSocketOf(joint))
    cvs = []
    for cvSocket in _childrenOfType(joint, nodeIds.BONE_CV_SOCKET):
        cvs.extend(_childrenOfType(cvSocket, nodeIds.BONE_CV))
    return sorted(cvs, key=lambda cv: _alongAxis(cv, axis))


def chainJoints(socket):
    """The chain's joints in order, with the bone that leaves each (None for the last)."""
    joints = []
    joint = _onlyChildOfType(socket, nodeIds.JOINT)
    while joint is not None:
        bone = _distalBone(joint)
        joints.append((joint, bone))
        joint = _onlyChildOfType(bone, nodeIds.JOINT) if bone is not None else None
        if bone is not None and joint is None:
            raise TendrixDegenerateSceneGraphError("%s does not end at a joint" % (bone,))
    return joints


def chainCVs(socket):
    """The spline's CVs in chain order: each joint, then the bone CVs of its distal bone."""
    axis = boneAxisVector(socket)
    cvs = []
    for joint, bone in chainJoints(socket):
        cvs.append(joint)
        if bone is not None:
            cvs.extend(boneCVsOfJoint(joint, axis))
    return cvs


def inputNode(plug, typeName):
    """The first node of type `typeName` that feeds the plug, or None."""
    for node in plug.inputs():
        if nodeIds.nodeTypeName(node) == typeName:
            return node
    return None


def outputNodes(plug, typeName, destination):
    """The nodes of type `typeName` that the plug feeds through their attribute `destination`
    (its long name), in connection order."""
    found = []
    for target in plug.outputs(plugs=True):
        if nodeIds.nodeTypeName(target.node()) == typeName and target.attrName(longName=True) == destination:
            found.append(target.node())
    return found


def jointSocketSpline(socket):
    """The chain's TendrixSpline (the one that follows the socket), or None."""
    for plug in socket.worldMatrix[0].outputs(plugs=True):
        if nodeIds.isTendrixSpline(plug.node()) and plug.attrName(longName=True) == "jointSocketWorldMatrix":
            return plug.node()
    return None


def _disconnectInputs(plug):
    for source in cmds.listConnections(str(plug), source=True, destination=False, plugs=True) or []:
        cmds.disconnectAttr(source, str(plug))


def _clearSplineInputs(spline):
    for index in spline.cvs.getArrayIndices():
        element = "%s.cvs[%d]" % (spline, index)
        for child in _CV_CHILDREN:
            _disconnectInputs("%s.%s" % (element, child))
        cmds.removeMultiInstance(element, b=True)


def _clearBoneShape(bone):
    shape = bone.getShape()
    for index in shape.beziers.getArrayIndices():
        element = "%s.beziers[%d]" % (shape, index)
        for k in range(1, _BEZIER_POINTS + 1):
            _disconnectInputs("%s.controlPoint%d" % (element, k))
        cmds.removeMultiInstance(element, b=True)


def _connectBoneShape(spline, boneIndex, joint, bone, axis, cvCount=None):
    """The bone's shape draws its Beziers as the spline gives them for the bone at boneIndex:
    one per stretch between two consecutive CVs of the bone (cvCount bone CVs, counted when
    not given)."""
    shape = bone.getShape()
    _clearBoneShape(bone)
    if cvCount is None:
        cvCount = len(boneCVsOfJoint(joint, axis))
    for bezier in range(cvCount + 1):
        source = "%s.boneBezierList[%d].boneBeziers[%d]" % (spline, boneIndex, bezier)
        target = "%s.beziers[%d]" % (shape, bezier)
        for k in range(1, _BEZIER_POINTS + 1):
            cmds.connectAttr("%s.boneControlPoint%d" % (source, k), "%s.controlPoint%d" % (target, k))


def _connectBoneShapes(socket, spline):
    axis = boneAxisVector(socket)
    for boneIndex, (joint, bone) in enumerate(chainJoints(socket)):
        if bone is not None:
            _connectBoneShape(spline, boneIndex, joint, bone, axis)


def _connectCV(socket, spline, index, cv):
    """Wires the spline's CV element at index from the joint or bone CV."""
    element = "%s.cvs[%d]" % (spline, index)
    isJoint = nodeIds.isJoint(cv)
    for source, target in (_JOINT_INPUTS if isJoint else _BONE_CV_INPUTS):
        cmds.connectAttr("%s.%s" % (cv, source), "%s.%s" % (element, target))
    cmds.connectAttr("%s.worldMatrix[0]" % (cv,), "%s.cvMatrix" % (element,))
    cmds.connectAttr("%s.boneAxis" % (socket,), "%s.cvAxis" % (element,))
    cmds.setAttr("%s.cvIsJoint" % (element,), isJoint)


def connectSplineToChain(socket, spline):
    """Rewires the spline's CV list from the chain as it now is, and the bone shapes from the
    spline. The bone shapes let go of the spline before its CVs change and take it again once
    they are all wired (a connection that goes reads its source once more), so neither the
    rewire nor its undo evaluates a spline wired halfway."""
    for _, bone in chainJoints(socket):
        if bone is not None:
            _clearBoneShape(bone)
    _clearSplineInputs(spline)
    for index, cv in enumerate(chainCVs(socket)):
        _connectCV(socket, spline, index, cv)
    _connectBoneShapes(socket, spline)


def _splineCVIndex(cv):
    """(spline, index) of the spline CV element that the joint or bone CV feeds, or None when
    it feeds none."""
    for plug in cmds.listConnections("%s.worldMatrix[0]" % (cv,), source=False, destination=True,
                                     plugs=True) or []:
        node, _, attribute = plug.partition(".")
        if attribute.startswith("cvs[") and attribute.endswith("].cvMatrix") and \
                nodeIds.isTendrixSpline(pm.PyNode(node)):
            return pm.PyNode(node), int(attribute[len("cvs["):-len("].cvMatrix")])
    return None


def chainSplineOf(cv):
    """The spline of the chain a socket, joint or bone CV belongs to, read from the spline
    element a joint or bone CV feeds without walking the chain (through the chain's socket when
    it feeds none); None when the chain has no spline."""
    wired = _splineCVIndex(cv)
    return wired[0] if wired is not None else jointSocketSpline(jointSocketOf(cv))


def _boneIndexAfter(joint):
    """The index, among the chain's bones, of the bone that leaves the joint: one more than
    that of the bone the joint hangs below (read from its shape's wiring), 0 for the first
    joint; None when the bone before is not wired."""
    parent = joint.getParent()
    if not nodeIds.isBone(parent):
        return 0
    if parent.getShape() is None:
        raise TendrixDegenerateSceneGraphError("%s has no bone shape" % (parent,))
    sources = cmds.listConnections("%s.beziers[0].controlPoint1" % (parent.getShape(),), source=True,
                                   destination=False, plugs=True) or []
    if not sources or ".boneBezierList[" not in sources[0]:
        return None
    return int(sources[0].split(".boneBezierList[")[1].split("]")[0]) + 1


def _runsFrom(joint, axis):
    """From the joint to the chain's end: the CVs of each joint (the joint, then the bone CVs
    of its distal bone), and (joint, distal bone, its bone CV count) of each joint with one."""
    runs, bones = [], []
    while joint is not None:
        bone = _distalBone(joint)
        runs.append([joint] + (boneCVsOfJoint(joint, axis) if bone is not None else []))
        if bone is None:
            break
        bones.append((joint, bone, len(runs[-1]) - 1))
        joint = _onlyChildOfType(bone, nodeIds.JOINT)
        if joint is None:
            raise TendrixDegenerateSceneGraphError("%s does not end at a joint" % (bone,))
    return runs, bones


def _rewireFrom(socket, spline, cvIndex, joint, boneIndex):
    """Rewires the spline's CV elements from cvIndex on, the joint being the CV there, and the
    shapes of the bones from boneIndex on, the joint's distal bone being that bone; the
    elements and bones before are left as they are."""
    axis = boneAxisVector(socket)
    existing = set(spline.cvs.getArrayIndices())
    # What is rewired is read first: the bone shapes let go of the spline while it still ends
    # at a joint, since a connection that goes reads its source once more.
    runs, bones = _runsFrom(joint, axis)
    for _, bone, _ in bones:
        _clearBoneShape(bone)
    index = cvIndex
    for cv in [cv for run in runs for cv in run]:
        # Cleared as a whole rewire clears it, so no value of the CV before stays.
        element = "%s.cvs[%d]" % (spline, index)
        if index in existing:
            for child in _CV_CHILDREN:
                _disconnectInputs("%s.%s" % (element, child))
            cmds.removeMultiInstance(element, b=True)
        _connectCV(socket, spline, index, cv)
        index += 1
    # A chain that lost a CV ends sooner: the elements past its end go.
    for stale in sorted(i for i in existing if i >= index):
        element = "%s.cvs[%d]" % (spline, stale)
        for child in _CV_CHILDREN:
            _disconnectInputs("%s.%s" % (element, child))
        cmds.removeMultiInstance(element, b=True)
    for offset, (joint, bone, cvCount) in enumerate(bones):
        _connectBoneShape(spline, boneIndex + offset, joint, bone, axis, cvCount)


def _refreshFromJoint(socket, joint):
    """Rewires the chain's spline from the joint on, after an edit of the joint's distal bone,
    when the joint's place in the spline can be read from its wiring; else the whole chain."""
    wired = _splineCVIndex(joint)
    boneIndex = _boneIndexAfter(joint) if wired is not None else None
    if boneIndex is None:
        refreshChain(socket)
    else:
        _rewireFrom(socket, wired[0], wired[1], joint, boneIndex)


def checkChainWrites(socket, spline, cvIndex=0, joint=None, extra=()):
    """Refuses, before an edit makes anything, what rewiring the chain's spline from the joint
    at CV index cvIndex on (the whole chain when no joint is given) could not do: a bone axis
    outside its six values (TendrixBadArgumentsError), or a locked plug among those it writes
    (the spline's CV list and its elements and the bone shapes' Beziers from there on) and the
    extra plugs the edit sets (TendrixLockedPlugError). Walks what the rewire walks."""
    axis = boneAxisVector(socket)
    if joint is None:
        joint = _onlyChildOfType(socket, nodeIds.JOINT)
    runs, bones = _runsFrom(joint, axis)
    # The elements from cvIndex on, those past the chain's end included, and the bone shapes.
    written = list(extra) + ["%s.cvs[%d]" % (spline, i) for i in spline.cvs.getArrayIndices() if i >= cvIndex]
    written += ["%s.beziers" % (bone.getShape(),) for _, bone, _ in bones]
    plugs.checkUnlocked(written, outer=["%s.cvs" % (spline,)])


def _checkRefreshFromJoint(socket, joint, extra=()):
    """checkChainWrites for what _refreshFromJoint rewires."""
    wired = _splineCVIndex(joint)
    if wired is None or _boneIndexAfter(joint) is None:
        checkChainWrites(socket, _requireSpline(socket), extra=extra)
    else:
        checkChainWrites(socket, wired[0], wired[1], joint, extra)


def createTendrixSplineForChain(socket):
    """Creates the chain's TendrixSpline, wires it to the chain and returns it."""
    if not nodeIds.isJointSocket(socket):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint socket" % (socket,))
    with pm.UndoChunk():
        spline = pm.createNode(nodeIds.SPLINE, name=socket.nodeName() + "Spline")
        socket.worldMatrix[0].connect(spline.jointSocketWorldMatrix)
        connectSplineToChain(socket, spline)
        return spline


def _requireSpline(socket):
    spline = jointSocketSpline(socket)
    if spline is None:
        raise TendrixDegenerateSceneGraphError("The chain of %s has no spline" % (socket,))
    return spline


def refreshChain(socket):
    """Rewires the chain's spline after a structural edit."""
    connectSplineToChain(socket, _requireSpline(socket))


def createJointInChain(joint):
    """Adds a bone and a joint after the joint and returns (bone, joint). After a joint in the
    middle of a chain, the rest of the chain moves to hang below the new joint."""
    if not nodeIds.isJoint(joint):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint" % (joint,))
    # The joint's own spline element says where it is, without walking the chain; a chain
    # that is not wired so is rewired whole, or refused for what is wrong with it.
    wired = _splineCVIndex(joint)
    boneIndex = _boneIndexAfter(joint) if wired is not None else None
    if boneIndex is None:
        socket = jointSocketOf(joint)
        if joint not in [j for j, _ in chainJoints(socket)]:
            raise TendrixDegenerateSceneGraphError("%s is not on the chain of %s" % (joint, socket))
        checkChainWrites(socket, _requireSpline(socket))
    else:
        spline, cvIndex = wired
        socket = inputNode(spline.jointSocketWorldMatrix, nodeIds.JOINT_SOCKET)
        if socket is None:
            raise TendrixDegenerateSceneGraphError("%s follows no joint socket" % (spline,))
        # A joint moved off the socket still feeds the spline; read from the path, not a walk.
        if not joint.longName().startswith(socket.longName() + "|"):
            raise TendrixDegenerateSceneGraphError("%s is not below %s, whose chain it is wired into"
                                                   % (joint, socket))
        checkChainWrites(socket, spline, cvIndex, joint)
    oldBone = _onlyChildOfType(joint, nodeIds.BONE)
    with pm.UndoChunk():
        bone = nodes.createBone(parent=joint)
        socket.boneAxis.connect(bone.boneAxis)
        newJoint = nodes.createJoint(parent=bone)
        if oldBone is not None:
            # The rest of the chain keeps its local values, so it moves out by the new bone.
            pm.parent(oldBone, newJoint, relative=True)
            # The bone CVs of the old bone stay on it: they move below the new joint too.
            for cvSocket in _childrenOfType(joint, nodeIds.BONE_CV_SOCKET):
                pm.parent(cvSocket, newJoint, relative=True)
        if boneIndex is None:
            refreshChain(socket)
        else:
            # The elements and bones before the joint stay. The new bone's shape is wired with
            # the rest, after the CVs: its undo lets go of a spline that still has the new joint.
            _rewireFrom(socket, spline, cvIndex, joint, boneIndex)
        return bone, newJoint


def takeBackJointInChain(bone, newJoint):
    """Takes back what createJointInChain made: the bone and bone CV sockets that moved below
    the new joint go back below the joint before the new bone, the new bone and joint go, and
    the spline is rewired as it was."""
    joint = bone.getParent()
    socket = jointSocketOf(joint)
    with pm.UndoChunk():
        for child in _childrenOfType(newJoint, nodeIds.BONE) + _childrenOfType(newJoint, nodeIds.BONE_CV_SOCKET):
            pm.parent(child, joint, relative=True)
        pm.delete(bone)
        refreshChain(socket)


def _setBoneCVSocketInputs(cvSocket, socket, bone, distance):
    axis = boneAxisVector(socket)
    socket.boneAxis.connect(cvSocket.boneAxis)
    bone.stretchOut.connect(cvSocket.boneStretch)
    cvSocket.restPosition.set([a * distance for a in axis])


def insertBoneCVFromJointOrBoneCV(node):
    """Inserts a bone CV after a joint or a bone CV, halfway to the next CV of the bone, and
    returns it. Refuses the last joint of a chain: no bone leaves it."""
    if nodeIds.isJoint(node):
        joint = node
    elif nodeIds.isBoneCV(node):
        joint = node.getParent().getParent()
    else:
        raise TendrixBadArgumentsError("%s is not a Tendrix joint or bone CV" % (node,))
    socket = jointSocketOf(joint)
    _requireSpline(socket)
    bone = _onlyChildOfType(joint, nodeIds.BONE)
    if bone is None:
        raise TendrixBadArgumentsError("%s is the last joint of its chain" % (joint,))
    _checkRefreshFromJoint(socket, joint)
    axis = boneAxisVector(socket)
    stops = [0.0] + [_alongAxis(cv, axis) for cv in boneCVsOfJoint(joint, axis)] + [bone.length.get()]
    start = 0.0 if node == joint else _alongAxis(node, axis)
    following = [s for s in stops if s > start + 1e-9]
    end = following[0] if following else bone.length.get()
    with pm.UndoChunk():
        cvSocket = nodes.createBoneCVSocket(parent=joint)
        _setBoneCVSocketInputs(cvSocket, socket, bone, 0.5 * (start + end))
        boneCV = nodes.createBoneCV(parent=cvSocket)
        # The socket is the bone CV's parent; the host's nodes carry no message plug to
        # link it through cvSocket as well.
        if cvSocket.hasAttr("message"):
            cvSocket.message.connect(boneCV.cvSocket)
        _refreshFromJoint(socket, joint)
        return boneCV


def deleteBoneCV(boneCV):
    """Deletes a bone CV with its socket and closes the gap in the spline's CV list."""
    if not nodeIds.isBoneCV(boneCV):
        raise TendrixBadArgumentsError("%s is not a Tendrix bone CV" % (boneCV,))
    cvSocket = boneCV.getParent()
    if not nodeIds.isNodeOfType(cvSocket, nodeIds.BONE_CV_SOCKET):
        raise TendrixDegenerateSceneGraphError("%s is not below a bone CV socket" % (boneCV,))
    socket = jointSocketOf(boneCV)
    _requireSpline(socket)
    joint = cvSocket.getParent()
    _checkRefreshFromJoint(socket, joint)
    with pm.UndoChunk():
        pm.delete(cvSocket)
        _refreshFromJoint(socket, joint)


def wireChainNodes(socket):
    """Connects the chain's bones and bone CV sockets to the socket's bone axis and the bone CV
    sockets to their bone's stretch, where that is not so already (a copied chain)."""
    for joint, bone in chainJoints(socket):
        if bone is None:
            continue
        targets = [bone] + _childrenOfType(joint, nodeIds.BONE_CV_SOCKET)
        for target in targets:
            if not cmds.listConnections("%s.boneAxis" % (target,), source=True, destination=False):
                socket.boneAxis.connect(target.boneAxis)
        for cvSocket in targets[1:]:
            if not cmds.listConnections("%s.boneStretch" % (cvSocket,), source=True, destination=False):
                bone.stretchOut.connect(cvSocket.boneStretch)


def _addEulers(a, b):
    return [x + y for x, y in zip(a, b)]


def _fieldOutputs(spline):
    """The deformFieldOut plugs of the deform fields the spline feeds and of their bind fields,
    in the order found."""
    outputs = []
    for field in outputNodes(spline.splineOut, nodeIds.DEFORM_FIELD, "splineIn"):
        outputs.append(field.deformFieldOut)
        bindField = inputNode(field.bindData, nodeIds.DEFORM_FIELD)
        if bindField is not None:
            outputs.append(bindField.deformFieldOut)
    return outputs


def _fedNodes(plugs, typeName):
    """The nodes of type `typeName` that the plugs feed, each once, in the order found."""
    found = []
    for plug in plugs:
        for node in plug.outputs():
            if nodeIds.nodeTypeName(node) == typeName and node not in found:
                found.append(node)
    return found


def chainDeformers(socket):
    """The TendrixDeformers that take the chain as an influence: those fed by one of the deform
    fields its spline feeds, or by such a field's bind field, in the order found."""
    spline = jointSocketSpline(socket)
    if spline is None:
        return []
    return _fedNodes(_fieldOutputs(spline), nodeIds.DEFORMER)


def _checkKeepsTwoJoints(joint, socket, spline):
    """Refuses to cut a chain that something rides (a deformer's influence, a spline or
    deform-field constraint) to one joint: such a chain has no spline to ride. Spline
    constraints are named before deform-field constraints."""
    fieldOutputs = _fieldOutputs(spline)
    deformers = _fedNodes(fieldOutputs, nodeIds.DEFORMER)
    constraints = (_fedNodes([spline.splineOut], nodeIds.SPLINE_CONSTRAINT) +
                   _fedNodes(fieldOutputs, nodeIds.DEFORM_FIELD_CONSTRAINT))
    riders = []
    if deformers:
        riders.append("is an influence of %s" % ", ".join(str(d) for d in deformers))
    if constraints:
        riders.append("drives the constraints %s" % ", ".join(str(c) for c in constraints))
    if riders:
        raise TendrixBadArgumentsError("%s cannot be deleted: the chain of %s %s and would be left with only one "
                                       "joint" % (joint, socket, " and ".join(riders)))


def _goingNodes(joint, distal, previousJoint, proximal):
    """The chain's nodes that deleting the joint takes away: the joint, its distal bone and that
    bone's bone CV sockets and bone CVs; for the last joint (no distal bone), the bone before it
    and the bone CVs on that bone instead of the distal bone's."""
    if distal is None:
        going, cvJoint = [proximal, joint], previousJoint
    else:
        going, cvJoint = [joint, distal], joint
    for cvSocket in _childrenOfType(cvJoint, nodeIds.BONE_CV_SOCKET):
        going.append(cvSocket)
        going.extend(_childrenOfType(cvSocket, nodeIds.BONE_CV))
    return going


def _passengers(going, kept):
    """The transforms directly below the going nodes that are neither going nor in `kept` (the
    next joint, which the chain places itself): a locator, a second chain's socket, anything the
    rigger hung there. Shapes go with their transforms."""
    found = []
    for node in going:
        for child in node.getChildren() or []:
            if child not in going and child not in kept and child not in found and isTransform(child):
                found.append(child)
    return found


def _passengerPlugs(passengers):
    """The channels that moving the passengers under another parent solves again."""
    channels = ("translate", "rotate", "scale", "shear", "jointOrient")
    return [p.attr(c) for p in passengers for c in channels if p.hasAttr(c)]


def deleteJointInChain(joint):
    """Deletes the joint with its distal bone and that bone's bone CVs, and nothing else. The bone
    before the joint takes over: it grows by the deleted bone's length and turns by its
    next-joint orient as well, and the next joint moves below it keeping its world place, its
    channels taking up whatever the longer bone does not reach (nothing when the bones were in
    line), so every joint after it stays where it is. Deleting the last joint takes the bone
    before it along; deleting the first makes the next joint the first, where it was. Whatever
    else hangs below the nodes that go (a locator, a second chain's socket) keeps its world
    place and moves to where the next joint goes: below the bone before (the socket for the
    first joint; the joint before for the last joint, whose bone before goes too). A chain's
    only joint is refused, and so is either of the last two joints of a chain that a
    TendrixDeformer takes as an influence or that a spline or deform-field constraint rides: a
    chain of one joint has no spline, so it cannot carry a deform field (binding and
    constraining refuse such a chain for the same reason). So is a locked channel of something
    that would move (TendrixLockedPlugError)."""
    if not nodeIds.isJoint(joint):
        raise TendrixBadArgumentsError("%s is not a Tendrix joint" % (joint,))
    socket = jointSocketOf(joint)
    spline = _requireSpline(socket)
    joints = chainJoints(socket)
    chain = [j for j, b in joints]
    if joint not in chain:
        # Below the chain's socket but off the chain's path (a joint parented off it).
        raise TendrixDegenerateSceneGraphError("%s is not on the chain of %s" % (joint, socket))
    index = chain.index(joint)
    if len(joints) == 1:
        raise TendrixBadArgumentsError("%s is the only joint of its chain" % (joint,))
    if len(joints) == 2:
        _checkKeepsTwoJoints(joint, socket, spline)
    distal = joints[index][1]
    previousJoint, proximal = joints[index - 1] if index > 0 else (None, None)
    nextJoint = joints[index + 1][0] if distal is not None else None
    going = _goingNodes(joint, distal, previousJoint, proximal)
    passengers = _passengers(going, [nextJoint])
    # The bone before takes over the deleted bone's length and orient.
    extra = [] if distal is None or index == 0 else [proximal.length, proximal.nextJointOrient]
    checkChainWrites(socket, spline, extra=extra + _passengerPlugs(passengers))
    # The rest of what goes hangs below these.
    doomed = [node for node in going if node.getParent() not in going]
    with pm.UndoChunk():
        if distal is None:
            if passengers:
                pm.parent(*(passengers + [previousJoint]))
            pm.delete(*doomed)
        elif index == 0:
            # The next joint stays where it is: its channels take up the first joint and bone.
            pm.parent(*([nextJoint] + passengers + [socket]))
            pm.delete(*doomed)
        else:
            # Out of the bone's reach while it changes, then below it: both moves keep their
            # world places. The joint goes before the bone grows, so that nothing evaluated on
            # the way (a rider's constraint), nor the undo, sees it on the next joint's place.
            length = proximal.length.get() + distal.length.get()
            orient = _addEulers(proximal.nextJointOrient.get(), distal.nextJointOrient.get())
            moving = [nextJoint] + passengers
            pm.parent(*(moving + [previousJoint]))
            pm.delete(*doomed)
            proximal.length.set(length)
            proximal.nextJointOrient.set(orient)
            pm.parent(*(moving + [proximal]))
        refreshChain(socket)

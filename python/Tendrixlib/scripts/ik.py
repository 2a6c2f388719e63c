"""Two-bone IK systems: a TendrixIKSolver fed from three transforms of a chain (first, second
and third joint, with whatever lies between them), an IK handle the third joint reaches for,
and a pole vector that turns the bend plane.

The solver's rotations drive the first two joints and its stretch factors the bones between
them: through their override attributes (blend 1) with `useOverride`, so the joints' own
rotations stay the pose IK starts from, or else straight into `rotate` and `stretch`. An override
takes the joint's whole rotation; `rotate` takes the rotate values that, after the joint's rotate
axis, give it.
"""
import math

from maya import cmds
import pymel.core as pm

from Tendrixlib.nodes import nodeIds
from Tendrixlib.pxlib.miscutils import isTransform
from Tendrixlib.scripts import plugs
from Tendrixlib.scripts.exceptions import (TendrixBadArgumentsError, TendrixIKCollinearityError,
                                           TendrixIKHierarchyError, TendrixIKNodeNotConnectableError,
                                           TendrixIKUnstretchableTransformError)

# A joint's components as the solver takes them: (joint attribute, solver suffix).
_JOINT_COMPONENTS = (("translate", "Translation"), ("scale", "Scale"), ("scalePivot", "ScalePivot"),
                     ("scalePivotTranslate", "ScalePivotTranslate"), ("rotatePivot", "RotatePivot"),
                     ("rotatePivotTranslate", "RotatePivotTranslate"), ("rotateAxis", "RotationOrientation"),
                     ("rotateOrder", "RotateOrder"), ("shear", "Shear"))
_COLLINEAR_SINE = 1e-6
_TRANSFORM, _BONE = 0, 1


def _worldPosition(node):
    return cmds.xform(str(node), query=True, worldSpace=True, translation=True)


def _between(ancestor, descendant):
    """The transforms strictly between the two, from the ancestor down; None when the second
    is not below the first."""
    path = []
    current = descendant.getParent()
    while current is not None and current != ancestor:
        path.append(current)
        current = current.getParent()
    return list(reversed(path)) if current is not None else None


def _isBelow(node, ancestor):
    return _between(ancestor, node) is not None


def _checkNodes(first, second, third, ikHandle, poleVector):
    for node in (first, second, third, ikHandle, poleVector):
        if node is not None and not isTransform(node):
            raise TendrixBadArgumentsError("%s is not a transform" % (node,))
    for node in (first, second, third):
        # The host's own joints turn by their joint orient, which the solver does not take.
        if nodeIds.nodeTypeName(node) == "joint":
            raise TendrixBadArgumentsError("%s is not a Tendrix joint" % (node,))
    if not _isBelow(second, first):
        raise TendrixIKHierarchyError("%s is not below %s" % (second, first))
    if not _isBelow(third, second):
        raise TendrixIKHierarchyError("%s is not below %s" % (third, second))
    for node in (ikHandle, poleVector):
        # The system's own transforms, and whatever lies below the first of them, move with
        # what the solver drives: a handle or pole among them would chase itself.
        if node is not None and _isBelow(node, first):
            raise TendrixIKHierarchyError("%s is below %s" % (node, first))
        if node is not None and node == first:
            raise TendrixIKHierarchyError("%s is the first transform of the IK system" % (node,))


def _points(first, second, third):
    return [_worldPosition(n) for n in (first, second, third)]


def _checkCollinear(first, second, third):
    p1, p2, p3 = _points(first, second, third)
    a = [y - x for x, y in zip(p1, p2)]
    b = [y - x for x, y in zip(p2, p3)]
    cross = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    la, lb = math.sqrt(sum(v * v for v in a)), math.sqrt(sum(v * v for v in b))
    if la == 0 or lb == 0 or math.sqrt(sum(v * v for v in cross)) <= _COLLINEAR_SINE * la * lb:
        raise TendrixIKCollinearityError("%s, %s and %s are collinear" % (first, second, third))
    return p1, p2, p3


def _drivenPlugs(first, second, third, bones, useOverride, createConstraint):
    """The plugs of the chain that the system would drive, as createIK connects them."""
    driven = []
    for joint in (first, second):
        if useOverride and nodeIds.isJoint(joint):
            driven += ["%s.overrideRotation" % (joint,), "%s.overrideBlend" % (joint,)]
        else:
            driven.append("%s.rotate" % (joint,))
    for bone in bones:
        if useOverride:
            driven += ["%s.overrideStretch" % (bone,), "%s.overrideBlend" % (bone,)]
        else:
            driven.append("%s.stretch" % (bone,))
    if createConstraint:
        driven.append("%s.rotate" % (third,))
    return driven


def _checkConnectable(driven):
    """Refuses, before anything is made, a plug (or a child of it) that something drives or
    that is locked: the host would refuse to connect or set it halfway through the build."""
    for plug in driven:
        attribute = pm.PyNode(plug)
        for part in [attribute] + list(attribute.getChildren()):
            if cmds.listConnections(part.name(), source=True, destination=False):
                raise TendrixIKNodeNotConnectableError("%s is already connected" % (part.name(),))
        plugs.checkUnlocked([attribute], TendrixIKNodeNotConnectableError)


def _connect(source, destination):
    if cmds.listConnections(destination, source=True, destination=False):
        raise TendrixIKNodeNotConnectableError("%s is already connected" % (destination,))
    cmds.connectAttr(source, destination)


def _interveningRecord(solver, index, node):
    element = "%s.interveningTransforms[%d]" % (solver, index)
    if nodeIds.isBone(node):
        cmds.setAttr(element + ".transformType", _BONE)
        for source, target in (("nextJointOrient", "boneRotation"), ("rotateOrder", "boneRotateOrder"),
                               ("length", "boneLength"), ("boneAxis", "boneAxis")):
            cmds.connectAttr("%s.%s" % (node, source), "%s.%s" % (element, target))
    else:
        cmds.setAttr(element + ".transformType", _TRANSFORM)
        cmds.connectAttr("%s.matrix" % (node,), element + ".transformMatrix")


def _poleVectorPosition(p1, p2, p3):
    """A point on the bend side of the chain, a chain's length out from the second joint."""
    mid = [(a + c) / 2 for a, c in zip(p1, p3)]
    out = [b - m for b, m in zip(p2, mid)]
    length = math.sqrt(sum(v * v for v in out))
    reach = math.dist(p1, p2) + math.dist(p2, p3)
    return [b + v / length * reach for b, v in zip(p2, out)]


def createIK(first, second, third, ikHandle=None, poleVector=None, useOverride=True, createConstraint=True,
             allowUnstretchableTransforms=True, suppressWarnings=False):
    """Builds the IK system of the three transforms and returns (IK handle, pole vector, solver).
    A handle or pole vector that is None is made as a locator (at the third joint, and on the
    bend side of the second joint). A plug of the chain that the system would drive and that
    something drives already, or that is locked, is refused with TendrixIKNodeNotConnectableError
    before anything is made, and so is a handle or pole vector that is one of the three
    transforms or lies below the first, with TendrixIKHierarchyError. Every value the system
    drives is recorded first, so that undo gives the chain back exactly."""
    _checkNodes(first, second, third, ikHandle, poleVector)
    firstToSecond, secondToThird = _between(first, second), _between(second, third)
    if not allowUnstretchableTransforms:
        for node in firstToSecond + secondToThird:
            if not nodeIds.isBone(node) and any(abs(v) > 1e-9 for v in node.translate.get()):
                raise TendrixIKUnstretchableTransformError(
                    "%s has a translation that IK stretch cannot scale" % (node,))
    p1, p2, p3 = _checkCollinear(first, second, third)
    bones = [n for n in firstToSecond + secondToThird if nodeIds.isBone(n)]
    driven = _drivenPlugs(first, second, third, bones, useOverride, createConstraint)
    _checkConnectable(driven)
    with pm.UndoChunk():
        # Each driven plug is set to the value it has, so that undo finds a record of it: a
        # value that arrives through a connection stays when the connection is undone.
        for plug in driven:
            plugs.setPlugValue(plug, cmds.getAttr(plug))
        if ikHandle is None:
            ikHandle = pm.spaceLocator(name=third.nodeName() + "_ikHandle")
            ikHandle.translate.set(p3)
        if poleVector is None:
            poleVector = pm.spaceLocator(name=second.nodeName() + "_poleVector")
            poleVector.translate.set(_poleVectorPosition(p1, p2, p3))
        solver = pm.createNode(nodeIds.IK_SOLVER, name=first.nodeName() + "_ikSolver")
        s = str(solver)
        cmds.connectAttr("%s.parentMatrix[0]" % (first,), s + ".ikParentMatrix")
        for prefix, joint in (("firstJoint", first), ("secondJoint", second)):
            for attribute, suffix in _JOINT_COMPONENTS:
                cmds.connectAttr("%s.%s" % (joint, attribute), "%s.%s%s" % (s, prefix, suffix))
            initial = "%s.%sInitialRotation" % (s, prefix)
            if useOverride:
                cmds.connectAttr("%s.rotate" % (joint,), initial)
            else:
                cmds.setAttr(initial, *joint.rotate.get())
        for index, node in enumerate(firstToSecond + secondToThird):
            _interveningRecord(s, index, node)
        solver.transformsBeforeSecondJoint.set(len(firstToSecond))
        cmds.connectAttr("%s.translate" % (third,), s + ".thirdJointTranslation")
        cmds.connectAttr("%s.worldMatrix[0]" % (ikHandle,), s + ".ikHandleWorldMatrix")
        cmds.connectAttr("%s.worldMatrix[0]" % (poleVector,), s + ".poleVectorWorldMatrix")

        for prefix, joint in (("firstJoint", first), ("secondJoint", second)):
            if useOverride and nodeIds.isJoint(joint):
                # The override replaces the joint's whole rotation, its rotate axis included.
                _connect("%s.%sRotationOut" % (s, prefix), "%s.overrideRotation" % (joint,))
                joint.overrideBlend.set(1)
            else:
                # The joint turns its rotate values after its rotate axis: feed it the values.
                _connect("%s.%sRotateOut" % (s, prefix), "%s.rotate" % (joint,))
        for prefix, bones in (("firstBone", [n for n in firstToSecond if nodeIds.isBone(n)]),
                              ("secondBone", [n for n in secondToThird if nodeIds.isBone(n)])):
            for bone in bones:
                if useOverride:
                    cmds.connectAttr("%s.stretch" % (bone,), "%s.%sStretch" % (s, prefix), force=True)
                    _connect("%s.%sStretchOut" % (s, prefix), "%s.overrideStretch" % (bone,))
                    bone.overrideBlend.set(1)
                else:
                    _connect("%s.%sStretchOut" % (s, prefix), "%s.stretch" % (bone,))
        if createConstraint:
            # The third transform's own rotation stays on the constraint as its rest rotation,
            # which deleteIK hands back.
            own = third.rotate.get()
            constraint = pm.orientConstraint(ikHandle, third, maintainOffset=True)
            constraint.restRotate.set(own)
        return ikHandle, poleVector, solver


def _solverOf(node):
    """The solvers whose handle or pole the node is, or the node itself when it is a solver."""
    if nodeIds.nodeTypeName(node) == nodeIds.IK_SOLVER:
        return [node]
    found = []
    for plug in node.worldMatrix[0].outputs(plugs=True):
        if nodeIds.nodeTypeName(plug.node()) == nodeIds.IK_SOLVER and \
                plug.attrName(longName=True) == "ikHandleWorldMatrix":
            found.append(plug.node())
    return found


def _sourceNode(plug):
    sources = cmds.listConnections(plug, source=True, destination=False) or []
    return pm.PyNode(sources[0]) if sources else None


def _thirdConstraints(solver, handle):
    """The solver's third transform and the orient constraints below it that the handle drives;
    (None, []) when the system has no third transform or handle."""
    third = _sourceNode("%s.thirdJointTranslation" % (solver,))
    if third is None or handle is None:
        return None, []
    found = []
    for constraint in third.getChildren() or []:
        if nodeIds.nodeTypeName(constraint) == "orientConstraint" and \
                handle.name() in (cmds.listConnections(str(constraint), source=True, destination=False) or []):
            found.append(constraint)
    return third, found


def deleteIK(node):
    """Deletes the handle, pole vector and solver of every IK system whose handle or solver the
    node is, with the orient constraint of its third joint, and hands the joints and bones back
    their own rotation and stretch: the first two joints by their override blends, the third
    by the rotation it had before the system constrained it (the constraint's rest rotation).
    Refuses any other node with TendrixBadArgumentsError, and a locked override blend of those
    joints and bones, or a locked rotate of the third joint that would change, with
    TendrixLockedPlugError."""
    solvers = _solverOf(node) if isTransform(node) or nodeIds.nodeTypeName(node) == nodeIds.IK_SOLVER else []
    if not solvers:
        raise TendrixBadArgumentsError("%s is not the handle or solver of an IK system" % (node,))
    # What is handed back is found and checked before anything changes.
    released = []
    for solver in solvers:
        for output in ("firstJointRotationOut", "secondJointRotationOut", "firstJointRotateOut",
                       "secondJointRotateOut", "firstBoneStretchOut", "secondBoneStretchOut"):
            for target in cmds.listConnections("%s.%s" % (solver, output), source=False, destination=True,
                                               plugs=True) or []:
                driven = pm.PyNode(target.split(".")[0])
                if driven.hasAttr("overrideBlend") and driven.overrideBlend not in released:
                    released.append(driven.overrideBlend)
    doomed, restored = [], []
    for solver in solvers:
        s = str(solver)
        handle = _sourceNode(s + ".ikHandleWorldMatrix")
        pole = _sourceNode(s + ".poleVectorWorldMatrix")
        third, constraints = _thirdConstraints(s, handle)
        for constraint in constraints:
            rest = tuple(constraint.restRotate.get())
            if tuple(third.rotate.get()) != rest:
                restored.append((third.rotate, rest))
        doomed.extend(constraints)
        doomed.extend(n for n in (handle, pole, solver) if n is not None)
    plugs.checkUnlocked(released + [rotate for rotate, _ in restored])
    unique = []
    for n in doomed:
        if n not in unique:
            unique.append(n)
    with pm.UndoChunk():
        for blend in released:
            blend.set(0)
        pm.delete(*unique)
        # Freed from its constraint the rotate keeps the constrained value; give it its own.
        for rotate, rest in restored:
            rotate.set(rest)

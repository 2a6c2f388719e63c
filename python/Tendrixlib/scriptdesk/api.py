from __future__ import absolute_import
import pymel.core as pa
import maya.OpenMaya as om
import maya.api.OpenMaya as om2
import Tendrixlib.scripts.binding as binding
import Tendrixlib.scripts.TendrixScriptUtils as TendrixScriptUtils
import Tendrixlib.scripts.plugs as plugs
from Tendrixlib.scripts.TendrixScriptUtils import (
    ensureDeformerGivenMeshOrDeformer, getMeshFromShapeOrTransform, meshDeformer, jointSocketSpline,
    correspondingBindSpline, deformerInfluenceAtIndex, getInfluenceIndex, setWeightsForVertex,
    isDeformerRigidInfluence, rigidInfluenceDeformers, getMeshFromShapeTransformOrDeformer)
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError
from Tendrixlib.scripts.fieldConstraint import (
    createConstraintFromJointSocketAndTransform as createFieldConstraintFromJointSocketAndTransform)
from Tendrixlib.scripts.splineConstraint import (
    createConstraintFromJointSocketAndTransform as createSplineConstraintFromJointSocketAndTransform)
import Tendrixlib.scripts.weighting as weighting
import Tendrixlib.scripts.ik as ik
import Tendrixlib.scripts.aim as aim
import Tendrixlib.scripts.autoRig as autoRig
from Tendrixlib.scripts.nodes import createJoint, createBone, createJointSocket
import Tendrixlib.scripts.connections as conn
from Tendrixlib.pxlib.miscutils import getEnumFromAxisString, isTransform
import Tendrixlib.scripts.mirror as mirror
from Tendrixlib.nodes.nodeIds import isJointSocket, isJoint, isTendrixSpline, isBoneCV
import Tendrixlib.scripts.userRebind as userRebind
from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
from Tendrixlib.scripts.exceptions import (
    TendrixHeldInfluencesPreventNormalizationError, TendrixNoUnheldInfluencesWithNonzeroWeightError,
    TendrixBadArgumentsError, TendrixIKUnstretchableTransformError, TendrixAmbiguousNameError)
import Tendrixlib.tendrixsix as tendrixsix
from Tendrixlib.tendrixsix.moves import range


def _requiresPluginLoaded(f):
    from Tendrixlib.scripts.exceptions import TendrixPluginNotLoadedError
    from Tendrixlib.scripts.constants import PLUGIN_NAME
    import maya.cmds as cmds

    def new_f(*args, **kwargs):
        if not cmds.pluginInfo(PLUGIN_NAME, q=True, loaded=True):
            raise TendrixPluginNotLoadedError("Tendrix plugin is not loaded")
        return f(*args, **kwargs)

    return new_f


def _getOpenMaya2NodeFullPathName(om2Node):
    # Only DAG nodes have a path: the function set cannot be built on any other node, which
    # then goes by its plain name.
    try:
        return om2.MFnDagNode(om2Node).fullPathName()
    except RuntimeError:
        return om2.MFnDependencyNode(om2Node).name()


# Refuses a name that several nodes share (a copy made by duplicateJointChain keeps the inner
# names of its original), saying which nodes it matches; the names the API hands back are
# unique paths, which never are.
def _checkUniqueName(name):
    matches = pa.ls(name)
    if len(matches) > 1:
        raise TendrixAmbiguousNameError("'%s' is ambiguous: it matches %s; give a unique path"
                                        % (name, ", ".join(m.longName() if hasattr(m, "longName") else m.name()
                                                          for m in matches)))
    return matches


def _ensurePyNode(val):
    if isinstance(val, pa.PyNode):
        # A node object outlives its node; handing a deleted one on would fail far from here.
        if not val.exists():
            raise TendrixBadArgumentsError("Expected an existing node, got a deleted %s"
                                           % (type(val).__name__,))
        node = val
    elif isinstance(val, tendrixsix.string_types):
        _checkUniqueName(val)
        node = pa.PyNode(val)
    elif isinstance(val, om.MObject):
        try:
            return pa.PyNode(val)
        except Exception:
            raise TendrixBadArgumentsError("Failed to convert MObject to PyNode")
    elif isinstance(val, om2.MObject):
        try:
            return pa.PyNode(_getOpenMaya2NodeFullPathName(val))
        except Exception:
            raise TendrixBadArgumentsError("Failed to convert MObject to PyNode")
    else:
        raise TendrixBadArgumentsError("Expected string, PyNode, or MObject, got %s" % (type(val).__name__,))
    # PyMEL's attributes and components are PyNodes too, and a name such as "joint1.tx" gives
    # one; what the package functions take is the node.
    if not isinstance(node, pa.nt.DependNode):
        raise TendrixBadArgumentsError("%s is not a node" % (node,))
    return node


def _ensurePyNodeOrNone(val):
    if val is None:
        return None
    return _ensurePyNode(val)


def _ensurePyNodeList(val):
    return [_ensurePyNode(v) for v in val]


# The influences argument of the binding calls as a list of what it holds. One node given alone
# (a name, a PyNode, an MObject) is a list of one: a name would otherwise be read letter by
# letter, each letter a node name. The remove call also takes influence indices, so there one
# index alone is a list of one too.
def _influenceItems(influences, indices=False):
    if isinstance(influences, (pa.PyNode, om.MObject, om2.MObject) + tuple(tendrixsix.string_types)):
        return [influences]
    if indices and isinstance(influences, int) and not isinstance(influences, bool):
        return [influences]
    try:
        return list(influences)
    except TypeError:
        raise TypeError("influences must be a node or an iterable of nodes%s, got %s"
                        % (" or influence indices" if indices else "", type(influences).__name__))


# The checks below refuse, before a call makes anything, what the host would refuse once the
# nodes exist: a refused call then leaves neither nodes nor an undo step behind.

# Refuses a name the host refuses: not text, empty, starting with a digit, or holding anything
# but ASCII letters, digits and underscores (a trailing "#" asks for a number).
def _checkNodeName(name):
    if name is None:
        return
    body = name[:-1] if isinstance(name, tendrixsix.string_types) and name.endswith("#") else name
    if (not isinstance(body, tendrixsix.string_types) or not body or body[0].isdigit()
            or not all(c.isascii() and (c.isalnum() or c == "_") for c in body)):
        raise TendrixBadArgumentsError("'%s' is not a valid node name" % (name,))


# The value as a float, or None when it is no finite number (text, None, nan, inf).
def _finiteNumber(value):
    if isinstance(value, (tendrixsix.string_types, bytes)):
        return None
    try:
        number = float(value)
    except (TypeError, ValueError, OverflowError):
        return None
    return number if number - number == 0.0 else None


# The three numbers of a vector or Euler rotation value (an object with x, y and z, or a
# sequence, nested or flat, of three numbers), or None when it is not one or a number is not
# finite. With angles, an object with a w as well (a quaternion of either API or PyMEL) is not
# one: its x, y and z are no angles.
def _threeFiniteNumbers(value, angles=False):
    if angles and hasattr(value, "w"):
        return None
    if hasattr(value, "x") and hasattr(value, "y") and hasattr(value, "z"):
        parts = [value.x, value.y, value.z]
    elif isinstance(value, (list, tuple)):
        parts = []
        pending = list(reversed(value))
        while pending and len(parts) <= 3:
            item = pending.pop()
            if isinstance(item, (list, tuple)):
                pending.extend(reversed(item))
            else:
                parts.append(item)
        if pending:
            return None
    else:
        return None
    numbers = [_finiteNumber(v) for v in parts]
    return numbers if len(numbers) == 3 and None not in numbers else None


def createJointSocketAndJoint(translation=pa.dt.Vector(0, 0, 0), rotation=pa.dt.EulerRotation(0, 0, 0),
                              parent=None, jointSocketName=None, jointName=None, boneAxis="x"):
    """Creates a joint socket, its first joint and the chain's spline.

    Args:
        translation: position of the socket in its parent's space (world space without a
            parent), set as the socket's translate: a PyMEL vector, an OpenMaya vector or a
            3-tuple.
        rotation: rotation of the socket in its parent's space (world space without a parent),
            set as the socket's rotate: a PyMEL Euler rotation, a PyMEL quaternion or a 3-tuple
            of Euler angles.
        parent: the transform to parent the socket under, as a name, a PyNode, or an MObject;
            None for the world.
        jointSocketName: the socket's name; None lets the API choose one.
        jointName: the joint's name; None lets the API choose one.
        boneAxis: the axis bones point along: "x", "y", "z", "-x", "-y" or "-z".

    Returns:
        The tuple (joint socket, joint) as PyNodes.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a parent that is not a transform, a bad bone axis, a name
            the host refuses, or a translation or rotation that is not three finite numbers.
            Nothing is made then, and the call leaves no undo step.
        pymel.core.MayaNodeError: parent is a name that matches no node.
    """

    def _createJointSocketAndJoint(translation, rotation, parent, jointSocketName, jointName, boneAxis):
        parentNode = _ensurePyNodeOrNone(parent)
        # Every argument is checked before anything is made, so a refused call leaves neither
        # nodes nor an undo step behind.
        try:
            boneAxisEnumVal = getEnumFromAxisString(boneAxis)
        except ValueError:
            raise TendrixBadArgumentsError("%s is not a valid bone axis" % (boneAxis,))
        _checkNodeName(jointSocketName)
        _checkNodeName(jointName)
        if _threeFiniteNumbers(translation) is None:
            raise TendrixBadArgumentsError("Could not set joint socket translation to: %s (%s)"
                                           % (translation, "expected three finite numbers"))
        try:
            euler = rotation.asEulerRotation() if isinstance(rotation, pa.dt.Quaternion) else rotation
        except Exception:
            euler = None
        if _threeFiniteNumbers(euler, angles=True) is None:
            raise TendrixBadArgumentsError("Could not set joint socket rotation to: %s (%s)"
                                           % (rotation, "expected three finite angles or a quaternion"))
        with pa.UndoChunk():
            jointSocket = createJointSocket(parent=parentNode, name=jointSocketName)
            try:
                try:
                    jointSocket.t.set(translation)
                except Exception as e:
                    pa.refresh()
                    pa.delete(jointSocket)
                    raise TendrixBadArgumentsError("Could not set joint socket translation to: %s (%s)"
                                                   % (translation, str(e).strip()))
                try:
                    jointSocket.r.set(euler)
                except Exception as e:
                    pa.refresh()
                    pa.delete(jointSocket)
                    raise TendrixBadArgumentsError("Could not set joint socket rotation to: %s (%s)"
                                                   % (rotation, str(e).strip()))
                jointSocket.boneAxis.set(boneAxisEnumVal)
                joint = createJoint(parent=jointSocket, name=jointName)
                conn.createTendrixSplineForChain(jointSocket)
            except BaseException:
                # No half-made chain, whatever stopped the call (an interrupt included): the
                # socket takes its joint and spline along.
                if jointSocket.exists():
                    pa.delete(jointSocket)
                raise
        return (jointSocket, joint)

    return _requiresPluginLoaded(_createJointSocketAndJoint)(
        translation, rotation, parent, jointSocketName, jointName, boneAxis)


def createJointInChain(previousJoint, boneLength=5.0, jointOrient=pa.dt.EulerRotation(0.0, 0.0, 0.0),
                       jointName=None, boneName=None):
    """Creates a bone and a joint after a joint of a chain.

    Args:
        previousJoint: the TendrixJoint to continue from, as a name, a PyNode, or an MObject.
        boneLength: the new bone's length; None keeps the default. A length of 0 lands on the
            attribute's minimum.
        jointOrient: the new joint's orientation relative to the bone: a PyMEL Euler rotation or
            a 3-tuple of angles; None keeps the default. A quaternion is refused.
        jointName: the new joint's name; None lets the API choose one.
        boneName: the new bone's name; None lets the API choose one.

    On a chain that a deformer or deform-field constraint is bound to, the chain's pose after
    the edit becomes its bind pose (as resetBind makes it), in the same undo step, so what is
    bound to it keeps evaluating: a mesh bound to a posed chain comes back to its bind shape,
    so edit a bound chain in its bind pose.

    Returns:
        The tuple (joint, bone) as PyNodes.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: previousJoint is not a Tendrix joint, a name the host
            refuses, a bone length that is not a finite number, a joint orient that is not
            three finite angles, or a chain whose boneAxis is none of its six values.
        TendrixLockedPlugError: a plug of the chain's spline, bind spline or bone shapes that
            the edit rewires is locked.
        TendrixDegenerateSceneGraphError: the chain is not correctly connected.
        pymel.core.MayaNodeError: previousJoint is a name that matches no node.
    Nothing is made when a call is refused, and the call leaves no undo step.
    """

    def _createJointInChain(previousJoint, boneLength, jointOrient, jointName, boneName):
        previousJointNode = _ensurePyNode(previousJoint)
        if not isJoint(previousJointNode):
            raise TendrixBadArgumentsError("%s is not a Tendrix joint" % (previousJointNode,))
        _checkNodeName(boneName)
        _checkNodeName(jointName)
        if boneLength is not None and _finiteNumber(boneLength) is None:
            raise TendrixBadArgumentsError("%s is not a valid bone length" % (boneLength,))
        if jointOrient is not None and _threeFiniteNumbers(jointOrient, angles=True) is None:
            raise TendrixBadArgumentsError("%s is not a valid joint orient" % (jointOrient,))
        userRebind.checkEditedChainRebind(previousJointNode)
        with pa.UndoChunk():
            bone, joint = conn.createJointInChain(previousJointNode)
            try:
                if boneName is not None:
                    bone.rename(boneName)
                if jointName is not None:
                    joint.rename(jointName)
                if boneLength is not None:
                    bone.length.set(boneLength)
                if jointOrient is not None:
                    bone.nextJointOrient.set(jointOrient)
                userRebind.rebindEditedChain(joint)
            except BaseException:
                # Whatever stops the call halfway (an interrupt included) leaves no half-made
                # joint in the chain.
                conn.takeBackJointInChain(bone, joint)
                raise
        return (joint, bone)

    return _requiresPluginLoaded(_createJointInChain)(previousJoint, boneLength, jointOrient, jointName, boneName)


def deleteJointInChain(joint):
    """Deletes a joint, its distal bone and that bone's bone CVs, and nothing else, keeping the
    joints and bones after it where they are. Whatever else hangs below what goes (a locator, a
    second chain's joint socket) keeps its world matrix and moves to where the next joint goes:
    below the bone before the joint, below the joint socket when the first joint goes, or below
    the joint before when the last joint goes (its bone before goes with it). A second chain
    kept so stays bound as it was.

    On a chain that a deformer or deform-field constraint is bound to, the chain's pose after
    the edit becomes its bind pose (as resetBind makes it), in the same undo step, so what is
    bound to it keeps evaluating: a mesh bound to a posed chain comes back to its bind shape,
    so edit a bound chain in its bind pose. A chain that a TendrixDeformer takes as an
    influence, or that a TendrixSplineConstraint or TendrixDeformFieldConstraint rides, keeps
    at least two joints, as binding and constraining need: deleting either of its last two is
    refused, naming the deformers and constraints. Any other chain may be cut down to one joint.

    Args:
        joint: the TendrixJoint, as a name, a PyNode, or an MObject.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: joint is not a Tendrix joint, it is its chain's only joint,
            it is one of the two joints of a chain that a TendrixDeformer takes as an
            influence or that a spline or deform-field constraint rides, or the chain's
            boneAxis is none of its six values.
        TendrixLockedPlugError: the length or next-joint orient of the bone before the joint,
            a plug of the chain's spline, bind spline or bone shapes, or a channel (translate,
            rotate, scale, shear, joint orient) of a node that would move below another
            parent, is locked.
        TendrixDegenerateSceneGraphError: the chain is not correctly connected.
        pymel.core.MayaNodeError: joint is a name that matches no node.
    Nothing changes when a call is refused, and the call leaves no undo step.
    """

    def _deleteJointInChain(joint):
        jointNode = _ensurePyNode(joint)
        if not isJoint(jointNode):
            raise TendrixBadArgumentsError("%s is not a Tendrix joint" % (jointNode,))
        socket = conn.jointSocketOf(jointNode)
        userRebind.checkEditedChainRebind(socket)
        with pa.UndoChunk():
            conn.deleteJointInChain(jointNode)
            userRebind.rebindEditedChain(socket)
        return None

    return _requiresPluginLoaded(_deleteJointInChain)(joint)


def createBoneCV(jointOrBoneCV):
    """Creates a bone CV after a joint or a bone CV, halfway to the next CV of the bone. Runs
    without the plug-in-loaded check.

    On a chain that a deformer or deform-field constraint is bound to, the chain's pose after
    the edit becomes its bind pose (as resetBind makes it), in the same undo step, as it does
    for the other chain edits: a mesh bound to the chain in its bind pose stays where it was,
    while one bound to a posed chain comes back to its bind shape, so edit a bound chain in its
    bind pose.

    Args:
        jointOrBoneCV: a TendrixJoint or TendrixBoneCV, as a name, a PyNode, or an MObject.

    Returns:
        The new TendrixBoneCV as a PyNode.

    Raises:
        TendrixBadArgumentsError: the node is neither a Tendrix joint nor a bone CV, or it is
            the last joint of its chain.
        TendrixDegenerateSceneGraphError: the chain is not correctly connected.
        TendrixLockedPlugError: a plug of the chain's spline, bind spline or bone shapes that
            the edit rewires is locked. Nothing is made then.
        pymel.core.MayaNodeError: jointOrBoneCV is a name that matches no node.
    """
    node = _ensurePyNode(jointOrBoneCV)
    # Any other node is refused by the edit itself, before it makes anything.
    if isJoint(node) or isBoneCV(node):
        userRebind.checkEditedChainRebind(node)
    with pa.UndoChunk():
        boneCV = conn.insertBoneCVFromJointOrBoneCV(node)
        userRebind.rebindEditedChain(boneCV)
        return boneCV


def deleteBoneCV(boneCV):
    """Deletes a bone CV. Runs without the plug-in-loaded check.

    On a chain that a deformer or deform-field constraint is bound to, the chain's pose after
    the edit becomes its bind pose (as resetBind makes it), in the same undo step, as it does
    for the other chain edits: a mesh bound to the chain in its bind pose stays where it was,
    while one bound to a posed chain comes back to its bind shape, so edit a bound chain in its
    bind pose.

    Args:
        boneCV: the TendrixBoneCV, as a name, a PyNode, or an MObject.

    Returns:
        None.

    Raises:
        TendrixBadArgumentsError: the node is not a bone CV.
        TendrixDegenerateSceneGraphError: the chain is not correctly connected.
        TendrixLockedPlugError: a plug of the chain's spline, bind spline or bone shapes that
            the edit rewires is locked. Nothing changes then.
        pymel.core.MayaNodeError: boneCV is a name that matches no node.
    """
    node = _ensurePyNode(boneCV)
    if isBoneCV(node):
        userRebind.checkEditedChainRebind(node)
    with pa.UndoChunk():
        # The joint the bone CV's bone leaves, read while the bone CV is there to lead to it.
        cvSocket = node.getParent() if isBoneCV(node) else None
        joint = cvSocket.getParent() if cvSocket is not None else None
        conn.deleteBoneCV(node)
        userRebind.rebindEditedChain(joint)
    return None


def duplicateJointChain(jointSocket):
    """Duplicates a joint socket with its chain and every chain below it, with their splines.

    The copy takes no IK system, aim handle, orient or constraint along: a chain driven by one
    is copied in its own pose (its joints' and bones' own values), not in the driven pose the
    original shows, and its override blends that nothing drives any more are turned off.

    Args:
        jointSocket: the TendrixJointSocket, as a name, a PyNode, or an MObject.

    Returns:
        The root joint socket of the copy, or None when the copy has no top-level socket.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: the node is not a joint socket.
        TendrixDegenerateSceneGraphError: the chain is not correctly connected.
        pymel.core.MayaNodeError: jointSocket is a name that matches no node.
    """

    def _duplicateJointChain(jointSocket):
        with pa.UndoChunk():
            newSockets = mirror.duplicateHierarchyAndSetUpSplines(_ensurePyNode(jointSocket))
        topSocket = mirror.getTopLevelNodes(newSockets)
        if len(topSocket) > 0:
            return topSocket[0]
        return None

    return _requiresPluginLoaded(_duplicateJointChain)(jointSocket)


def createDeformFieldConstraint(jointSocket, transform):
    """Constrains a transform to the deform field of a joint socket's chain. The transform is
    bound where it stands and keeps its world matrix, whatever its rotate pivot, rotate axis or
    joint orient: its rotate pivot rides the field and it turns about it.

    Args:
        jointSocket: the TendrixJointSocket of the chain, as a name, a PyNode, or an MObject.
        transform: the transform to constrain, as a name, a PyNode, or an MObject.

    Returns:
        The new TendrixDeformFieldConstraint as a PyNode.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a node of the wrong kind, or a transform that is the joint
            socket or above it (its chain would move it as it rides the chain).
        TendrixLockedPlugError: the transform's translate or rotate is locked. Nothing is
            made then.
        TendrixDegenerateSceneGraphError: the chain is not correctly connected.
        TendrixUnbindableInfluenceError: the chain has only one joint.
        pymel.core.MayaNodeError: a name that matches no node.
    """
    def _createDeformFieldConstraint(jointSocket, transform):
        jointSocketNode = _ensurePyNode(jointSocket)
        transformNode = _ensurePyNode(transform)
        with pa.UndoChunk():
            return createFieldConstraintFromJointSocketAndTransform(jointSocketNode, transformNode)

    return _requiresPluginLoaded(_createDeformFieldConstraint)(jointSocket, transform)


def createSplineConstraint(jointSocket, transform):
    """Constrains a transform to the spline of a joint socket's chain, at the spline point
    nearest to its rotate pivot. The pivot sits on the spline point and the transform's axes
    follow the spline's frame there (X along the tangent, turned by the chain's twist), whatever
    its rotate axis or joint orient.

    Args:
        jointSocket: the TendrixJointSocket of the chain, as a name, a PyNode, or an MObject.
        transform: the transform to constrain, as a name, a PyNode, or an MObject.

    Returns:
        The new TendrixSplineConstraint as a PyNode.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a node of the wrong kind, or a transform that is the joint
            socket or above it (its chain would move it as it rides the chain).
        TendrixLockedPlugError: the transform's translate or rotate is locked. Nothing is
            made then.
        TendrixDegenerateSceneGraphError: the chain is not correctly connected.
        TendrixNoSplineError: the chain has only one joint.
        TendrixDegenerateSplineError: the chain's spline node outputs no valid spline.
        pymel.core.MayaNodeError: a name that matches no node.
    """
    def _createSplineConstraint(jointSocket, transform):
        jointSocketNode = _ensurePyNode(jointSocket)
        transformNode = _ensurePyNode(transform)
        with pa.UndoChunk():
            return createSplineConstraintFromJointSocketAndTransform(jointSocketNode, transformNode)

    return _requiresPluginLoaded(_createSplineConstraint)(jointSocket, transform)


def createIKSystem(firstTransform, secondTransform, thirdTransform, ikHandle=None, poleVector=None,
                   useOverride=True, createConstraint=True, allowUnstretchableTransforms=True):
    """Builds a two-bone IK system from three transforms, such as shoulder, elbow and wrist.

    The system's TendrixIKSolver turns the first two transforms so that the third reaches for
    the handle, bending toward the pole vector. Three of its attributes shape the solve:
        autostretch (0 to 1, default 0): how much both bones stretch, by one common factor,
            when the handle lies beyond the chain's reach; at 1 the third transform lands on
            the handle, at 0.5 the stretch is halfway between none and that, at 0 the bones
            keep their lengths and the chain points straight at the handle.
        smoothStretch (0 to 4, default 0): eases the stretch in over a window of handle
            distances around the full reach, so the chain does not snap straight: the bones
            start to stretch from (1 - 0.375 x smoothStretch) of the reach and follow the
            handle exactly from (1 + 0.15 x smoothStretch) of it; at 0 they stretch only
            beyond full reach.
        twist (an angle, default 0): turns the solved chain about the line from the first
            transform to the handle; the third transform stays where it is.

    Args:
        firstTransform, secondTransform, thirdTransform: the three transforms, each nested under
            the one before, none of them a host joint; as names, PyNodes, or MObjects.
        ikHandle: the handle transform; None creates one.
        poleVector: the pole vector transform; None creates one.
        useOverride: connect the handle to the bones' overrideStretch attributes and, where the
            first two transforms are Tendrix joints, to their overrideRotation attributes.
        createConstraint: orient-constrain the third transform to the handle.
        allowUnstretchableTransforms: when false, refuse a stretching system that holds
            translated transforms other than Tendrix bones.

    Making the system moves nothing while the handle is at the third transform, whatever the
    rotate orders and rotate axes. Undo gives every rotation and stretch back as it was.

    Returns:
        The tuple (IK handle, pole vector, TendrixIKSolver) as PyNodes.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a node that is not a transform, or a host joint among the three.
        TendrixIKNodeNotConnectableError: an attribute the system would drive is driven
            already or locked. Nothing is made then.
        TendrixIKUnstretchableTransformError: see allowUnstretchableTransforms.
        TendrixIKHierarchyError: the transforms are not nested first, second, third, or the
            handle or pole vector is one of the three or lies below the first. Nothing is
            made then.
        TendrixIKCollinearityError: the three transforms are on one line.
        pymel.core.MayaNodeError: a name that matches no node.
    """
    def _createIKSystem(firstTransform, secondTransform, thirdTransform, ikHandle, poleVector,
                        useOverride, createConstraint, allowUnstretchableTransforms):
        first = _ensurePyNode(firstTransform)
        second = _ensurePyNode(secondTransform)
        third = _ensurePyNode(thirdTransform)
        handle = _ensurePyNodeOrNone(ikHandle)
        pole = _ensurePyNodeOrNone(poleVector)
        with pa.UndoChunk():
            return ik.createIK(first, second, third, ikHandle=handle, poleVector=pole,
                               useOverride=useOverride, createConstraint=createConstraint,
                               allowUnstretchableTransforms=allowUnstretchableTransforms,
                               suppressWarnings=True)

    return _requiresPluginLoaded(_createIKSystem)(firstTransform, secondTransform, thirdTransform, ikHandle,
                                                  poleVector, useOverride, createConstraint,
                                                  allowUnstretchableTransforms)


def deleteIKSystem(IKHandleOrSolver):
    """Deletes the handle, pole vector and solver of every IK system whose handle or solver is
    given, with the orient constraint of its third transform, and hands the transforms back
    their own rotations and stretch. Deleting a system's handle, pole vector or solver with
    the host's delete hands the transforms back the same way, in the same undo step, and
    leaves the other nodes of the system.

    Args:
        IKHandleOrSolver: an IK handle or a TendrixIKSolver, as a name, a PyNode, or an MObject.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: the node is neither an IK handle nor a solver.
        TendrixLockedPlugError: an override blend the call would hand back is locked.
            Nothing changes then.
        pymel.core.MayaNodeError: IKHandleOrSolver is a name that matches no node.
    """
    def _deleteIKSystem(IKHandleOrSolver):
        node = _ensurePyNode(IKHandleOrSolver)
        with pa.UndoChunk():
            ik.deleteIK(node)
        return None

    return _requiresPluginLoaded(_deleteIKSystem)(IKHandleOrSolver)


def createAimHandle(joint, upVector=False):
    """Creates an aim handle for a Tendrix joint that has a Tendrix bone above it, and an up
    vector when asked.

    Args:
        joint: the TendrixJoint, as a name, a PyNode, or an MObject.
        upVector: also create an up vector.

    Returns:
        The tuple (aim handle, up vector or None) as PyNodes.

    Raises:
        TendrixBadArgumentsError: a node that cannot be converted (reported before the plug-in
            check) or that is not a suitable joint.
        TendrixDegenerateSceneGraphError: the joint's bone is not below a joint.
        TendrixLockedPlugError: the aiming joint's override rotation or blend is locked.
            Nothing is made then.
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixMayaPluginNotFoundError: the host plug-in "matrixNodes" cannot be loaded.
        pymel.core.MayaNodeError: joint is a name that matches no node (reported before the plug-in
            check).
    """
    jointNode = _ensurePyNode(joint)

    def _createAimHandle(joint, upVector):
        with pa.UndoChunk():
            return aim.createTendrixAimFromJoint(joint, upVector)

    return _requiresPluginLoaded(_createAimHandle)(jointNode, upVector)


def deleteAimHandle(handle):
    """Deletes a canonically connected aim system, except its buffer nodes, and gives the
    aiming joint its own rotation back.

    Args:
        handle: the aim handle, or another node of the system (its up vector, its buffer or
            its aimConstraint), as a name, a PyNode, or an MObject. A system whose handle was
            deleted by hand is deleted through its buffer.

    Returns:
        None.

    Raises:
        TendrixBadArgumentsError: a node that cannot be converted (reported before the plug-in
            check) or that belongs to no such system. Nothing changes then.
        TendrixLockedPlugError: the aiming joint's override rotation or blend is locked.
            Nothing changes then.
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        pymel.core.MayaNodeError: handle is a name that matches no node (reported before the plug-in
            check).
    """
    handleNode = _ensurePyNode(handle)

    def _deleteAimHandle(handle):
        with pa.UndoChunk():
            return aim.deleteTendrixAimHandle(handle)

    return _requiresPluginLoaded(_deleteAimHandle)(handleNode)


def createOrient(driver, targetJoint):
    """Makes a Tendrix joint take on the world orientation of a driver transform.

    Args:
        driver: the driving transform, as a name, a PyNode, or an MObject.
        targetJoint: the TendrixJoint, as a name, a PyNode, or an MObject.

    Returns:
        The tuple (driver, targetJoint) as PyNodes.

    Raises:
        TendrixBadArgumentsError: a node that cannot be converted (reported before the plug-in
            check), a driver that is not a transform or that is the target joint or below it
            (the joint would drive itself), or a target that is not a Tendrix joint.
        TendrixLockedPlugError: the joint's override rotation or blend is locked. Nothing
            is made then.
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixMayaPluginNotFoundError: the host plug-in "matrixNodes" cannot be loaded.
        pymel.core.MayaNodeError: a name that matches no node (reported before the plug-in check).
    """
    driverNode = _ensurePyNode(driver)
    targetJointNode = _ensurePyNode(targetJoint)

    def _createOrient(driver, targetJoint):
        with pa.UndoChunk():
            return autoRig.createTendrixOrient(driver, targetJoint)

    return _requiresPluginLoaded(_createOrient)(driverNode, targetJointNode)


def deleteOrient(joint):
    """Deletes the canonically connected orient of a joint.

    Args:
        joint: the TendrixJoint, as a name, a PyNode, or an MObject.

    Returns:
        None.

    Raises:
        TendrixBadArgumentsError: a node that cannot be converted (reported before the plug-in
            check), or a joint without an orient.
        TendrixLockedPlugError: the joint's override rotation or blend is locked. Nothing
            changes then.
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        pymel.core.MayaNodeError: joint is a name that matches no node (reported before the plug-in
            check).
    """
    jointNode = _ensurePyNode(joint)

    def _deleteOrient(joint):
        with pa.UndoChunk():
            return autoRig.deleteTendrixOrient(joint)

    return _requiresPluginLoaded(_deleteOrient)(jointNode)


def bindMeshToDeformer(mesh, influences):
    """Binds a mesh to influences with a new TendrixDeformer.

    A joint socket stands for its chain (a deform-field influence); any other transform that is
    not a node of the plug-in becomes a rigid influence.

    Args:
        mesh: a mesh, or the transform of a single mesh, as a name, a PyNode, or an MObject.
        influences: an iterable of joint sockets and transforms, as names, PyNodes, or MObjects;
            one of them given alone stands for a list of one.

    Returns:
        The new TendrixDeformer as a PyNode.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: mesh is not a mesh or the transform of a single mesh.
        TendrixMeshAlreadyBoundError: the mesh already has a TendrixDeformer.
        TendrixRepeatedInfluenceError: an influence is given twice.
        TendrixUnbindableInfluenceError: an influence cannot be bound (a chain of one joint or
            of zero radius, another node of the plug-in, a node that is not a transform, or the
            mesh's own transform or a transform above or below it, which the mesh would
            follow twice). Nothing is made then.
        TendrixLockedPlugError: the mesh's inMesh is locked. Nothing is made then.
        pymel.core.MayaNodeError: a name that matches no node.
        TypeError: influences is neither a node nor iterable. Nothing is made then.
    """
    def _bindMeshToDeformer(mesh, influences):
        meshNode = getMeshFromShapeOrTransform(_ensurePyNode(mesh))
        influenceNodes = _ensurePyNodeList(_influenceItems(influences))
        with pa.UndoChunk():
            return binding.bindMeshAndInfluencesToTendrixDeformer(meshNode, influenceNodes)

    return _requiresPluginLoaded(_bindMeshToDeformer)(mesh, influences)


def resetBind(influenceOrSpline):
    """Makes the current pose of a bound chain, or of a rigid influence, its bind pose.

    Args:
        influenceOrSpline: a bound TendrixJointSocket or TendrixSpline, or a transform that is a
            rigid influence of a TendrixDeformer; as a name, a PyNode, or an MObject.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a node of none of these kinds, a chain without a bind spline,
            or a rigid influence whose matrix is singular (nothing is written then).
        TendrixLockedPlugError: a bind matrix the call would set, or a plug of the chain's
            bind spline, is locked. Nothing is written then.
        TendrixDegenerateSceneGraphError: the chain is not correctly connected.
        pymel.core.MayaNodeError: influenceOrSpline is a name that matches no node.
    """
    def _resetBind(influenceOrSpline):
        def resetBindForSpline(spline):
            bindSpline = correspondingBindSpline(spline)
            if bindSpline is None:
                raise TendrixBadArgumentsError(
                    "%s is not bound to a TendrixDeformer or TendrixDeformFieldConstraint and does "
                    "not have a bind spline." % (spline,))
            userRebind.rebindDeformFieldInfluence(spline, bindSpline)
            return None

        def resetBindForRigidInfluence(influence):
            def isSingular(matrix):
                # Gaussian elimination with partial pivoting on a copy of the 4x4 values.
                rows = [[float(matrix[r][c]) for c in range(4)] for r in range(4)]
                scale = max(abs(v) for row in rows for v in row)
                if not scale - scale == 0.0 or scale == 0.0:
                    return True
                for col in range(4):
                    pivot = max(range(col, 4), key=lambda r: abs(rows[r][col]))
                    if abs(rows[pivot][col]) <= 1e-12 * scale:
                        return True
                    rows[col], rows[pivot] = rows[pivot], rows[col]
                    for r in range(col + 1, 4):
                        factor = rows[r][col] / rows[col][col]
                        for c in range(col, 4):
                            rows[r][c] -= factor * rows[col][c]
                return False

            # Every deformer's matrix is read and checked before any is written, so a singular
            # one leaves every bind pose as it was.
            writes = []
            for deformer in rigidInfluenceDeformers(influence):
                index = getInfluenceIndex(deformer, influence)
                matrix = deformer.influences[index].transformInf.get()
                if isSingular(matrix):
                    raise TendrixBadArgumentsError(
                        "%s has a singular matrix and cannot be given a bind pose" % (influence,))
                writes.append((deformer, index, matrix.inverse()))
            plugs.checkUnlocked([deformer.influences[index].bindTransformInf for deformer, index, _ in writes])
            for deformer, index, inverse in writes:
                deformer.influences[index].bindTransformInf.set(inverse)
            return None

        nodeAsPyNode = _ensurePyNode(influenceOrSpline)
        with pa.UndoChunk():
            if isJointSocket(nodeAsPyNode):
                spline = jointSocketSpline(nodeAsPyNode)
                if spline is None:
                    from Tendrixlib.scripts.exceptions import TendrixDegenerateSceneGraphError
                    raise TendrixDegenerateSceneGraphError("The chain of %s has no spline" % (nodeAsPyNode,))
                resetBindForSpline(spline)
            elif isTendrixSpline(nodeAsPyNode):
                resetBindForSpline(nodeAsPyNode)
            elif isDeformerRigidInfluence(nodeAsPyNode):
                resetBindForRigidInfluence(nodeAsPyNode)
            else:
                raise TendrixBadArgumentsError(
                    "%s is not a joint socket, TendrixSpline, or rigid influence of a TendrixDeformer"
                    % (nodeAsPyNode,))
        return None

    return _requiresPluginLoaded(_resetBind)(influenceOrSpline)


def addInfluencesToDeformer(meshOrDeformer, influences):
    """Adds influences to a deformer, following the rules of bindMeshToDeformer.

    Args:
        meshOrDeformer: a TendrixDeformer, a mesh, or the transform of a single mesh, as a name,
            a PyNode, or an MObject.
        influences: an iterable of joint sockets and transforms, as names, PyNodes, or MObjects;
            one of them given alone stands for a list of one.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: meshOrDeformer names no deformer.
        TendrixRepeatedInfluenceError: an influence is given twice or is already bound.
        TendrixUnbindableInfluenceError: an influence cannot be bound, as for
            bindMeshToDeformer. Nothing is added then.
        TendrixLockedPlugError: the deformer's influences are locked. Nothing is added
            then.
        pymel.core.MayaNodeError: a name that matches no node.
        TypeError: influences is neither a node nor iterable. Nothing is added then.
    """
    def _addInfluencesToDeformer(meshOrDeformer, influences):
        deformer = ensureDeformerGivenMeshOrDeformer(_ensurePyNode(meshOrDeformer))
        influenceNodes = _ensurePyNodeList(_influenceItems(influences))
        with pa.UndoChunk():
            binding.addInfluencesToDeformer(deformer, influenceNodes)
        return None

    return _requiresPluginLoaded(_addInfluencesToDeformer)(meshOrDeformer, influences)


def removeInfluencesFromDeformer(meshOrDeformer, influences, removeUnconnected=False):
    """Removes influences from a deformer; their weights go to the influences that remain.

    Args:
        meshOrDeformer: a TendrixDeformer, a mesh, or the transform of a single mesh, as a name,
            a PyNode, or an MObject.
        influences: an iterable of influences of the deformer, as names, PyNodes, or MObjects,
            or as influence indices (an influence whose node, or whose chain's socket, was
            deleted has no name: give its index); one of them given alone stands for a list of
            one.
        removeUnconnected: also remove every influence whose node was deleted.

    Each vertex's weights on the removed influences go to its other influences in proportion
    to their weights (evenly where those have none), so every vertex still sums to 1; the
    later influences move down so the indices stay 0..n-1, each fed as it was (a chain whose
    field or spline was deleted keeps what is left of it; nothing is made). One undo step.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: meshOrDeformer names no deformer, a node is not one of its
            influences, an index is out of range, or no influence would be left.
        TendrixRepeatedInfluenceError: an influence is given twice.
        TendrixLockedPlugError: the deformer's influences or weight list are locked.
        pymel.core.MayaNodeError: a name that matches no node.
        TypeError: influences is neither a node, an index nor iterable.
    Nothing changes when a call is refused.
    """
    def _removeInfluencesFromDeformer(meshOrDeformer, influences, removeUnconnected):
        deformer = ensureDeformerGivenMeshOrDeformer(_ensurePyNode(meshOrDeformer))
        influenceNodes = [i if isinstance(i, int) and not isinstance(i, bool) else _ensurePyNode(i)
                          for i in _influenceItems(influences, indices=True)]
        with pa.UndoChunk():
            binding.removeInfluencesFromDeformer(deformer, influenceNodes, removeUnconnected=removeUnconnected)
        return None

    return _requiresPluginLoaded(_removeInfluencesFromDeformer)(meshOrDeformer, influences, removeUnconnected)


def _validateDeformerVertexIndices(deformer, vertexIndices):
    vertexCount = TendrixScriptUtils.deformerVertexCount(deformer)
    try:
        iter(vertexIndices)
    except TypeError:
        raise TendrixBadArgumentsError("Vertex indices must be an iterable")
    for v in vertexIndices:
        if not isinstance(v, int):
            raise TendrixBadArgumentsError("Vertex indices must be integers. Got value %s of %s."
                                           % (v, type(v)))
        if v < 0 or v >= vertexCount:
            raise TendrixBadArgumentsError("%s is not a valid vertex index" % (v,))
    return None


def _validateDeformerInfluenceIndices(deformer, influenceIndices):
    influenceCount = deformer.influences.evaluateNumElements()
    try:
        iter(influenceIndices)
    except TypeError:
        raise TendrixBadArgumentsError("Influence indices must be an iterable")
    for i in influenceIndices:
        if not isinstance(i, int):
            raise TendrixBadArgumentsError("Influence indices must be integers. Got value %s of %s."
                                           % (i, type(i)))
        if i < 0 or i >= influenceCount:
            raise TendrixBadArgumentsError("%s is not a valid influence index" % (i,))
    return None


# {index: name} of the influences still connected; the names are the nodes' shortest unique
# paths, which name them alone and can be given back.
def _influenceNames(deformer):
    return dict((i, node.name()) for i, node in TendrixScriptUtils.connectedInfluences(deformer).items())


# The index of the connected influence a name names. A name that several nodes share is refused
# as ambiguous, one that names no influence as not valid.
def _influenceIndexForName(deformer, name, indexByNode):
    matches = _checkUniqueName(name)
    if not matches or matches[0] not in indexByNode:
        raise TendrixBadArgumentsError("'%s' is not a valid influence for %s" % (name, deformer))
    return indexByNode[matches[0]]


# An index list of a weight query as a list, taken once (a one-shot iterator would otherwise be
# used up by the validation); text given alone is one item, refused whole rather than letter by
# letter, and what is not iterable is left for the validation to refuse.
def _indexList(indices):
    if isinstance(indices, tuple(tendrixsix.string_types) + (bytes,)):
        return [indices]
    try:
        return list(indices)
    except TypeError:
        return indices


def _influenceIndexByNode(deformer):
    return dict((node, i) for i, node in TendrixScriptUtils.connectedInfluences(deformer).items())


def getWeightsUsingInfluenceIndices(meshOrDeformer, vertexIndices=None, influenceIndices=None):
    """Reads a deformer's weights, keyed by influence index. Runs without the plug-in-loaded
    check.

    Args:
        meshOrDeformer: a TendrixDeformer, a mesh, or the transform of a single mesh, as a name,
            a PyNode, or an MObject.
        vertexIndices: an iterable of vertex indices, or None for every vertex.
        influenceIndices: an iterable of influence indices, or None for every influence.

    Returns:
        A dictionary from vertex index to a dictionary from influence index to weight.

    Raises:
        TendrixBadArgumentsError: meshOrDeformer names no deformer, or an index list that is not
            iterable, holds a non-integer or an index out of range.
        pymel.core.MayaNodeError: meshOrDeformer is a name that matches no node.
    """
    deformer = ensureDeformerGivenMeshOrDeformer(_ensurePyNode(meshOrDeformer))
    weightStore = TendrixDeformer.weightStoreForPyNode(deformer)
    if vertexIndices is None:
        vertexIndices = range(TendrixScriptUtils.deformerVertexCount(deformer))
    else:
        # Taken once: a one-shot iterator would otherwise be used up by the validation.
        vertexIndices = _indexList(vertexIndices)
        _validateDeformerVertexIndices(deformer, vertexIndices)
    if influenceIndices is None:
        influenceIndices = range(deformer.influences.evaluateNumElements())
    else:
        influenceIndices = _indexList(influenceIndices)
        _validateDeformerInfluenceIndices(deformer, influenceIndices)
    return dict((v, dict((i, weightStore.getWeight(v, i)) for i in influenceIndices))
                for v in vertexIndices)


def getWeightsUsingInfluenceNames(meshOrDeformer, vertexIndices=None, influenceNames=None):
    """Reads a deformer's weights, keyed by influence name. Runs without the plug-in-loaded
    check.

    Args:
        meshOrDeformer: a TendrixDeformer, a mesh, or the transform of a single mesh, as a name,
            a PyNode, or an MObject.
        vertexIndices: an iterable of vertex indices, or None for every vertex.
        influenceNames: an iterable of influence node names (or PyNodes), or None for every
            influence; one name or PyNode given alone stands for a list of one.

    Returns:
        A dictionary from vertex index to a dictionary from influence name to weight; the names
        are the influences' shortest unique paths (a short name where no other node shares
        it), so they can be given back. An influence whose node (or whose chain's socket) was
        deleted has no name: it is left out; its weights stay on the deformer, readable by
        index, until removeInfluencesFromDeformer takes them away.

    Raises:
        TendrixBadArgumentsError: meshOrDeformer names no deformer, a bad vertex index list, or a
            name that names no influence of the deformer.
        TendrixAmbiguousNameError: a name that several nodes share.
        pymel.core.MayaNodeError: meshOrDeformer matches no node.
        TypeError: influenceNames is not iterable.
    """
    deformer = ensureDeformerGivenMeshOrDeformer(_ensurePyNode(meshOrDeformer))
    weightStore = TendrixDeformer.weightStoreForPyNode(deformer)
    allInfluenceNames = _influenceNames(deformer)
    if vertexIndices is None:
        vertexIndices = range(TendrixScriptUtils.deformerVertexCount(deformer))
    else:
        vertexIndices = _indexList(vertexIndices)
        _validateDeformerVertexIndices(deformer, vertexIndices)
    if influenceNames is None:
        influenceIndices = sorted(allInfluenceNames)
    else:
        if isinstance(influenceNames, tuple(tendrixsix.string_types) + (pa.PyNode,)):
            # One name (or node), never its letters.
            influenceNames = [influenceNames]
        indexByNode = _influenceIndexByNode(deformer)
        influenceIndices = [_influenceIndexForName(deformer, name, indexByNode) for name in influenceNames]
    return dict((v, dict((allInfluenceNames[i], weightStore.getWeight(v, i)) for i in influenceIndices))
                for v in vertexIndices)


def setWeights(meshOrDeformer, weights, normalize=True):
    """Sets a deformer's weights, normalising each vertex when asked.

    Args:
        meshOrDeformer: a TendrixDeformer, a mesh, or the transform of a single mesh, as a name,
            a PyNode, or an MObject.
        weights: a dictionary from vertex index to a dictionary from influence index, or from
            influence name, to weight (the form the two queries return). One kind of influence
            key holds for the whole dictionary. A name must name one connected influence; an
            influence whose node was deleted is reached by its index only, and with
            normalize its weight is scaled with the other unheld weights.
        normalize: normalise each written vertex around its held influences. A vertex that
            cannot be normalised is written as given, with a warning.

    Any finite weight is written. A weight so large that it carries a vertex past the range of
    a point leaves that vertex undeformed, and the deformer names the vertex in an error
    message; no point the deformer gives is infinite or NaN.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: meshOrDeformer names no deformer, a bad vertex index, mixed or
            invalid influence keys, or a weight that is not finite. Nothing is written then.
        TendrixAmbiguousNameError: an influence name that several nodes share. Nothing is
            written then.
        TendrixLockedPlugError: the deformer's weight list, or a row or weight of it that
            the call would write, is locked; the error names the plug. Nothing is written
            then, and the call leaves no undo step.
        TypeError: a weight is not a number. Nothing is written then.
        pymel.core.MayaNodeError: meshOrDeformer is a name that matches no node.
    """
    def _setWeights(meshOrDeformer, weights, normalize):
        def validateArgumentsAndDetermineInfluenceType():
            _validateDeformerVertexIndices(deformer, vertexIndices)
            influencesByName = None
            for v, weightDict in weights.items():
                for i in weightDict.keys():
                    if influencesByName is None:
                        influencesByName = isinstance(i, tendrixsix.string_types)
                    invalidType = ((influencesByName and not isinstance(i, tendrixsix.string_types))
                                   or (not influencesByName and not isinstance(i, int)))
                    if invalidType:
                        raise TendrixBadArgumentsError("All influences must be either indices or names")
                    if influencesByName and i not in influenceIndices:
                        influenceIndices[i] = _influenceIndexForName(deformer, i, indexByNode)
                if not influencesByName:
                    _validateDeformerInfluenceIndices(deformer, list(weights[v].keys()))
                # Values are checked with the keys, so a bad weight anywhere writes nothing.
                for i, w in weightDict.items():
                    try:
                        # Text would convert, but a weight is a number.
                        if isinstance(w, tuple(tendrixsix.string_types) + (bytes, bytearray)):
                            raise TypeError
                        value = float(w)
                    except (TypeError, ValueError):
                        raise TypeError("The weight of vertex %s for influence %s is not a number: %r"
                                        % (v, i, w))
                    if not value - value == 0.0:
                        raise TendrixBadArgumentsError("The weight of vertex %s for influence %s is not finite: %s"
                                                       % (v, i, w))
            return influencesByName

        deformer = ensureDeformerGivenMeshOrDeformer(_ensurePyNode(meshOrDeformer))
        vertexIndices = list(weights.keys())
        indexByNode = _influenceIndexByNode(deformer)
        influenceIndices = {}
        influenceCount = deformer.influences.evaluateNumElements()
        if not vertexIndices:
            # Nothing to write, but a call that succeeds is still one undo step.
            with pa.UndoChunk():
                TendrixScriptUtils.keepUndoStep(deformer)
            return None
        influencesByName = validateArgumentsAndDetermineInfluenceType()
        # Every vertex as setWeightsForVertex sets it (the given weights over the stored row,
        # then normalised around the held influences and the given ones, or as a whole when
        # the whole row is given and nothing is held), with the deformer, its store and held
        # influences found once and every row normalised in one library call.
        store = TendrixDeformer.weightStoreForPyNode(deformer)
        previous = dict(zip(vertexIndices, store.getWeightsForVertices(vertexIndices, influenceCount)))
        held = TendrixScriptUtils.heldInfluences(deformer, influenceCount) if normalize and influenceCount else []
        everyInfluence = set(range(influenceCount))
        rows = {}
        heldSets = []
        for vertexIndex, weightDict in weights.items():
            row = list(previous[vertexIndex])
            given = set()
            for i, w in weightDict.items():
                i = influenceIndices[i] if influencesByName else int(i)
                row[i] = float(w)
                given.add(i)
            rows[vertexIndex] = row
            heldSets.append(sorted(set(held) | given) if held or given != everyInfluence else held)
        if normalize and influenceCount:
            normalized, codes = TendrixScriptUtils.normalizedRows(list(rows.values()), heldSets)
            for (vertexIndex, row), normalizedRow, code in zip(list(rows.items()), normalized, codes):
                if code == TendrixScriptUtils.HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR:
                    om.MGlobal.displayWarning("Cannot normalize weights for vertex %s. Held influences "
                                              "prevent normalization." % (vertexIndex,))
                elif code == TendrixScriptUtils.NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR:
                    om.MGlobal.displayWarning("Cannot normalize weights for vertex %s. No unheld influences "
                                              "have a non-zero weight, preventing normalization."
                                              % (vertexIndex,))
                else:
                    rows[vertexIndex] = normalizedRow
        with pa.UndoChunk():
            TendrixScriptUtils.writeVertexRows(deformer, rows, previous)
        return None

    return _requiresPluginLoaded(_setWeights)(meshOrDeformer, weights, normalize)


def copyWeights(sourceMeshOrDeformer, targetMeshOrDeformer, association="closest_influence", destVertices=None):
    """Copies the weights of one mesh's deformer onto another mesh's deformer.

    Args:
        sourceMeshOrDeformer: the side read: a TendrixDeformer, a mesh, or the transform of a
            single mesh, as a name, a PyNode, or an MObject.
        targetMeshOrDeformer: the side written, in the same forms.
        association: "closest_influence" pairs each source influence with the target influence
            closest to it in world space; "same_influence" pairs each influence with itself.
        destVertices: None for every target vertex, or an iterable of vertex indices or PyMEL
            mesh vertices of the target mesh. Text is refused whole (it names no vertex
            here), never read letter by letter.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a node that names no deformed mesh, an unknown association, or
            bad destination vertices.
        TendrixLockedPlugError: the deformer's weight list, or a row or weight of it that
            the call would write, is locked; the error names the plug. Nothing is written
            then, and the call leaves no undo step.
        TendrixNoCorrespondingInfluenceError: an influence without a partner.
        pymel.core.MayaNodeError: a name that matches no node.
        TypeError: destVertices is neither None nor iterable.
    """
    def _copyWeights(sourceMeshOrDeformer, targetMeshOrDeformer, association, destVertices):
        sourceMesh = getMeshFromShapeTransformOrDeformer(_ensurePyNode(sourceMeshOrDeformer))
        targetMesh = getMeshFromShapeTransformOrDeformer(_ensurePyNode(targetMeshOrDeformer))
        if association == "closest_influence":
            with pa.UndoChunk():
                weighting.copyWeightsWithProximityInfluences(sourceMesh, targetMesh, quiet=True,
                                                             destVertices=destVertices)
        elif association == "same_influence":
            with pa.UndoChunk():
                weighting.copyWeightsWithSameInfluences(sourceMesh, targetMesh, quiet=True,
                                                        destVertices=destVertices)
        else:
            raise TendrixBadArgumentsError('Invalid association method: "%s". Valid values: closest_influence, '
                                           'same_influence' % (association,))
        return None

    return _requiresPluginLoaded(_copyWeights)(sourceMeshOrDeformer, targetMeshOrDeformer, association,
                                               destVertices)


def mirrorWeights(meshOrDeformer, axis="x", negativeToPositive=False, association="closest_influence",
                  destVertices=None):
    """Mirrors a mesh's weights across a world axis.

    The mesh is mirrored as it lies now: vertices (and, with "closest_influence", influences)
    are paired by their world positions at the time of the call, so on a posed rig the pairs
    are those of the pose. Mirror weights with the rig in its bind pose.

    Args:
        meshOrDeformer: a TendrixDeformer, a mesh, or the transform of a single mesh, as a name,
            a PyNode, or an MObject.
        axis: the world axis to mirror across: "x", "y" or "z".
        negativeToPositive: mirror from the negative side to the positive side; otherwise from
            the positive side to the negative.
        association: "closest_influence" pairs each influence with the one closest to its
            mirrored position; "equivalent_name" pairs left and right influences by name
            ("left_"/"right_", "left"/"right", "l_"/"r_" prefixes).
        destVertices: None for every vertex, or an iterable of vertex indices or PyMEL mesh
            vertices of the mesh. Text is refused whole (it names no vertex here), never read
            letter by letter.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a node that names no deformed mesh, an unknown association or
            axis, or bad destination vertices.
        TendrixLockedPlugError: the deformer's weight list, or a row or weight of it that
            the call would write, is locked; the error names the plug. Nothing is written
            then, and the call leaves no undo step.
        TendrixNoCorrespondingInfluenceError: the deformer has no influences.
        TendrixAmbiguousNameAssociationError: an influence name pairs with more than one other.
        pymel.core.MayaNodeError: a name that matches no node.
        TypeError: destVertices is neither None nor iterable.
    """
    def _mirrorWeights(meshOrDeformer, axis, negativeToPositive, association, destVertices):
        mesh = getMeshFromShapeTransformOrDeformer(_ensurePyNode(meshOrDeformer))
        if association == "closest_influence":
            with pa.UndoChunk():
                weighting.mirrorWeightsByProximity(mesh, axis, negativeToPositive=negativeToPositive, quiet=True,
                                                   destVertices=destVertices)
        elif association == "equivalent_name":
            with pa.UndoChunk():
                weighting.mirrorWeightsByInfluenceName(mesh, axis, negativeToPositive=negativeToPositive,
                                                       quiet=True, destVertices=destVertices)
        else:
            raise TendrixBadArgumentsError('Invalid association method: "%s". Valid values: closest_influence, '
                                           'equivalent_name' % (association,))
        return None

    return _requiresPluginLoaded(_mirrorWeights)(meshOrDeformer, axis, negativeToPositive, association,
                                                 destVertices)


def pruneSmallWeights(meshOrDeformer, threshold=0.01):
    """Removes weights below a threshold and normalises what is left; vertices that cannot be
    normalised keep their weights.

    Args:
        meshOrDeformer: a TendrixDeformer, a mesh, or the transform of a single mesh, as a name,
            a PyNode, or an MObject.
        threshold: weights below it are removed; 0 or a negative value removes nothing.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a node that names no deformed mesh.
        TendrixLockedPlugError: the deformer's weight list, or a row or weight of it that
            the call would write, is locked; the error names the plug. Nothing is written
            then, and the call leaves no undo step.
        pymel.core.MayaNodeError: a name that matches no node.
    """
    def _pruneSmallWeights(meshOrDeformer, threshold):
        mesh = getMeshFromShapeTransformOrDeformer(_ensurePyNode(meshOrDeformer))
        deformer = meshDeformer(mesh)
        with pa.UndoChunk():
            weighting.pruneSmallWeights(deformer, minimumWeight=threshold)
        return None

    return _requiresPluginLoaded(_pruneSmallWeights)(meshOrDeformer, threshold)


def weightHammer(meshOrDeformer, vertices):
    """Sets the weights of each given vertex to the average of its connected vertices' weights.

    A held influence keeps each vertex's own weight, and the averaged weights of the others
    are scaled around it so the vertex sums to 1, as setWeights normalises; a vertex that
    cannot be normalised so (its held weights above 1, or no unheld weight around it) keeps
    its weights.

    Args:
        meshOrDeformer: a TendrixDeformer, a mesh, or the transform of a single mesh, as a name,
            a PyNode, or an MObject.
        vertices: an iterable of vertex indices or PyMEL mesh vertices of that mesh; one index
            given alone stands for a list of one. None is refused: it does not stand for every
            vertex.

    Returns:
        None.

    Raises:
        TendrixPluginNotLoadedError: the plug-in is not loaded.
        TendrixBadArgumentsError: a node that names no deformed mesh, or vertices that are not
            indices or vertices of that mesh (a vertex named by text, such as
            "bodyShape.vtx[0]", given alone or in the iterable, is refused naming it).
        TendrixLockedPlugError: the deformer's weight list, or a row or weight of it that
            the call would write, is locked; the error names the plug. Nothing is written
            then, and the call leaves no undo step.
        pymel.core.MayaNodeError: a name that matches no node.
        TypeError: vertices is not iterable (None included). Nothing is written then, and the
            call leaves no undo step.
    """
    def _weightHammer(meshOrDeformer, vertices):
        mesh = getMeshFromShapeTransformOrDeformer(_ensurePyNode(meshOrDeformer))
        with pa.UndoChunk():
            TendrixScriptUtils.weightHammer(mesh, vertices)
        return None

    return _requiresPluginLoaded(_weightHammer)(meshOrDeformer, vertices)

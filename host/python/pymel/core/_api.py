"""What the node layer asks of the host's API: a node's object from a name or an API value, its
name from the object, whether it is still in the scene, and plugs walked by attribute path.

Node objects are ``maya.api.OpenMaya`` objects; they compare and hash by node, so a renamed node
keeps its identity and a deleted one can be told apart from a live one.
"""
import re

from .errors import MayaAttributeError, MayaNodeError

_SEGMENT = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)((?:\[\d+\])*)$")


def om2():
    import maya.api.OpenMaya as module
    return module


def om1():
    import maya.OpenMaya as module
    return module


def _nodeNameError(name):
    return MayaNodeError("Maya Node does not exist (or is not unique):: %r" % (name,))


def objectFromName(name):
    """The node object of a node name or DAG path; MayaNodeError when no node or several
    match (a short name that DAG nodes under different parents share)."""
    if not isinstance(name, str) or not name or "." in name or "*" in name or "?" in name:
        raise _nodeNameError(name)
    api = om2()
    selection = api.MSelectionList()
    try:
        selection.add(name)
        if selection.length() != 1:
            raise _nodeNameError(name)
        return selection.getDependNode(0)
    except (RuntimeError, ValueError, IndexError):
        raise _nodeNameError(name)


def objectFromApi(value):
    """The node object of an API 1 or API 2 MObject or MDagPath; None for other values."""
    api = om2()
    if isinstance(value, api.MObject):
        if value.isNull() or not value.hasFn(api.MFn.kDependencyNode):
            raise MayaNodeError("The object is not a node")
        if not api.MObjectHandle(value).isValid():
            raise MayaNodeError("Object no longer exists")
        return value
    if isinstance(value, api.MDagPath):
        return value.node()
    old = om1()
    if isinstance(value, old.MObject):
        if value.isNull() or not value.hasFn(old.MFn.kDependencyNode):
            raise MayaNodeError("The object is not a node")
        if value.hasFn(old.MFn.kDagNode):
            return objectFromName(old.MFnDagNode(value).fullPathName())
        return objectFromName(old.MFnDependencyNode(value).name())
    if isinstance(value, old.MDagPath):
        return objectFromName(value.fullPathName())
    return None


def isValid(obj):
    """Whether the node is in the scene (false once deleted, true again after undo)."""
    return om2().MObjectHandle(obj).isValid()


def isDag(obj):
    return obj.hasFn(om2().MFn.kDagNode)


def nodeName(obj):
    """The node's name: the shortest unique path for a DAG node."""
    api = om2()
    try:
        if obj.hasFn(api.MFn.kDagNode):
            return api.MFnDagNode(obj).partialPathName()
        return api.MFnDependencyNode(obj).name()
    except RuntimeError:
        raise MayaNodeError("Object no longer exists")


def fullPathName(obj):
    api = om2()
    try:
        return api.MFnDagNode(obj).fullPathName()
    except RuntimeError:
        raise MayaNodeError("Object no longer exists")


def typeName(obj):
    return om2().MFnDependencyNode(obj).typeName


def dagPath(obj):
    return om2().MFnDagNode(obj).getPath()


def parsePath(path):
    """An attribute path ("influences[0].transformInf") as [(name, [indices]), ...]; None when
    it is not one."""
    segments = []
    for text in path.split("."):
        match = _SEGMENT.match(text)
        if match is None:
            return None
        indices = [int(i) for i in re.findall(r"\[(\d+)\]", match.group(2))]
        segments.append((match.group(1), indices))
    return segments


def _childNamed(plug, name):
    """The child of a compound plug with this long or short attribute name, or None."""
    for i in range(plug.numChildren()):
        child = plug.child(i)
        long_name = child.partialName(useLongNames=True).rsplit(".", 1)[-1]
        short_name = child.partialName().rsplit(".", 1)[-1]
        if name in (_leaf(long_name), _leaf(short_name)):
            return child
    return None


def _leaf(name):
    """The attribute name of the last path segment, without element indices."""
    return name.split("[", 1)[0]


def findPlug(obj, path, nodeLabel):
    """The plug of an attribute path on a node, walked through elements and children; raises
    MayaAttributeError naming node.path when a segment does not exist."""
    api = om2()
    segments = parsePath(path)
    missing = MayaAttributeError("Maya Attribute does not exist (or is not unique):: %r"
                                 % ("%s.%s" % (nodeLabel, path)))
    if not segments:
        raise missing
    node = api.MFnDependencyNode(obj)
    plug = None
    for name, indices in segments:
        if plug is None:
            if not node.hasAttribute(name):
                raise missing
            plug = node.findPlug(name, False)
        else:
            if plug.isArray or not plug.isCompound:
                raise missing
            plug = _childNamed(plug, name)
            if plug is None:
                raise missing
        for index in indices:
            if not plug.isArray:
                raise missing
            plug = plug.elementByLogicalIndex(index)
    return plug


def longPath(plug):
    """The attribute path of a plug with long names ("influences[0].transformInf")."""
    return plug.partialName(useLongNames=True)

"""Checks of the plugs a call would set or connect, made before the call makes anything (the
host refuses a write to a locked plug only once the call is halfway through), and the setting of
a plug to a value as getAttr gave it."""
from maya import cmds
import maya.api.OpenMaya as om2

from Tendrixlib.scripts.exceptions import TendrixLockedPlugError


def _plug(plug):
    """The API plug of a plug name or PyMEL attribute; an element that does not exist yet is
    made on the plug only, not in the scene."""
    name = plug.name() if hasattr(plug, "name") else plug
    node, _, path = name.partition(".")
    selection = om2.MSelectionList()
    selection.add(node)
    current = None
    dependency = om2.MFnDependencyNode(selection.getDependNode(0))
    for part in path.split("."):
        attribute, _, index = part.partition("[")
        current = dependency.findPlug(attribute, False) if current is None else _child(current, attribute)
        if index:
            current = current.elementByLogicalIndex(int(index.rstrip("]")))
    return current


def _child(plug, name):
    for c in range(plug.numChildren()):
        child = plug.child(c)
        if child.partialName(useLongNames=True).rsplit(".", 1)[-1] == name or \
                child.partialName().rsplit(".", 1)[-1] == name:
            return child
    raise ValueError("%s has no child %s" % (plug.name(), name))


def _name(plug):
    """The plug's name as commands take it: the node's unique name, the attribute's long name."""
    node = plug.node()
    if node.hasFn(om2.MFn.kDagNode):
        nodeName = om2.MFnDagNode(node).partialPathName()
    else:
        nodeName = om2.MFnDependencyNode(node).name()
    return "%s.%s" % (nodeName, plug.partialName(includeNonMandatoryIndices=True, useLongNames=True))


def _above(plug):
    """The plug a plug is inside: for an element its array, for a child its compound."""
    if plug.isElement:
        return plug.array()
    if plug.isChild:
        return plug.parent()
    return None


def lockedPlug(plug, inside=True):
    """The name of the locked plug that a write of the plug would change (the plug itself, one
    above it or, unless `inside` is false, one inside it), or None when there is none."""
    plug = _plug(plug)
    if plug.isLocked:
        # A lock above covers the plug: name the plug that holds it.
        while True:
            parent = _above(plug)
            if parent is None or not parent.isLocked:
                return _name(plug)
            plug = parent
    pending = [plug] if inside else []
    while pending:
        current = pending.pop()
        if current.isLocked:
            return _name(current)
        if current.isArray:
            pending.extend(current.elementByLogicalIndex(i) for i in current.getExistingArrayAttributeIndices())
        elif current.isCompound:
            pending.extend(current.child(c) for c in range(current.numChildren()))
    return None


def checkUnlocked(plugs, error=TendrixLockedPlugError, outer=()):
    """Refuses with `error` ("<plug> is locked") the first plug whose write would change a
    locked plug; the `outer` plugs (arrays whose elements are written one by one, the ones
    written given among `plugs`) are checked for a lock on them or above them only."""
    for plug, inside in [(p, False) for p in outer] + [(p, True) for p in plugs]:
        locked = lockedPlug(plug, inside)
        if locked is not None:
            raise error("%s is locked" % (locked,))


def checkUnlockedRows(arrayPlug, rows, error=TendrixLockedPlugError):
    """Refuses with `error` ("<plug> is locked") a write of rows of an array of compounds whose
    first child is an array (a deformer's artWeightList[v].artWeights[i]): a lock on the array
    or above it, on a row written, on its child array or on an element written. `rows` maps
    each row's logical index to the logical indices written in it. Walks only what is written,
    so a call writing a few rows of a large list stays cheap."""
    checkUnlocked([], error, outer=[arrayPlug])
    array = _plug(arrayPlug)
    for row, elements in rows.items():
        rowPlug = array.elementByLogicalIndex(row)
        values = rowPlug.child(0)
        for plug in [rowPlug, values] + [values.elementByLogicalIndex(i) for i in elements]:
            if plug.isLocked:
                raise error("%s is locked" % (_name(plug),))


def setPlugValue(plug, value):
    """Sets a plug to a value as getAttr gave it. A list is set as the attribute's type takes
    it: a matrix's 16 numbers with the matrix type, a double array's numbers after their count,
    a numeric compound's one tuple as its children's values. A single value is set as it came.

    Only a list asks for the type, since asking brings a missing element into being outside the
    undo queue."""
    if not isinstance(value, (list, tuple)):
        cmds.setAttr(plug, value)
        return
    attributeType = cmds.getAttr(plug, type=True)
    if attributeType == "matrix":
        cmds.setAttr(plug, *value, type="matrix")
    elif attributeType == "doubleArray":
        cmds.setAttr(plug, len(value), *value, type="doubleArray")
    else:
        # A numeric compound comes as a list of its one tuple: the children's values.
        cmds.setAttr(plug, *(value[0] if len(value) == 1 and isinstance(value[0], tuple) else value))

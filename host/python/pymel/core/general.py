"""Nodes, attributes and components as objects, and the general commands that take and return
them.

``PyNode(x)`` takes a node name (short or a full DAG path), a plug name ("node.attr"), a mesh
vertex name ("shape.vtx[5]"), an API 1 or API 2 ``MObject``, an ``MDagPath``, or a ``PyNode``
(returned as is), and gives an object of the node's class. Node objects follow their node: they
compare and hash by node, keep working after a rename, raise ``MayaNodeError`` once the node is
deleted and work again after the deletion is undone.

The commands here raise, where ``maya.cmds`` raises ValueError for a name that matches no object
or several, ``MayaAttributeError`` when the name holds a "." and ``MayaNodeError`` otherwise.
"""
import functools
import re

from maya import cmds

from . import _api
from . import datatypes as dt
from .errors import MayaAttributeError, MayaNodeError

_VERTEX = re.compile(r"^(?:vtx|vertex)\[(\d+)(?::(\d+))?\]$")
# The host's errors for a name that matches no object or several.
_NAME_ERROR = re.compile(r"^(?:No object matches name|More than one object matches name): (.+)$")


def _objectError(name):
    """PyMEL's error for a name that names no single object: MayaAttributeError when the name
    holds a "." (a plug or a component), MayaNodeError otherwise."""
    if "." in name:
        return MayaAttributeError("Maya Attribute does not exist (or is not unique):: %r" % (name,))
    return _api._nodeNameError(name)


def _objectErrors(command):
    """Makes a command raise the object errors, as PyMEL's commands do, where the host raises
    ValueError for a name it cannot resolve."""
    @functools.wraps(command)
    def run(*args, **flags):
        try:
            return command(*args, **flags)
        except ValueError as error:
            match = _NAME_ERROR.match(str(error))
            if match is None:
                raise
            raise _objectError(match.group(1)) from None
    return run


def _melName(value):
    """The command word of a node, attribute, component or name."""
    melobject = getattr(value, "__melobject__", None)
    if melobject is not None:
        return melobject()
    if isinstance(value, str):
        return value
    return PyNode(value).__melobject__()


def _melNames(values):
    names = []
    for value in values:
        if isinstance(value, (list, tuple)):
            names.extend(_melNames(value))
        else:
            names.append(_melName(value))
    return names


def _pyNodes(result):
    """A command's names as PyNodes, in order."""
    if result is None:
        return []
    if isinstance(result, str):
        result = [result]
    return [PyNode(name) for name in result]


class PyNode(object):
    """The base of nodes, attributes and components. Calling it picks the right class."""

    def __new__(cls, *args, **kwargs):
        if not args:
            from . import nodetypes
            return nodetypes.makeNode(cls, **kwargs)
        if len(args) != 1:
            raise TypeError("PyNode takes one node, attribute or component, got %d arguments" % len(args))
        value = args[0]
        if isinstance(value, PyNode):
            if not isinstance(value, cls):
                raise TypeError("%s is not a %s" % (value, cls.__name__))
            return value
        if isinstance(value, str):
            node, dot, rest = value.partition(".")
            if dot:
                return _subObject(PyNode(node), rest, cls)
            obj = _api.objectFromName(value)
        else:
            obj = _api.objectFromApi(value)
            if obj is None:
                raise TypeError("PyNode takes a name, an MObject, an MDagPath or a PyNode, got %s"
                                % type(value).__name__)
        from . import nodetypes
        nodeClass = nodetypes.classFor(obj)
        if not issubclass(nodeClass, cls):
            raise TypeError("%s is a %s, not a %s" % (_api.nodeName(obj), nodeClass.__name__, cls.__name__))
        node = object.__new__(nodeClass)
        node._obj = obj
        node._name = None
        return node

    def __init__(self, *args, **kwargs):
        pass

    def __ne__(self, other):
        return not self == other

    def __melobject__(self):
        return self.name()

    def __str__(self):
        return self.name()


def _subObject(node, rest, cls):
    """The attribute or vertex component named after the node's name."""
    match = _VERTEX.match(rest)
    if match is not None:
        from . import nodetypes
        shape = node
        if isinstance(node, nodetypes.Transform):
            shape = node.getShape()
        if not isinstance(shape, nodetypes.Mesh):
            raise MayaAttributeError("%s has no mesh vertices" % node)
        first = int(match.group(1))
        last = int(match.group(2)) if match.group(2) is not None else first
        result = MeshVertex(shape, range(first, last + 1))
    else:
        result = node.attr(rest)
    if not isinstance(result, cls):
        raise TypeError("%s is not a %s" % (result, cls.__name__))
    return result


# ---------------------------------------------------------------------------------------------
# Attributes


def _flatNumbers(value):
    """The values of a set as command words: vectors, points, matrices and rotations as their
    numbers (rotations in the UI angle unit), sequences flattened."""
    if isinstance(value, dt.EulerRotation):
        return list(dt.EulerRotation(value, unit=dt._uiAngleUnit()))
    if isinstance(value, dt.Quaternion) or hasattr(value, "asEulerRotation"):
        raise TypeError("a quaternion is not an attribute value: set its asEulerRotation()")
    if isinstance(value, dt.Matrix) or hasattr(value, "getElement") or type(value).__name__.endswith("Matrix"):
        return [v for row in dt.Matrix(value).tolist() for v in row]
    if hasattr(value, "order") and hasattr(value, "x") and not isinstance(value, dt.Vector):
        # An API Euler rotation, in radians.
        return list(dt.EulerRotation(value, unit=dt._uiAngleUnit()))
    if isinstance(value, dt.Vector) or (hasattr(value, "x") and hasattr(value, "y") and hasattr(value, "z")):
        return [float(value.x), float(value.y), float(value.z)]
    if isinstance(value, (list, tuple)):
        return [v for item in value for v in _flatNumbers(item)]
    return [value]


class Attribute(PyNode):
    """A plug of a node: ``node.attrName``, ``node.attr("name")``, ``a[i]`` for an element and
    ``a.child`` for a child of a compound. Values are read and written through the host's
    commands, in the UI units."""

    def __new__(cls, *args, **kwargs):
        if len(args) == 2:
            node = args[0] if isinstance(args[0], PyNode) else PyNode(args[0])
            return node.attr(args[1])
        if len(args) == 1 and not isinstance(args[0], (str, PyNode)) and hasattr(args[0], "partialName"):
            plug = args[0]
            return PyNode(plug.node()).attr(_api.longPath(plug))
        return PyNode.__new__(cls, *args)

    @classmethod
    def _make(cls, node, plug):
        attribute = object.__new__(cls)
        attribute._node = node
        attribute._path = _api.longPath(plug)
        return attribute

    def __apimplug__(self):
        """The plug, found again from the node (so a rename or undo never leaves it stale)."""
        return _api.findPlug(self._node.__apimobject__(), self._path, self._node.name())

    # Names and identity
    def node(self):
        return self._node

    plugNode = node

    def name(self, includeNode=True, longName=True):
        path = self._path if longName else self.__apimplug__().partialName()
        return "%s.%s" % (self._node.name(), path) if includeNode else path

    def attrName(self, longName=False):
        """The attribute's own name, without the node, parents or indices."""
        return _api._leaf(self.__apimplug__().partialName(useLongNames=longName).rsplit(".", 1)[-1])

    def plugAttr(self, longName=False):
        return self.name(includeNode=False, longName=longName)

    def __repr__(self):
        try:
            return "Attribute(%r)" % self.name()
        except MayaNodeError:
            return "Attribute(<deleted>.%s)" % self._path

    def __eq__(self, other):
        if isinstance(other, str):
            try:
                other = Attribute(other)
            except (MayaNodeError, MayaAttributeError, TypeError):
                return False
        return isinstance(other, Attribute) and self._node == other._node and self._path == other._path

    def __hash__(self):
        return hash((self._node, self._path))

    def exists(self):
        if not self._node.exists():
            return False
        try:
            self.__apimplug__()
        except MayaAttributeError:
            return False
        return True

    # Structure
    def __getitem__(self, index):
        plug = self.__apimplug__()
        if not plug.isArray:
            raise MayaAttributeError("%s is not an array attribute" % self.name())
        if not isinstance(index, int) or isinstance(index, bool) or index < 0:
            raise IndexError("array attributes take logical indices of 0 or more, got %r" % (index,))
        return Attribute._make(self._node, plug.elementByLogicalIndex(index))

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return self._node.attr(self._path + "." + name)

    def attr(self, name):
        return self._node.attr(self._path + "." + name)

    def __iter__(self):
        if not self.isArray():
            raise TypeError("%s is not an array attribute" % self.name())
        return iter([self[i] for i in self.getArrayIndices()])

    def isArray(self):
        return self.__apimplug__().isArray

    isMulti = isArray

    def isCompound(self):
        return self.__apimplug__().isCompound

    def isElement(self):
        return self.__apimplug__().isElement

    def isChild(self):
        return self.__apimplug__().isChild

    def index(self):
        plug = self.__apimplug__()
        if not plug.isElement:
            raise TypeError("%s is not an array element" % self.name())
        return plug.logicalIndex()

    def array(self):
        plug = self.__apimplug__()
        if not plug.isElement:
            raise TypeError("%s is not an array element" % self.name())
        return Attribute._make(self._node, plug.array())

    def parent(self):
        plug = self.__apimplug__()
        if not plug.isChild:
            return None
        return Attribute._make(self._node, plug.parent())

    def getChildren(self):
        plug = self.__apimplug__()
        if not plug.isCompound:
            return []
        return [Attribute._make(self._node, plug.child(i)) for i in range(plug.numChildren())]

    children = getChildren

    def numElements(self):
        plug = self.__apimplug__()
        if not plug.isArray:
            raise TypeError("%s is not an array attribute" % self.name())
        return plug.numElements()

    def evaluateNumElements(self):
        plug = self.__apimplug__()
        if not plug.isArray:
            raise TypeError("%s is not an array attribute" % self.name())
        return plug.evaluateNumElements()

    def getArrayIndices(self):
        plug = self.__apimplug__()
        if not plug.isArray:
            raise TypeError("%s is not an array attribute" % self.name())
        return list(plug.getExistingArrayAttributeIndices())

    # Values
    def type(self):
        """The host's type name of the attribute ("double", "double3", "matrix", "enum", ...)."""
        return cmds.getAttr(self.name(), type=True)

    def get(self, **flags):
        """The value: a dt.Vector for three numbers, a dt.Matrix for a matrix, else what the
        host gives (float, int, bool, str, list)."""
        name = self.name()
        value = cmds.getAttr(name, **flags)
        if flags:
            return value
        if isinstance(value, list) and len(value) == 1 and isinstance(value[0], (list, tuple)):
            value = list(value[0])
        if isinstance(value, (list, tuple)):
            if len(value) == 3 and not self.isArray():
                return dt.Vector(value)
            if len(value) == 16 and cmds.getAttr(name, type=True) == "matrix":
                return dt.Matrix(value)
            if len(value) == 4 and all(isinstance(v, (list, tuple)) for v in value):
                return dt.Matrix(value)
        return value

    def set(self, *args, **flags):
        """Sets the value: a number or bool, a string, a dt or API vector, point, matrix or
        Euler rotation, or a sequence of numbers (one per child). A value the attribute does not
        take raises the host's error and changes nothing."""
        if not args:
            raise TypeError("set() takes a value")
        value = args[0] if len(args) == 1 else args
        name = self.name()
        if isinstance(value, str):
            flags.setdefault("type", "string")
            cmds.setAttr(name, value, **flags)
            return
        cmds.setAttr(name, *_flatNumbers(value), **flags)

    # Connections
    @_objectErrors
    def connect(self, destination, force=False, **flags):
        cmds.connectAttr(self.name(), _melName(destination), force=force, **flags)

    def __rshift__(self, destination):
        self.connect(destination, force=True)

    @_objectErrors
    def disconnect(self, destination=None, **flags):
        """Breaks the connection to a destination, or every connection of this plug."""
        if destination is not None:
            cmds.disconnectAttr(self.name(), _melName(destination), **flags)
            return
        for source in self.inputs(plugs=True):
            cmds.disconnectAttr(source.name(), self.name())
        for target in self.outputs(plugs=True):
            cmds.disconnectAttr(self.name(), target.name())

    def __floordiv__(self, destination):
        self.disconnect(destination)

    # Locks
    def isLocked(self):
        return bool(cmds.getAttr(self.name(), lock=True))

    def setLocked(self, locked, **flags):
        """Locks or unlocks the attribute (one undo step); a locked attribute refuses values
        and incoming connections."""
        cmds.setAttr(self.name(), lock=bool(locked), **flags)

    def lock(self, **flags):
        self.setLocked(True, **flags)

    def unlock(self, **flags):
        self.setLocked(False, **flags)

    def isConnected(self):
        return bool(self.__apimplug__().isConnected)

    def listConnections(self, **flags):
        return listConnections(self, **flags)

    def inputs(self, **flags):
        flags.update(source=True, destination=False)
        return listConnections(self, **flags)

    def outputs(self, **flags):
        flags.update(source=False, destination=True)
        return listConnections(self, **flags)


# ---------------------------------------------------------------------------------------------
# Components


def _rangeText(indices):
    parts, start = [], None
    for i, index in enumerate(indices):
        if start is None:
            start = index
        if i + 1 == len(indices) or indices[i + 1] != index + 1:
            parts.append(str(start) if start == index else "%d:%d" % (start, index))
            start = None
    return ",".join(parts)


def _space(space):
    api = _api.om2()
    if space in ("world", api.MSpace.kWorld):
        return api.MSpace.kWorld
    if space in ("object", "preTransform", "transform", api.MSpace.kObject, api.MSpace.kTransform):
        return api.MSpace.kObject
    raise ValueError("invalid space: %r (use 'object' or 'world')" % (space,))


class MeshVertex(PyNode):
    """Vertices of a mesh: ``mesh.vtx`` is all of them, ``mesh.vtx[i]`` one. Iterating gives
    one-vertex components."""

    def __new__(cls, *args, **kwargs):
        if len(args) == 2:
            mesh, indices = args
            vertex = object.__new__(cls)
            vertex._node = mesh
            vertex._indices = None if indices is None else tuple(sorted(set(int(i) for i in indices)))
            if vertex._indices is not None:
                count = mesh.numVertices()
                for index in vertex._indices:
                    if not 0 <= index < count:
                        raise IndexError("%s has no vertex %d (%d vertices)" % (mesh, index, count))
            return vertex
        return PyNode.__new__(cls, *args)

    def _all(self):
        return self._indices if self._indices is not None else tuple(range(self._node.numVertices()))

    def node(self):
        return self._node

    def indices(self):
        return list(self._all())

    def index(self):
        indices = self._all()
        if len(indices) != 1:
            raise TypeError("%s is not a single vertex" % self)
        return indices[0]

    def currentItemIndex(self):
        return self.index()

    def __len__(self):
        return len(self._all())

    def __iter__(self):
        return (MeshVertex(self._node, (i,)) for i in self._all())

    def __getitem__(self, index):
        if self._indices is None:
            if not isinstance(index, int) or isinstance(index, bool):
                raise TypeError("vertex indices are integers, got %r" % (index,))
            return MeshVertex(self._node, (index,))
        return MeshVertex(self._node, (self._indices[index],))

    def name(self):
        indices = _rangeText(self._all()) if self._indices is not None else "*"
        return "%s.vtx[%s]" % (self._node.name(), indices)

    def __repr__(self):
        try:
            return "MeshVertex(%r)" % self.name()
        except MayaNodeError:
            return "MeshVertex(<deleted>)"

    def __eq__(self, other):
        if isinstance(other, str):
            try:
                other = PyNode(other)
            except (MayaNodeError, MayaAttributeError, TypeError, IndexError):
                return False
        return isinstance(other, MeshVertex) and self._node == other._node and self._all() == other._all()

    def __hash__(self):
        return hash((self._node, self._all()))

    def exists(self):
        return self._node.exists() and all(i < self._node.numVertices() for i in self._all())

    def getPosition(self, space="preTransform"):
        """The position of a single vertex as a dt.Point, in object or world space."""
        api = _api.om2()
        mesh = api.MFnMesh(_api.dagPath(self._node.__apimobject__()))
        return dt.Point(mesh.getPoint(self.index(), _space(space)))

    def connectedVertices(self):
        """The vertices that share an edge with these, as one component."""
        api = _api.om2()
        iterator = api.MItMeshVertex(self._node.__apimobject__())
        mine = set(self._all())
        found = set()
        for index in mine:
            iterator.setIndex(index)
            found.update(iterator.getConnectedVertices())
        return MeshVertex(self._node, found - mine if len(mine) > 1 else found)


# ---------------------------------------------------------------------------------------------
# Commands that take and return objects


@_objectErrors
def createNode(nodeType, **flags):
    return PyNode(cmds.createNode(nodeType, **flags))


@_objectErrors
def delete(*args, **flags):
    cmds.delete(*_melNames(args), **flags)


@_objectErrors
def rename(obj, newName, **flags):
    return PyNode(cmds.rename(_melName(obj), newName, **flags))


@_objectErrors
def parent(*args, **flags):
    """Moves the children (every object but the last) under the last one, or to the world
    with world=True or a last object of None, and returns them. By default each keeps its
    world transformation; relative=True keeps its local one. A child already under that
    parent is left where it is, where the command itself refuses it."""
    world = bool(flags.pop("world", flags.pop("w", False)))
    if args and args[-1] is None:
        args = args[:-1]
        world = True
    names = _melNames(args)
    if not names:
        # The selection, as the command takes it.
        return _pyNodes(cmds.parent(world=world, **flags))
    children = [PyNode(name) for name in (names if world else names[:-1])]
    target = None if world else PyNode(names[-1])
    # A node outside the DAG goes to the command, which refuses it.
    moving = [child for child in children if not hasattr(child, "getParent") or child.getParent() != target]
    if moving or not children:
        words = [child.__melobject__() for child in moving] + ([] if world else [target.__melobject__()])
        cmds.parent(*words, world=world, **flags)
    return children


@_objectErrors
def duplicate(*args, **flags):
    return _pyNodes(cmds.duplicate(*_melNames(args), **flags))


@_objectErrors
def select(*args, **flags):
    cmds.select(*_melNames(args), **flags)


@_objectErrors
def ls(*args, **flags):
    return _pyNodes(cmds.ls(*_melNames(args), **flags))


@_objectErrors
def listRelatives(*args, **flags):
    """The relatives as nodes. They are looked up by full path, since object names alone may be
    shared."""
    for name in ("path", "pa", "fullPath", "f"):
        flags.pop(name, None)
    return _pyNodes(cmds.listRelatives(*_melNames(args), fullPath=True, **flags))


@_objectErrors
def listConnections(*args, **flags):
    """Connected nodes (or plugs with plugs=True) as objects; with connections=True a list of
    (this side, other side) pairs."""
    result = cmds.listConnections(*_melNames(args), **flags) or []
    items = _pyNodes(result)
    if flags.get("connections") or flags.get("c"):
        return list(zip(items[0::2], items[1::2]))
    return items


@_objectErrors
def connectAttr(source, destination, **flags):
    cmds.connectAttr(_melName(source), _melName(destination), **flags)


@_objectErrors
def disconnectAttr(source, destination=None, **flags):
    if destination is None:
        Attribute(source).disconnect(**flags)
    else:
        cmds.disconnectAttr(_melName(source), _melName(destination), **flags)


def _namedAttribute(attribute):
    """The attribute object of a plug name or value. A plug name whose node does not exist (or is
    not unique) raises the object error of the whole name, as the commands do."""
    if not isinstance(attribute, str):
        return Attribute(attribute)
    try:
        return Attribute(attribute)
    except MayaNodeError:
        raise _objectError(attribute) from None


@_objectErrors
def setAttr(attribute, *args, **flags):
    _namedAttribute(attribute).set(*args, **flags)


@_objectErrors
def getAttr(attribute, **flags):
    return _namedAttribute(attribute).get(**flags)


def hasAttr(node, name):
    return PyNode(node).hasAttr(name)


@_objectErrors
def nodeType(node, **flags):
    return cmds.nodeType(_melName(node), **flags)


@_objectErrors
def objExists(name, **flags):
    return cmds.objExists(_melName(name), **flags)


@_objectErrors
def spaceLocator(**flags):
    result = cmds.spaceLocator(**flags)
    return PyNode(result[0] if isinstance(result, list) else result)


@_objectErrors
def joint(*args, **flags):
    """Makes a joint below the selected joint (or under the world) and selects it; the position
    and orientation may be given as vectors."""
    for name in ("p", "position", "o", "orientation"):
        if name in flags and not isinstance(flags[name], (list, tuple)):
            flags[name] = tuple(_flatNumbers(flags[name]))
    return PyNode(cmds.joint(*_melNames(args), **flags))


@_objectErrors
def xform(*args, **flags):
    return cmds.xform(*_melNames(args), **flags)


def currentUnit(**flags):
    return cmds.currentUnit(**flags)


def _constraint(command, args, flags):
    result = getattr(cmds, command)(*_melNames(args), **flags)
    if any(flags.get(mode) for mode in ("query", "q", "edit", "e")):
        return result
    return PyNode(result[0] if isinstance(result, list) else result)


@_objectErrors
def orientConstraint(*args, **flags):
    """Creates (or edits or queries) an orient constraint; creation gives the constraint node."""
    return _constraint("orientConstraint", args, flags)


@_objectErrors
def aimConstraint(*args, **flags):
    """Creates (or edits or queries) an aim constraint; creation gives the constraint node."""
    return _constraint("aimConstraint", args, flags)

"""Node classes: ``DependNode``, ``DagNode``, ``Transform``, ``Shape``, ``Mesh``, and one class
per further node type (plug-in types included), made the first time a node of the type is seen
and derived from the class of what the type is (a plug-in transform is a ``Transform``).
"""

from maya import cmds

from . import _api
from . import datatypes as dt
from .errors import MayaAttributeError, MayaNodeError
from .general import Attribute, MeshVertex, PyNode, listConnections, listRelatives, _space


class DependNode(PyNode):
    """A dependency node, followed by identity: equal PyNodes are the same node."""

    def __apimobject__(self):
        """The node's object; MayaNodeError once the node has been deleted."""
        if not _api.isValid(self._obj):
            raise MayaNodeError("Object no longer exists: %s" % (self._name or "<unnamed>"))
        return self._obj

    def __apihandle__(self):
        return _api.om2().MObjectHandle(self._obj)

    def __eq__(self, other):
        if isinstance(other, DependNode):
            return self._obj == other._obj
        if isinstance(other, str):
            try:
                other = PyNode(other)
            except (MayaNodeError, MayaAttributeError, TypeError):
                return False
            return isinstance(other, DependNode) and self._obj == other._obj
        return NotImplemented

    def __hash__(self):
        return hash(self._obj)

    def __repr__(self):
        try:
            return "nt.%s(%r)" % (type(self).__name__, self.name())
        except MayaNodeError:
            return "nt.%s(<deleted %s>)" % (type(self).__name__, self._name)

    def name(self):
        """The node's name (for DAG nodes the shortest unique path)."""
        self._name = _api.nodeName(self.__apimobject__())
        return self._name

    def nodeName(self):
        return self.name().rsplit("|", 1)[-1]

    def rename(self, newName, **flags):
        cmds.rename(self.name(), newName, **flags)
        return self

    def nodeType(self):
        return _api.typeName(self.__apimobject__())

    type = nodeType

    def exists(self):
        return _api.isValid(self._obj)

    def delete(self):
        cmds.delete(self.name())

    # Attributes
    def attr(self, name):
        """The attribute at a path of long or short names ("t", "influences[0].transformInf");
        MayaAttributeError when the node has none."""
        if not isinstance(name, str):
            raise TypeError("attribute names are strings, got %r" % (name,))
        plug = _api.findPlug(self.__apimobject__(), name, self.name())
        return Attribute._make(self, plug)

    def hasAttr(self, name):
        try:
            self.attr(name)
        except MayaAttributeError:
            return False
        return True

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return self.attr(name)

    def getAttr(self, name, **flags):
        return self.attr(name).get(**flags)

    def setAttr(self, name, *args, **flags):
        self.attr(name).set(*args, **flags)

    # Connections
    def listConnections(self, **flags):
        return listConnections(self, **flags)

    connections = listConnections

    def inputs(self, **flags):
        flags.update(source=True, destination=False)
        return listConnections(self, **flags)

    def outputs(self, **flags):
        flags.update(source=False, destination=True)
        return listConnections(self, **flags)


class DagNode(DependNode):
    """A node of the DAG."""

    def longName(self):
        return _api.fullPathName(self.__apimobject__())

    fullPath = longName

    def __apimdagpath__(self):
        return _api.dagPath(self.__apimobject__())

    def getParent(self, generations=1):
        """The parent, or with `generations` the ancestor that many levels up (0: the node
        itself); a negative number counts down from the top (-1: the node's top-level
        ancestor); None gives every ancestor, as getAllParents does. A level past the root or
        the node answers None."""
        if generations is None:
            return self.getAllParents()
        if generations == 0:
            return self
        if generations == 1:
            parents = listRelatives(self, parent=True)
            return parents[0] if parents else None
        above = self.getAllParents()
        if generations > 0:
            return above[generations - 1] if generations <= len(above) else None
        return above[generations] if -generations <= len(above) else None

    def getAllParents(self):
        """Every ancestor, from the parent up to the top-level node."""
        above = []
        node = self.getParent()
        while node is not None:
            above.append(node)
            node = node.getParent()
        return above

    def getChildren(self, **flags):
        flags["children"] = True
        return listRelatives(self, **flags)

    def listRelatives(self, **flags):
        return listRelatives(self, **flags)

    def getShapes(self, **flags):
        flags["shapes"] = True
        return listRelatives(self, **flags)

    def getShape(self, **flags):
        shapes = self.getShapes(**flags)
        return shapes[0] if shapes else None

    def setParent(self, *args, **flags):
        """parent(self, ...): the node under the given parent (None: the world), by default
        keeping its world transformation; returns the node."""
        from .general import parent
        moved = parent(self, *args, **flags)
        return moved[0] if moved else None


def _matrixOf(attribute):
    return dt.Matrix(attribute.get())


def _rotationRows(matrix):
    """The rotation part of a matrix: its upper 3x3 rows made unit length."""
    result = dt.Matrix()
    for r in range(3):
        row = dt.Vector(matrix[r][0], matrix[r][1], matrix[r][2]).normal()
        for c in range(3):
            result[r][c] = row[c]
    return result


def _isWorld(space, flags):
    if flags.pop("worldSpace", flags.pop("ws", False)):
        return True
    if flags.pop("objectSpace", flags.pop("os", False)):
        return False
    if flags:
        raise TypeError("unexpected arguments: %s" % ", ".join(sorted(flags)))
    if space in ("world",) or space == _api.om2().MSpace.kWorld:
        return True
    _space(space)
    return False


class Transform(DagNode):
    """A transform. Names it does not know as attributes or methods are looked up on its shape,
    so ``cylinder.vtx`` reaches the mesh below."""

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        try:
            return self.attr(name)
        except MayaAttributeError as error:
            shape = self.getShape()
            if shape is not None:
                try:
                    return getattr(shape, name)
                except AttributeError:
                    pass
            raise error

    def _order(self):
        return dt._ORDERS[int(self.attr("rotateOrder").get())]

    def getTranslation(self, space="object", **flags):
        """The translate channel, or with space="world" that point in the parent's world space."""
        t = dt.Vector(self.attr("translate").get())
        if _isWorld(space, flags):
            return dt.Vector(dt.Point(t) * _matrixOf(self.attr("parentMatrix")[0]))
        return t

    def setTranslation(self, vector, space="object", **flags):
        value = dt.Vector(vector)
        if _isWorld(space, flags):
            value = dt.Vector(dt.Point(value) * _matrixOf(self.attr("parentInverseMatrix")[0]))
        self.attr("translate").set(value)

    def getRotation(self, space="object", quaternion=False, **flags):
        """The rotate channel as an Euler rotation in the node's order, or with space="world"
        the node's world orientation in that order."""
        order = self._order()
        if _isWorld(space, flags):
            rows = _rotationRows(_matrixOf(self.attr("worldMatrix")[0]))
            rotation = dt.EulerRotation(rows, order=order)
            rotation.unit = dt._uiAngleUnit()
        else:
            rotation = dt.EulerRotation(list(self.attr("rotate").get()), order=order)
        return rotation.asQuaternion() if quaternion else rotation

    def setRotation(self, rotation, space="object", **flags):
        """Sets the rotation from an Euler rotation (turned into the node's order), a
        quaternion, or three angles in the UI unit in the node's order; with space="world" the
        rotate channel is chosen so that the node's world orientation becomes the given one."""
        order = self._order()
        if isinstance(rotation, dt.Quaternion) or hasattr(rotation, "asEulerRotation"):
            matrix = dt.Quaternion(rotation).asMatrix()
        elif isinstance(rotation, dt.EulerRotation) or hasattr(rotation, "order"):
            matrix = dt.EulerRotation(rotation).asMatrix()
        else:
            matrix = dt.EulerRotation(list(dt._components(rotation, 3)), order=order).asMatrix()
        if _isWorld(space, flags):
            parentRows = _rotationRows(_matrixOf(self.attr("parentMatrix")[0]))
            matrix = matrix * parentRows.transpose()
        self.attr("rotate").set(dt.EulerRotation(matrix, order=order))

    def getMatrix(self, space="object", **flags):
        """The local matrix, or with space="world" (or worldSpace=True) the world matrix."""
        if _isWorld(space, flags):
            return _matrixOf(self.attr("worldMatrix")[0])
        return _matrixOf(self.attr("matrix"))

    def getScale(self):
        return list(self.attr("scale").get())

    def setScale(self, scale):
        self.attr("scale").set(dt._components(scale, 3))


class Joint(Transform):
    """A joint of the host: a transform whose joint orient sits between its rotation and its
    translation."""

    def getRadius(self):
        return self.attr("radius").get()

    def setRadius(self, radius):
        self.attr("radius").set(radius)

    def getOrientation(self):
        """The joint orient as a quaternion."""
        return dt.EulerRotation(list(self.attr("jointOrient").get())).asQuaternion()


class Shape(DagNode):
    """A shape below a transform."""

    def getTransform(self):
        return self.getParent()


class Mesh(Shape):
    """A polygon mesh; ``vtx`` gives its vertices."""

    def numVertices(self):
        count = _api.om2().MFnMesh(self.__apimobject__()).numVertices
        return count() if callable(count) else count

    @property
    def vtx(self):
        return MeshVertex(self, None)

    verts = vtx


_CLASSES = {"transform": Transform, "joint": Joint, "mesh": Mesh}


def _baseFor(obj):
    api = _api.om2()
    for kind, cls in (("kMesh", Mesh), ("kTransform", Transform), ("kShape", Shape), ("kDagNode", DagNode)):
        value = getattr(api.MFn, kind, None)
        if value is not None and obj.hasFn(value):
            return cls
    return DependNode


def makeNode(cls, **flags):
    """A new node of the class's type, as calling a node class without a node does: a joint
    through the joint command, any other type through createNode with the flags given."""
    if cls is Joint:
        from .general import joint
        return joint(**flags)
    typeName = next((name for name, known in _CLASSES.items() if known is cls), None)
    if typeName is None:
        raise TypeError("%s is not a node type that can be made; name a node to get one" % cls.__name__)
    return PyNode(cmds.createNode(typeName, **flags))


def classFor(obj):
    """The class of a node: a fixed one for the host's base kinds, else one per node type."""
    typeName = _api.typeName(obj)
    cls = _CLASSES.get(typeName)
    if cls is None:
        base = _baseFor(obj)
        name = typeName if typeName.isidentifier() else "".join(c if c.isalnum() else "_" for c in typeName)
        cls = type(name, (base,), {"__doc__": "A %s node." % typeName, "__module__": __name__})
        _CLASSES[typeName] = cls
        globals().setdefault(name, cls)
    return cls

"""The host's value types as Python sees them: points, vectors and 4x4 matrices in row-vector
convention (a point times a matrix; the translation is row 3)."""
import math


class MSpace(object):
    kInvalid = 0
    kTransform = 1
    kPreTransform = 2
    kPostTransform = 3
    kWorld = 4
    kLast = 5
    kObject = kPreTransform


class MPoint(object):
    # No __slots__ here or in MVector: PyMEL's point is both a vector and a point, which two
    # fixed layouts could not share.

    def __init__(self, x=0.0, y=0.0, z=0.0, w=1.0):
        self.x, self.y, self.z, self.w = float(x), float(y), float(z), float(w)

    def __eq__(self, other):
        return isinstance(other, MPoint) and (self.x, self.y, self.z, self.w) == (
            other.x, other.y, other.z, other.w)

    def __repr__(self):
        return "MPoint(%r, %r, %r, %r)" % (self.x, self.y, self.z, self.w)


class MVector(object):

    def __init__(self, x=0.0, y=0.0, z=0.0):
        self.x, self.y, self.z = float(x), float(y), float(z)

    def __add__(self, other):
        return MVector(self.x + other.x, self.y + other.y, self.z + other.z)

    def __sub__(self, other):
        return MVector(self.x - other.x, self.y - other.y, self.z - other.z)

    def __mul__(self, other):
        """Dot product with a vector, scaling with a number."""
        if isinstance(other, MVector):
            return self.x * other.x + self.y * other.y + self.z * other.z
        return MVector(self.x * other, self.y * other, self.z * other)

    __rmul__ = __mul__

    def __xor__(self, other):
        """Cross product."""
        return MVector(self.y * other.z - self.z * other.y,
                       self.z * other.x - self.x * other.z,
                       self.x * other.y - self.y * other.x)

    def length(self):
        return math.sqrt(self * self)

    def normal(self):
        n = self.length()
        return MVector(self.x, self.y, self.z) if n == 0.0 else self * (1.0 / n)

    def __eq__(self, other):
        return isinstance(other, MVector) and (self.x, self.y, self.z) == (other.x, other.y, other.z)

    def __repr__(self):
        return "MVector(%r, %r, %r)" % (self.x, self.y, self.z)


class _MatrixRow(object):
    """One row of a matrix, written in place through item assignment."""

    __slots__ = ("_cells", "_row")

    def __init__(self, cells, row):
        self._cells, self._row = cells, row

    def __getitem__(self, column):
        return self._cells[self._row][column]

    def __setitem__(self, column, value):
        self._cells[self._row][column] = float(value)


class MMatrix(object):
    """A 4x4 double matrix, the identity by default. A cell is read as m(row, column)."""

    def __init__(self, other=None):
        if other is None:
            self._cells = [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]
        elif isinstance(other, MMatrix):
            self._cells = [list(row) for row in other._cells]
        else:
            self._cells = [[float(other[r][c]) for c in range(4)] for r in range(4)]

    def __call__(self, row, column):
        if not (0 <= row < 4 and 0 <= column < 4):
            raise IndexError("matrix cell (%d, %d) out of range" % (row, column))
        return self._cells[row][column]

    def __getitem__(self, row):
        if not 0 <= row < 4:
            raise IndexError("matrix row %d out of range" % row)
        return _MatrixRow(self._cells, row)

    def __mul__(self, other):
        a, b = self._cells, other._cells
        return MMatrix([[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)])

    def __eq__(self, other):
        return isinstance(other, MMatrix) and self._cells == other._cells

    def __ne__(self, other):
        return not self == other

    def isEquivalent(self, other, tolerance=1e-10):
        return all(abs(self._cells[r][c] - other._cells[r][c]) <= tolerance for r in range(4) for c in range(4))

    def __repr__(self):
        return "MMatrix(%r)" % (self._cells,)


class MTransformationMatrix(object):
    """A transformation: the linear part of a matrix and its translation (row 3)."""

    def __init__(self, matrix=None):
        self._matrix = MMatrix(matrix) if matrix is not None else MMatrix()

    def setTranslation(self, vector, space):
        if space not in (MSpace.kTransform, MSpace.kPreTransform, MSpace.kPostTransform, MSpace.kWorld):
            raise ValueError("invalid space")
        for c, value in enumerate((vector.x, vector.y, vector.z)):
            self._matrix[3][c] = value

    def translation(self, space):
        return MVector(self._matrix(3, 0), self._matrix(3, 1), self._matrix(3, 2))

    def asMatrix(self):
        result = MMatrix(self._matrix)
        for r in range(3):
            result[r][3] = 0.0
        result[3][3] = 1.0
        return result


# ---------------------------------------------------------------------------------------
# The live scene. Calls that the host's API reports through a status take an optional
# MStatus as their last argument: given, it receives the outcome and a failed call returns
# a neutral value; not given, a failure raises RuntimeError.

from maya import _host  # noqa: E402


class MStatus(object):
    """The outcome of a host call."""

    kSuccess = 0
    kFailure = 1
    kInsufficientMemory = 2
    kInvalidParameter = 3
    kLicenseFailure = 4
    kUnknownParameter = 5
    kNotImplemented = 6
    kNotFound = 7
    kEndOfFile = 8

    def __init__(self, code=kSuccess, text=""):
        self._code, self._text = code, text

    def statusCode(self):
        return self._code

    def error(self):
        return self._code != MStatus.kSuccess

    def errorString(self):
        return self._text

    def clear(self):
        self._code, self._text = MStatus.kSuccess, ""

    def __bool__(self):
        return self._code == MStatus.kSuccess

    def __eq__(self, other):
        code = other._code if isinstance(other, MStatus) else other
        return self._code == code

    def __ne__(self, other):
        return not self == other

    def __hash__(self):
        return hash(self._code)

    def __repr__(self):
        return "MStatus(%d, %r)" % (self._code, self._text)


def _run(status, default, function, *args):
    """Calls the binding; the outcome goes to `status` when one is given."""
    try:
        result = function(*args)
    except (RuntimeError, ValueError, IndexError) as failure:
        if status is None:
            raise RuntimeError("(kInvalidParameter): %s" % failure) from None
        status._code, status._text = MStatus.kInvalidParameter, str(failure)
        return default
    if status is not None:
        status.clear()
    return result


def _status_in(args):
    """The MStatus among trailing arguments, and the others."""
    status = None
    rest = []
    for a in args:
        if isinstance(a, MStatus):
            status = a
        else:
            rest.append(a)
    return status, rest


class MFn(object):
    """The kinds of host objects (MObject.apiType, hasFn)."""


for _name, _value in _host.FN_TYPES.items():
    setattr(MFn, _name, _value)


class _Array(object):
    """The API's array classes: length, append, set, remove, clear, indexing."""

    def __init__(self, values=()):
        self._values = list(values)

    def length(self):
        return len(self._values)

    def __len__(self):
        return len(self._values)

    def __getitem__(self, index):
        return self._values[index]

    def __setitem__(self, index, value):
        self._values[index] = value

    def __iter__(self):
        return iter(self._values)

    def append(self, value):
        self._values.append(value)

    def set(self, value, index):
        if not 0 <= index < len(self._values):
            return MStatus(MStatus.kFailure, "index out of range")
        self._values[index] = value
        return MStatus()

    def remove(self, index):
        if not 0 <= index < len(self._values):
            return MStatus(MStatus.kFailure, "index out of range")
        del self._values[index]
        return MStatus()

    def clear(self):
        del self._values[:]

    def setLength(self, length):
        del self._values[length:]
        self._values.extend([self._default()] * (length - len(self._values)))

    def _fill(self, values):
        self._values[:] = values

    def __eq__(self, other):
        return type(other) is type(self) and self._values == other._values

    def __repr__(self):
        return "%s(%r)" % (type(self).__name__, self._values)


class MIntArray(_Array):
    _default = staticmethod(int)


class MDoubleArray(_Array):
    _default = staticmethod(float)


class MStringArray(_Array):
    _default = staticmethod(str)


class MPointArray(_Array):
    _default = staticmethod(MPoint)


class MPlugArray(_Array):
    _default = staticmethod(lambda: MPlug())


class MObject(object):
    """A host object: a node watched through a handle, or data held."""

    __slots__ = ("_object",)

    def __init__(self, other=None):
        if other is None:
            self._object = _host.Object()
        elif isinstance(other, MObject):
            self._object = other._object
        elif isinstance(other, _host.Object):
            self._object = other
        else:
            raise TypeError("MObject: expected an MObject")

    def isNull(self):
        return self._object.isNull()

    def apiType(self):
        return self._object.apiType()

    def apiTypeStr(self):
        return self._object.apiTypeStr()

    def hasFn(self, fn_type):
        return self._object.hasFn(fn_type)

    def __eq__(self, other):
        return isinstance(other, MObject) and self._object == other._object

    def __ne__(self, other):
        return not self == other

    def __hash__(self):
        return hash(self._object)

    def __repr__(self):
        return "<maya.OpenMaya.MObject %s>" % self._object.apiTypeStr()


MObject.kNullObj = MObject()


def _object_of(obj):
    if not isinstance(obj, MObject):
        raise TypeError("expected an MObject, got %s" % type(obj).__name__)
    return obj._object


class MObjectHandle(object):
    """Watches an object: alive while it exists, valid while it is in the scene."""

    def __init__(self, obj=None):
        self._object = _object_of(obj) if obj is not None else _host.Object()

    def isValid(self):
        return self._object.isValid()

    def isAlive(self):
        return self._object.isAlive()

    def object(self):
        return MObject(self._object) if self._object.isValid() else MObject()

    def hashCode(self):
        return hash(self._object)

    def __eq__(self, other):
        return isinstance(other, MObjectHandle) and self._object == other._object

    def __ne__(self, other):
        return not self == other

    def __hash__(self):
        return hash(self._object)


def _matrix(host_matrix):
    return MMatrix([[host_matrix[r * 4 + c] for c in range(4)] for r in range(4)])


class MDagPath(object):
    """A path from the world to a DAG node."""

    def __init__(self, other=None):
        self._path = _host.DagPath(other._path) if isinstance(other, MDagPath) else _host.DagPath()

    @staticmethod
    def getAPathTo(obj, path, *status):
        status = status[0] if status else None
        found = _run(status, None, _host.DagPath.getAPathTo, _object_of(obj))
        if found is not None:
            path._path = found
        return status if status is not None else MStatus()

    def isValid(self, status=None):
        return self._path.isValid()

    def node(self, status=None):
        return MObject(_run(status, _host.Object(), self._path.node))

    def transform(self, status=None):
        return MObject(_run(status, _host.Object(), self._path.transform))

    def length(self, status=None):
        return _run(status, 0, self._path.length)

    def childCount(self, status=None):
        return _run(status, 0, self._path.childCount)

    def child(self, index, status=None):
        return MObject(_run(status, _host.Object(), self._path.child, index))

    def push(self, child):
        status = MStatus()
        _run(status, None, self._path.push, _object_of(child))
        return status

    def pop(self, count=1):
        status = MStatus()
        _run(status, None, self._path.pop, count)
        return status

    def extendToShape(self):
        status = MStatus()
        _run(status, None, self._path.extendToShape)
        return status

    def apiType(self, status=None):
        return _run(status, MFn.kInvalid, self._path.apiType)

    def hasFn(self, fn_type, status=None):
        return _run(status, False, self._path.hasFn, fn_type)

    def fullPathName(self, status=None):
        return _run(status, "", self._path.fullPathName)

    def partialPathName(self, status=None):
        return _run(status, "", self._path.partialPathName)

    def inclusiveMatrix(self, status=None):
        return _matrix(_run(status, _host.MMatrix(), self._path.inclusiveMatrix))

    def exclusiveMatrix(self, status=None):
        return _matrix(_run(status, _host.MMatrix(), self._path.exclusiveMatrix))

    def inclusiveMatrixInverse(self, status=None):
        return _matrix(_run(status, _host.MMatrix(), self._path.inclusiveMatrixInverse))

    def exclusiveMatrixInverse(self, status=None):
        return _matrix(_run(status, _host.MMatrix(), self._path.exclusiveMatrixInverse))

    def __eq__(self, other):
        return isinstance(other, MDagPath) and self._path == other._path

    def __ne__(self, other):
        return not self == other


class MPlug(object):
    """A node's attribute with its element indices. Values are in internal units."""

    def __init__(self, other=None):
        if isinstance(other, MPlug):
            self._plug = other._plug
        elif isinstance(other, _host.Plug):
            self._plug = other
        else:
            self._plug = _host.Plug()

    def isNull(self, status=None):
        return self._plug.isNull()

    def node(self, status=None):
        return MObject(_run(status, _host.Object(), self._plug.node))

    def attribute(self, status=None):
        return MObject(_run(status, _host.Object(), self._plug.attribute))

    def name(self, status=None):
        return _run(status, "", self._plug.name)

    def partialName(self, includeNodeName=False, *args):
        """The flags of the host's partialName (node name, non-mandatory indices, instanced
        indices, alias, full attribute path, long names), then an optional status."""
        status, flags = _status_in(args)
        flags = [bool(f) for f in flags[:5]] + [False] * (5 - len(flags[:5]))
        return _run(status, "", self._plug.partialName, includeNodeName, *flags)

    def isArray(self, status=None):
        return _run(status, False, self._plug.isArray)

    def isElement(self, status=None):
        return _run(status, False, self._plug.isElement)

    def isCompound(self, status=None):
        return _run(status, False, self._plug.isCompound)

    def isChild(self, status=None):
        return _run(status, False, self._plug.isChild)

    def isConnected(self, status=None):
        return _run(status, False, self._plug.isConnected)

    def isLocked(self, status=None):
        return _run(status, False, self._plug.isLocked)

    def setLocked(self, locked, status=None):
        _run(status, None, self._plug.setLocked, bool(locked))

    def numElements(self, status=None):
        return _run(status, 0, self._plug.numElements)

    def evaluateNumElements(self, status=None):
        return _run(status, 0, self._plug.evaluateNumElements)

    def elementByLogicalIndex(self, index, status=None):
        return MPlug(_run(status, _host.Plug(), self._plug.elementByLogicalIndex, index))

    def elementByPhysicalIndex(self, index, status=None):
        return MPlug(_run(status, _host.Plug(), self._plug.elementByPhysicalIndex, index))

    def __getitem__(self, index):
        return self.elementByPhysicalIndex(index)

    def logicalIndex(self, status=None):
        return _run(status, 0, self._plug.logicalIndex)

    def numChildren(self, status=None):
        return _run(status, 0, self._plug.numChildren)

    def child(self, index, status=None):
        return MPlug(_run(status, _host.Plug(), self._plug.child, index))

    def parent(self, status=None):
        return MPlug(_run(status, _host.Plug(), self._plug.parent))

    def array(self, status=None):
        return MPlug(_run(status, _host.Plug(), self._plug.array))

    def connectedTo(self, plugs, asDst, asSrc, status=None):
        found = _run(status, [], self._plug.connectedTo, asDst, asSrc)
        plugs._fill(MPlug(p) for p in found)
        return bool(found)

    def asDouble(self, *args):
        return _run(_status_in(args)[0], 0.0, self._plug.asDouble)

    def asFloat(self, *args):
        return _run(_status_in(args)[0], 0.0, self._plug.asFloat)

    def asInt(self, *args):
        return _run(_status_in(args)[0], 0, self._plug.asInt)

    def asShort(self, *args):
        return _run(_status_in(args)[0], 0, self._plug.asInt)

    def asBool(self, *args):
        return _run(_status_in(args)[0], False, self._plug.asBool)

    def asString(self, *args):
        return _run(_status_in(args)[0], "", self._plug.asString)

    def asMObject(self, *args):
        return MObject(_run(_status_in(args)[0], _host.Object(), self._plug.asMObject))

    def _set(self, setter, value):
        status = MStatus()
        _run(status, None, setter, value)
        return status

    def setDouble(self, value):
        return self._set(self._plug.setDouble, value)

    def setFloat(self, value):
        return self._set(self._plug.setFloat, value)

    def setInt(self, value):
        return self._set(self._plug.setInt, value)

    def setShort(self, value):
        return self._set(self._plug.setInt, value)

    def setBool(self, value):
        return self._set(self._plug.setBool, value)

    def setString(self, value):
        return self._set(self._plug.setString, value)

    def __eq__(self, other):
        return isinstance(other, MPlug) and self._plug == other._plug

    def __ne__(self, other):
        return not self == other


class MSelectionList(object):
    """A list of nodes and plugs, added by name, object or path."""

    def __init__(self, other=None):
        self._items = list(other._items) if isinstance(other, MSelectionList) else []

    def add(self, item, *args):
        if isinstance(item, str):
            # Every node the name matches: a pattern, or a short name several nodes share.
            self._items.extend(_run(None, None, _host.lookup_all, item))
        elif isinstance(item, MObject):
            if not item.hasFn(MFn.kDependencyNode):
                return MStatus(MStatus.kInvalidParameter, "the object is not a node")
            self._items.append((item._object, None))
        elif isinstance(item, MDagPath):
            self._items.append((_run(None, None, item._path.node), None))
        elif isinstance(item, MPlug):
            self._items.append((_run(None, None, item._plug.node), item._plug))
        else:
            raise TypeError("MSelectionList.add: expected a name, MObject, MDagPath or MPlug")
        return MStatus()

    def length(self, status=None):
        return len(self._items)

    def isEmpty(self, status=None):
        return not self._items

    def clear(self):
        del self._items[:]
        return MStatus()

    def _item(self, index):
        if not 0 <= index < len(self._items):
            raise IndexError("selection list index out of range")
        return self._items[index]

    def getDependNode(self, index, obj):
        node = _run(None, None, lambda: self._item(index)[0])
        obj._object = node
        return MStatus()

    def getDagPath(self, index, path, *component):
        node = _run(None, None, lambda: self._item(index)[0])
        path._path = _run(None, None, _host.DagPath.getAPathTo, node)
        return MStatus()

    def getPlug(self, index, plug):
        found = _run(None, None, lambda: self._item(index)[1])
        if found is None:
            raise RuntimeError("(kInvalidParameter): the item is not a plug")
        plug._plug = found
        return MStatus()


class MFnBase(object):
    """A function set: functions on one object."""

    _kind = MFn.kBase

    def __init__(self, obj=None, status=None):
        self._node = None
        if obj is not None:
            result = self.setObject(obj)
            if status is not None:
                status._code, status._text = result._code, result._text
            elif result.error():
                raise RuntimeError("(kInvalidParameter): %s" % result.errorString())

    def setObject(self, obj):
        node = obj._path.node() if isinstance(obj, MDagPath) and obj._path.isValid() else None
        if node is None and isinstance(obj, MObject):
            node = obj._object
        if node is None or not node.isValid():
            self._node = None
            return MStatus(MStatus.kInvalidParameter, "Object does not exist")
        if not node.hasFn(self._kind):
            self._node = None
            return MStatus(MStatus.kInvalidParameter, "Object is incompatible with this function set")
        self._node = node
        return MStatus()

    def object(self, status=None):
        return MObject(_run(status, _host.Object(), self._require))

    def _require(self):
        if self._node is None:
            raise RuntimeError("the function set has no object")
        return self._node


class MFnDependencyNode(MFnBase):
    """Functions on a dependency node."""

    _kind = MFn.kDependencyNode

    def name(self, status=None):
        return _run(status, "", lambda: self._require().name())

    def typeName(self, status=None):
        return _run(status, "", lambda: self._require().typeName())

    def typeId(self, status=None):
        return _run(status, 0, lambda: self._require().typeId())

    def hasAttribute(self, name, status=None):
        return _run(status, False, lambda: self._require().hasAttribute(name))

    def findPlug(self, attribute, *args):
        status, _ = _status_in(args)
        return MPlug(_run(status, _host.Plug(), lambda: self._require().findPlug(attribute)))


class MPxData(object):
    """A plug-in data value: its type, and its address as the integer `this`. It holds the
    data object it came from, so the value lives at least as long as this object."""

    def __init__(self, holder):
        self._holder = holder
        self.this, self._type_id, self._name = _host.plugin_data(holder)

    def typeId(self):
        return self._type_id

    def name(self):
        return self._name


class MFnPluginData(MFnBase):
    """Functions on plug-in data (an MObject from MPlug.asMObject of a typed attribute)."""

    _kind = MFn.kPluginData

    def data(self, status=None):
        return _run(status, None, lambda: MPxData(self._require()))

    def typeId(self, status=None):
        return _run(status, 0, lambda: MPxData(self._require()).typeId())


class MFnDagNode(MFnDependencyNode):
    """Functions on a DAG node."""

    _kind = MFn.kDagNode

    def fullPathName(self, status=None):
        return _run(status, "", lambda: self._require().fullPathName())

    def partialPathName(self, status=None):
        return _run(status, "", lambda: self._require().partialPathName())

    def parentCount(self, status=None):
        return _run(status, 0, lambda: self._require().parentCount())

    def parent(self, index, status=None):
        return MObject(_run(status, _host.Object(), lambda: self._require().parent(index)))

    def childCount(self, status=None):
        return _run(status, 0, lambda: self._require().childCount())

    def child(self, index, status=None):
        return MObject(_run(status, _host.Object(), lambda: self._require().child(index)))

    def getPath(self, path):
        status = MStatus()
        found = _run(status, None, lambda: self._require().dagPath())
        if found is not None:
            path._path = found
        return status

    def dagPath(self, status=None):
        path = MDagPath()
        found = _run(status, None, lambda: self._require().dagPath())
        if found is not None:
            path._path = found
        return path


class MFnMesh(MFnDagNode):
    """Functions on a mesh shape; world space needs a path."""

    _kind = MFn.kMesh

    def __init__(self, obj=None, status=None):
        self._path = obj._path if isinstance(obj, MDagPath) else None
        MFnDagNode.__init__(self, obj, status)

    def _target(self):
        return self._path if self._path is not None else self._require()

    def numVertices(self, status=None):
        return _run(status, 0, lambda: _host.mesh_num_vertices(self._target()))

    def numPolygons(self, status=None):
        return _run(status, 0, lambda: _host.mesh_num_polygons(self._target()))

    def getPoints(self, points, space=MSpace.kObject):
        status = MStatus()
        found = _run(status, None, lambda: _host.mesh_points(self._target(), space))
        if found is not None:
            points._fill(MPoint(*p) for p in found)
        return status

    def getPoint(self, index, point, space=MSpace.kObject):
        status = MStatus()
        found = _run(status, None, lambda: _host.mesh_points(self._target(), space)[index])
        if found is not None:
            point.x, point.y, point.z, point.w = found
        return status


class MItMeshVertex(object):
    """Iterates over the vertices of a mesh."""

    def __init__(self, obj, status=None):
        self._target = obj._path if isinstance(obj, MDagPath) else _object_of(obj)
        self._count = _run(status, 0, _host.mesh_num_vertices, self._target)
        self._index = 0

    def isDone(self, status=None):
        return self._index >= self._count

    def next(self):
        self._index += 1
        return MStatus()

    def reset(self):
        self._index = 0
        return MStatus()

    def count(self, status=None):
        return self._count

    def index(self, status=None):
        return self._index

    def setIndex(self, index, previous=None):
        """Moves to `index`; the previous index is returned (and the out-argument ignored)."""
        if not 0 <= index < self._count:
            return MStatus(MStatus.kInvalidParameter, "vertex index out of range")
        self._index = index
        return MStatus()

    def position(self, space=MSpace.kObject, status=None):
        found = _run(status, None, lambda: _host.mesh_points(self._target, space)[self._index])
        return MPoint(*found) if found is not None else MPoint()

    def getConnectedVertices(self, vertices):
        status = MStatus()
        found = _run(status, None, _host.mesh_connected_vertices, self._target, self._index)
        if found is not None:
            vertices._fill(found)
        return status


class MGlobal(object):
    """The host's messages, commands and selection."""

    @staticmethod
    def displayInfo(text):
        _host.display_info(str(text))

    @staticmethod
    def displayWarning(text):
        _host.display_warning(str(text))

    @staticmethod
    def displayError(text):
        _host.display_error(str(text))

    @staticmethod
    def executeCommand(command, *args):
        """Runs command text. A result array given as the second argument is filled with the
        command's result; the display and undo flags follow."""
        result = args[0] if args and isinstance(args[0], _Array) else None
        flags = [a for a in args if isinstance(a, bool)]
        undo = flags[1] if len(flags) > 1 else False
        value = _run(None, None, _host.execute_command, command, undo)
        if result is not None:
            values = [] if value is None else value if isinstance(value, list) else [value]
            result._fill(values)
        return MStatus()

    @staticmethod
    def getActiveSelectionList(selection):
        selection.clear()
        for name in _host.execute_command("ls -sl -l", False) or []:
            selection.add(name)
        return MStatus()

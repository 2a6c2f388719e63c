"""The host's Pythonic API on the live scene.

Objects hold host handles: two MObjects of one node compare equal and hash alike, and a
handle kept past the deletion of its node raises RuntimeError when used (undo of the delete
brings the node back). Failures raise RuntimeError. Plugs read and write in internal units
(radians, centimetres); commands speak the UI units.
"""
from maya import _host

MVector = _host.MVector
MPoint = _host.MPoint
MMatrix = _host.MMatrix
MQuaternion = _host.MQuaternion
MEulerRotation = _host.MEulerRotation
MTransformationMatrix = _host.MTransformationMatrix


class MSpace(object):
    kInvalid = 0
    kTransform = 1
    kPreTransform = 2
    kPostTransform = 3
    kWorld = 4
    kLast = 5
    kObject = kPreTransform


class MFn(object):
    """The kinds of host objects (MObject.apiType, hasFn)."""


for _name, _value in _host.FN_TYPES.items():
    setattr(MFn, _name, _value)


class MPointArray(list):
    """A list of MPoint."""


class MVectorArray(list):
    """A list of MVector."""


class MIntArray(list):
    """A list of int."""


class MDoubleArray(list):
    """A list of float."""


def _check_object(obj):
    if not isinstance(obj, MObject):
        raise TypeError("expected an MObject, got %s" % type(obj).__name__)
    return obj._object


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

    @property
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
        return "<maya.api.OpenMaya.MObject %s>" % self._object.apiTypeStr()


MObject.kNullObj = MObject()


class MObjectHandle(object):
    """Watches an object: alive while it exists, valid while it is in the scene."""

    def __init__(self, obj=None):
        self._object = _check_object(obj) if obj is not None else _host.Object()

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


class MDagPath(object):
    """A path from the world to a DAG node."""

    __slots__ = ("_path",)

    def __init__(self, other=None):
        if other is None:
            self._path = _host.DagPath()
        elif isinstance(other, MDagPath):
            self._path = _host.DagPath(other._path)
        else:
            raise TypeError("MDagPath: expected an MDagPath")

    @staticmethod
    def getAPathTo(obj):
        return _wrap_path(_host.DagPath.getAPathTo(_check_object(obj)))

    def isValid(self):
        return self._path.isValid()

    def node(self):
        return MObject(self._path.node())

    def transform(self):
        return MObject(self._path.transform())

    def length(self):
        return self._path.length()

    def childCount(self):
        return self._path.childCount()

    def child(self, index):
        return MObject(self._path.child(index))

    def push(self, child):
        self._path.push(_check_object(child))
        return self

    def pop(self, count=1):
        self._path.pop(count)
        return self

    def extendToShape(self):
        self._path.extendToShape()
        return self

    def apiType(self):
        return self._path.apiType()

    def hasFn(self, fn_type):
        return self._path.hasFn(fn_type)

    def fullPathName(self):
        return self._path.fullPathName()

    def partialPathName(self):
        return self._path.partialPathName()

    def inclusiveMatrix(self):
        return self._path.inclusiveMatrix()

    def exclusiveMatrix(self):
        return self._path.exclusiveMatrix()

    def inclusiveMatrixInverse(self):
        return self._path.inclusiveMatrixInverse()

    def exclusiveMatrixInverse(self):
        return self._path.exclusiveMatrixInverse()

    def __eq__(self, other):
        return isinstance(other, MDagPath) and self._path == other._path

    def __ne__(self, other):
        return not self == other

    def __str__(self):
        return self.partialPathName() if self._path.isValid() else ""

    def __repr__(self):
        return "<maya.api.OpenMaya.MDagPath %s>" % (self.fullPathName() if self._path.isValid() else "(invalid)")


def _wrap_path(path):
    wrapped = MDagPath()
    wrapped._path = path
    return wrapped


class MPlug(object):
    """A node's attribute with its element indices. Values are in internal units."""

    __slots__ = ("_plug",)

    def __init__(self, other=None):
        if other is None:
            self._plug = _host.Plug()
        elif isinstance(other, MPlug):
            self._plug = other._plug
        elif isinstance(other, _host.Plug):
            self._plug = other
        else:
            raise TypeError("MPlug: expected an MPlug")

    isNull = property(lambda self: self._plug.isNull())
    isArray = property(lambda self: self._plug.isArray())
    isElement = property(lambda self: self._plug.isElement())
    isCompound = property(lambda self: self._plug.isCompound())
    isChild = property(lambda self: self._plug.isChild())
    isConnected = property(lambda self: self._plug.isConnected())
    isSource = property(lambda self: self._plug.isSource())
    isDestination = property(lambda self: self._plug.isDestination())
    isLocked = property(lambda self: self._plug.isLocked(), lambda self, value: self._plug.setLocked(bool(value)),
                        doc="Whether the plug refuses new values and incoming connections.")

    def node(self):
        return MObject(self._plug.node())

    def attribute(self):
        return MObject(self._plug.attribute())

    def name(self):
        return self._plug.name()

    def partialName(self, includeNodeName=False, includeNonMandatoryIndices=False, includeInstancedIndices=False,
                    useAlias=False, useFullAttributePath=False, useLongNames=False):
        return self._plug.partialName(includeNodeName, includeNonMandatoryIndices, includeInstancedIndices,
                                      useAlias, useFullAttributePath, useLongNames)

    def numElements(self):
        return self._plug.numElements()

    def evaluateNumElements(self):
        return self._plug.evaluateNumElements()

    def getExistingArrayAttributeIndices(self):
        return self._plug.getExistingArrayAttributeIndices()

    def elementByLogicalIndex(self, index):
        return MPlug(self._plug.elementByLogicalIndex(index))

    def elementByPhysicalIndex(self, index):
        return MPlug(self._plug.elementByPhysicalIndex(index))

    def logicalIndex(self):
        return self._plug.logicalIndex()

    def numChildren(self):
        return self._plug.numChildren()

    def child(self, index):
        return MPlug(self._plug.child(index))

    def parent(self):
        return MPlug(self._plug.parent())

    def array(self):
        return MPlug(self._plug.array())

    def source(self):
        return MPlug(self._plug.source())

    def destinations(self):
        return [MPlug(p) for p in self._plug.destinations()]

    def connectedTo(self, asDst, asSrc):
        return [MPlug(p) for p in self._plug.connectedTo(asDst, asSrc)]

    def asDouble(self):
        return self._plug.asDouble()

    def asFloat(self):
        return self._plug.asFloat()

    def asInt(self):
        return self._plug.asInt()

    def asBool(self):
        return self._plug.asBool()

    def asString(self):
        return self._plug.asString()

    def asMObject(self):
        return MObject(self._plug.asMObject())

    def setDouble(self, value):
        self._plug.setDouble(value)
        return self

    def setFloat(self, value):
        self._plug.setFloat(value)
        return self

    def setInt(self, value):
        self._plug.setInt(value)
        return self

    def setBool(self, value):
        self._plug.setBool(value)
        return self

    def setString(self, value):
        self._plug.setString(value)
        return self

    def __eq__(self, other):
        return isinstance(other, MPlug) and self._plug == other._plug

    def __ne__(self, other):
        return not self == other

    def __str__(self):
        return self.name()

    def __repr__(self):
        return "<maya.api.OpenMaya.MPlug %s>" % (self.name() if not self.isNull else "(null)")


class MSelectionList(object):
    """A list of nodes and plugs, added by name, object or path."""

    def __init__(self, other=None):
        self._items = list(other._items) if isinstance(other, MSelectionList) else []

    def add(self, item):
        if isinstance(item, str):
            # Every node the name matches: a pattern, or a short name several nodes share.
            self._items.extend(_host.lookup_all(item))
        elif isinstance(item, MObject):
            if not item.hasFn(MFn.kDependencyNode):
                raise RuntimeError("(kInvalidParameter): the object is not a node")
            self._items.append((item._object, None))
        elif isinstance(item, MDagPath):
            self._items.append((item._path.node(), None))
        elif isinstance(item, MPlug):
            self._items.append((item._plug.node(), item._plug))
        else:
            raise TypeError("MSelectionList.add: expected a name, MObject, MDagPath or MPlug")
        return self

    def _item(self, index):
        if not 0 <= index < len(self._items):
            raise IndexError("selection list index out of range")
        return self._items[index]

    def length(self):
        return len(self._items)

    def isEmpty(self):
        return not self._items

    def clear(self):
        del self._items[:]
        return self

    def getDependNode(self, index):
        node, _ = self._item(index)
        if not node.isValid():
            raise RuntimeError("Object does not exist")
        return MObject(node)

    def getDagPath(self, index):
        node, _ = self._item(index)
        return _wrap_path(_host.DagPath.getAPathTo(node))

    def getPlug(self, index):
        _, plug = self._item(index)
        if plug is None:
            raise TypeError("(kInvalidParameter): the item is not a plug")
        return MPlug(plug)

    def getSelectionStrings(self):
        names = []
        for node, plug in self._items:
            if plug is not None:
                names.append(plug.name())
            elif node.hasFn(MFn.kDagNode):
                names.append(node.partialPathName())
            else:
                names.append(node.name())
        return names


class MFnBase(object):
    """A function set: functions on one object."""

    _kind = MFn.kBase
    _kind_text = "object"

    def __init__(self, obj=None):
        self._object = None
        if obj is not None:
            self.setObject(obj)

    def setObject(self, obj):
        if isinstance(obj, MDagPath):
            node = obj._path.node()
        else:
            node = _check_object(obj)
        if not node.isValid():
            raise RuntimeError("(kInvalidParameter): Object does not exist")
        if not node.hasFn(self._kind):
            raise RuntimeError("(kInvalidParameter): Object is incompatible with this method: not a %s"
                               % self._kind_text)
        self._object = node
        return self

    def object(self):
        return MObject(self._node())

    def _node(self):
        if self._object is None:
            raise RuntimeError("(kFailure): the function set has no object")
        return self._object


class MFnDependencyNode(MFnBase):
    """Functions on a dependency node."""

    _kind = MFn.kDependencyNode
    _kind_text = "dependency node"

    def name(self):
        return self._node().name()

    @property
    def typeName(self):
        return self._node().typeName()

    @property
    def typeId(self):
        return self._node().typeId()

    def hasAttribute(self, name):
        return self._node().hasAttribute(name)

    def findPlug(self, attribute, wantNetworkedPlug=True):
        return MPlug(self._node().findPlug(attribute))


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
    _kind_text = "plug-in data"

    def data(self):
        return MPxData(self._node())

    def typeId(self):
        return self.data().typeId()


class MFnDagNode(MFnDependencyNode):
    """Functions on a DAG node."""

    _kind = MFn.kDagNode
    _kind_text = "DAG node"

    def __init__(self, obj=None):
        self._path = None
        MFnDependencyNode.__init__(self, obj)

    def setObject(self, obj):
        MFnDependencyNode.setObject(self, obj)
        self._path = obj._path if isinstance(obj, MDagPath) else None
        return self

    def fullPathName(self):
        return self._path.fullPathName() if self._path is not None else self._node().fullPathName()

    def partialPathName(self):
        return self._path.partialPathName() if self._path is not None else self._node().partialPathName()

    def parentCount(self):
        return self._node().parentCount()

    def parent(self, index):
        return MObject(self._node().parent(index))

    def childCount(self):
        return self._node().childCount()

    def child(self, index):
        return MObject(self._node().child(index))

    def getPath(self):
        return _wrap_path(self._path if self._path is not None else self._node().dagPath())

    dagPath = getPath


class MFnMesh(MFnDagNode):
    """Functions on a mesh shape; world space needs a path."""

    _kind = MFn.kMesh
    _kind_text = "mesh"

    def _target(self):
        return self._path if self._path is not None else self._node()

    @property
    def numVertices(self):
        return _host.mesh_num_vertices(self._target())

    @property
    def numPolygons(self):
        return _host.mesh_num_polygons(self._target())

    def getPoints(self, space=MSpace.kObject):
        return MPointArray(MPoint(*p) for p in _host.mesh_points(self._target(), space))

    def getVertices(self):
        """(vertex count of each polygon, the polygons' vertex indices one after another)."""
        counts, connects = _host.mesh_vertices(self._target())
        return MIntArray(counts), MIntArray(connects)

    def getPoint(self, index, space=MSpace.kObject):
        points = _host.mesh_points(self._target(), space)
        if not 0 <= index < len(points):
            raise IndexError("vertex index out of range")
        return MPoint(*points[index])


class MItMeshVertex(object):
    """Iterates over the vertices of a mesh."""

    def __init__(self, obj):
        self._target = obj._path if isinstance(obj, MDagPath) else _check_object(obj)
        self._count = _host.mesh_num_vertices(self._target)
        self._index = 0

    def isDone(self):
        return self._index >= self._count

    def next(self):
        self._index += 1

    def reset(self):
        self._index = 0

    def count(self):
        return self._count

    def index(self):
        return self._index

    def setIndex(self, index):
        if not 0 <= index < self._count:
            raise IndexError("vertex index out of range")
        previous, self._index = self._index, index
        return previous

    def position(self, space=MSpace.kObject):
        return MPoint(*_host.mesh_points(self._target, space)[self._index])

    def getConnectedVertices(self):
        return MIntArray(_host.mesh_connected_vertices(self._target, self._index))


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
    def executeCommand(command, displayEnabled=False, undoEnabled=False):
        return _host.execute_command(command, undoEnabled)

    @staticmethod
    def executeCommandStringResult(command, displayEnabled=False, undoEnabled=False):
        result = _host.execute_command(command, undoEnabled)
        if result is None:
            return ""
        if isinstance(result, list):
            return " ".join(str(v) for v in result)
        return str(result)

    @staticmethod
    def getActiveSelectionList():
        selection = MSelectionList()
        for name in _host.execute_command("ls -sl -l", False) or []:
            selection.add(name)
        return selection

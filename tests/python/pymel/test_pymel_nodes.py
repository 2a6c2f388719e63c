"""pymel.core on the live scene: node identity, attributes of the plug-in's nodes, transforms,
mesh vertices, the commands that return objects, and refusal of bad input."""
import math

import maya.OpenMaya as om
import maya.api.OpenMaya as om2
import maya.standalone
import pytest
from maya import _host, cmds

import pymel.core as pm
from pymel.core import dt


@pytest.fixture
def scene():
    """A new scene (a new session) with the plug-in loaded."""
    maya.standalone.initialize()
    _host.session_stop()
    _host.session_start()
    _host.set_echo_messages(False)
    cmds.loadPlugin("Tendrix")


def api1_object(name):
    selection = om.MSelectionList()
    selection.add(name)
    obj = om.MObject()
    selection.getDependNode(0, obj)
    return obj


def api2_object(name):
    return om2.MSelectionList().add(name).getDependNode(0)


def test_identity_follows_the_node(scene):
    cmds.createNode("TendrixJointSocket", n="s")
    s = pm.PyNode("s")
    same = [pm.PyNode(api1_object("s")), pm.PyNode(api2_object("s")), pm.PyNode("|s"),
            pm.PyNode(om2.MSelectionList().add("s").getDagPath(0))]
    assert all(s == other for other in same) and len({s, *same}) == 1
    assert pm.PyNode(s) is s and s == "s" and s != "other"
    assert isinstance(s, pm.PyNode) and isinstance(s, pm.nt.Transform) and type(s).__name__ == "TendrixJointSocket"
    assert s.nodeType() == "TendrixJointSocket" == s.type()

    s.rename("renamed")
    assert str(s) == "renamed" and "%s" % s == "renamed" and s == pm.PyNode("renamed") and s in {same[0]}

    pm.delete(s)
    assert not s.exists()
    for use in (s.name, s.getParent, lambda: s.t, lambda: s.attr("tx").get()):
        with pytest.raises(pm.MayaNodeError):
            use()
    assert isinstance(pm.MayaNodeError("x"), TypeError)
    pm.undo()
    assert s.exists() and s.name() == "renamed" and s.t.get() == dt.Vector(0, 0, 0)


def test_dag_relatives_and_classes(scene):
    socket = pm.createNode("TendrixJointSocket", n="socket")
    joint = pm.createNode("TendrixJoint", n="joint", parent=socket)
    assert joint.getParent() == socket and socket.getChildren() == [joint]
    assert socket.listRelatives(children=True) == [joint] and socket.getParent() is None
    assert joint.longName() == "|socket|joint" and str(joint) == "joint"
    assert isinstance(joint, pm.nt.Transform) and isinstance(joint, pm.nt.DagNode)
    locator = pm.spaceLocator(n="loc")
    assert isinstance(locator, pm.nt.Transform) and isinstance(locator.getShape(), pm.nt.Shape)
    assert locator.getShape().getTransform() == locator
    assert pm.ls(type="TendrixJoint") == [joint] and pm.nodeType(joint) == "TendrixJoint"
    assert pm.objExists("joint") and not pm.objExists("nothing")
    copy = pm.duplicate(socket)[0]
    assert copy != socket and copy.nodeType() == "TendrixJointSocket"
    assert pm.parent(copy, locator) == [copy] and copy.getParent() == locator


def test_attribute_values_of_each_kind(scene):
    socket = pm.createNode("TendrixJointSocket")
    for value in (dt.Vector(1, 2, 3), (1, 2, 3), [1, 2, 3], om.MVector(1, 2, 3), om2.MVector(1, 2, 3)):
        socket.t.set(0, 0, 0)
        socket.t.set(value)
        got = socket.t.get()
        assert type(got) is dt.Vector and got == dt.Vector(1, 2, 3)
    assert socket.attr("translateX").get() == 1.0 and socket.tx.get() == 1.0

    q = dt.Quaternion(math.radians(30), dt.Vector(0, 0, 1))
    socket.r.set(q.asEulerRotation())
    assert socket.r.get().isEquivalent(dt.Vector(0, 0, 30), 1e-9)
    # Commands speak degrees, the plug radians.
    assert om2.MFnDependencyNode(api2_object(str(socket))).findPlug("rotateZ", False).asDouble() == pytest.approx(
        math.radians(30))
    socket.r.set(om2.MEulerRotation(0, math.pi / 2, 0))
    assert socket.r.get().isEquivalent(dt.Vector(0, 90, 0), 1e-9)

    socket.boneAxis.set(2)
    assert socket.boneAxis.get() == 2 and socket.ba.get() == 2
    bone = pm.createNode("TendrixBone")
    bone.length.set(2.5)
    assert bone.length.get() == 2.5
    bone.nextJointOrient.set(dt.EulerRotation(10, 20, 30))
    assert bone.nextJointOrient.get().isEquivalent(dt.Vector(10, 20, 30), 1e-9)

    deformer = pm.createNode("TendrixDeformer")
    matrix = dt.TransformationMatrix()
    matrix.setTranslation((1, 2, 3))
    matrix.setRotation(dt.EulerRotation(0, 0, 90))
    deformer.influences[0].transformInf.set(matrix.asMatrix())
    got = deformer.influences[0].transformInf.get()
    assert type(got) is dt.Matrix and got.isEquivalent(matrix.asMatrix(), 1e-12)
    assert (deformer.influences[0].transformInf.get().inverse() * got).isEquivalent(dt.Matrix(), 1e-12)
    deformer.influences[3].influenceType.set(1)
    assert deformer.influences.getArrayIndices() == [0, 3] and deformer.influences.evaluateNumElements() == 2
    assert deformer.influences[3].influenceType.get() == 1 and deformer.inf[3].inft.get() == 1
    assert deformer.influences[3].influenceType.name() == "%s.influences[3].influenceType" % deformer
    assert deformer.influences[3].index() == 3 and deformer.influences[3].influenceType.parent() == deformer.influences[3]


def test_connections(scene):
    a, b = pm.createNode("transform", n="a"), pm.createNode("transform", n="b")
    a.tx >> b.ty
    assert b.ty.isConnected() and b.ty.inputs() == [a] and a.tx.outputs(plugs=True) == [b.ty]
    assert a.listConnections(connections=True, plugs=True) == [(a.tx, b.ty)]
    assert b.inputs() == [a] and a.outputs() == [b]
    a.tx // b.ty
    assert not b.ty.isConnected() and b.inputs() == []
    pm.connectAttr(a.t, b.t)
    pm.disconnectAttr(b.t)
    assert b.t.inputs() == []


def test_transforms_in_object_and_world_space(scene):
    parent = pm.createNode("transform", n="parent")
    child = pm.createNode("transform", n="child", parent=parent)
    parent.setTranslation((10, 0, 0))
    parent.setRotation(dt.EulerRotation(0, 0, 90))
    child.setTranslation((1, 0, 0))
    assert child.getTranslation() == dt.Vector(1, 0, 0)
    assert child.getTranslation(space="world").isEquivalent((10, 1, 0), 1e-12)
    child.setTranslation((10, 5, 0), space="world")
    assert child.getTranslation().isEquivalent((5, 0, 0), 1e-12)
    assert child.getMatrix(space="world").translate.isEquivalent((10, 5, 0), 1e-12)
    assert child.getMatrix(worldSpace=True) == child.getMatrix(space="world")
    child.setRotation(dt.EulerRotation(0, 0, 30))
    assert child.getRotation().isEquivalent(dt.EulerRotation(0, 0, 30), 1e-9)
    assert child.getRotation(space="world").isEquivalent(dt.EulerRotation(0, 0, 120), 1e-9)
    child.setRotation(dt.Quaternion(0, 0, 0, 1), space="world")
    assert child.getRotation().isEquivalent(dt.EulerRotation(0, 0, -90), 1e-9)
    child.rotateOrder.set(5)
    assert child.getRotation().order == "ZYX"


def test_mesh_vertices(scene):
    cyl = pm.PyNode(cmds.polyCylinder(n="cyl", ch=False)[0])
    shape = cyl.getShape()
    assert isinstance(shape, pm.nt.Mesh) and shape.numVertices() == len(cyl.vtx) == 40
    vertex = cyl.vtx[5]
    assert isinstance(vertex, pm.MeshVertex) and vertex.index() == 5 and vertex.node() == shape
    assert vertex == pm.PyNode("cylShape.vtx[5]") and str(vertex) == "cylShape.vtx[5]"
    iterator = om2.MItMeshVertex(api2_object("cylShape"))
    iterator.setIndex(5)
    assert sorted(v.index() for v in vertex.connectedVertices()) == sorted(iterator.getConnectedVertices())
    local = vertex.getPosition()
    cyl.setTranslation((0, 5, 0))
    assert vertex.getPosition(space="world").isEquivalent(local + dt.Vector(0, 5, 0), 1e-12)
    assert vertex.getPosition(space="object") == local
    with pytest.raises(IndexError):
        cyl.vtx[40]


@pytest.mark.parametrize("use, error", [
    (lambda s: pm.PyNode("nothing"), pm.MayaNodeError),
    (lambda s: pm.PyNode("|nothing|s"), pm.MayaNodeError),
    (lambda s: s.nothing, pm.MayaAttributeError),
    (lambda s: s.attr("t.nothing"), pm.MayaAttributeError),
    (lambda s: s.t[0], pm.MayaAttributeError),
    (lambda s: pm.PyNode("s.nothing"), pm.MayaAttributeError),
    (lambda s: pm.PyNode(5), TypeError),
    (lambda s: pm.nt.Mesh("s"), TypeError),
    (lambda s: s.t.set((1, 2)), RuntimeError),
    (lambda s: s.t.set((1, 2, 3, 4)), RuntimeError),
    (lambda s: s.t.set("abc"), RuntimeError),
    (lambda s: s.tx.set("abc"), RuntimeError),
    (lambda s: s.r.set(dt.Quaternion(0.5, 0.5, 0.5, 0.5)), TypeError),  # never three of its four numbers
])
def test_bad_input_raises_and_changes_nothing(scene, use, error):
    s = pm.createNode("TendrixJointSocket", n="s")
    s.t.set(7, 8, 9)
    with pytest.raises(error):
        use(s)
    assert s.t.get() == dt.Vector(7, 8, 9) and s.boneAxis.get() == 0
    assert pm.ls(type="TendrixJointSocket") == [s]
    assert issubclass(pm.MayaAttributeError, AttributeError) and not hasattr(s, "nothing")


def test_undo_chunk_is_one_step(scene):
    before = pm.ls(type="transform")
    with pm.UndoChunk():
        a = pm.createNode("transform", n="a")
        a.tx.set(3)
        pm.createNode("transform", n="b", parent=a)
    pm.undo()
    assert pm.ls(type="transform") == before and not a.exists()
    with pytest.raises(ZeroDivisionError):
        with pm.UndoChunk():
            pm.createNode("transform", n="c")
            1 / 0
    pm.createNode("transform", n="d")
    pm.undo()  # the chunk was closed by the failure: only d goes
    assert pm.objExists("c") and not pm.objExists("d")


def test_constraints_plug_ins_and_messages(scene):
    target, driven = pm.createNode("transform", n="target"), pm.createNode("transform", n="driven")
    target.setRotation(dt.EulerRotation(0, 0, 45))
    constraint = pm.orientConstraint(target, driven)
    assert isinstance(constraint, pm.nt.Transform) and constraint.nodeType() == "orientConstraint"
    assert driven.getRotation().isEquivalent(dt.EulerRotation(0, 0, 45), 1e-9)
    aim = pm.aimConstraint(target, pm.createNode("transform", n="aimer"))
    assert aim.nodeType() == "aimConstraint"

    assert pm.pluginInfo("matrixNodes", q=True, loaded=True) is False
    pm.loadPlugin("matrixNodes")
    assert pm.pluginInfo("matrixNodes", q=True, loaded=True) is True
    decompose = pm.createNode("decomposeMatrix")
    target.worldMatrix[0] >> decompose.inputMatrix
    assert isinstance(decompose, pm.nt.DependNode) and not isinstance(decompose, pm.nt.DagNode)
    assert decompose.outputRotate.get().isEquivalent((0, 0, 45), 1e-9)
    with pytest.raises(RuntimeError):
        pm.loadPlugin("noSuchPlugIn")

    _host.clear_message_log()
    pm.warning("careful", 1)
    pm.displayInfo("note")
    assert _host.message_log() == [("warning", "careful 1"), ("info", "note")]

"""The host's Python face on the live scene: maya.cmds, OpenMaya 1 and 2, node identity.

Each check starts from a new session holding a socket and two joints of the Tendrix
plug-in. pytest runs them in a plain Python process (test_python_face.py); run as a script
(``hostpy face_checks.py``) it runs them all inside the host's runner.
"""
import math

import maya.standalone
from maya import _host, cmds
import maya.OpenMaya as om
import maya.api.OpenMaya as om2

PLUGIN = "Tendrix"


def new_scene():
    """A new session with the plug-in loaded (by name), a socket and two joints below it."""
    maya.standalone.initialize()
    _host.session_stop()
    _host.session_start()
    _host.set_echo_messages(False)
    assert cmds.pluginInfo(PLUGIN, q=True, loaded=True) is False
    cmds.loadPlugin(PLUGIN)
    assert cmds.pluginInfo(PLUGIN, q=True, loaded=True) is True
    socket = cmds.createNode("TendrixJointSocket", n="socket")
    joint = cmds.createNode("TendrixJoint", n="joint", p=socket)
    cmds.createNode("TendrixJoint", n="tip", p=joint)
    return socket


def node(name):
    return om2.MSelectionList().add(name).getDependNode(0)


def check_scene_queries():
    new_scene()
    assert cmds.listRelatives("socket", c=True) == ["joint"]
    assert cmds.listRelatives("tip", p=True) == ["joint"]
    assert cmds.listRelatives("socket", ad=True, f=True) == ["|socket|joint|tip", "|socket|joint"]
    assert not cmds.listRelatives("tip", c=True)
    assert cmds.nodeType("joint") == "TendrixJoint"
    assert "transform" in cmds.nodeType("joint", inherited=True)
    assert sorted(cmds.ls(type="TendrixJoint")) == ["joint", "tip"]
    assert cmds.objExists("|socket|joint") is True
    assert cmds.objExists("nothing") is False


def check_rename_and_duplicate():
    new_scene()
    obj = node("joint")
    assert cmds.rename("joint", "elbow") == "elbow"
    assert om2.MFnDependencyNode(obj).name() == "elbow"
    assert node("elbow") == obj
    copies = cmds.duplicate("socket", rr=True)
    assert copies[0] == "socket1"
    assert cmds.nodeType(copies[0]) == "TendrixJointSocket"
    assert cmds.listRelatives(copies[0], c=True) == ["elbow"]
    assert cmds.listRelatives(copies[0], c=True, path=True) == ["socket1|elbow"]


def check_rotate_in_degrees_reads_radians_through_plugs():
    new_scene()
    cmds.setAttr("joint.rotateX", 90)
    assert cmds.getAttr("joint.rotateX") == 90
    plug = om2.MFnDependencyNode(node("joint")).findPlug("rotateX", False)
    assert math.isclose(plug.asDouble(), math.pi / 2)
    plug.setDouble(math.pi / 4)
    assert math.isclose(cmds.getAttr("joint.rotateX"), 45)
    (rotation,) = cmds.getAttr("joint.rotate")
    assert len(rotation) == 3 and math.isclose(rotation[0], 45)
    rotate = om2.MFnDependencyNode(node("joint")).findPlug("rotate", False)
    assert rotate.isCompound and rotate.numChildren() == 3
    assert math.isclose(rotate.child(0).asDouble(), math.pi / 4)
    api1 = om.MFnDependencyNode(om.MObject(node("joint")._object)).findPlug("rotateX")
    assert math.isclose(api1.asDouble(), math.pi / 4)


def check_connections_round_trip():
    new_scene()
    cmds.connectAttr("joint.translateX", "tip.translateY")
    assert cmds.listConnections("joint", d=True, s=False) == ["tip"]
    assert cmds.listConnections("tip.translateY", s=True, p=True) == ["joint.translateX"]
    plug = om2.MFnDependencyNode(node("tip")).findPlug("translateY", False)
    assert plug.isDestination
    assert plug.source() == om2.MFnDependencyNode(node("joint")).findPlug("translateX", False)
    assert plug.source().partialName(includeNodeName=True, useLongNames=True) == "joint.translateX"
    cmds.disconnectAttr("joint.translateX", "tip.translateY")
    assert not cmds.listConnections("tip", s=True, d=False)


def check_undo_of_create_node():
    new_scene()
    cmds.createNode("TendrixJoint", n="extra")
    assert cmds.objExists("extra")
    cmds.undo()
    assert not cmds.objExists("extra")
    cmds.redo()
    assert cmds.objExists("extra")


def check_dag_paths_of_api_2():
    new_scene()
    selection = om2.MSelectionList().add("tip")
    assert om2.MFnDagNode(selection.getDependNode(0)).fullPathName() == "|socket|joint|tip"
    assert selection.getDagPath(0).fullPathName() == "|socket|joint|tip"
    fn = om2.MFnDagNode(node("joint"))
    assert fn.childCount() == 1
    assert om2.MFnDependencyNode(fn.child(0)).name() == "tip"
    assert om2.MFnDependencyNode(fn.parent(0)).name() == "socket"
    spline = node(cmds.createNode("TendrixSpline"))
    try:
        om2.MFnDagNode(spline)
    except RuntimeError:
        pass
    else:
        raise AssertionError("MFnDagNode accepted a spline node")
    assert om2.MFnDependencyNode(spline).typeName == "TendrixSpline"


def check_api_1_status_and_paths():
    new_scene()
    selection = om.MSelectionList()
    selection.add("tip")
    obj, path = om.MObject(), om.MDagPath()
    selection.getDependNode(0, obj)
    selection.getDagPath(0, path)
    assert obj.hasFn(om.MFn.kTransform) and not obj.isNull()
    assert path.fullPathName() == "|socket|joint|tip"
    assert om.MFnDagNode(obj).fullPathName() == "|socket|joint|tip"
    status = om.MStatus()
    om.MFnDagNode(om.MObject(node(cmds.createNode("TendrixSpline"))._object), status)
    assert status.error()


def check_messages():
    new_scene()
    _host.clear_message_log()
    om.MGlobal.displayWarning("careful")
    om2.MGlobal.displayWarning("careful too")
    om.MGlobal.displayInfo("noted")
    assert _host.message_log() == [("warning", "careful"), ("warning", "careful too"), ("info", "noted")]


def check_command_errors():
    new_scene()
    expectations = [
        (lambda: cmds.noSuchCommand, AttributeError, "noSuchCommand"),
        (lambda: cmds.createNode("transform", noSuchFlag=True), (RuntimeError, TypeError), "noSuchFlag"),
        (lambda: cmds.setAttr("joint.translateX", "high"), (RuntimeError, TypeError), ""),
        (lambda: cmds.getAttr("nowhere.translateX"), ValueError, "No object matches name: nowhere"),
        (lambda: cmds.delete("nowhere"), ValueError, "No object matches name: nowhere"),
        (lambda: cmds.createNode("noSuchType"), RuntimeError, "noSuchType"),
    ]
    before = sorted(cmds.ls())
    for call, error, text in expectations:
        try:
            call()
        except error as raised:
            assert text in str(raised), (text, str(raised))
        else:
            raise AssertionError("no error for %s" % text)
    assert sorted(cmds.ls()) == before


def check_values_never_run_as_command_text():
    new_scene()
    for name in ('a"; delete socket; "', "b; delete socket", "c delete socket"):
        try:
            cmds.createNode("transform", n=name)
        except RuntimeError:
            pass
    assert cmds.objExists("socket")


def check_node_identity():
    new_scene()
    first, second = node("joint"), node("|socket|joint")
    assert first == second and hash(first) == hash(second)
    assert first != node("tip")
    assert len({first, second, node("tip")}) == 2
    handle = om2.MObjectHandle(first)
    cmds.delete("tip")
    tip = om2.MSelectionList().add("joint").getDependNode(0)
    cmds.delete("joint")
    assert not handle.isValid()
    for use in (lambda: om2.MFnDependencyNode(first), lambda: om2.MFnDagNode(tip)):
        try:
            use()
        except RuntimeError:
            pass
        else:
            raise AssertionError("a deleted node was used")
    status = om.MStatus()
    fn = om.MFnDependencyNode(om.MObject(first._object), status)
    assert status.error()
    assert fn.name(status) == "" and status.error()
    cmds.undo()
    assert handle.isValid()
    assert om2.MFnDependencyNode(first).name() == "joint"


def check_plug_of_deleted_node_raises():
    new_scene()
    plug = om2.MFnDependencyNode(node("tip")).findPlug("translateX", False)
    cmds.delete("tip")
    for read in (plug.asDouble, plug.name, lambda: plug.setDouble(1.0)):
        try:
            read()
        except RuntimeError:
            pass
        else:
            raise AssertionError("a plug of a deleted node was used")


def check_meshes_in_both_apis():
    new_scene()
    transform = cmds.polyPlane(w=2, h=2, sx=1, sy=1, ch=False)[0]
    cmds.setAttr(transform + ".translateY", 5)
    path = om2.MSelectionList().add(transform).getDagPath(0).extendToShape()
    mesh = om2.MFnMesh(path)
    assert (mesh.numVertices, mesh.numPolygons) == (4, 1)
    assert sorted(p.y for p in mesh.getPoints(om2.MSpace.kWorld)) == [5.0] * 4
    assert sorted(p.y for p in mesh.getPoints()) == [0.0] * 4
    counts, connects = mesh.getVertices()
    assert list(counts) == [4] and sorted(connects) == [0, 1, 2, 3]
    vertices = om2.MItMeshVertex(path)
    vertices.setIndex(0)
    assert sorted(vertices.getConnectedVertices()) == [1, 2]
    selection, path1 = om.MSelectionList(), om.MDagPath()
    selection.add(transform)
    selection.getDagPath(0, path1)
    path1.extendToShape()
    points = om.MPointArray()
    om.MFnMesh(path1).getPoints(points, om.MSpace.kWorld)
    assert points.length() == 4 and all(points[i].y == 5.0 for i in range(4))
    connected = om.MIntArray()
    iterator = om.MItMeshVertex(path1)
    iterator.setIndex(3)
    iterator.getConnectedVertices(connected)
    assert sorted(connected) == [1, 2]


def check_selection_and_command_text():
    new_scene()
    cmds.select("tip", "socket")
    selection = om.MSelectionList()
    om.MGlobal.getActiveSelectionList(selection)
    assert selection.length() == 2
    assert om2.MGlobal.getActiveSelectionList().getSelectionStrings() == ["tip", "socket"]
    names = om.MStringArray()
    om.MGlobal.executeCommand("ls -type TendrixJoint", names)
    assert sorted(names) == ["joint", "tip"]
    assert om2.MGlobal.executeCommandStringResult("nodeType socket") == "TendrixJointSocket"


CHECKS = [value for name, value in sorted(globals().items()) if name.startswith("check_")]


if __name__ == "__main__":
    for check in CHECKS:
        check()
        print("ok", check.__name__)

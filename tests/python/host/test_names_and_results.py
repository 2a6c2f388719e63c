"""Names, results and errors as the host's Python gives them: partial DAG paths resolve in
every entry point (commands, plug names, PyNode, both APIs' selection lists), a short name two
DAG nodes share is listed as partial paths and refused where one node is needed, queries that
find nothing answer None, and naming and flag errors raise ValueError and TypeError."""
import maya.api.OpenMaya as om2
import maya.OpenMaya as om1
import pytest
from maya import cmds

import pymel.core as pm


@pytest.fixture
def twins(scene):
    """|left|twin and |right|twin share a short name, |right|twin|twig has its own, and the
    transform solo drives right|twin.ty."""
    cmds.createNode("transform", n="left")
    cmds.createNode("transform", n="right")
    cmds.createNode("transform", n="twin", p="left")
    cmds.createNode("transform", n="twin", p="right")
    cmds.createNode("transform", n="twig", p="right|twin")
    cmds.createNode("transform", n="solo")
    cmds.connectAttr("solo.tx", "right|twin.ty")


def api2Paths(name):
    selection = om2.MSelectionList().add(name)
    return [selection.getDagPath(i).fullPathName() for i in range(selection.length())]


def api1Paths(name):
    selection = om1.MSelectionList()
    selection.add(name)
    paths = []
    for i in range(selection.length()):
        path = om1.MDagPath()
        selection.getDagPath(i, path)
        paths.append(path.fullPathName())
    return paths


@pytest.mark.parametrize("lookup", [
    lambda name: [pm.PyNode(name).longName()],
    api2Paths,
    api1Paths,
    lambda name: cmds.ls(name, long=True),
    lambda name: [pm.PyNode(name + ".tx").node().longName()],
], ids=["PyNode", "api2", "api1", "ls", "PyNode plug"])
@pytest.mark.parametrize("name, path", [
    ("right|twin", "|right|twin"),
    ("|left|twin", "|left|twin"),
    ("twin|twig", "|right|twin|twig"),
    ("twig", "|right|twin|twig"),
])
def test_partial_paths_resolve_in_every_entry_point(twins, lookup, name, path):
    assert lookup(name) == [path]


def test_partial_paths_name_plugs_and_come_back_from_commands(twins):
    cmds.setAttr("left|twin.tx", 3)
    assert cmds.getAttr("|left|twin.translateX") == 3
    assert cmds.getAttr("right|twin.tx") == 0
    assert om2.MSelectionList().add("left|twin.tx").getPlug(0).asDouble() == 3
    assert pm.PyNode("left|twin").tx.get() == 3
    assert pm.PyNode("left|twin.tx").get() == 3
    # Names given back are partial paths wherever the short name is shared.
    assert cmds.ls("twin") == ["left|twin", "right|twin"]
    assert cmds.ls("tw*") == ["left|twin", "right|twin", "twig"]
    # listRelatives gives object names unless asked for paths (its documentation, -path flag).
    assert cmds.listRelatives("twig", parent=True) == ["twin"]
    assert cmds.listRelatives("twig", parent=True, path=True) == ["right|twin"]
    assert cmds.listConnections("solo", plugs=True) == ["right|twin.translateY"]
    assert [n.name() for n in pm.ls("twin")] == ["left|twin", "right|twin"]
    assert pm.PyNode("twig").getParent().name() == "right|twin"
    assert str(pm.PyNode("solo").tx.outputs(plugs=True)[0]) == "right|twin.translateY"
    assert cmds.createNode("transform", n="twin") == "|twin"


@pytest.mark.parametrize("call, text", [
    (lambda: cmds.setAttr("twin.tx", 1), "More than one object matches name: twin.tx"),
    (lambda: cmds.getAttr("twin.tx"), "More than one object matches name: twin.tx"),
    (lambda: cmds.select("twin"), "More than one object matches name: twin"),
    (lambda: cmds.delete("twin"), "More than one object matches name: twin"),
    (lambda: cmds.rename("twin", "pair"), "More than one object matches name: twin"),
    (lambda: cmds.listRelatives("twin"), "More than one object matches name: twin"),
    (lambda: cmds.xform("twin", q=True, t=True), "More than one object matches name: twin"),
    (lambda: cmds.connectAttr("solo.tz", "twin.tz"), "More than one object matches name: twin.tz"),
])
def test_a_shared_short_name_is_refused_by_commands(twins, call, text):
    before = cmds.ls(long=True)
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == text
    assert cmds.ls(long=True) == before
    assert cmds.getAttr("|left|twin.tx") == 0 and cmds.getAttr("|right|twin.tx") == 0


def test_a_shared_short_name_is_refused_by_pymel_and_matched_by_selection_lists(twins):
    for name in ("twin", "twin.tx"):
        with pytest.raises(pm.MayaNodeError) as raised:
            pm.PyNode(name)
        assert str(raised.value) == "Maya Node does not exist (or is not unique):: 'twin'"
    assert api2Paths("twin") == ["|left|twin", "|right|twin"]
    assert api1Paths("twin") == ["|left|twin", "|right|twin"]
    assert om2.MSelectionList().add("twin.tx").length() == 2


@pytest.mark.parametrize("call, expected", [
    (lambda: cmds.listRelatives("twig", children=True), None),
    (lambda: cmds.listRelatives("left", parent=True), None),
    (lambda: cmds.listConnections("left"), None),
    (lambda: cmds.listConnections("solo.tz", plugs=True), None),
    (lambda: cmds.listRelatives("right", children=True), ["twin"]),
    (lambda: cmds.ls("nobody"), []),
    (lambda: pm.listRelatives("twig", children=True), []),
    (lambda: pm.listConnections("left"), []),
    (lambda: pm.PyNode("twig").getChildren(), []),
    (lambda: pm.PyNode("twig").listConnections(), []),
    (lambda: pm.PyNode("left").tx.inputs(), []),
])
def test_queries_that_find_nothing(twins, call, expected):
    assert call() == expected


@pytest.mark.parametrize("call, error, text", [
    (lambda: cmds.getAttr("left.nothing"), ValueError, "No object matches name: left.nothing"),
    (lambda: cmds.getAttr("left|twin.nothing"), ValueError, "No object matches name: left|twin.nothing"),
    (lambda: cmds.setAttr("left.nothing", 1), ValueError, "No object matches name: left.nothing"),
    (lambda: cmds.getAttr("left|twig.tx"), ValueError, "No object matches name: left|twig.tx"),
    (lambda: cmds.ls(bogus=True), TypeError, "Invalid flag 'bogus'"),
    (lambda: cmds.listRelatives("left", x=1), TypeError, "Invalid flag 'x'"),
    (lambda: cmds.objExists("left", bogus=True), TypeError, "Invalid flag 'bogus'"),
    (lambda: cmds.createNode("NoSuchType"), RuntimeError, "createNode: Unknown object type: NoSuchType"),
])
def test_errors_come_in_the_hosts_classes(twins, call, error, text):
    before = cmds.ls(long=True)
    with pytest.raises(error) as raised:
        call()
    assert type(raised.value) is error
    assert str(raised.value) == text
    assert cmds.ls(long=True) == before


def test_a_change_reaches_every_node_of_a_shared_name(twins):
    """Both twins follow a move of a common parent, each read before and after it."""
    cmds.parent("left", "right", "solo", relative=True)
    for path in ("left|twin", "right|twin"):
        assert cmds.getAttr(path + ".worldMatrix")[12] == 0.0
    cmds.setAttr("solo.tz", 3.0)
    for path in ("left|twin", "right|twin"):
        selection = om2.MSelectionList().add(path)
        assert selection.getDagPath(0).inclusiveMatrix()[14] == 3.0

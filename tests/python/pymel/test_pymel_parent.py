"""parent and duplicate from Python: maya.cmds answers names, pymel.core nodes; a moved node
keeps its world transformation (its local one with relative=True), whatever kind of transform
it is; refusals raise and change nothing; copies below a copied root keep their names."""
import maya.standalone
import pytest
from maya import _host, cmds

import pymel.core as pm
from pymel.core import dt


@pytest.fixture
def scene():
    """A new session with the plug-in, a turned and scaled transform "p" and, at the
    world, a host joint "j" with an orient, a Tendrix joint "tj" with a rotate axis and rotate
    order, and a plain transform "t" with pivots."""
    maya.standalone.initialize()
    _host.session_stop()
    _host.session_start()
    _host.set_echo_messages(False)
    cmds.loadPlugin("Tendrix")
    values = {
        "p": {"translate": (1, 2, 3), "rotate": (10, 20, 30), "scale": (1.5, 1.5, 1.5)},
        "j": {"translate": (3, 0, 0), "rotate": (5, 0, 0), "jointOrient": (0, 0, 40)},
        "tj": {"translate": (1, 1, 1), "rotate": (10, 20, 30), "rotateAxis": (0, 30, 0), "rotateOrder": 4},
        "t": {"translate": (0, 1, 0), "rotate": (0, 0, 45), "scale": (2, 1, 1), "rotatePivot": (1, 0, 0)},
    }
    for name, kind in (("p", "transform"), ("j", "joint"), ("tj", "TendrixJoint"), ("t", "transform")):
        cmds.createNode(kind, n=name)
        for attribute, value in values[name].items():
            if isinstance(value, tuple):
                cmds.setAttr("%s.%s" % (name, attribute), *value)
            else:
                cmds.setAttr("%s.%s" % (name, attribute), value)


def world(name):
    return dt.Matrix(cmds.xform(name, query=True, worldSpace=True, matrix=True))


def local(name):
    return dt.Matrix(cmds.xform(name, query=True, matrix=True))


def channels(name):
    return [cmds.getAttr("%s.%s" % (name, a)) for a in ("translate", "rotate", "scale")]


MOVES = [
    # (call, child, parent after, keeps: "world" or "local")
    (lambda c: cmds.parent(c, "p"), "p", "world"),
    (lambda c: cmds.parent(c, "p", relative=True), "p", "local"),
    (lambda c: pm.parent(c, "p"), "p", "world"),
    (lambda c: pm.parent(c, "p", r=True), "p", "local"),
    (lambda c: pm.PyNode(c).setParent("p"), "p", "world"),
    (lambda c: pm.PyNode(c).setParent("p", relative=True), "p", "local"),
]
WORLD_MOVES = [
    (lambda c: cmds.parent(c, world=True), None, "world"),
    (lambda c: cmds.parent(c, w=True, r=True), None, "local"),
    (lambda c: pm.parent(c, None), None, "world"),
    (lambda c: pm.PyNode(c).setParent(world=True), None, "world"),
]


@pytest.mark.parametrize("child", ["j", "tj", "t"])
@pytest.mark.parametrize("move", range(len(MOVES) + len(WORLD_MOVES)))
def test_a_moved_node_keeps_its_world_or_local_transformation_and_undo_restores_it(scene, child, move):
    call, parent, keeps = (MOVES + WORLD_MOVES)[move]
    if parent is None:
        cmds.parent(child, "p", relative=True)
    before = {"world": world(child), "local": local(child), "channels": channels(child)}
    call(child)
    assert (cmds.listRelatives(child, parent=True) or [None])[0] == parent
    assert before[keeps].isEquivalent(world(child) if keeps == "world" else local(child), 1e-9)
    if child == "j" and keeps == "world":
        # A joint keeps its rotation; its orient takes up the turn.
        assert cmds.getAttr("j.rotate") == [(5.0, 0.0, 0.0)]
    cmds.undo()
    assert channels(child) == before["channels"] and before["world"].isEquivalent(world(child), 1e-12)


def test_return_values():
    maya.standalone.initialize()
    _host.session_stop()
    _host.session_start()
    for name in ("a", "b", "c"):
        cmds.createNode("transform", n=name)
    assert cmds.parent("a", "b", "c") == ["a", "b"]
    moved = pm.parent("a", "b", world=True)
    assert moved == [pm.PyNode("a"), pm.PyNode("b")] and all(isinstance(n, pm.nt.Transform) for n in moved)
    a = pm.PyNode("a")
    assert a.setParent("c") == a and a.getParent() == pm.PyNode("c")
    # PyMEL leaves a node already there where it is; the command refuses it.
    assert pm.parent(a, "c") == [a] and a.setParent("c") == a
    with pytest.raises(RuntimeError):
        cmds.parent("a", "c")
    # A moved node next to a namesake takes a free name, and the command answers it.
    cmds.createNode("transform", n="x", parent="b")
    cmds.createNode("transform", n="x", parent="c")
    assert cmds.parent("b|x", "c") == ["x1"]


@pytest.mark.parametrize("call", [
    lambda: cmds.parent("p", "p"),
    lambda: cmds.parent("p", "t"),
    lambda: pm.parent("p", "t"),
    lambda: pm.PyNode("p").setParent("t"),
    lambda: cmds.parent("t", "p", relative=True, absolute=True),
], ids=["itself", "descendant", "pymel descendant", "setParent descendant", "two ways"])
def test_refused_moves_change_nothing(scene, call):
    cmds.parent("t", "p")
    before = (cmds.ls(long=True), world("t"), world("p"))
    with pytest.raises(RuntimeError):
        call()
    assert cmds.ls(long=True) == before[0]
    assert world("t").isEquivalent(before[1], 0) and world("p").isEquivalent(before[2], 0)


def test_copies_below_the_root_keep_their_names(scene):
    cmds.parent("j", "tj", "p")
    copies = cmds.duplicate("p")
    assert copies == ["p1", "p1|j", "p1|tj"]
    assert cmds.listRelatives("p1", children=True) == ["j", "tj"]
    assert cmds.listRelatives("p1", children=True, path=True) == ["p1|j", "p1|tj"]
    assert [n.nodeName() for n in pm.PyNode("p1").getChildren()] == ["j", "tj"]
    assert pm.duplicate("p", rr=True) == [pm.PyNode("p2")]
    assert world("p2|tj").isEquivalent(world("p|tj"), 1e-12)
    cmds.undo()
    cmds.undo()
    assert not cmds.objExists("p1") and cmds.listRelatives("p", children=True) == ["j", "tj"]

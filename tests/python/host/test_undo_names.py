"""Undo and redo give back every name, as the host documents undo: a node numbered because
its new siblings had its name is named as before once the move is undone, and numbered again
on redo; its world matrix follows at each step."""
import pytest
from maya import cmds


def _kids():
    """"f8kid" below "a" and "b" each, "b|f8kid" placed off the origin."""
    for parent in ("a", "b"):
        cmds.createNode("transform", n=parent)
        cmds.createNode("transform", n="f8kid", parent=parent)
    cmds.setAttr("b.translate", 1, 2, 3)
    cmds.setAttr("b|f8kid.rotate", 10, 20, 30)


def _worldMatrices():
    return dict((t, cmds.getAttr(t + ".worldMatrix[0]")) for t in cmds.ls(type="transform", long=True))


# (what moves the node next to a namesake, the names after it).
MOVES = [
    (lambda: cmds.parent("b|f8kid", "a"), ["|a", "|a|f8kid", "|a|f8kid1", "|b"]),
    (lambda: cmds.parent("b|f8kid", "a", relative=True), ["|a", "|a|f8kid", "|a|f8kid1", "|b"]),
    (lambda: (cmds.parent("a|f8kid", world=True), cmds.parent("b|f8kid", world=True)),
     ["|a", "|b", "|f8kid", "|f8kid1"]),
]


@pytest.mark.parametrize("move, names", MOVES, ids=["parent", "parent -relative", "to the world"])
def test_a_name_numbered_by_a_move_comes_back_on_undo(scene, move, names):
    _kids()
    before = (sorted(cmds.ls(type="transform", long=True)), _worldMatrices())
    cmds.undoInfo(openChunk=True)
    move()
    cmds.undoInfo(closeChunk=True)
    after = (sorted(cmds.ls(type="transform", long=True)), _worldMatrices())
    assert [n for n in after[0] if n not in ("|front", "|persp", "|side", "|top")] == names
    cmds.undo()
    assert (sorted(cmds.ls(type="transform", long=True)), _worldMatrices()) == before
    cmds.redo()
    assert (sorted(cmds.ls(type="transform", long=True)), _worldMatrices()) == after

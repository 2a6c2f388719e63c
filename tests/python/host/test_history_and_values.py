"""Values a command cannot hold are refused before anything changes (setAttr out of an
attribute's range, mesh commands given words or sizes no mesh holds), construction history
only when asked for, and deleting a mesh takes the creation node that fed only it along,
undoably."""
import pytest
from maya import _host, cmds


def sceneNodes():
    return sorted(cmds.ls())


@pytest.mark.parametrize("plug, value", [
    ("polyCylinder1.subdivisionsAxis", 2147483648),  # long
    ("polyCylinder1.subdivisionsAxis", -2147483649),
    ("polyCylinder1.subdivisionsAxis", 1e12),
    ("pCylinder1.rotateOrder", 40000),  # enum
    ("bend.envelope", 1e308),  # float
    ("bend.envelope", -1e39),
    ("pCylinder1.translateX", 1e308),  # a distance stays a double: only the UI unit can overflow it
])
def test_set_attr_refuses_a_value_the_attribute_cannot_hold(scene, plug, value):
    cmds.polyCylinder()
    if plug.startswith("bend"):
        cmds.loadPlugin("Tendrix")
        cmds.deformer("pCylinder1", type="TendrixDeformer", n="bend")
    if plug.endswith("translateX"):
        cmds.currentUnit(l="km")
    before = cmds.getAttr(plug)
    with pytest.raises(RuntimeError, match="out of range"):
        cmds.setAttr(plug, value)
    assert cmds.getAttr(plug) == before


@pytest.mark.parametrize("command, flags, error", [
    (cmds.polyCylinder, dict(sx="eight"), TypeError),
    (cmds.polyCylinder, dict(r="big"), TypeError),
    (cmds.polyCylinder, dict(sx=2.5), TypeError),
    (cmds.polyPlane, dict(ax=(0, "up", 0)), TypeError),
    (cmds.polyCylinder, dict(sx=1000000, sy=10000), RuntimeError),
    (cmds.polyPlane, dict(sx=100000, sy=100000), RuntimeError),
    (cmds.polyPlane, dict(sx=2147483647, sy=1), RuntimeError),
])
def test_mesh_commands_refuse_wrong_types_and_sizes_before_making_anything(scene, command, flags, error):
    before = sceneNodes()
    with pytest.raises(error):
        command(**flags)
    assert sceneNodes() == before


def test_the_engine_refuses_words_for_numbers_itself(scene):
    before = sceneNodes()
    for line in ('polyCylinder -sx "eight"', "polyCylinder -sx 2.5", "polyPlane -w nan", "polyCylinder -ch maybe"):
        with pytest.raises(RuntimeError):
            _host.execute_command(line)
    assert sceneNodes() == before


@pytest.mark.parametrize("command, creator", [(cmds.polyCylinder, "polyCylinder"), (cmds.polyPlane, "polyPlane")])
def test_construction_history_only_when_asked(scene, command, creator):
    made = command(ch=False)
    assert len(made) == 1 and not cmds.ls(type=creator)
    assert not cmds.listConnections(made[0], s=True, d=False, sh=True)
    made = command(constructionHistory=True)
    assert len(made) == 2 and cmds.ls(type=creator) == [made[1]]


@pytest.mark.parametrize("deleted", ["transform", "shape"])
def test_deleting_a_mesh_takes_its_creation_node_and_undo_brings_it_back(scene, deleted):
    before = sceneNodes()
    creator = cmds.polyCylinder(n="tube")[1]
    # A creation node that also feeds a mesh that stays, stays.
    shared = cmds.polyPlane(n="sheet")[1]
    cmds.polyPlane(n="other", ch=False)
    cmds.connectAttr(shared + ".output", "otherShape.inMesh", force=True)
    made = sceneNodes()
    cmds.delete(*(("tube", "sheet") if deleted == "transform" else ("tubeShape", "sheetShape")))
    remaining = set(sceneNodes())
    assert creator not in remaining and "tubeShape" not in remaining and "sheetShape" not in remaining
    assert shared in remaining
    cmds.undo()
    assert sceneNodes() == made
    assert cmds.listConnections("tubeShape.inMesh", s=True, d=False) == [creator]
    assert sorted(cmds.listConnections(shared + ".output", s=False, d=True, sh=True)) == ["otherShape", "sheetShape"]
    cmds.redo()
    assert creator not in sceneNodes()
    cmds.delete("other")
    assert shared not in sceneNodes()
    if deleted == "transform":
        assert sceneNodes() == before

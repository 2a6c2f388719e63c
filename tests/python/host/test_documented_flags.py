"""Command flags as the host's command documentation describes them: what listRelatives, ls,
getAttr and duplicate answer, and refusals that change nothing."""
import pytest
from maya import cmds


@pytest.fixture
def shared(scene):
    """|arm|twin and |leg|twin share a short name; |arm|twin holds the mesh twinShape and the
    intermediate mesh twinShapeOrig."""
    cmds.createNode("transform", n="arm")
    cmds.createNode("transform", n="leg")
    cmds.createNode("transform", n="twin", p="arm")
    cmds.createNode("transform", n="twin", p="leg")
    cmds.createNode("mesh", n="twinShape", p="arm|twin")
    cmds.createNode("mesh", n="twinShapeOrig", p="arm|twin")
    cmds.setAttr("twinShapeOrig.intermediateObject", True)


@pytest.mark.parametrize("args, flags, expected", [
    # listRelatives documentation: names are object names unless -path or -fullPath is given.
    (["arm"], {}, ["twin"]),
    (["arm", "leg"], {"children": True}, ["twin", "twin"]),
    (["twinShape"], {"parent": True}, ["twin"]),
    # -path: "a proper object name that can be passed to other commands", the shortest unique.
    (["arm", "leg"], {"path": True}, ["arm|twin", "leg|twin"]),
    (["twinShape"], {"parent": True, "path": True}, ["arm|twin"]),
    (["arm"], {"allDescendents": True, "path": True}, ["twinShapeOrig", "twinShape", "arm|twin"]),
    # -fullPath: full path names.
    (["arm"], {"fullPath": True}, ["|arm|twin"]),
    (["arm"], {"allDescendents": True, "fullPath": True},
     ["|arm|twin|twinShapeOrig", "|arm|twin|twinShape", "|arm|twin"]),
    # -shapes lists intermediate shapes too; -noIntermediate leaves them out.
    (["arm|twin"], {"shapes": True}, ["twinShape", "twinShapeOrig"]),
    (["arm|twin"], {"shapes": True, "noIntermediate": True}, ["twinShape"]),
    (["arm|twin"], {"s": True, "ni": True, "f": True}, ["|arm|twin|twinShape"]),
    (["arm"], {"allDescendents": True, "noIntermediate": True}, ["twinShape", "twin"]),
])
def test_list_relatives(shared, args, flags, expected):
    assert cmds.listRelatives(*args, **flags) == expected


def test_object_names_from_list_relatives_need_a_path_to_name_one_node(shared):
    # listRelatives documentation, -path flag: the object name alone may name several nodes.
    (name,) = cmds.listRelatives("arm")
    with pytest.raises(ValueError, match="More than one object matches name: twin"):
        cmds.getAttr(name + ".tx")
    (path,) = cmds.listRelatives("arm", path=True)
    assert cmds.getAttr(path + ".tx") == 0


@pytest.mark.parametrize("flags, expected", [
    # ls documentation: -noIntermediate lists no intermediate objects.
    ({}, ["twinShape", "twinShapeOrig"]),
    ({"noIntermediate": True}, ["twinShape"]),
    ({"ni": True, "long": True}, ["|arm|twin|twinShape"]),
])
def test_ls_leaves_out_intermediate_objects(shared, flags, expected):
    assert cmds.ls(type="mesh", **flags) == expected


@pytest.mark.parametrize("call, error", [
    # Unknown flags fail before the command runs (the host's Python raises TypeError).
    (lambda: cmds.listRelatives("arm", intermediate=True), TypeError),
    (lambda: cmds.ls(noIntermediates=True), TypeError),
    # The directions of listRelatives exclude each other.
    (lambda: cmds.listRelatives("arm|twin", parent=True, children=True), RuntimeError),
    (lambda: cmds.listRelatives("arm|twin", parent=True, allDescendents=True), RuntimeError),
])
def test_refused_flags(shared, call, error):
    before = cmds.ls(long=True)
    with pytest.raises(error):
        call()
    assert cmds.ls(long=True) == before

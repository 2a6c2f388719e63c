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


@pytest.fixture
def multis(scene):
    """A multMatrix with matrixIn[1] set and matrixIn[3] connected, and one with none."""
    cmds.loadPlugin("matrixNodes")
    cmds.createNode("transform", n="t")
    cmds.createNode("multMatrix", n="used")
    cmds.createNode("multMatrix", n="empty")
    cmds.connectAttr("t.worldMatrix[0]", "used.matrixIn[3]")
    cmds.setAttr("used.matrixIn[1]", *([1.0] + [0.0] * 4) * 3 + [1.0], type="matrix")


@pytest.mark.parametrize("plug, flags, expected", [
    # getAttr documentation, -multiIndices: the logical indices of the multi in use.
    ("used.matrixIn", {"multiIndices": True}, [1, 3]),
    ("used.i", {"mi": True}, [1, 3]),
    ("t.worldMatrix", {"mi": True}, [0]),
    # None in Python where the multi has no element.
    ("empty.matrixIn", {"mi": True}, None),
])
def test_get_attr_multi_indices(multis, plug, flags, expected):
    assert cmds.getAttr(plug, **flags) == expected


@pytest.mark.parametrize("call", [
    lambda: cmds.getAttr("t.tx", mi=True),
    lambda: cmds.getAttr("used.matrixIn", mi=True, size=True),
])
def test_get_attr_multi_indices_refusals(multis, call):
    with pytest.raises(RuntimeError):
        call()


@pytest.fixture
def chain(scene):
    """|root|mid|tip, transforms."""
    cmds.createNode("transform", n="root")
    cmds.createNode("transform", n="mid", p="root")
    cmds.createNode("transform", n="tip", p="mid")


@pytest.mark.parametrize("flags, expected, below", [
    # duplicate documentation: copies below the root keep their names...
    ({}, ["root1", "root1|mid", "root1|mid|tip"], ["|root1|mid", "|root1|mid|tip"]),
    # ...unless -renameChildren renames the child nodes to make them unique.
    ({"renameChildren": True}, ["root1", "mid1", "tip1"], ["|root1|mid1", "|root1|mid1|tip1"]),
    ({"rc": True, "rr": True}, ["root1"], ["|root1|mid1", "|root1|mid1|tip1"]),
])
def test_duplicate_rename_children(chain, flags, expected, below):
    before = cmds.ls(long=True)
    assert cmds.duplicate("root", **flags) == expected
    assert cmds.listRelatives("root1", allDescendents=True, fullPath=True)[::-1] == below
    cmds.undo()
    assert cmds.ls(long=True) == before


def test_undo_info_queue(chain):
    # undoInfo documentation: -query alone answers the number of steps on the undo queue.
    cmds.flushUndo()
    assert cmds.undoInfo(query=True) == 0
    for name in ("a", "b", "c", "d"):
        cmds.createNode("transform", n=name)
    assert cmds.undoInfo(q=True) == 4
    # -length is the queue's size; -infinity overrides it.
    assert cmds.undoInfo(q=True, infinity=True) is True
    cmds.undoInfo(length=2)
    assert cmds.undoInfo(q=True, length=True) == 2 and cmds.undoInfo(q=True) == 4
    # With -infinity off, older steps than the length are dropped.
    cmds.undoInfo(infinity=False)
    assert cmds.undoInfo(q=True) == 2
    cmds.undo()
    cmds.undo()
    cmds.undo()  # nothing left to undo: "b" and "a" stay
    assert cmds.ls("a", "b", "c", "d") == ["a", "b"]
    cmds.redo()
    cmds.createNode("transform", n="e")
    cmds.createNode("transform", n="f")
    assert cmds.undoInfo(q=True) == 2
    cmds.undoInfo(infinity=True, length=50)
    # flushUndo empties the queue; what was made stays.
    cmds.flushUndo()
    assert cmds.undoInfo(q=True) == 0
    cmds.undo()
    assert cmds.ls("a", "b", "c", "e", "f") == ["a", "b", "c", "e", "f"]


@pytest.mark.parametrize("call, error", [
    (lambda: cmds.undoInfo(length=-1), RuntimeError),
    (lambda: cmds.undoInfo(q=True, length=True, infinity=True), RuntimeError),
    (lambda: cmds.undoInfo(openChunk=True, closeChunk=True), RuntimeError),
    (lambda: cmds.undoInfo(size=3), TypeError),
    (lambda: cmds.flushUndo(all=True), TypeError),
])
def test_undo_info_refusals(chain, call, error):
    steps = cmds.undoInfo(q=True)
    with pytest.raises(error):
        call()
    assert cmds.undoInfo(q=True) == steps
    assert cmds.undoInfo(q=True, length=True) == 50 and cmds.undoInfo(q=True, infinity=True)


@pytest.mark.parametrize("call, error", [
    # Every argument is checked before anything is made (no creation node is left).
    (lambda: cmds.polyCylinder(name="bad name!"), "Invalid name 'bad name!'"),
    (lambda: cmds.polyPlane(name="bad name!", ch=False), "Invalid name 'bad name!'"),
    (lambda: cmds.polyPlane(sx=4, name=""), "Invalid name ''"),
    # Sizes whose points are not finite numbers are refused.
    (lambda: cmds.polyPlane(w=1e308, h=1e308), "not finite"),
    (lambda: cmds.polyCylinder(h=1e308, sy=3), "not finite"),
    (lambda: cmds.joint(name="bad name!"), "Invalid name"),
    (lambda: cmds.joint(radius=-1), "cannot be negative"),
    (lambda: cmds.spaceLocator(name="bad name!"), "Invalid name"),
    (lambda: cmds.createNode("transform", n="1st"), "Invalid name"),
    (lambda: cmds.createNode("transform", p="rootShape"), "parent must be a transform"),
    (lambda: cmds.duplicate("root", n="bad name!"), "Invalid name"),
])
def test_making_commands_make_nothing_from_bad_arguments(chain, call, error):
    cmds.createNode("mesh", n="rootShape", p="root")
    before = cmds.ls(long=True)
    steps = cmds.undoInfo(q=True)
    with pytest.raises(RuntimeError, match=error):
        call()
    assert cmds.ls(long=True) == before
    assert cmds.undoInfo(q=True) == steps

"""PyMEL's documented forms: points as sequences, the error classes, node classes that make
nodes, and a DAG node's parents. Each case names where PyMEL documents it."""
import maya.OpenMaya as om
import maya.api.OpenMaya as om2
import pytest
from maya import cmds

import pymel.core as pm
from pymel.core import datatypes as dt


@pytest.mark.parametrize("expression, expected", [
    # PyMEL's Point.__len__: 3 components when w is 1 (or not given), 4 otherwise.
    (lambda: len(dt.Point(1, 2, 3)), 3),
    (lambda: list(dt.Point(1, 2, 3)), [1.0, 2.0, 3.0]),
    (lambda: len(dt.Point(1, 2, 3, 1)), 3),
    (lambda: len(dt.Point(1, 2, 3, 2)), 4),
    (lambda: list(dt.Point(1, 2, 3, 0)), [1.0, 2.0, 3.0, 0.0]),
    (lambda: len(dt.Point()), 3),
    # w stays reachable whatever the length (PyMEL's tests: test_datatypes).
    (lambda: (dt.Point(1, 2, 3)[3], dt.Point(1, 2, 3).w), (1.0, 1.0)),
    # Unpacking follows the length.
    (lambda: tuple(c for c in dt.Point(4, 5, 6)), (4.0, 5.0, 6.0)),
    # Matrix * Point takes the point's components as a column, and the product is a point
    # whose length follows its w: a w of 1 takes no part, so a column 3 adds nothing...
    (lambda: list(dt.Matrix([[1, 0, 0, 5], [0, 1, 0, 6], [0, 0, 1, 7], [0, 0, 0, 1]]) * dt.Point(1, 2, 3)),
     [1.0, 2.0, 3.0, 0.0]),
    # ...and row 3 gives the product's w.
    (lambda: list(dt.Matrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 1, 0]]) * dt.Point(1, 2, 3)),
     [1.0, 2.0, 3.0, 3.0]),
    (lambda: list(dt.Point(1, 2, 3) * dt.Matrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [5, 6, 7, 1]])),
     [6.0, 8.0, 10.0]),
])
def test_point_as_a_sequence(expression, expected):
    assert expression() == expected


def test_point_unpacks_into_three_when_w_is_one():
    # PyMEL's Point.__len__: "x, y, z = point" works for a cartesian point.
    x, y, z = dt.Point(1, 2, 3)
    assert (x, y, z) == (1.0, 2.0, 3.0)
    with pytest.raises(ValueError):
        x, y, z = dt.Point(1, 2, 3, 2)


# Translation (1, 2, 3), in row 3 as the host's matrices hold it.
TRANSLATE = dt.Matrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [1, 2, 3, 1]])


@pytest.mark.parametrize("expression, expected", [
    # test_datatypes testMMatrix_operations: Matrix * Point with w = 1 multiplies the matrix by
    # x, y, z alone, so row 3 gives w = 1 + 20 + 300 = 321, not 322.
    (lambda: TRANSLATE * dt.Point(1, 10, 100), [1.0, 10.0, 100.0, 321.0]),
    (lambda: TRANSLATE * dt.Point(1, 10, 100, 1), [1.0, 10.0, 100.0, 321.0]),
    (lambda: TRANSLATE * om.MPoint(1, 10, 100), [1.0, 10.0, 100.0, 321.0]),
    (lambda: TRANSLATE * om2.MPoint(1, 10, 100), [1.0, 10.0, 100.0, 321.0]),
    # Point.__len__: a point of any other w has four components, and all four take part.
    (lambda: TRANSLATE * dt.Point(1, 10, 100, 2), [1.0, 10.0, 100.0, 323.0]),
    (lambda: TRANSLATE * dt.Point(1, 10, 100, 0), [1.0, 10.0, 100.0, 321.0]),
    # The host's matrices act on row vectors: the point moved by the matrix is Point * Matrix.
    (lambda: dt.Point(1, 10, 100) * TRANSLATE, [2.0, 12.0, 103.0]),
])
def test_matrix_times_point(expression, expected):
    result = expression()
    assert isinstance(result, dt.Point) and list(result) == expected


@pytest.mark.parametrize("error, bases", [
    # PyMEL's errors: object errors are TypeErrors; node and attribute errors are object errors;
    # an attribute error is also an AttributeError.
    (pm.MayaObjectError, (TypeError,)),
    (pm.MayaNodeError, (pm.MayaObjectError, TypeError)),
    (pm.MayaAttributeError, (pm.MayaObjectError, TypeError, AttributeError)),
])
def test_error_classes(error, bases):
    assert all(issubclass(error, base) for base in bases)


@pytest.mark.parametrize("call, error", [
    # PyMEL's getAttr and setAttr of an attribute the node does not have.
    (lambda: pm.getAttr("grp.noSuchAttr"), pm.MayaAttributeError),
    (lambda: pm.setAttr("grp.noSuchAttr", 1), pm.MayaAttributeError),
    (lambda: pm.PyNode("grp").noSuchAttr, pm.MayaAttributeError),
    (lambda: pm.getAttr("noSuchNode.tx"), pm.MayaAttributeError),
    (lambda: pm.PyNode("noSuchNode"), pm.MayaNodeError),
])
def test_missing_objects_raise_their_error(scene, call, error):
    cmds.createNode("transform", n="grp")
    with pytest.raises(error):
        call()


@pytest.mark.parametrize("call, error, name", [
    # test_general: getAttr and setAttr of "foo.bar" where no node foo exists raise the attribute
    # error, as every command does for a name that holds a "."...
    (lambda: pm.getAttr("foo.bar"), pm.MayaAttributeError, "foo.bar"),
    (lambda: pm.setAttr("foo.bar", 0), pm.MayaAttributeError, "foo.bar"),
    (lambda: pm.getAttr("twin.tx"), pm.MayaAttributeError, "twin.tx"),
    (lambda: pm.connectAttr("grp.tx", "foo.bar"), pm.MayaAttributeError, "foo.bar"),
    (lambda: pm.PyNode("grp").tx.connect("foo.bar"), pm.MayaAttributeError, "foo.bar"),
    # ...test_general: listConnections("foobar") raises the node error, as every command does
    # for a name without one.
    (lambda: pm.listConnections("foobar"), pm.MayaNodeError, "foobar"),
    (lambda: pm.listRelatives("foobar"), pm.MayaNodeError, "foobar"),
    (lambda: pm.delete("grp", "foobar"), pm.MayaNodeError, "foobar"),
    (lambda: pm.delete("twin"), pm.MayaNodeError, "twin"),
])
def test_commands_raise_object_errors_for_names(scene, call, error, name):
    cmds.createNode("transform", n="grp")
    for parent in ("left", "right"):
        cmds.createNode("transform", n="twin", p=cmds.createNode("transform", n=parent))
    cmds.setAttr("grp.tx", 5)
    before, steps = cmds.ls(long=True), cmds.undoInfo(q=True)
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value) == "Maya %s does not exist (or is not unique):: %r" % (
        "Attribute" if error is pm.MayaAttributeError else "Node", name)
    assert not isinstance(raised.value, ValueError)
    assert cmds.ls(long=True) == before and cmds.getAttr("grp.tx") == 5 and cmds.undoInfo(q=True) == steps


def test_node_classes_make_nodes(scene):
    # PyMEL's node classes called without a node make one with their command's flags.
    group = pm.nt.Transform(name="grp")
    assert isinstance(group, pm.nt.Transform) and group.name() == "grp"
    assert pm.nt.Transform().nodeType() == "transform"
    joint = pm.nt.Joint(radius=2)
    assert isinstance(joint, pm.nt.Joint) and joint.radius.get() == 2
    pm.select(clear=True)
    shape = pm.nt.Mesh(name="skinShape")
    assert isinstance(shape, pm.nt.Mesh) and shape.getParent().nodeType() == "transform"
    pm.undo()
    assert not cmds.objExists("skinShape")
    with pytest.raises(TypeError):
        pm.nt.DagNode()


@pytest.fixture
def levels(scene):
    """|topLevel|nextLevel|almostThere|bottom, as in PyMEL's DagNode.getParent documentation."""
    cmds.createNode("transform", n="topLevel")
    cmds.createNode("transform", n="nextLevel", p="topLevel")
    cmds.createNode("transform", n="almostThere", p="nextLevel")
    cmds.createNode("transform", n="bottom", p="almostThere")
    return pm.PyNode("bottom")


@pytest.mark.parametrize("generations, expected", [
    # PyMEL's DagNode.getParent: the default is 1; 0 gives the node itself.
    (1, "almostThere"),
    (0, "bottom"),
    (2, "nextLevel"),
    (3, "topLevel"),
    # Negative values traverse from the top.
    (-3, "almostThere"),
    (-1, "topLevel"),
    # Out of bounds gives None, no IndexError.
    (4, None),
    (-4, None),
    # None gives every parent, as a list.
    (None, ["almostThere", "nextLevel", "topLevel"]),
])
def test_get_parent_generations(levels, generations, expected):
    result = levels.getParent(generations)
    if isinstance(result, list):
        result = [node.name() for node in result]
    elif result is not None:
        result = result.name()
    assert result == expected


def test_get_all_parents(levels):
    # PyMEL's DagNode.getAllParents: from the parent immediately above, going up.
    assert [n.name() for n in levels.getAllParents()] == ["almostThere", "nextLevel", "topLevel"]
    assert pm.PyNode("topLevel").getAllParents() == []
    assert pm.PyNode("topLevel").getParent() is None

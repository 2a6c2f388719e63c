"""The original shape at the head of a deformer chain, as the host documents deformers and
intermediate objects: made by the first deformer on a mesh, with or without construction
history, shared by the deformers stacked after it, never drawn, and deleted and brought back
with its mesh."""
import pytest
from maya import cmds
import maya.api.OpenMaya as om2


def _mesh(history):
    cmds.loadPlugin("Tendrix")
    cmds.polyCylinder(n="body", sx=6, sy=2, ch=history)
    return "body"


def _deform(name="bend"):
    return cmds.deformer("body", type="TendrixDeformer", n=name)[0]


def _source(plug):
    found = cmds.listConnections(plug, s=True, d=False, p=True) or []
    return found[0] if found else None


def _points(shape):
    path = om2.MSelectionList().add(shape).getDagPath(0)
    return [tuple(p) for p in om2.MFnMesh(path).getPoints(om2.MSpace.kWorld)]


def _shapes():
    return cmds.listRelatives("body", shapes=True, fullPath=True)


def _made_by_the_first_deformer(history):
    # Deformer documentation: the deformer's input geometry comes from an intermediate
    # original shape, "<shape>Orig", below the deformed shape's transform, whatever fed the
    # shape before (its construction history, or nothing).
    _mesh(history)
    before = _points("bodyShape")
    deformer = _deform()
    assert _shapes() == ["|body|bodyShape", "|body|bodyShapeOrig"]
    assert cmds.getAttr("bodyShapeOrig.intermediateObject") is True
    assert _source(deformer + ".input[0].inputGeometry") == "bodyShapeOrig.worldMesh[0]"
    assert _source("bodyShape.inMesh") == deformer + ".outputGeometry[0]"
    assert _source("bodyShapeOrig.inMesh") == ("polyCylinder1.output" if history else None)
    assert _points("bodyShapeOrig") == before
    # The history now feeds the original: an edit upstream reaches it.
    if history:
        cmds.setAttr("polyCylinder1.radius", 2)
        assert _points("bodyShapeOrig") != before


def _stacked_after_the_first(history):
    # Deformer documentation: a deformer added to geometry that is already deformed comes
    # after the deformers there, sharing their original shape.
    _mesh(history)
    first = _deform()
    second = _deform("twist")
    assert _shapes() == ["|body|bodyShape", "|body|bodyShapeOrig"]
    assert _source(second + ".input[0].inputGeometry") == first + ".outputGeometry[0]"
    assert _source(first + ".input[0].inputGeometry") == "bodyShapeOrig.worldMesh[0]"
    assert _source("bodyShape.inMesh") == second + ".outputGeometry[0]"


def _numbered_on_a_clash(history):
    # Node naming: a name that another node has is numbered.
    _mesh(history)
    cmds.createNode("transform", n="bodyShapeOrig")
    _deform()
    assert _shapes() == ["|body|bodyShape", "|body|bodyShapeOrig1"]
    assert cmds.getAttr("bodyShapeOrig1.intermediateObject") is True


def _never_drawn(history):
    # Intermediate objects are not visible (MDagPath::isVisible) and are not drawn: with the
    # deformed shape hidden, the view finds nothing to frame.
    _mesh(history)
    _deform()
    cmds.viewFit("persp", allObjects=True)
    cmds.setAttr("bodyShape.visibility", False)
    with pytest.raises(RuntimeError, match="nothing to frame"):
        cmds.viewFit("persp", allObjects=True)


def _undo_and_redo_of_the_deformer(history):
    # Undo takes the deformer and its original away and gives the mesh what fed it; redo
    # puts them back.
    _mesh(history)
    nodes = sorted(cmds.ls())
    _deform()
    made = sorted(cmds.ls())
    cmds.undo()
    assert sorted(cmds.ls()) == nodes
    assert _source("bodyShape.inMesh") == ("polyCylinder1.output" if history else None)
    cmds.redo()
    assert sorted(cmds.ls()) == made
    assert _source("bend.input[0].inputGeometry") == "bodyShapeOrig.worldMesh[0]"


def _deleted_with_its_mesh(history):
    # delete documentation: deleting a shape deletes its construction history, here the
    # deformer and the original shape; undo brings all of it back, working.
    _mesh(history)
    nodes = sorted(cmds.ls())
    _deform()
    cmds.setAttr("bend.envelope", 0.5)
    made = sorted(cmds.ls())
    points = _points("bodyShape")
    for deleted in ("bodyShape", "body"):
        cmds.delete(deleted)
        assert set(cmds.ls()) == set(nodes) - {"bodyShape", "polyCylinder1", deleted}
        cmds.undo()
        assert sorted(cmds.ls()) == made
        assert _source("bend.input[0].inputGeometry") == "bodyShapeOrig.worldMesh[0]"
        assert _source("bodyShape.inMesh") == "bend.outputGeometry[0]"
        assert _points("bodyShape") == points


CASES = [_made_by_the_first_deformer, _stacked_after_the_first, _numbered_on_a_clash, _never_drawn,
         _undo_and_redo_of_the_deformer, _deleted_with_its_mesh]


@pytest.mark.parametrize("history", [False, True], ids=["without history", "with history"])
@pytest.mark.parametrize("case", CASES, ids=[c.__name__.strip("_") for c in CASES])
def test_the_original_shape(scene, history, case):
    case(history)

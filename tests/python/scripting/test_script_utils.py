"""TendrixScriptUtils on a cylinder with two rigid influences wired by hand."""
import math

import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


@pytest.fixture
def rig(scene):
    """A cylinder, its TendrixDeformer, and two locators as rigid influences 0 and 1; every
    vertex weighs 1 on influence 0."""
    import pymel.core as pm

    cmds = scene
    cmds.polyCylinder(n="limb", sx=4, sy=2)
    deformer = cmds.deformer("limb", type="TendrixDeformer", n="limbDeformer")[0]
    for i, name in enumerate(("upper", "lower")):
        cmds.createNode("transform", n=name)
        cmds.setAttr("%s.influences[%d].influenceType" % (deformer, i), 1)
        cmds.connectAttr(name + ".worldMatrix[0]", "%s.influences[%d].transformInf" % (deformer, i))
    count = pm.PyNode("limbShape").numVertices()
    for v in range(count):
        cmds.setAttr("%s.artWeightList[%d].artWeights[0]" % (deformer, v), 1.0)
        cmds.setAttr("%s.artWeightList[%d].artWeights[1]" % (deformer, v), 0.0)
    return pm.PyNode(deformer), count


def rows(deformer, count):
    from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
    return TendrixDeformer.weightStoreForPyNode(deformer).getWeightsForVertices(range(count), 2)


def test_resolution(rig):
    import pymel.core as pm
    from Tendrixlib.scripts import TendrixScriptUtils as utils
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    deformer, _ = rig
    for node in ("limb", "limbShape", "limbDeformer"):
        assert utils.ensureDeformerGivenMeshOrDeformer(pm.PyNode(node)) == deformer
        assert utils.getMeshFromShapeTransformOrDeformer(pm.PyNode(node)) == pm.PyNode("limbShape")
    assert utils.meshDeformer(pm.PyNode("limbShape")) == deformer
    assert utils.getInfluenceIndex(deformer, pm.PyNode("lower")) == 1
    assert utils.deformerInfluenceAtIndex(deformer, 0) == pm.PyNode("upper")
    assert utils.rigidInfluenceDeformers(pm.PyNode("upper")) == [deformer]
    assert utils.isDeformerRigidInfluence(pm.PyNode("lower"))
    pm.createNode("transform", n="loose")
    assert not utils.isDeformerRigidInfluence(pm.PyNode("loose"))
    for call in (lambda: utils.ensureDeformerGivenMeshOrDeformer(pm.PyNode("loose")),
                 lambda: utils.getMeshFromShapeOrTransform(pm.PyNode("limbDeformer")),
                 lambda: utils.getInfluenceIndex(deformer, pm.PyNode("loose"))):
        with pytest.raises(TendrixBadArgumentsError):
            call()


def test_set_weights_normalises_around_given_and_undoes(rig, scene):
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    deformer, count = rig
    before = rows(deformer, count)
    utils.setWeightsForVertex(deformer, 3, {1: 0.25})
    assert rows(deformer, count)[3] == pytest.approx([0.75, 0.25])
    assert scene.getAttr("limbDeformer.artWeightList[3].artWeights[1]") == pytest.approx(0.25)
    # Every unheld influence given: the given weights are scaled among themselves.
    # Nested in an outer step, as the API calls it.
    scene.undoInfo(openChunk=True)
    utils.setWeightsForVertex(deformer, 4, {0: 1.0, 1: 3.0})
    utils.setWeightsForVertex(deformer, 5, {0: 1.0, 1: 3.0})
    scene.undoInfo(closeChunk=True)
    assert rows(deformer, count)[4] == pytest.approx([0.25, 0.75])
    scene.undo()
    scene.undo()
    assert rows(deformer, count) == before


@pytest.mark.parametrize("weights, held, error", [
    ({1: 0.5}, True, "TendrixHeldInfluencesPreventNormalizationError"),
    ({0: 0.0}, False, "TendrixNoUnheldInfluencesWithNonzeroWeightError"),
    ({1: float("nan")}, False, "TendrixBadArgumentsError"),
    ({1: "heavy"}, False, "TypeError"),
    ({5: 0.5}, False, "TendrixBadArgumentsError"),
])
def test_refusals_write_nothing(rig, scene, weights, held, error):
    from Tendrixlib.scripts import TendrixScriptUtils as utils
    from Tendrixlib.scripts import exceptions

    deformer, count = rig
    if held:
        scene.setAttr("limbDeformer.influences[0].influenceHeld", True)
    before = rows(deformer, count)
    expected = getattr(exceptions, error, None) or TypeError
    with pytest.raises(expected):
        utils.setWeightsForVertex(deformer, 2, weights)
    assert rows(deformer, count) == before


def test_unnormalised_write_refuses_nothing(rig):
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    deformer, count = rig
    utils.setWeightsForVertex(deformer, 2, {0: 0.5, 1: 0.9}, normalize=False)
    assert rows(deformer, count)[2] == pytest.approx([0.5, 0.9])


def test_weight_hammer_reads_a_snapshot(rig, scene):
    import pymel.core as pm
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    deformer, count = rig
    mesh = pm.PyNode("limbShape")
    utils.setWeightsForVertex(deformer, 0, {1: 1.0})
    before = rows(deformer, count)
    targets = [0] + mesh.vtx[0].connectedVertices().indices()
    utils.weightHammer(mesh, targets)
    after = rows(deformer, count)
    for v in targets:
        around = mesh.vtx[v].connectedVertices().indices()
        expected = [sum(before[n][i] for n in around) / len(around) for i in range(2)]
        assert after[v] == pytest.approx(expected), (v, around, before[v])
        assert math.isclose(sum(after[v]), 1.0)
    scene.undo()
    assert rows(deformer, count) == before

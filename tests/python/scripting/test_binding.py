"""Binding a cylinder to rigid influences, adding and removing them."""
import math

import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


@pytest.fixture
def bound(scene):
    import pymel.core as pm
    from Tendrixlib.scripts import binding

    cmds = scene
    cmds.polyCylinder(n="limb", h=4, sx=6, sy=4, ax=(1, 0, 0))
    for name, x in (("upper", -2.0), ("lower", 2.0), ("extra", 0.0)):
        cmds.createNode("transform", n=name)
        cmds.setAttr(name + ".translateX", x)
    deformer = binding.bindMeshAndInfluencesToTendrixDeformer(pm.PyNode("limb"), [pm.PyNode("upper"), pm.PyNode("lower")])
    return deformer, pm.PyNode("limbShape")


def table(deformer, count):
    from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
    return TendrixDeformer.weightStoreForPyNode(deformer).getWeightsForVertices(
        range(deformer.artWeightList.evaluateNumElements()), count)


def test_bind_weights_every_vertex_by_proximity(bound):
    deformer, mesh = bound
    assert deformer.artWeightList.evaluateNumElements() == mesh.numVertices()
    assert deformer.influences.evaluateNumElements() == 2
    rows = table(deformer, 2)
    for v, row in enumerate(rows):
        assert math.isclose(sum(row), 1.0)
        x = mesh.vtx[v].getPosition(space="world")[0]
        if abs(x) > 0.5:
            assert (row[0] > row[1]) == (x < 0)


def test_bind_refusals_change_nothing(bound, scene):
    import pymel.core as pm
    from Tendrixlib.scripts import binding
    from Tendrixlib.scripts.exceptions import (TendrixMeshAlreadyBoundError, TendrixRepeatedInfluenceError,
                                               TendrixUnbindableInfluenceError)

    scene.polyCylinder(n="other")
    scene.createNode("transform", n="flat")
    scene.setAttr("flat.scaleY", 0.0)
    before = sorted(scene.ls())
    cases = [
        ("limb", ["extra"], TendrixMeshAlreadyBoundError),
        ("other", ["extra", "extra"], TendrixRepeatedInfluenceError),
        ("other", ["extra", "flat"], TendrixUnbindableInfluenceError),
        ("other", ["extra", bound[0].name()], TendrixUnbindableInfluenceError),
    ]
    for mesh, influences, error in cases:
        with pytest.raises(error):
            binding.bindMeshAndInfluencesToTendrixDeformer(pm.PyNode(mesh), [pm.PyNode(n) for n in influences])
        assert sorted(scene.ls()) == before


def test_add_and_remove_keep_indices_contiguous_and_undo(bound, scene):
    import pymel.core as pm
    from Tendrixlib.scripts import binding
    from Tendrixlib.scripts import TendrixScriptUtils as utils
    from Tendrixlib.scripts.exceptions import TendrixRepeatedInfluenceError

    deformer, mesh = bound
    before = table(deformer, 2)
    binding.addInfluencesToDeformer(deformer, [pm.PyNode("extra")])
    assert utils.getInfluenceIndex(deformer, pm.PyNode("extra")) == 2
    with pytest.raises(TendrixRepeatedInfluenceError):
        binding.addInfluencesToDeformer(deformer, [pm.PyNode("upper")])
    utils.setWeightsForVertex(deformer, 0, {2: 0.5})
    weighted = table(deformer, 3)

    binding.removeInfluencesFromDeformer(deformer, [pm.PyNode("upper")])
    assert deformer.influences.getArrayIndices() == [0, 1]
    assert [utils.deformerInfluenceAtIndex(deformer, i).name() for i in range(2)] == ["lower", "extra"]
    rows = table(deformer, 3)
    for v, row in enumerate(rows):
        assert row[2] == 0.0
        assert math.isclose(sum(row), 1.0)
        kept = weighted[v][1:]
        if sum(kept) > 0:
            assert row[:2] == pytest.approx([w / sum(kept) for w in kept])

    scene.undo()
    assert table(deformer, 3) == weighted
    assert utils.getInfluenceIndex(deformer, pm.PyNode("upper")) == 0


def test_add_undoes(bound, scene):
    import pymel.core as pm
    from Tendrixlib.scripts import binding

    deformer, _ = bound
    before = table(deformer, 2)
    binding.addInfluencesToDeformer(deformer, [pm.PyNode("extra")])
    assert deformer.influences.evaluateNumElements() == 3
    scene.undo()
    assert not scene.listConnections("extra.worldMatrix", d=True, s=False)
    assert table(deformer, 2) == before


def test_bending_the_elbow_moves_only_the_forearm(scene):
    import pymel.core as pm
    from Tendrixlib.scripts import binding
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    shoulder = pm.createNode("transform", n="shoulder")
    elbow = pm.createNode("transform", n="elbow", p=shoulder)
    elbow.translateX.set(2.0)
    scene.polyCylinder(n="arm", r=0.4, h=4, sx=8, sy=8, ax=(1, 0, 0))
    scene.setAttr("arm.translateX", 2.0)
    mesh = pm.PyNode("armShape")
    deformer = binding.bindMeshAndInfluencesToTendrixDeformer(mesh, [shoulder, elbow])
    rest = utils.meshWorldPoints(mesh)
    with pm.UndoChunk():
        for v, p in enumerate(rest):
            utils.setWeightsForVertex(deformer, v, {0: 1.0} if p[0] < 2.0 - 1e-6 else {1: 1.0})
    flat = lambda points: [c for p in points for c in p]
    assert flat(utils.meshWorldPoints(mesh)) == pytest.approx(flat(rest))
    elbow.rotateZ.set(90)
    bent = utils.meshWorldPoints(mesh)
    for p, q in zip(rest, bent):
        if p[0] < 2.0 - 1e-6:
            assert q == pytest.approx(p)
        else:
            # Turned a quarter about the elbow's z axis.
            assert q == pytest.approx((2.0 - p[1], p[0] - 2.0, p[2]), abs=1e-6)

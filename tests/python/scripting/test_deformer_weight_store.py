"""The deformer's weight store read from Python through its published address."""
import math

import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


def weighted_cylinder(cmds):
    """A cylinder with a TendrixDeformer whose artWeightList gives vertex v the weights
    (1 - v/100, v/100) for influences 0 and 1. The store follows each plug write."""
    import pymel.core as pm

    transform = cmds.polyCylinder(n="limb", sx=8, sy=2)[0]
    count = pm.PyNode("limbShape").numVertices()
    deformer = cmds.deformer(transform, type="TendrixDeformer", n="limbDeformer")[0]
    for v in range(count):
        cmds.setAttr("%s.artWeightList[%d].artWeights[0]" % (deformer, v), 1.0 - v / 100.0)
        cmds.setAttr("%s.artWeightList[%d].artWeights[1]" % (deformer, v), v / 100.0)
    return deformer, count


def test_store_reads_the_deformers_weights(scene):
    import pymel.core as pm
    from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer

    deformer, count = weighted_cylinder(scene)
    address = scene.getAttr(deformer + ".deformerWeightStoreAddress")
    assert len(address) == 16 and int(address, 16) != 0

    store = TendrixDeformer.weightStoreForPyNode(pm.PyNode(deformer))
    assert store.vertexCount() == count
    assert sorted(store.vertexIndices()) == list(range(count))
    for v in (0, 5, count - 1):
        assert math.isclose(store.getWeight(v, 0), 1.0 - v / 100.0)
        assert math.isclose(store.getWeight(v, 1), v / 100.0)
        assert store.getWeight(v, 2) == 0.0
        assert store.getWeightsForVertex(v, 2) == pytest.approx([1.0 - v / 100.0, v / 100.0])
    # Rows come back in the order asked, whatever the vertex ids.
    last, second = store.getWeightsForVertices([count - 1, 2], 2)
    assert last == pytest.approx([1.0 - (count - 1) / 100.0, (count - 1) / 100.0])
    assert second == pytest.approx([0.98, 0.02])
    rows = store.getWeightsForVertices(range(count), 2)
    assert [w for row in rows for w in row] == pytest.approx(
        [w for v in range(count) for w in (1.0 - v / 100.0, v / 100.0)])


@pytest.mark.parametrize("node", ["limb", "limbShape", "other"])
def test_store_refuses_other_nodes(scene, node):
    import pymel.core as pm
    from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    weighted_cylinder(scene)
    scene.createNode("transform", n="other")
    with pytest.raises(TendrixBadArgumentsError):
        TendrixDeformer.weightStoreForPyNode(pm.PyNode(node))

"""Mirroring, copying and pruning on a cylinder symmetric about x = 0, bound to a left/right
pair of transforms."""
import math

import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


@pytest.fixture
def pair(scene):
    import pymel.core as pm
    from Tendrixlib.scripts import binding

    cmds = scene
    for name, x in (("L_arm", 2.0), ("R_arm", -2.0)):
        cmds.createNode("transform", n=name)
        cmds.setAttr(name + ".translateX", x)
    influences = [pm.PyNode("L_arm"), pm.PyNode("R_arm")]
    meshes = []
    for name in ("limb", "twin"):
        cmds.polyCylinder(n=name, h=4, sx=6, sy=4, ax=(1, 0, 0))
        meshes.append(pm.PyNode(name + "Shape"))
        binding.bindMeshAndInfluencesToTendrixDeformer(meshes[-1], influences)
    return meshes


def table(mesh):
    from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    deformer = utils.meshDeformer(mesh)
    return TendrixDeformer.weightStoreForPyNode(deformer).getWeightsForVertices(range(mesh.numVertices()), 2)


def xs(mesh):
    return [mesh.vtx[v].getPosition(space="world")[0] for v in range(mesh.numVertices())]


def partner(mesh, v):
    points = [tuple(mesh.vtx[i].getPosition(space="world"))[:3] for i in range(mesh.numVertices())]
    p = points[v]
    target = (-p[0], p[1], p[2])
    return min(range(len(points)), key=lambda i: sum((points[i][k] - target[k]) ** 2 for k in range(3)))


@pytest.mark.parametrize("mirror", ["mirrorWeightsByProximity", "mirrorWeightsByInfluenceName"])
def test_mirror_swaps_weights_across_x_and_undoes(pair, scene, mirror):
    from Tendrixlib.scripts import weighting
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    mesh, _ = pair
    deformer = utils.meshDeformer(mesh)
    positions = xs(mesh)
    scene.undoInfo(openChunk=True)
    for v, x in enumerate(positions):
        if x > 1e-6:
            utils.setWeightsForVertex(deformer, v, {0: 0.9, 1: 0.1}, normalize=False)
    scene.undoInfo(closeChunk=True)
    before = table(mesh)
    getattr(weighting, mirror)(mesh, "x", negativeToPositive=False)
    after = table(mesh)
    for v, x in enumerate(positions):
        if x < -1e-6:
            assert after[v] == pytest.approx([0.1, 0.9])
        else:
            assert after[v] == before[v]
    scene.undo()
    assert table(mesh) == before


@pytest.mark.parametrize("copy", ["copyWeightsWithSameInfluences", "copyWeightsWithProximityInfluences"])
def test_copy_onto_an_identical_mesh(pair, copy):
    from Tendrixlib.scripts import weighting
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    mesh, twin = pair
    utils.setWeightsForVertex(utils.meshDeformer(mesh), 3, {0: 0.3, 1: 0.7}, normalize=False)
    getattr(weighting, copy)(mesh, twin)
    assert [w for row in table(twin) for w in row] == pytest.approx([w for row in table(mesh) for w in row])


def test_copy_onto_itself_reads_a_snapshot(pair):
    from Tendrixlib.scripts import weighting

    mesh, _ = pair
    before = table(mesh)
    weighting.copyWeightsWithSameInfluences(mesh, mesh)
    assert table(mesh) == before


def test_prune_leaves_no_small_weight(pair, scene):
    from Tendrixlib.scripts import weighting
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    mesh, _ = pair
    before = table(mesh)
    assert any(0 < w < 0.3 for row in before for w in row)
    weighting.pruneSmallWeights(utils.meshDeformer(mesh), minimumWeight=0.0)
    assert table(mesh) == before
    weighting.pruneSmallWeights(utils.meshDeformer(mesh), minimumWeight=0.3)
    for row in table(mesh):
        assert all(w == 0.0 or w >= 0.3 for w in row)
        assert math.isclose(sum(row), 1.0)
    scene.undo()
    assert table(mesh) == before


@pytest.mark.parametrize("name, partners", [
    ("leftArm", ["rightArm"]), ("right_hand", ["left_hand"]), ("L_arm", ["R_arm"]), ("arm_l", ["arm_r"]),
    ("arm_R_up", ["arm_L_up"]), ("spine", []), ("cleft", []),
])
def test_side_names(name, partners):
    from Tendrixlib.scripts.weighting import sideSwappedNames
    assert sideSwappedNames(name) == partners


def test_mirror_refusals(pair):
    from Tendrixlib.scripts import weighting
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    mesh, _ = pair
    before = table(mesh)
    for call in (lambda: weighting.mirrorWeightsByProximity(mesh, "w"),
                 lambda: weighting.mirrorWeightsByProximity(mesh, "x", destVertices=[10 ** 6]),
                 lambda: weighting.mirrorWeightsByInfluenceName(mesh, "x", destVertices=["a"])):
        with pytest.raises(TendrixBadArgumentsError):
            call()
    assert table(mesh) == before


@pytest.mark.parametrize("spread", [1e-15, 1e-3, 0.5], ids=["rounding apart", "close", "far apart"])
def test_the_tree_finds_the_closest_point_and_the_first_of_equal_ones(spread):
    """Queries at every point moved by spread (copying between meshes that differ by rounding,
    or by more), some on duplicated points: the answer of a search of every point, the lowest
    index among equally close ones."""
    import random

    from Tendrixlib.scripts import weighting

    generator = random.Random(7)
    points = [tuple(generator.uniform(-4.0, 4.0) for _ in range(3)) for _ in range(800)]
    points += points[:50]  # duplicates, found by their first index
    tree = weighting._PointTree(points)
    for p in points:
        query = tuple(c + generator.uniform(-spread, spread) for c in p)
        expected = min(range(len(points)), key=lambda i: (sum((query[k] - points[i][k]) ** 2 for k in range(3)), i))
        assert tree.closest(query) == expected, query
        # A hint, near or far, a duplicate or not, only bounds the search.
        for hint in (expected, len(points) - 1, generator.randrange(len(points))):
            assert tree.closest(query, hint) == expected, (query, hint)

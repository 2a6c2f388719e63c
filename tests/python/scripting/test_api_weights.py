"""Copying, mirroring, pruning and smoothing weights through the scripting API, on a cylinder
symmetric about x = 0 bound to a left/right pair of transforms, each call one undo step."""
import pytest

from api_scene import assertRowsSumToOne, assertSameWeights, flatRows, pair, scene, weightsOf  # noqa: F401 (fixtures)


def uneven(cmds, mesh="body"):
    """Paints the mesh with weights that follow no symmetry (vertex by vertex), and returns
    them."""
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    count = pm.PyNode(mesh).getShape().numVertices()
    api.setWeights(mesh, dict((v, {0: 0.05 + 0.9 * ((v * 7) % 11) / 10.0}) for v in range(count)))
    return weightsOf(mesh)


def mirrorPartners(mesh):
    """Each vertex on the negative side of x with the vertex at its mirror image."""
    from Tendrixlib.scripts import TendrixScriptUtils

    points = [tuple(round(c, 6) for c in p) for p in TendrixScriptUtils.meshWorldPoints(mesh)]
    where = dict((p, v) for v, p in enumerate(points))
    return dict((v, where[(-p[0], p[1], p[2])]) for v, p in enumerate(points) if p[0] < 0)


@pytest.mark.parametrize("association", ["closest_influence", "equivalent_name"])
def test_mirror_gives_mirrored_vertices_swapped_weights(pair, association):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    painted = uneven(pair)
    api.mirrorWeights("body", association=association)
    weights = weightsOf("body")
    partners = mirrorPartners(pm.PyNode("bodyShape"))
    assert partners
    for v, row in weights.items():
        if v in partners:
            source = painted[partners[v]]
            assert row == pytest.approx({0: source[1], 1: source[0]}), v
        else:
            # The source side and the vertices on the plane keep theirs.
            assert row == painted[v], v


@pytest.mark.parametrize("left, right", [("left_arm", "right_arm"), ("L_arm", "R_arm"), ("arm_l", "arm_r"),
                                         ("l_arm", "right_arm")])
def test_mirror_by_name_pairs_what_riggers_name_as_sides(scene, left, right):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    # Both sides stand at the origin, so only their names can pair them.
    for name in (left, right):
        scene.createNode("transform", n=name)
    scene.polyCylinder(n="body", r=0.5, h=4, sx=6, sy=4, ax=(1, 0, 0))
    api.bindMeshToDeformer("body", [left, right])
    painted = uneven(scene)
    api.mirrorWeights("body", association="equivalent_name")
    weights = weightsOf("body")
    for v, source in mirrorPartners(pm.PyNode("bodyShape")).items():
        assert weights[v] == pytest.approx({0: painted[source][1], 1: painted[source][0]}), v


def test_queries_take_any_iterable_once(pair):
    import Tendrixlib.scriptdesk.api as api

    painted = weightsOf("body")
    assert api.getWeightsUsingInfluenceIndices("body", iter([3, 1, 3]), (i for i in [1])) == \
        {3: {1: painted[3][1]}, 1: {1: painted[1][1]}}
    assert api.getWeightsUsingInfluenceNames("body", iter([2]), iter(["right_arm"])) == \
        {2: {"right_arm": painted[2][1]}}


@pytest.mark.parametrize("association", ["closest_influence", "same_influence"])
def test_copy_onto_an_identical_mesh(pair, association):
    import Tendrixlib.scriptdesk.api as api

    painted = uneven(pair)
    assert flatRows(weightsOf("twin"))[1] != pytest.approx(flatRows(painted)[1])
    api.copyWeights("body", "twinShape", association=association)
    assertSameWeights(weightsOf("twin"), painted)


def test_prune_leaves_no_weight_below_the_threshold(pair):
    import Tendrixlib.scriptdesk.api as api

    before = weightsOf("body")
    assert any(0 < w < 0.3 for row in before.values() for w in row.values())
    api.pruneSmallWeights("body", 0.3)
    weights = weightsOf("body")
    assertRowsSumToOne(weights)
    for v, row in weights.items():
        assert all(w == 0.0 or w >= 0.3 for w in row.values()), v
        if min(before[v].values()) >= 0.3:
            assert row == before[v]


def test_prune_keeps_held_weights_and_leaves_what_it_cannot_normalise(pair):
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils

    pair.createNode("transform", n="spine")
    api.addInfluencesToDeformer("body", ["spine"])
    api.setWeights("body", {0: {0: 0.9, 1: 0.1, 2: 0.0}, 1: {0: 0.2, 1: 0.8, 2: 0.0}, 2: {0: 0.4, 1: 0.5, 2: 0.1}},
                   normalize=False)
    TendrixScriptUtils.meshDeformer("body").influences[0].influenceHeld.set(True)
    api.pruneSmallWeights("body", 0.3)
    weights = api.getWeightsUsingInfluenceIndices("body", [0, 1, 2])
    # Nothing unheld would be left to normalise: kept as it was.
    assert weights[0] == {0: 0.9, 1: 0.1, 2: 0.0}
    # A held weight stays, however small.
    assert weights[1] == {0: 0.2, 1: 0.8, 2: 0.0}
    # The unheld ones make room around the held one.
    assert weights[2] == pytest.approx({0: 0.4, 1: 0.6, 2: 0.0})


@pytest.mark.parametrize("threshold", [0, -1.0])
def test_prune_with_no_positive_threshold_changes_nothing(pair, threshold):
    import Tendrixlib.scriptdesk.api as api

    before = weightsOf("body")
    api.pruneSmallWeights("body", threshold)
    assert weightsOf("body") == before


def test_weight_hammer_gives_the_mean_of_the_neighbours(pair):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    painted = uneven(pair)
    mesh = pm.PyNode("bodyShape")
    # Two neighbours smoothed together: each takes the mean of the weights before the call.
    first = 8
    second = mesh.vtx[first].connectedVertices().indices()[0]
    api.weightHammer("body", [first, mesh.vtx[second]])
    weights = weightsOf("body")
    for v in (first, second):
        around = mesh.vtx[v].connectedVertices().indices()
        mean = dict((i, sum(painted[n][i] for n in around) / len(around)) for i in (0, 1))
        assert weights[v] == pytest.approx(mean)
    assert dict((v, row) for v, row in weights.items() if v not in (first, second)) == \
        dict((v, row) for v, row in painted.items() if v not in (first, second))


WRITES = [
    ("setWeights", lambda api: api.setWeights("body", {0: {1: 0.7}, 3: {0: 0.2}})),
    ("setWeights unnormalised", lambda api: api.setWeights("body", {0: {0: 0.7, 1: 0.7}}, normalize=False)),
    ("mirrorWeights", lambda api: api.mirrorWeights("body", negativeToPositive=True)),
    ("mirrorWeights by name", lambda api: api.mirrorWeights("body", association="equivalent_name")),
    ("copyWeights", lambda api: api.copyWeights("body", "twin")),
    ("copyWeights by same influence", lambda api: api.copyWeights("twin", "body", association="same_influence")),
    ("pruneSmallWeights", lambda api: api.pruneSmallWeights("bodyShape", 0.3)),
    ("weightHammer", lambda api: api.weightHammer("body", range(12))),
    ("removeInfluencesFromDeformer", lambda api: api.removeInfluencesFromDeformer("twin", ["right_arm"])),
]


@pytest.mark.parametrize("name, write", WRITES, ids=[w[0] for w in WRITES])
def test_each_write_is_one_undo_step(pair, name, write):
    import Tendrixlib.scriptdesk.api as api

    uneven(pair)
    before = (weightsOf("body"), weightsOf("twin"))
    write(api)
    assert (weightsOf("body"), weightsOf("twin")) != before
    pair.undo()
    assert (weightsOf("body"), weightsOf("twin")) == before


def test_weights_past_the_mesh_are_refused_and_never_read_as_vertices(pair):
    import pymel.core as pm
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils as utils
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    cmds = pair
    painted = uneven(pair)
    count = pm.PyNode("bodyShape").numVertices()
    deformer = str(utils.meshDeformer("body"))
    # A setAttr past the mesh is refused with the vertex and the mesh's count.
    for vertex in (count, 1000):
        _host.clear_message_log()
        cmds.setAttr("%s.artWeightList[%d].artWeights[0]" % (deformer, vertex), 0.5)
        assert [text for kind, text in _host.message_log() if kind == "error"] == \
            ["%s cannot take a weight for vertex %d: its mesh has %d vertices." % (deformer, vertex, count)]
    # One row per vertex of the mesh, whatever elements lie past it.
    assert weightsOf("body") == painted
    assert sorted(api.getWeightsUsingInfluenceNames("body")) == list(range(count))
    for vertex in (count, count + 1, 1000, -1):
        for call in (lambda: api.getWeightsUsingInfluenceIndices("body", [vertex]),
                     lambda: api.setWeights("body", {vertex: {0: 0.5}}),
                     lambda: utils.setWeightsForVertex(deformer, vertex, {0: 0.5})):
            with pytest.raises(TendrixBadArgumentsError, match="%d is not a valid vertex index" % vertex):
                call()
    api.setWeights("body", {count - 1: {0: 0.25}})
    assert weightsOf("body")[count - 1] == pytest.approx({0: 0.25, 1: 0.75})
    # Every reader and writer over the whole mesh meets exactly its rows.
    api.pruneSmallWeights("body", 0.3)
    api.mirrorWeights("body")
    api.copyWeights("body", "twin")
    assert sorted(weightsOf("body")) == sorted(weightsOf("twin")) == list(range(count))


def test_a_proxy_edit_by_setAttr_is_one_undo_step_and_one_redo_step(pair):
    import pymel.core as pm
    from Tendrixlib.scripts import TendrixScriptUtils as utils

    cmds = pair
    uneven(pair)
    deformer = str(utils.meshDeformer("body"))
    count = pm.PyNode("bodyShape").numVertices()

    def state():
        """The weights, the proxy and the deformed points."""
        points = [c for p in utils.meshWorldPoints(pm.PyNode("bodyShape")) for c in p]
        return weightsOf("body"), list(cmds.getAttr(deformer + ".weightProxy")), points

    # Influence 1 moved, so that the points follow its weights.
    cmds.setAttr("right_arm.translateY", 1.0)
    cmds.setAttr(deformer + ".weightProxyChainIndex", 1)
    loaded = [weightsOf("body")[v][1] for v in range(count)]
    cmds.setAttr(deformer + ".weightProxy", count, *loaded, type="doubleArray")
    before = state()
    edited = list(loaded)
    edited[0], edited[5] = 0.9, 0.0
    cmds.setAttr(deformer + ".weightProxy", count, *edited, type="doubleArray")
    after = state()
    assert after[0][0][1] == pytest.approx(0.9) and after[0][5][1] == 0.0
    assert after[2] != pytest.approx(before[2])
    for when, expected in (("undo", before), ("redo", after)):
        getattr(cmds, when)()
        weights, proxy, points = state()
        assert weights == expected[0], when
        # The proxy shows the painted influence's weights, and the mesh follows them.
        assert proxy == expected[1] == [weights[v][1] for v in range(count)], when
        assert points == pytest.approx(expected[2]), when

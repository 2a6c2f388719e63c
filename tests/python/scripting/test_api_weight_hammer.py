"""weightHammer: what is not an iterable of vertices (None above all, which listRelatives gives
when nothing matches) is refused before anything is written, and held influences keep each
vertex's own weight while the others are smoothed and scaled around it."""
import pytest

from api_scene import pair, scene, weightsOf  # noqa: F401 (fixtures)

HELD = 2


@pytest.fixture
def painted(pair):
    """"body" bound to left_arm, right_arm and spine (influence 2), with uneven weights that
    sum to 1 on every vertex."""
    import Tendrixlib.scriptdesk.api as api

    pair.createNode("transform", n="spine")
    api.addInfluencesToDeformer("body", ["spine"])
    rows = {}
    for v in range(vertexCount()):
        raw = [0.1 + (v * 7) % 11, 0.1 + (v * 5) % 13, 0.1 + (v * 3) % 7]
        rows[v] = dict((i, w / sum(raw)) for i, w in enumerate(raw))
    api.setWeights("body", rows, normalize=False)
    return pair


def vertexCount():
    import pymel.core as pm
    return pm.PyNode("bodyShape").numVertices()


def neighbours(v):
    import pymel.core as pm
    return pm.PyNode("bodyShape").vtx[v].connectedVertices().indices()


def state(cmds):
    return sorted(cmds.ls()), weightsOf("body"), weightsOf("twin")


# What a caller may hand over in place of vertices, and the error it gets.
NOT_VERTICES = [
    ("None", None, TypeError),
    ("a number", 2.5, TypeError),
    ("a boolean", True, TypeError),
    ("an object", object(), TypeError),
    ("a vertex's name", "bodyShape.vtx[0]", "TendrixBadArgumentsError"),
    ("None among indices", [0, None], "TendrixBadArgumentsError"),
]


@pytest.mark.parametrize("vertices, error", [c[1:] for c in NOT_VERTICES], ids=[c[0] for c in NOT_VERTICES])
def test_what_is_no_iterable_of_vertices_is_refused_before_any_write(painted, vertices, error):
    import Tendrixlib.scriptdesk.api as api
    from maya import _host
    from Tendrixlib.scripts import exceptions

    expected = getattr(exceptions, error) if isinstance(error, str) else error
    before = state(painted)
    queued = _host.undo_queue_length()
    with pytest.raises(expected) as raised:
        api.weightHammer("body", vertices)
    if expected is TypeError:
        assert "vertices" in str(raised.value)
        assert not isinstance(raised.value, exceptions.TendrixError)
    elif isinstance(vertices, str):
        # Named whole, as given, not letter by letter.
        assert repr(vertices) in str(raised.value)
    assert state(painted) == before
    assert _host.undo_queue_length() == queued


def test_one_index_alone_is_a_list_of_one(painted):
    import Tendrixlib.scriptdesk.api as api

    cmds = painted
    before = state(cmds)
    api.weightHammer("body", [3])
    listed = state(cmds)
    assert listed != before
    cmds.undo()
    api.weightHammer("body", 3)
    assert state(cmds) == listed


def test_held_influences_keep_their_weights_and_the_rest_is_scaled_around_them(painted):
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils

    TendrixScriptUtils.meshDeformer("body").influences[HELD].influenceHeld.set(True)
    before = weightsOf("body")
    everyVertex = list(range(vertexCount()))
    api.weightHammer("body", everyVertex)
    after = weightsOf("body")
    changed = 0
    for v in everyVertex:
        around = neighbours(v)
        mean = [sum(before[n][i] for n in around) / len(around) for i in range(3)]
        held = before[v][HELD]
        # Exactly the vertex's own held weight, not its neighbours' mean.
        assert after[v][HELD] == held, v
        free = mean[0] + mean[1]
        assert [after[v][0], after[v][1]] == pytest.approx([m * (1.0 - held) / free for m in mean[:2]], abs=1e-12)
        assert sum(after[v].values()) == pytest.approx(1.0, abs=1e-12)
        changed += after[v] != before[v]
    assert changed > len(everyVertex) // 2
    painted.undo()
    assert weightsOf("body") == before


# Vertex 8 set so that it cannot be normalised around the held influence.
UNNORMALISABLE = [
    ("its held weight above 1", lambda: {8: {HELD: 1.5}}),
    ("no unheld weight around it", lambda: dict((n, {0: 0.0, 1: 0.0, HELD: 1.0}) for n in neighbours(8))),
]


@pytest.mark.parametrize("weights", [c[1] for c in UNNORMALISABLE], ids=[c[0] for c in UNNORMALISABLE])
def test_a_vertex_that_cannot_be_normalised_around_held_weights_keeps_its_own(painted, weights):
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils

    api.setWeights("body", weights(), normalize=False)
    TendrixScriptUtils.meshDeformer("body").influences[HELD].influenceHeld.set(True)
    other = 20
    assert other not in neighbours(8) and 8 not in neighbours(other)
    before = weightsOf("body")
    api.weightHammer("body", [8, other])
    after = weightsOf("body")
    assert after[8] == before[8]
    assert after[other] != before[other] and after[other][HELD] == before[other][HELD]

"""The weight and binding calls of the scripting API: the weights they give on a fixed rig,
float for float; one undo step for every call that succeeds, even one that changes nothing, and
none for one that is refused; and influences that would move the mesh twice refused."""
import json

import pytest

from api_scene import pair, scene  # noqa: F401 (fixtures)


def test_the_weight_calls_give_the_recorded_weights(scene):
    import weights_rig

    with open(weights_rig.EXPECTED) as f:
        expected = json.load(f)
    got = weights_rig.run(scene)
    assert [label for label, _, _ in got] == [label for label, _, _ in expected]
    for (label, body, twin), (_, expectedBody, expectedTwin) in zip(got, expected):
        # Exactly: the same floats, not merely close ones.
        assert body == expectedBody, label
        assert twin == expectedTwin, label


def state(cmds):
    """What undo must give back: the nodes, and the weights and connections of every
    deformer."""
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    found = {"nodes": sorted(cmds.ls())}
    for deformer in pm.ls(type="TendrixDeformer"):
        found[deformer.name()] = (api.getWeightsUsingInfluenceIndices(deformer),
                                  sorted(cmds.listConnections(deformer.name(), c=True, p=True) or []))
    return found


def _symmetric(api, cmds):
    api.mirrorWeights("body")  # from here on, mirroring changes nothing
    return lambda: api.mirrorWeights("body")


def _sameValues(api, cmds):
    weights = api.getWeightsUsingInfluenceIndices("body")
    return lambda: api.setWeights("body", weights, normalize=False)


def _identical(api, cmds):
    api.copyWeights("body", "twin")  # the twin now has the body's weights
    return lambda: api.copyWeights("body", "twin")


def _pinned(api, cmds):
    cmds.createNode("transform", n="pin")
    return lambda: api.addInfluencesToDeformer("twin", ["pin"])


def _box(api, cmds):
    cmds.polyCylinder(n="box")
    return lambda: api.bindMeshToDeformer("box", ["left_arm"])


def _later(call):
    """A call that needs nothing made first."""
    return lambda api, cmds: (lambda: call(api, cmds))


# (what is set up, giving the call; how many undo steps the call adds)
CALLS = [
    ("setWeights", _later(lambda api, cmds: api.setWeights("body", {0: {1: 0.7}, 3: {0: 0.2}})), 1),
    ("setWeights of the same values", _sameValues, 1),
    ("setWeights of nothing", _later(lambda api, cmds: api.setWeights("body", {})), 1),
    ("setWeights refused", _later(lambda api, cmds: api.setWeights("body", {0: {"nobody": 1.0}})), 0),
    ("copyWeights", _later(lambda api, cmds: api.copyWeights("body", "twin")), 1),
    ("copyWeights onto the same weights", _identical, 1),
    ("copyWeights by same influence", _later(lambda api, cmds: api.copyWeights("body", "twin", "same_influence")), 1),
    ("copyWeights refused", _later(lambda api, cmds: api.copyWeights("body", "twin", "by_name")), 0),
    ("mirrorWeights", _later(lambda api, cmds: api.mirrorWeights("body")), 1),
    ("mirrorWeights of symmetric weights", _symmetric, 1),
    ("mirrorWeights by name", _later(lambda api, cmds: api.mirrorWeights("body", association="equivalent_name")), 1),
    ("mirrorWeights refused", _later(lambda api, cmds: api.mirrorWeights("body", axis="w")), 0),
    ("pruneSmallWeights", _later(lambda api, cmds: api.pruneSmallWeights("body", 0.3)), 1),
    ("pruneSmallWeights of nothing", _later(lambda api, cmds: api.pruneSmallWeights("body", 0.0)), 1),
    ("pruneSmallWeights refused", _later(lambda api, cmds: api.pruneSmallWeights("left_arm")), 0),
    ("weightHammer", _later(lambda api, cmds: api.weightHammer("body", [0, 5])), 1),
    ("weightHammer of no vertex", _later(lambda api, cmds: api.weightHammer("body", [])), 1),
    ("weightHammer refused", _later(lambda api, cmds: api.weightHammer("body", [-1])), 0),
    ("bindMeshToDeformer", _box, 1),
    ("bindMeshToDeformer refused", _later(lambda api, cmds: api.bindMeshToDeformer("body", ["left_arm"])), 0),
    ("addInfluencesToDeformer", _pinned, 1),
    ("addInfluencesToDeformer of none", _later(lambda api, cmds: api.addInfluencesToDeformer("body", [])), 1),
    ("addInfluencesToDeformer refused", _later(lambda api, cmds: api.addInfluencesToDeformer("body", ["left_arm"])),
     0),
    ("removeInfluencesFromDeformer", _later(lambda api, cmds: api.removeInfluencesFromDeformer("body", ["left_arm"])),
     1),
    ("removeInfluencesFromDeformer refused",
     _later(lambda api, cmds: api.removeInfluencesFromDeformer("body", ["left_arm", "right_arm"])), 0),
]


@pytest.mark.parametrize("setUp, steps", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
def test_a_call_is_one_undo_step_and_a_refused_one_none(pair, setUp, steps):
    """An edit made before the call (a locator) must survive the undo of the call."""
    import Tendrixlib.scriptdesk.api as api
    from maya import _host

    cmds = pair
    api.setWeights("body", dict((v, {0: 0.05 + 0.9 * ((v * 7) % 11) / 10.0}) for v in range(12)))
    call = setUp(api, cmds)
    cmds.spaceLocator(n="marker")
    before = state(cmds)
    queued = _host.undo_queue_length()
    if steps:
        call()
    else:
        with pytest.raises(Exception):
            call()
    assert _host.undo_queue_length() == queued + steps
    if steps:
        cmds.undo()
    assert state(cmds) == before
    assert cmds.ls("marker")


@pytest.fixture
def nested(scene):
    """"body" (a cylinder) under "group", with "pin" under body's transform, and "stake"
    beside them; "twin" (a cylinder) bound to "stake"."""
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    cmds.createNode("transform", n="group")
    cmds.polyCylinder(n="body")
    cmds.parent("body", "group")
    cmds.createNode("transform", n="pin", p="body")
    cmds.createNode("transform", n="stake")
    cmds.polyCylinder(n="twin")
    cmds.createNode("transform", n="peg", p="twin")
    api.bindMeshToDeformer("twin", ["stake"])
    return cmds


TWICE = [
    ("bind to its own transform", lambda api: api.bindMeshToDeformer("body", ["stake", "body"]),
     "body cannot be bound: it is the transform of bodyShape, which would follow it twice"),
    ("bind to a transform below it", lambda api: api.bindMeshToDeformer("bodyShape", ["stake", "pin"]),
     "pin cannot be bound: it is below the transform of bodyShape, which would follow it twice"),
    ("bind to a transform above it", lambda api: api.bindMeshToDeformer("body", ["group"]),
     "group cannot be bound: it is above bodyShape, which would follow it twice"),
    ("add its own transform", lambda api: api.addInfluencesToDeformer("twin", ["twin"]),
     "twin cannot be bound: it is the transform of twinShape, which would follow it twice"),
    ("add a transform below it", lambda api: api.addInfluencesToDeformer("twinShape", ["peg"]),
     "peg cannot be bound: it is below the transform of twinShape, which would follow it twice"),
]


@pytest.mark.parametrize("call, message", [c[1:] for c in TWICE], ids=[c[0] for c in TWICE])
def test_an_influence_that_already_moves_the_mesh_is_refused(nested, call, message):
    import Tendrixlib.scriptdesk.api as api
    from maya import _host
    from Tendrixlib.scripts.exceptions import TendrixUnbindableInfluenceError

    before = state(nested)
    queued = _host.undo_queue_length()
    with pytest.raises(TendrixUnbindableInfluenceError) as raised:
        call(api)
    assert str(raised.value) == message
    assert state(nested) == before
    assert _host.undo_queue_length() == queued

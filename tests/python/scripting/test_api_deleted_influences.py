"""A deformer whose influence lost its node: a deleted locator, or a deleted joint socket whose
chain's fields stay connected. Weight calls by name answer for the influences still there and
never match the lost one; calls that need its node refuse with a Tendrix error; removing it by
index, or every lost index at once, gives its weights to the rest as one undo step."""
import pytest

from api_scene import arm, bound, scene  # noqa: F401 (fixtures)


@pytest.fixture(params=["locator", "socket"])
def lost(request, bound, scene):
    """The limb bound to the arm's chain (index 0) and the locator "handle" (index 1), with a
    second cylinder "copy" bound to the same two, a third "spare" bound to the locator "stake"
    and the locator "ctl" bound to nothing; then
    the locator or the socket deleted. Gives (rig, lost index, name of the one left)."""
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    api.addInfluencesToDeformer("limb", ["handle"])
    api.setWeights("limb", dict((v, {0: 0.7, 1: 0.3}) for v in range(bound.mesh.numVertices())))
    cmds.polyCylinder(n="copy", r=0.5, h=10, sx=8, sy=10, ax=(1, 0, 0))
    cmds.setAttr("copy.translateX", 5.0)
    api.bindMeshToDeformer("copy", [bound.socket, "handle"])
    cmds.spaceLocator(n="ctl")
    cmds.spaceLocator(n="stake")
    cmds.polyCylinder(n="spare", r=0.5, h=10, sx=8, sy=10, ax=(1, 0, 0))
    api.bindMeshToDeformer("spare", ["stake"])
    bound.socketName = bound.socket.name()
    if request.param == "locator":
        cmds.delete("handle")
        return bound, 1, bound.socketName
    cmds.delete(bound.socketName)
    return bound, 0, "handle"


def _sumsToOne(weights):
    return all(sum(row.values()) == pytest.approx(1.0) for row in weights.values())


def test_weight_calls_by_name_answer_for_the_influences_left(lost, scene):
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    rig, index, left = lost
    byName = api.getWeightsUsingInfluenceNames("limb")
    assert set(byName[0]) == {left}
    assert byName[0][left] == pytest.approx(0.7 if index == 1 else 0.3)
    assert api.getWeightsUsingInfluenceNames("limb", [0, 1], [left]) == dict((v, {left: byName[v][left]})
                                                                              for v in (0, 1))
    # The lost index is still readable by index.
    assert sorted(api.getWeightsUsingInfluenceIndices("limb")[0]) == [0, 1]
    # What was read by name can be given back.
    api.setWeights("limb", {0: byName[0]}, normalize=False)
    api.setWeights("limb", {0: {left: 0.5}})
    assert _sumsToOne(api.getWeightsUsingInfluenceIndices("limb", [0]))
    for name in ("handle", rig.socketName, "armDeformField"):
        if name != left:
            with pytest.raises(TendrixBadArgumentsError, match="is not a valid influence"):
                api.setWeights("limb", {0: {name: 0.5}})
            with pytest.raises(TendrixBadArgumentsError, match="is not a valid influence"):
                api.getWeightsUsingInfluenceNames("limb", [0], [name])


@pytest.mark.parametrize("call", [
    lambda api: api.mirrorWeights("limb", "y"),
    lambda api: api.mirrorWeights("limb", "y", association="equivalent_name"),
    lambda api: api.copyWeights("spare", "limb", association="closest_influence"),
    lambda api: api.pruneSmallWeights("limb", 0.5),
    lambda api: api.weightHammer("limb", [0, 1, 2]),
    lambda api: api.addInfluencesToDeformer("limb", ["ctl"]),
], ids=["mirrorClosest", "mirrorByName", "copyInto", "prune", "hammer", "add"])
def test_other_weight_calls_work_on_what_is_left(lost, scene, call):
    import Tendrixlib.scriptdesk.api as api

    call(api)
    weights = api.getWeightsUsingInfluenceIndices("limb")
    assert _sumsToOne(weights)


@pytest.mark.parametrize("association", ["closest_influence", "same_influence"])
def test_copying_from_a_lost_influence_is_refused_writing_nothing(lost, scene, association):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixNoCorrespondingInfluenceError

    rig, index, _ = lost
    before = api.getWeightsUsingInfluenceIndices("copy"), _host.undo_queue_length()
    with pytest.raises(TendrixNoCorrespondingInfluenceError,
                       match="has no influence connected at index %d" % index):
        api.copyWeights("limb", "copy", association=association)
    assert (api.getWeightsUsingInfluenceIndices("copy"), _host.undo_queue_length()) == before


@pytest.mark.parametrize("how", ["index", "unconnected"])
def test_removing_the_lost_influence_gives_its_weights_to_the_rest_and_undoes(lost, scene, how):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    rig, index, left = lost
    before = api.getWeightsUsingInfluenceIndices("limb")
    queued = _host.undo_queue_length()
    if how == "index":
        api.removeInfluencesFromDeformer("limb", [index])
    else:
        api.removeInfluencesFromDeformer("limb", [], removeUnconnected=True)
    assert _host.undo_queue_length() == queued + 1
    after = api.getWeightsUsingInfluenceIndices("limb")
    assert all(row == {0: pytest.approx(1.0)} for row in after.values())
    assert set(api.getWeightsUsingInfluenceNames("limb")[0]) == {left}
    cmds.undo()
    assert api.getWeightsUsingInfluenceIndices("limb") == before
    with pytest.raises(Exception, match="has no influence connected"):
        api.TendrixScriptUtils.deformerInfluenceAtIndex(rig.deformer, index)


def test_a_lost_index_out_of_range_or_given_twice_is_refused(lost, scene):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError, TendrixRepeatedInfluenceError

    rig, index, left = lost
    before = api.getWeightsUsingInfluenceIndices("limb"), _host.undo_queue_length()
    with pytest.raises(TendrixBadArgumentsError, match="has no influence 2"):
        api.removeInfluencesFromDeformer("limb", [2])
    with pytest.raises(TendrixRepeatedInfluenceError):
        api.removeInfluencesFromDeformer("limb", [index, index])
    with pytest.raises(TendrixBadArgumentsError, match="must keep at least one influence"):
        api.removeInfluencesFromDeformer("limb", [left], removeUnconnected=True)
    assert (api.getWeightsUsingInfluenceIndices("limb"), _host.undo_queue_length()) == before

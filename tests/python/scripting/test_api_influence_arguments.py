"""One influence given alone to the binding calls, in every form a node takes (a name above all,
which was read letter by letter), stands for a list of one; what is neither a node nor a list of
them is refused naming the argument, with nothing changed and no undo step."""
import pytest

from api_rig import NODE_FORMS
from api_scene import arm, bound, scene  # noqa: F401 (fixtures)


@pytest.fixture
def rig(bound, scene):
    """The arm's "limb" bound to its chain, with "plain" (a transform bound to nothing) and
    "ball" (a mesh bound to nothing) beside it."""
    scene.createNode("transform", n="plain")
    scene.polyCylinder(n="ball")
    return bound


def influenceNames(mesh):
    from Tendrixlib.scripts import TendrixScriptUtils
    deformer = TendrixScriptUtils.meshDeformer(mesh)
    return [node.name() for _, node in sorted(TendrixScriptUtils.connectedInfluences(deformer).items())]


@pytest.mark.parametrize("form", NODE_FORMS, ids=[f.__name__ for f in NODE_FORMS])
def test_one_node_alone_is_added_removed_and_bound_as_a_list_of_one(rig, form):
    import Tendrixlib.scriptdesk.api as api

    api.addInfluencesToDeformer("limb", form(rig.handle))
    assert influenceNames("limb") == ["arm", "handle"]
    api.removeInfluencesFromDeformer("limb", form(rig.handle))
    assert influenceNames("limb") == ["arm"]
    api.bindMeshToDeformer("ball", form(rig.handle))
    assert influenceNames("ball") == ["handle"]


def test_one_index_alone_is_removed(rig):
    import Tendrixlib.scriptdesk.api as api

    api.addInfluencesToDeformer("limb", "handle")
    api.removeInfluencesFromDeformer("limb", 0)
    assert influenceNames("limb") == ["handle"]


def test_one_influence_name_alone_is_read_as_one_name(scene):
    """Influences "ab", "a" and "b": the name "ab" alone reads the weights of "ab", not those of
    "a" and "b"; so does the node alone."""
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    scene.polyCylinder(n="pole", r=0.5, h=6, ax=(1, 0, 0))
    for name, x in (("ab", -2.0), ("a", 0.0), ("b", 2.0)):
        scene.createNode("transform", n=name)
        scene.setAttr(name + ".translateX", x)
    api.bindMeshToDeformer("pole", ["ab", "a", "b"])
    api.setWeights("pole", {0: {"ab": 0.5, "a": 0.25, "b": 0.25}})
    assert api.getWeightsUsingInfluenceNames("pole", [0], "ab") == {0: {"ab": 0.5}}
    assert api.getWeightsUsingInfluenceNames("pole", [0], pm.PyNode("ab")) == {0: {"ab": 0.5}}


def state(cmds):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    found = {"nodes": sorted(cmds.ls())}
    for deformer in pm.ls(type="TendrixDeformer"):
        found[deformer.name()] = (api.getWeightsUsingInfluenceIndices(deformer),
                                  sorted(cmds.listConnections(deformer.name(), c=True, p=True) or []))
    return found


def _mayaNodeError():
    import pymel.core as pm
    return pm.MayaNodeError


# (call, the error, a text its message holds)
REFUSED = [
    ("add a name of no node", lambda api: api.addInfluencesToDeformer("limb", "loc"), _mayaNodeError, "'loc'"),
    ("add None", lambda api: api.addInfluencesToDeformer("limb", None), TypeError, "influences"),
    ("add a number", lambda api: api.addInfluencesToDeformer("limb", 2.5), TypeError, "influences"),
    ("add an index", lambda api: api.addInfluencesToDeformer("limb", 0), TypeError, "influences"),
    ("add an influence it has", lambda api: api.addInfluencesToDeformer("limb", "arm"),
     "TendrixRepeatedInfluenceError", "arm"),
    ("remove a name of no node", lambda api: api.removeInfluencesFromDeformer("limb", "loc"), _mayaNodeError,
     "'loc'"),
    ("remove None", lambda api: api.removeInfluencesFromDeformer("limb", None), TypeError, "influences"),
    ("remove a node that is no influence", lambda api: api.removeInfluencesFromDeformer("limb", "plain"),
     "TendrixBadArgumentsError", "plain is not an influence"),
    ("remove an index out of range", lambda api: api.removeInfluencesFromDeformer("limb", 4),
     "TendrixBadArgumentsError", "no influence 4"),
    ("remove its only influence", lambda api: api.removeInfluencesFromDeformer("limb", "arm"),
     "TendrixBadArgumentsError", "at least one influence"),
    ("bind to a name of no node", lambda api: api.bindMeshToDeformer("ball", "loc"), _mayaNodeError, "'loc'"),
    ("bind to None", lambda api: api.bindMeshToDeformer("ball", None), TypeError, "influences"),
]


@pytest.mark.parametrize("call, error, text", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_a_refused_influence_argument_changes_nothing(rig, scene, call, error, text):
    import Tendrixlib.scriptdesk.api as api
    from maya import _host
    from Tendrixlib.scripts import exceptions

    expected = getattr(exceptions, error) if isinstance(error, str) else error
    if expected is _mayaNodeError:
        expected = _mayaNodeError()
    before = state(scene)
    queued = _host.undo_queue_length()
    with pytest.raises(expected) as raised:
        call(api)
    assert text in str(raised.value)
    assert state(scene) == before
    assert _host.undo_queue_length() == queued

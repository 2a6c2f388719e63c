"""Every refusal of the binding and weight calls of the scripting API, with its error and
message, and nothing written to the scene when a call refuses."""
import pytest

from api_scene import bound, arm, scene  # noqa: F401 (fixtures)


@pytest.fixture
def rig(bound, scene):
    """The bound arm with the locator "handle" added, and beside it: "plain" (a transform bound
    to nothing), "lone" (a chain of one joint), "ball" (a mesh bound to nothing), "spare" (a
    cylinder bound to a transform "stake" alone) and "torso" (a cylinder bound to "right_arm"
    beside both a "left_arm" and an "l_arm")."""
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    api.addInfluencesToDeformer("limb", ["handle"])
    cmds.createNode("transform", n="plain")
    api.createJointSocketAndJoint(jointSocketName="lone")
    cmds.polyCylinder(n="ball")
    cmds.createNode("transform", n="stake")
    cmds.polyCylinder(n="spare")
    api.bindMeshToDeformer("spare", ["stake"])
    for name, x in (("right_arm", -2.0), ("left_arm", 2.0), ("l_arm", 3.0)):
        cmds.createNode("transform", n=name)
        cmds.setAttr(name + ".translateX", x)
    cmds.polyCylinder(n="torso")
    api.bindMeshToDeformer("torso", ["right_arm", "left_arm", "l_arm"])
    bound.names = {
        "limb": bound.deformer.name(),
        "vertices": bound.mesh.numVertices(),
        "loneSpline": api.TendrixScriptUtils.jointSocketSpline("lone").name(),
        "spareVertex": pm.PyNode("spareShape").vtx[0],
    }
    return bound


def sceneState(cmds):
    """What a refused call must leave as it was: the nodes, every deformer's weights, its
    connections and its rigid influences' bind poses."""
    import Tendrixlib.scriptdesk.api as api

    import pymel.core as pm

    state = {"nodes": sorted(cmds.ls())}
    for deformer in pm.ls(type="TendrixDeformer"):
        state[deformer.name()] = (
            api.getWeightsUsingInfluenceIndices(deformer),
            sorted(cmds.listConnections(deformer.name(), c=True, p=True) or []),
            [deformer.influences[i].bindTransformInf.get() for i in deformer.influences.getArrayIndices()])
    return state


def _singular(cmds, api, names):
    cmds.setAttr("handle.scaleY", 0.0)
    api.resetBind("handle")


E = "TendrixBadArgumentsError"
REFUSALS = [
    # (what is called, the error's class name, its message with the scene's names filled in)
    # Binding and influences.
    (lambda c, api, n: api.resetBind("plain"), E,
     "plain is not a joint socket, TendrixSpline, or rigid influence of a TendrixDeformer"),
    (lambda c, api, n: api.resetBind("lone"), E,
     "{loneSpline} is not bound to a TendrixDeformer or TendrixDeformFieldConstraint and does not have a bind "
     "spline."),
    (_singular, E, "handle has a singular matrix and cannot be given a bind pose"),
    (lambda c, api, n: api.bindMeshToDeformer("limb", ["plain"]), "TendrixMeshAlreadyBoundError", None),
    (lambda c, api, n: api.bindMeshToDeformer("plain", ["handle"]), E, None),
    (lambda c, api, n: api.bindMeshToDeformer("ball", ["plain", "plain"]), "TendrixRepeatedInfluenceError", None),
    (lambda c, api, n: api.bindMeshToDeformer("ball", ["plain", "lone"]), "TendrixUnbindableInfluenceError", None),
    (lambda c, api, n: api.bindMeshToDeformer("ball", ["plain", n["limb"]]), "TendrixUnbindableInfluenceError", None),
    (lambda c, api, n: api.bindMeshToDeformer("ball", ["plain", "shoulder"]), "TendrixUnbindableInfluenceError", None),
    (lambda c, api, n: api.bindMeshToDeformer("ball", ["plain", "limbShape"]), "TendrixUnbindableInfluenceError", None),
    (lambda c, api, n: api.addInfluencesToDeformer("limb", ["plain", "arm"]), "TendrixRepeatedInfluenceError", None),
    (lambda c, api, n: api.addInfluencesToDeformer("limb", ["plain", "lone"]), "TendrixUnbindableInfluenceError", None),
    (lambda c, api, n: api.addInfluencesToDeformer("plain", ["lone"]), E, None),
    (lambda c, api, n: api.removeInfluencesFromDeformer("limb", ["handle", "plain"]), E, None),
    (lambda c, api, n: api.removeInfluencesFromDeformer("limb", ["handle", "handle"]), "TendrixRepeatedInfluenceError",
     None),
    # Weight queries.
    (lambda c, api, n: api.getWeightsUsingInfluenceIndices("limb", 5), E, "Vertex indices must be an iterable"),
    (lambda c, api, n: api.getWeightsUsingInfluenceIndices("limb", [0, 1.0]), E,
     "Vertex indices must be integers. Got value 1.0 of <class 'float'>."),
    (lambda c, api, n: api.getWeightsUsingInfluenceIndices("limb", [0, -1]), E, "-1 is not a valid vertex index"),
    (lambda c, api, n: api.getWeightsUsingInfluenceIndices("limb", [0, n["vertices"]]), E,
     "{vertices} is not a valid vertex index"),
    (lambda c, api, n: api.getWeightsUsingInfluenceIndices("limb", None, 1), E, "Influence indices must be an iterable"),
    (lambda c, api, n: api.getWeightsUsingInfluenceIndices("limb", None, ["1"]), E,
     "Influence indices must be integers. Got value 1 of <class 'str'>."),
    (lambda c, api, n: api.getWeightsUsingInfluenceIndices("limb", [0], [2]), E, "2 is not a valid influence index"),
    (lambda c, api, n: api.getWeightsUsingInfluenceNames("limb", (v for v in [0, -1])), E,
     "-1 is not a valid vertex index"),
    (lambda c, api, n: api.getWeightsUsingInfluenceNames("limb", [0], ["plain"]), E, None),
    (lambda c, api, n: api.getWeightsUsingInfluenceIndices("plain"), E, None),
    # Setting weights: every argument is checked before anything is written.
    (lambda c, api, n: api.setWeights("limb", {0: {"arm": 0.5}, 1: {1: 0.5}}), E,
     "All influences must be either indices or names"),
    (lambda c, api, n: api.setWeights("limb", {0: {0: 0.5}, 1: {1.0: 0.5}}), E,
     "All influences must be either indices or names"),
    (lambda c, api, n: api.setWeights("limb", {0: {"arm": 0.5}, 5: {"hand": 1.0}}), E,
     "'hand' is not a valid influence for {limb}"),
    (lambda c, api, n: api.setWeights("limb", {0: {0: 0.5}, 1: {2: 0.5}}), E, "2 is not a valid influence index"),
    (lambda c, api, n: api.setWeights("limb", {0: {0: 0.5}, n["vertices"]: {0: 0.5}}), E,
     "{vertices} is not a valid vertex index"),
    (lambda c, api, n: api.setWeights("limb", {0: {0: 0.5}, "1": {0: 0.5}}), E,
     "Vertex indices must be integers. Got value 1 of <class 'str'>."),
    (lambda c, api, n: api.setWeights("limb", {0: {0: 0.5}, 1: {0: "heavy"}}), "TypeError", None),
    (lambda c, api, n: api.setWeights("limb", {0: {0: 0.5}, 1: {0: float("nan")}}), E, None),
    (lambda c, api, n: api.setWeights("limb", {0: {0: 0.5}, 1: {0: float("inf")}}, normalize=False), E, None),
    (lambda c, api, n: api.setWeights("plain", {}), E, None),
    # Copying and mirroring.
    (lambda c, api, n: api.copyWeights("limb", "limb", "equivalent_name"), E,
     'Invalid association method: "equivalent_name". Valid values: closest_influence, same_influence'),
    (lambda c, api, n: api.mirrorWeights("limb", association="same_influence"), E,
     'Invalid association method: "same_influence". Valid values: closest_influence, equivalent_name'),
    (lambda c, api, n: api.mirrorWeights("limb", association="Closest_Influence"), E,
     'Invalid association method: "Closest_Influence". Valid values: closest_influence, equivalent_name'),
    (lambda c, api, n: api.mirrorWeights("limb", axis="w"), E, 'Invalid axis: "w". Valid values: x, y, z'),
    (lambda c, api, n: api.mirrorWeights("limb", destVertices=[0, n["vertices"]]), E, None),
    (lambda c, api, n: api.mirrorWeights("limb", destVertices=["0"]), E, None),
    (lambda c, api, n: api.copyWeights("plain", "limb"), E, None),
    (lambda c, api, n: api.copyWeights("limb", "ball"), E, None),
    (lambda c, api, n: api.copyWeights("limb", "spare", "same_influence"), "TendrixNoCorrespondingInfluenceError", None),
    (lambda c, api, n: api.copyWeights("limb", "spare", destVertices=[0, 1000]), E, None),
    (lambda c, api, n: api.mirrorWeights("torso", association="equivalent_name"), "TendrixAmbiguousNameAssociationError",
     None),
    # Pruning and smoothing.
    (lambda c, api, n: api.pruneSmallWeights("plain"), E, None),
    (lambda c, api, n: api.pruneSmallWeights("ball"), E, None),
    (lambda c, api, n: api.weightHammer("limb", [0, n["spareVertex"]]), E, None),
    (lambda c, api, n: api.weightHammer("limb", [0, "1"]), E, None),
    (lambda c, api, n: api.weightHammer("limb", [0, 1.5]), E, None),
    (lambda c, api, n: api.weightHammer("limb", [0, n["vertices"]]), E, None),
]


@pytest.mark.parametrize("call, error, message", REFUSALS,
                         ids=["%02d-%s" % (i, case[1]) for i, case in enumerate(REFUSALS)])
def test_a_refused_call_reports_its_error_and_writes_nothing(rig, scene, call, error, message):
    import Tendrixlib.scriptdesk.api as api

    before = sceneState(scene)
    with pytest.raises(Exception) as raised:
        call(scene, api, rig.names)
    assert type(raised.value).__name__ == error
    if message is not None:
        assert str(raised.value) == message.format(**rig.names)
    assert sceneState(scene) == before

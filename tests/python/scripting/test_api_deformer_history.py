"""A mesh's TendrixDeformer is found up the mesh's whole geometry history: a dependency node of
another plug-in, an intermediate shape, or a run of them between the deformer and the mesh hide
it from no call given the mesh, and the deformer still finds its mesh down through them. A mesh
fed by a deformed mesh is not bound by that mesh's deformer."""
import pytest

from api_scene import arm, bound, scene  # noqa: F401 (fixtures)


@pytest.fixture
def relayLoaded(scene, extensions_dir):
    """The scene with the test plug-in of another maker loaded: "meshRelay", a dependency node
    that hands its input mesh on."""
    scene.loadPlugin(str(extensions_dir.parents[2] / "tests" / "python" / "meshrelay.so"))
    return scene


def _relay(cmds, name):
    node = cmds.createNode("meshRelay", n=name)
    return node + ".inMesh", node + ".outMesh"


def _intermediate(cmds, name):
    shape = cmds.createNode("mesh", n=name, p="limb")
    cmds.setAttr(shape + ".intermediateObject", True)
    return shape + ".inMesh", shape + ".outMesh"


# The nodes put between the deformer and the mesh, in the order the geometry passes them.
HISTORIES = [
    ("another plug-in's node", [_relay]),
    ("an intermediate shape", [_intermediate]),
    ("a run of both", [_relay, _intermediate, _relay]),
]


def insert(cmds, makers):
    """Puts new nodes made by the makers between the deformer's output and limbShape."""
    source = cmds.listConnections("limbShape.inMesh", s=True, d=False, plugs=True)[0]
    for k, make in enumerate(makers):
        into, out = make(cmds, "between%d" % (k + 1))
        cmds.connectAttr(source, into)
        source = out
    cmds.connectAttr(source, "limbShape.inMesh", force=True)


@pytest.fixture(params=[h[1] for h in HISTORIES], ids=[h[0] for h in HISTORIES])
def behind(request, bound, relayLoaded):
    """The bound arm with nodes between its deformer and its mesh; the locator "handle" is an
    influence too."""
    import Tendrixlib.scriptdesk.api as api

    api.addInfluencesToDeformer("limb", ["handle"])
    insert(relayLoaded, request.param)
    assert not [n for n in relayLoaded.listConnections("limbShape.inMesh", s=True, d=False)
                if relayLoaded.nodeType(n) == "TendrixDeformer"]
    return bound


def test_the_deformer_and_its_mesh_find_each_other_through_the_history(behind):
    import pymel.core as pm
    from Tendrixlib.scripts import TendrixScriptUtils

    assert TendrixScriptUtils.meshDeformer("limb") == behind.deformer
    assert TendrixScriptUtils.ensureDeformerGivenMeshOrDeformer("limbShape") == behind.deformer
    assert TendrixScriptUtils.getMeshFromShapeTransformOrDeformer(behind.deformer) == pm.PyNode("limbShape")
    assert TendrixScriptUtils.deformerVertexCount(behind.deformer) == behind.mesh.numVertices()


def test_calls_given_the_mesh_reach_the_deformer(behind):
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixMeshAlreadyBoundError

    byDeformer = lambda: api.getWeightsUsingInfluenceIndices(behind.deformer)  # noqa: E731
    assert api.getWeightsUsingInfluenceNames("limb", [0]) == {0: {"arm": 1.0, "handle": 0.0}}

    api.setWeights("limb", {0: {"handle": 0.25}, 1: {"handle": 0.75}})
    assert byDeformer()[0] == pytest.approx({0: 0.75, 1: 0.25})
    assert byDeformer()[1] == pytest.approx({0: 0.25, 1: 0.75})

    before = byDeformer()
    around = behind.mesh.vtx[1].connectedVertices().indices()
    api.weightHammer("limb", [1])
    assert byDeformer()[1] == pytest.approx(dict((i, sum(before[n][i] for n in around) / len(around)) for i in (0, 1)))
    assert byDeformer()[1] != before[1]

    api.pruneSmallWeights("limbShape", 0.3)
    assert byDeformer()[0] == {0: 1.0, 1: 0.0}

    api.removeInfluencesFromDeformer("limb", "handle")
    assert list(api.getWeightsUsingInfluenceNames("limb", [0])[0]) == ["arm"]

    with pytest.raises(TendrixMeshAlreadyBoundError):
        api.bindMeshToDeformer("limb", ["handle"])


def test_a_mesh_fed_by_a_deformed_mesh_is_not_bound_by_its_deformer(bound, relayLoaded):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    cmds = relayLoaded
    cmds.polyCylinder(n="copy", r=0.5, h=10, sx=8, sy=10, ax=(1, 0, 0))
    into, out = _relay(cmds, "follow")
    cmds.connectAttr("limbShape.outMesh", into)
    cmds.connectAttr(out, "copyShape.inMesh", force=True)

    with pytest.raises(TendrixBadArgumentsError, match="copyShape is not bound to a TendrixDeformer"):
        TendrixScriptUtils.meshDeformer("copy")
    # The deformer's mesh is the first one its geometry reaches.
    assert TendrixScriptUtils.getMeshFromShapeTransformOrDeformer(bound.deformer) == pm.PyNode("limbShape")
    copied = api.bindMeshToDeformer("copy", "handle")
    assert copied != bound.deformer
    assert TendrixScriptUtils.meshDeformer("copy") == copied
    assert TendrixScriptUtils.meshDeformer("limb") == bound.deformer

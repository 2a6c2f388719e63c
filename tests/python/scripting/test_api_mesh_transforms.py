"""Every scripting call that takes a mesh, given the transform of a bound mesh: the transform
also holds the deformer's original shape (an intermediate object), which never counts, so
each call finds the one mesh it deforms, on a mesh made without history and on one with."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


def _bound(cmds, history, stacked=False):
    """A cylinder "body" along X bound to "left_arm" and "right_arm", and an identical
    cylinder "twin" bound to the same two, both made with or without history; stacked, each
    then gets a deformer of another type after its TendrixDeformer, as the deformer command
    stacks one."""
    import Tendrixlib.scriptdesk.api as api

    for name, x in (("left_arm", 2.0), ("right_arm", -2.0), ("chest", 0.0)):
        cmds.createNode("transform", n=name)
        cmds.setAttr(name + ".translateX", x)
    for name in ("body", "twin"):
        cmds.polyCylinder(n=name, r=0.5, h=4, sx=6, sy=4, ax=(1, 0, 0), ch=history)
        api.bindMeshToDeformer(name, ["left_arm", "right_arm"])
        if stacked:
            cmds.deformer(name, type="TendrixPSDeformer")


def _weights(api, mesh):
    return api.getWeightsUsingInfluenceIndices(mesh)


# Each call given "body" (the transform), and what it must give or leave behind.
CALLS = [
    ("getMeshFromShapeOrTransform", lambda api: api.getMeshFromShapeOrTransform("body").name() == "bodyShape"),
    ("getMeshFromShapeTransformOrDeformer",
     lambda api: api.getMeshFromShapeTransformOrDeformer("body").name() == "bodyShape"),
    ("meshDeformer", lambda api: api.meshDeformer("body").name() == "tendrixDeformer1"),
    ("ensureDeformerGivenMeshOrDeformer",
     lambda api: api.ensureDeformerGivenMeshOrDeformer("body").name() == "tendrixDeformer1"),
    ("getWeightsUsingInfluenceIndices", lambda api: len(api.getWeightsUsingInfluenceIndices("body")) == 30),
    ("getWeightsUsingInfluenceNames",
     lambda api: set(api.getWeightsUsingInfluenceNames("body", [0])[0]) == {"left_arm", "right_arm"}),
    ("setWeights", lambda api: api.setWeights("body", {0: {0: 0.25, 1: 0.75}}) is None
     and _weights(api, "body")[0] == pytest.approx({0: 0.25, 1: 0.75})),
    ("addInfluencesToDeformer", lambda api: api.addInfluencesToDeformer("body", ["chest"]) is None
     and set(api.getWeightsUsingInfluenceNames("body", [0], ["chest"])[0]) == {"chest"}),
    ("removeInfluencesFromDeformer", lambda api: api.removeInfluencesFromDeformer("body", ["right_arm"]) is None
     and set(_weights(api, "body")[0]) == {0}),
    ("copyWeights", lambda api: api.setWeights("body", {0: {0: 0.25, 1: 0.75}}) is None
     and api.copyWeights("body", "twin", association="same_influence") is None
     and _weights(api, "twin")[0] == pytest.approx({0: 0.25, 1: 0.75})),
    ("mirrorWeights", lambda api: api.mirrorWeights("body") is None),
    ("pruneSmallWeights", lambda api: api.setWeights("body", {0: {0: 0.001, 1: 0.999}}) is None
     and api.pruneSmallWeights("body", 0.01) is None and _weights(api, "body")[0] == pytest.approx({0: 0.0, 1: 1.0})),
    ("weightHammer", lambda api: api.weightHammer("body", [0]) is None),
]


@pytest.mark.parametrize("stacked", [False, True], ids=["last deformer", "another deformer after"])
@pytest.mark.parametrize("history", [False, True], ids=["without history", "with history"])
@pytest.mark.parametrize("name, call", CALLS, ids=[c[0] for c in CALLS])
def test_a_call_given_a_bound_mesh_transform_works_on_its_mesh(scene, history, stacked, name, call):
    import Tendrixlib.scriptdesk.api as api

    _bound(scene, history, stacked)
    if stacked:
        # The mesh is fed by the other deformer; the TendrixDeformer is found up its history.
        assert scene.nodeType(scene.listConnections("bodyShape.inMesh", s=True, d=False)[0]) == "TendrixPSDeformer"
    assert scene.getAttr("bodyShapeOrig.intermediateObject")
    assert call(api), name
    # The original shape is never deformed: it holds the mesh as it was made.
    assert scene.listConnections("bodyShapeOrig.inMesh", s=True, d=False) == (["polyCylinder1"] if history else None)


def test_an_intermediate_shape_is_refused(scene):
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    _bound(scene, False)
    for call in (api.getMeshFromShapeOrTransform, api.meshDeformer, api.getWeightsUsingInfluenceIndices):
        with pytest.raises(TendrixBadArgumentsError, match="bodyShapeOrig is an intermediate shape"):
            call("bodyShapeOrig")

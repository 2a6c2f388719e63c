"""What one setAttr can ask of a rig: a deform-field setting above its work maximum, a weight
for a vertex id past the largest mesh, a weight proxy longer than the mesh. Each is refused
with a message that names it, and the deformed mesh stays as it was."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


@pytest.fixture
def rig(scene):
    """A chain of two bones and a small cylinder bound to it, posed."""
    import Tendrixlib.scriptdesk as td
    from Tendrixlib.scripts import fields

    cmds = scene
    socket, j0 = td.createJointSocketAndJoint(jointSocketName="arm")
    j1, _ = td.createJointInChain(j0, 5)
    td.createJointInChain(j1, 5)
    cmds.polyCylinder(name="limb", radius=0.6, height=10, subdivisionsX=8, subdivisionsY=10, axis=(1, 0, 0))
    cmds.setAttr("limb.translateX", 5)
    deformer = td.bindMeshToDeformer("limb", [socket])
    cmds.setAttr(str(j1) + ".rotateZ", 30)
    current, _, field, bindField = fields.ensureChainFields(socket)
    return str(socket), str(deformer), str(field), str(bindField)


def points():
    import maya.api.OpenMaya as om2
    mesh = om2.MFnMesh(om2.MSelectionList().add("limbShape").getDagPath(0))
    return [tuple(p)[:3] for p in mesh.getPoints(om2.MSpace.kWorld)]


def errors():
    from maya import _host
    return [text for kind, text in _host.message_log() if kind == "error"]


# (attribute, value, maximum); set on the socket, which feeds both fields, or on the fields.
SETTINGS = [
    ("spread", 2147483647, "1000"),
    ("volumeGain", 2147483647, "1000"),
    ("volumeGainSpread", 2147483647, "1000"),
    ("volumeGainThresholdSpread", 1000000, "100"),
    ("radialSamples", 100000, "256"),
    ("deformFieldSubdivisions", 100000, "64"),
    ("longitudinalDensityFactor", 1e9, "100"),
]


@pytest.mark.parametrize("attribute, value, maximum", SETTINGS, ids=[s[0] for s in SETTINGS])
def test_settings_above_their_maximum_are_refused_and_the_mesh_kept(rig, scene, attribute, value, maximum):
    from maya import _host
    from Tendrixlib.scripts import fields

    cmds = scene
    socket, _, field, bindField = rig
    posed = points()
    _host.clear_message_log()
    targets = [socket] if attribute in fields.FIELD_SETTINGS else [field, bindField]
    for target in targets:
        cmds.setAttr("%s.%s" % (target, attribute), value)
    assert points() == posed
    shown = errors()
    assert shown, "no message"
    for text in shown:
        assert ": %s is %d, above its maximum of %s." % (attribute, value, maximum) in text


def test_weights_past_the_largest_mesh_are_refused(rig, scene):
    import pymel.core as pm
    from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer

    cmds = scene
    _, deformer, _, _ = rig
    store = TendrixDeformer.weightStoreForPyNode(pm.PyNode(deformer))
    vertices = len(points())
    posed = points()
    ids = store.vertexIndices()
    for vertex in (16777216, 2147483647):
        cmds.setAttr("%s.artWeightList[%d].artWeights[0]" % (deformer, vertex), 0.5)
        assert "vertex %d" % vertex in errors()[-1]
    assert store.vertexIndices() == ids
    assert len(store.getWeightsForVertices(range(vertices), 1)) == vertices
    assert points() == posed


def test_a_proxy_longer_than_the_mesh_is_refused(rig, scene):
    import pymel.core as pm

    cmds = scene
    _, deformer, _, _ = rig
    vertices = len(points())
    posed = points()
    before = pm.PyNode(deformer).artWeightList.getArrayIndices()
    cmds.setAttr(deformer + ".weightProxyChainIndex", 0)
    cmds.setAttr(deformer + ".weightProxy", vertices, *([1.0] * vertices), type="doubleArray")  # the load
    cmds.setAttr(deformer + ".weightProxy", 200000, *([0.25] * 200000), type="doubleArray")
    assert errors()[-1] == ("Cannot edit weights of %s: weightProxy holds 200000 values, more than the %d vertices "
                            "of its mesh." % (deformer, vertices))
    assert pm.PyNode(deformer).artWeightList.getArrayIndices() == before
    assert points() == posed

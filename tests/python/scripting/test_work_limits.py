"""What one setAttr can ask of a rig: a deform-field setting above its work maximum, settings
over the work budget together, a weight for a vertex id past the largest mesh, a weight proxy
longer than the mesh. Each is refused with a message that names it. A set on the joint socket
is refused when it is set, and changes nothing; what can only be judged when the field is
computed (a setting set on a field itself, a chain that grows over the budget) is refused
there."""
import collections

import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)

Rig = collections.namedtuple("Rig", "socket deformer field bindField wrist")


@pytest.fixture
def rig(scene):
    """A chain of two bones of 5 and a small cylinder bound to it, posed."""
    import Tendrixlib.scriptdesk as td
    from Tendrixlib.scripts import fields

    cmds = scene
    socket, j0 = td.createJointSocketAndJoint(jointSocketName="arm")
    j1, _ = td.createJointInChain(j0, 5)
    j2, _ = td.createJointInChain(j1, 5)
    cmds.polyCylinder(name="limb", radius=0.6, height=10, subdivisionsX=8, subdivisionsY=10, axis=(1, 0, 0))
    cmds.setAttr("limb.translateX", 5)
    deformer = td.bindMeshToDeformer("limb", [socket])
    cmds.setAttr(str(j1) + ".rotateZ", 30)
    current, _, field, bindField = fields.ensureChainFields(socket)
    return Rig(str(socket), str(deformer), str(field), str(bindField), j2)


def points():
    import maya.api.OpenMaya as om2
    mesh = om2.MFnMesh(om2.MSelectionList().add("limbShape").getDagPath(0))
    return [tuple(p)[:3] for p in mesh.getPoints(om2.MSpace.kWorld)]


def errors():
    from maya import _host
    return [text for kind, text in _host.message_log() if kind == "error"]


def settingValues(cmds, rig, attribute):
    """The setting as the socket and both fields hold it."""
    return [cmds.getAttr("%s.%s" % (node, attribute)) for node in (rig.socket, rig.field, rig.bindField)]


def assertRefusedAtSet(cmds, rig, attribute, value):
    """Sets the socket's setting, which must be refused with nothing changed: the value on the
    socket and the fields, the undo queue and the deformed mesh. Returns the message."""
    from maya import _host

    before = settingValues(cmds, rig, attribute), _host.undo_queue_length(), points()
    _host.clear_message_log()
    with pytest.raises(RuntimeError) as refusal:
        cmds.setAttr("%s.%s" % (rig.socket, attribute), value)
    message = str(refusal.value)
    assert message.startswith("Cannot set %s.%s to %.15g: " % (rig.socket, attribute, value)), message
    assert errors() == [message]
    assert (settingValues(cmds, rig, attribute), _host.undo_queue_length(), points()) == before
    return message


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
def test_settings_above_their_maximum_are_refused(rig, scene, attribute, value, maximum):
    from Tendrixlib.scripts import fields

    cmds = scene
    named = ": %s is %d, above its maximum of %s." % (attribute, value, maximum)
    if attribute in fields.FIELD_SETTINGS:
        assert assertRefusedAtSet(cmds, rig, attribute, value).endswith(named)
        return
    # Not a socket setting: set on each field, it is judged when the field is computed.
    for target in (rig.field, rig.bindField):
        cmds.setAttr("%s.%s" % (target, attribute), value)
    points()
    for target in (rig.field, rig.bindField):
        assert "Cannot compute %s%s" % (target, named) in errors()


def test_a_socket_that_feeds_no_field_holds_each_setting_to_its_maximum(scene):
    import Tendrixlib.scriptdesk as td
    from maya import _host

    cmds = scene
    socket, _ = td.createJointSocketAndJoint(jointSocketName="leg")
    for attribute, value, maximum in [("radialSamples", 300, "256"), ("longitudinalDensityFactor", 100.5, "100")]:
        plug = "%s.%s" % (socket, attribute)
        before = cmds.getAttr(plug), _host.undo_queue_length()
        with pytest.raises(RuntimeError, match=r"^Cannot set %s to %s: %s is %s, above its maximum of %s\.$" %
                           (plug, value, attribute, value, maximum)):
            cmds.setAttr(plug, value)
        assert (cmds.getAttr(plug), _host.undo_queue_length()) == before
    cmds.setAttr(str(socket) + ".radialSamples", 256)
    assert cmds.getAttr(str(socket) + ".radialSamples") == 256


# (name, sets on the socket: every one but the last within the work budget on the rig, the last
# over it, what the message names).
OVER_BUDGET = [
    ("radialSamples then density", [("radialSamples", 256), ("longitudinalDensityFactor", 100)],
     ["radialSamples 256", "longitudinalDensityFactor 100 ("]),
    ("density then radialSamples", [("longitudinalDensityFactor", 40), ("radialSamples", 256)],
     ["radialSamples 256", "longitudinalDensityFactor 40 ("]),
    ("density alone", [("longitudinalDensityFactor", 100)], ["radialSamples 8", "longitudinalDensityFactor 100 ("]),
    ("spread", [("longitudinalDensityFactor", 50), ("spread", 1000)],
     ["longitudinalDensityFactor 50 (", "spread 1000"]),
    ("volume gain", [("volumeGain", 1000), ("volumeGainSpread", 1000), ("longitudinalDensityFactor", 40)],
     ["longitudinalDensityFactor 40 (", "volumeGain 1000"]),
    ("subdivisions", [("radialSamples", 64), ("deformFieldSubdivisions", 64)],
     ["radialSamples 64", "deformFieldSubdivisions 64"]),
    ("small radius", [("radius", 0.001)], ["(5120 cross sections)"]),
]


@pytest.mark.parametrize("sets, named", [(s, n) for _, s, n in OVER_BUDGET], ids=[o[0] for o in OVER_BUDGET])
def test_settings_over_the_work_budget_together_are_refused_when_set(rig, scene, sets, named):
    from maya import _host

    cmds = scene
    *within, (attribute, value) = sets
    for taken, amount in within:
        queued = _host.undo_queue_length()
        cmds.setAttr("%s.%s" % (rig.socket, taken), amount)
        assert settingValues(cmds, rig, taken) == [pytest.approx(amount)] * 3
        assert _host.undo_queue_length() == queued + 1
    message = assertRefusedAtSet(cmds, rig, attribute, value)
    for setting in named:
        assert setting in message, message
    assert " ask for about " in message and message.endswith(", above the budget of 1 s of one evaluation."), message
    # The chain still evaluates as it did: nothing was refused when it was computed.
    points()
    assert errors() == [message]


def test_settings_within_the_work_budget_are_taken_and_undone(rig, scene):
    from maya import _host

    cmds = scene
    posed = points()
    queued = _host.undo_queue_length()
    _host.clear_message_log()
    cmds.setAttr(rig.socket + ".radialSamples", 64)
    cmds.setAttr(rig.socket + ".longitudinalDensityFactor", 4)
    assert settingValues(cmds, rig, "radialSamples") == [64] * 3
    assert settingValues(cmds, rig, "longitudinalDensityFactor") == [4.0] * 3
    assert _host.undo_queue_length() == queued + 2
    denser = points()
    assert denser != posed and not errors()
    cmds.undo()
    cmds.undo()
    assert settingValues(cmds, rig, "radialSamples") == [8] * 3
    assert points() == posed


def test_a_chain_grown_over_the_budget_is_refused_when_computed(rig, scene):
    """The budget is judged again when the fields are computed: a chain made longer after its
    settings were taken is refused there, naming the settings. A setting lowered toward the
    budget is taken even while the chain is still over it, and undone again."""
    import Tendrixlib.scriptdesk as td
    from maya import _host

    cmds = scene
    cmds.setAttr(rig.socket + ".radialSamples", 64)
    cmds.setAttr(rig.socket + ".longitudinalDensityFactor", 8)
    points()
    _host.clear_message_log()
    td.createJointInChain(rig.wrist, 10)
    points()
    refused = "Cannot compute %s: radialSamples 64 and longitudinalDensityFactor 8 (" % rig.bindField
    assert any(text.startswith(refused) for text in errors()), errors()

    assertRefusedAtSet(cmds, rig, "radialSamples", 128)
    queued = _host.undo_queue_length()
    cmds.setAttr(rig.socket + ".radialSamples", 56)
    assert settingValues(cmds, rig, "radialSamples") == [56] * 3
    cmds.undo()
    assert settingValues(cmds, rig, "radialSamples") == [64] * 3
    cmds.redo()
    assert _host.undo_queue_length() == queued + 1

    # Lowered within the budget, the chain's fields are built again.
    cmds.setAttr(rig.socket + ".longitudinalDensityFactor", 2)
    _host.clear_message_log()
    points()
    assert not errors()


def test_weights_past_the_largest_mesh_are_refused(rig, scene):
    import pymel.core as pm
    from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer

    cmds = scene
    deformer = rig.deformer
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
    deformer = rig.deformer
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

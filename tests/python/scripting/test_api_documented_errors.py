"""Refusals that the scripting API's documentation promises, each with its documented error: a
weight given as text, a joint orient that is no Euler rotation, destination vertices given as
text, and a name that matches no node, wherever a call takes a node. A refused call leaves the
scene (nodes, connections, world matrices, weights) as it was and no undo step."""
import pytest

from api_scene import arm, bound, scene  # noqa: F401 (fixtures)
from test_api_undo_steps import rig  # noqa: F401 (the fixture)
from test_api_undo_steps import sceneState as _nodesAndWeights


def sceneState():
    """The nodes, connections, world matrices, override blends and weights, and every mesh's
    world points."""
    import pymel.core as pm
    from Tendrixlib.scripts import TendrixScriptUtils

    points = dict((m.name(), [tuple(round(c, 6) for c in p) for p in TendrixScriptUtils.meshWorldPoints(m)])
                  for m in pm.ls(type="mesh"))
    return _nodesAndWeights(), points


def _quaternion(kind):
    import pymel.core as pm
    import maya.api.OpenMaya as om2
    return {"pymel": pm.dt.Quaternion(), "api2": om2.MQuaternion()}[kind]


E = "TendrixBadArgumentsError"
# (id, the call (maya.cmds, the API module, the rig), the error's class name, a text of its message)
REFUSALS = [
    ("weightAsText", lambda c, api, r: api.setWeights("limb", {0: {0: 0.25}, 1: {0: "0.5"}}), "TypeError",
     "'0.5'"),
    ("weightAsBytes", lambda c, api, r: api.setWeights("limb", {0: {"handle": b"0.75"}}), "TypeError", "b'0.75'"),
    ("weightAsTextUnnormalized", lambda c, api, r: api.setWeights("limb", {0: {1: "1"}}, normalize=False),
     "TypeError", "'1'"),
    ("orientAsQuaternion", lambda c, api, r: api.createJointInChain("t0", 4, _quaternion("pymel")), E,
     "is not a valid joint orient"),
    ("orientAsApiQuaternion", lambda c, api, r: api.createJointInChain("t0", 4, _quaternion("api2")), E,
     "is not a valid joint orient"),
    ("orientOfFourNumbers", lambda c, api, r: api.createJointInChain("t0", 4, (0, 0, 0, 1)), E,
     "is not a valid joint orient"),
    ("socketRotationAsApiQuaternion",
     lambda c, api, r: api.createJointSocketAndJoint(rotation=_quaternion("api2"), jointSocketName="neck"), E,
     "Could not set joint socket rotation"),
    ("queryTextVertices", lambda c, api, r: api.getWeightsUsingInfluenceIndices("limb", "12"), E,
     "Got value 12 of <class 'str'>"),
    ("queryTextInfluences", lambda c, api, r: api.getWeightsUsingInfluenceIndices("limb", None, "01"), E,
     "Got value 01 of <class 'str'>"),
    ("queryByNameTextVertices", lambda c, api, r: api.getWeightsUsingInfluenceNames("limb", "12"), E,
     "Got value 12 of <class 'str'>"),
    ("copyToTextVertices", lambda c, api, r: api.copyWeights("limb", "ball", destVertices="12"), E, "'12'"),
    ("mirrorTextVertices", lambda c, api, r: api.mirrorWeights("limb", destVertices="limbShape.vtx[3]"), E,
     "'limbShape.vtx[3]'"),
]


@pytest.mark.parametrize("call, error, text", [c[1:] for c in REFUSALS], ids=[c[0] for c in REFUSALS])
def test_a_documented_refusal_changes_nothing_and_leaves_no_undo_step(rig, scene, call, error, text):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    before = sceneState()
    length = _host.undo_queue_length()
    with pytest.raises(Exception) as raised:
        call(scene, api, rig)
    assert type(raised.value).__name__ == error
    assert text in str(raised.value)
    assert _host.undo_queue_length() == length
    assert sceneState() == before


# (the function, its arguments with "nosuch" where a node goes); every node argument of every
# call that takes one.
UNKNOWN = [
    ("createJointSocketAndJoint", lambda api: api.createJointSocketAndJoint(parent="nosuch")),
    ("createJointInChain", lambda api: api.createJointInChain("nosuch")),
    ("deleteJointInChain", lambda api: api.deleteJointInChain("nosuch")),
    ("createBoneCV", lambda api: api.createBoneCV("nosuch")),
    ("deleteBoneCV", lambda api: api.deleteBoneCV("nosuch")),
    ("duplicateJointChain", lambda api: api.duplicateJointChain("nosuch")),
    ("createDeformFieldConstraint", lambda api: api.createDeformFieldConstraint("nosuch", "ikA")),
    ("createDeformFieldConstraint", lambda api: api.createDeformFieldConstraint("arm", "nosuch")),
    ("createSplineConstraint", lambda api: api.createSplineConstraint("nosuch", "ikA")),
    ("createSplineConstraint", lambda api: api.createSplineConstraint("arm", "nosuch")),
    ("createIKSystem", lambda api: api.createIKSystem("ikA", "nosuch", "ikC")),
    ("createIKSystem", lambda api: api.createIKSystem("ikA", "ikB", "ikC", ikHandle="nosuch")),
    ("createIKSystem", lambda api: api.createIKSystem("ikA", "ikB", "ikC", poleVector="nosuch")),
    ("deleteIKSystem", lambda api: api.deleteIKSystem("nosuch")),
    ("createAimHandle", lambda api: api.createAimHandle("nosuch")),
    ("deleteAimHandle", lambda api: api.deleteAimHandle("nosuch")),
    ("createOrient", lambda api: api.createOrient("nosuch", "elbow")),
    ("createOrient", lambda api: api.createOrient("stake", "nosuch")),
    ("deleteOrient", lambda api: api.deleteOrient("nosuch")),
    ("bindMeshToDeformer", lambda api: api.bindMeshToDeformer("nosuch", ["stake"])),
    ("bindMeshToDeformer", lambda api: api.bindMeshToDeformer("twin", ["stake", "nosuch"])),
    ("resetBind", lambda api: api.resetBind("nosuch")),
    ("addInfluencesToDeformer", lambda api: api.addInfluencesToDeformer("nosuch", ["stake"])),
    ("addInfluencesToDeformer", lambda api: api.addInfluencesToDeformer("limb", ["stake", "nosuch"])),
    ("removeInfluencesFromDeformer", lambda api: api.removeInfluencesFromDeformer("nosuch", ["handle"])),
    ("removeInfluencesFromDeformer", lambda api: api.removeInfluencesFromDeformer("limb", ["handle", "nosuch"])),
    ("getWeightsUsingInfluenceIndices", lambda api: api.getWeightsUsingInfluenceIndices("nosuch")),
    ("getWeightsUsingInfluenceNames", lambda api: api.getWeightsUsingInfluenceNames("nosuch")),
    ("setWeights", lambda api: api.setWeights("nosuch", {0: {0: 1.0}})),
    ("copyWeights", lambda api: api.copyWeights("nosuch", "limb")),
    ("copyWeights", lambda api: api.copyWeights("limb", "nosuch")),
    ("mirrorWeights", lambda api: api.mirrorWeights("nosuch")),
    ("pruneSmallWeights", lambda api: api.pruneSmallWeights("nosuch")),
    ("weightHammer", lambda api: api.weightHammer("nosuch", [0])),
]


@pytest.mark.parametrize("name, call", UNKNOWN, ids=["%s-%d" % (c[0], i) for i, c in enumerate(UNKNOWN)])
def test_a_name_of_no_node_raises_the_documented_MayaNodeError(rig, scene, name, call):
    from maya import _host
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    assert "pymel.core.MayaNodeError:" in getattr(api, name).__doc__
    before = sceneState()
    length = _host.undo_queue_length()
    with pytest.raises(pm.MayaNodeError) as raised:
        call(api)
    assert "nosuch" in str(raised.value)
    assert _host.undo_queue_length() == length
    assert sceneState() == before


def test_every_call_that_takes_a_node_is_in_the_table():
    import Tendrixlib.scriptdesk as package
    public = set(n for n in dir(package) if not n.startswith("_") and callable(getattr(package, n)))
    assert set(name for name, _ in UNKNOWN) == public


@pytest.mark.parametrize("order", ["XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"])
def test_an_euler_rotation_in_any_rotate_order_is_taken_as_a_joint_orient(rig, scene, order):
    """The refusal of quaternions takes no Euler rotation along: each order is set as given."""
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    orient = pm.dt.EulerRotation(10, 20, 30, unit="degrees", order=order)
    _, bone = api.createJointInChain("t2", 4, orient)
    assert list(bone.nextJointOrient.get()) == pytest.approx([10, 20, 30])

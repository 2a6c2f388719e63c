"""Every public function of the scripting API against the undo queue: a call that succeeds is
one undo step (even one that changes nothing), whose undo gives the scene back as it was with
no error on the way, and a refused call leaves no step at all. The weight queries change
nothing and leave no step."""
import pytest

from api_scene import arm, bound  # noqa: F401 (fixtures)
from api_scene import scene  # noqa: F401 (the fixture)


@pytest.fixture
def rig(bound, scene):
    """The bound arm (shoulder, elbow, wrist; the limb bound to the chain and the locator
    "handle") with: an aim handle on the elbow, an orient of the wrist driven by "plain"; a
    chain "tail" of three joints with a bone CV, not bound; "ball", a cylinder bound to
    "stake", and "twin", one bound to nothing; nested transforms ikA > ikB > ikC for a new IK system and pA > pB > pC with one."""
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    api.addInfluencesToDeformer("limb", ["handle"])
    for name in ("plain", "stake"):
        cmds.createNode("transform", n=name)
    cmds.setAttr("stake.translateX", 3.0)
    cmds.polyCylinder(n="ball")
    api.bindMeshToDeformer("ball", ["stake"])
    cmds.polyCylinder(n="twin")
    bound.aimHandle = api.createAimHandle("elbow")[0]
    api.createOrient("plain", "wrist")
    tail, first = api.createJointSocketAndJoint(translation=(0, -5, 0), jointSocketName="tail", jointName="t0")
    second = api.createJointInChain(first, 2.0, jointName="t1")[0]
    api.createJointInChain(second, 2.0, jointName="t2")
    bound.boneCV = api.createBoneCV(first)
    for prefix in ("ik", "p"):
        parent = None
        for name, place in (("A", (0, 8, 0)), ("B", (3, 1, 0)), ("C", (3, -1, 0))):
            node = cmds.createNode("transform", n=prefix + name, **({"parent": parent} if parent else {}))
            cmds.setAttr(node + ".translate", *place)
            parent = node
    bound.ikHandle = api.createIKSystem("pA", "pB", "pC")[0]
    return bound


def sceneState():
    """The nodes, every connection, every transform's world matrix, the override blends and
    every deformer's weights."""
    from maya import cmds
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    nodes = sorted(cmds.ls())
    links = []
    for node in nodes:
        flat = cmds.listConnections(node, source=True, destination=False, plugs=True, connections=True) or []
        links.extend(zip(flat[0::2], flat[1::2]))
    matrices = dict((t, [round(v, 5) for v in cmds.xform(t, query=True, worldSpace=True, matrix=True)])
                    for t in cmds.ls(type="transform"))
    blends = dict((n, cmds.getAttr(n + ".overrideBlend")) for n in cmds.ls(type=["TendrixJoint", "TendrixBone"]))
    weights = dict((d.name(), api.getWeightsUsingInfluenceIndices(d)) for d in pm.ls(type="TendrixDeformer"))
    return nodes, sorted(links), matrices, blends, weights


# (function, a call that succeeds, a call the function refuses); each takes maya.cmds, the API
# module and the rig.
CALLS = [
    ("createJointSocketAndJoint",
     lambda c, api, r: api.createJointSocketAndJoint((1, 2, 3), jointSocketName="neck"),
     lambda c, api, r: api.createJointSocketAndJoint(jointName="a b")),
    ("createJointInChain",
     lambda c, api, r: api.createJointInChain("t0", 1.5, (0, 0, 10), "t9", "tb9"),
     lambda c, api, r: api.createJointInChain("t0", float("nan"))),
    ("deleteJointInChain", lambda c, api, r: api.deleteJointInChain("t1"),
     lambda c, api, r: api.deleteJointInChain("tail")),
    ("createBoneCV", lambda c, api, r: api.createBoneCV("t1"), lambda c, api, r: api.createBoneCV("t2")),
    ("deleteBoneCV", lambda c, api, r: api.deleteBoneCV(r.boneCV), lambda c, api, r: api.deleteBoneCV("t0")),
    ("duplicateJointChain", lambda c, api, r: api.duplicateJointChain("tail"),
     lambda c, api, r: api.duplicateJointChain("t0")),
    ("createDeformFieldConstraint", lambda c, api, r: api.createDeformFieldConstraint("arm", "ikA"),
     lambda c, api, r: api.createDeformFieldConstraint("shoulder", "ikA")),
    ("createSplineConstraint", lambda c, api, r: api.createSplineConstraint("arm", "ikA"),
     lambda c, api, r: api.createSplineConstraint("arm", "limbShape")),
    ("createIKSystem", lambda c, api, r: api.createIKSystem("ikA", "ikB", "ikC"),
     lambda c, api, r: api.createIKSystem("ikB", "ikA", "ikC")),
    ("deleteIKSystem", lambda c, api, r: api.deleteIKSystem(r.ikHandle),
     lambda c, api, r: api.deleteIKSystem("ikA")),
    ("createAimHandle", lambda c, api, r: api.createAimHandle("wrist", True),
     lambda c, api, r: api.createAimHandle("shoulder")),
    ("deleteAimHandle", lambda c, api, r: api.deleteAimHandle(r.aimHandle),
     lambda c, api, r: api.deleteAimHandle("handle")),
    ("createOrient", lambda c, api, r: api.createOrient("stake", "elbow"),
     lambda c, api, r: api.createOrient("elbow", "elbow")),
    ("deleteOrient", lambda c, api, r: api.deleteOrient("wrist"), lambda c, api, r: api.deleteOrient("elbow")),
    ("bindMeshToDeformer", lambda c, api, r: api.bindMeshToDeformer("twin", ["tail", "arm"]),
     lambda c, api, r: api.bindMeshToDeformer("limb", ["stake"])),
    ("resetBind", lambda c, api, r: api.resetBind("arm"), lambda c, api, r: api.resetBind("plain")),
    ("addInfluencesToDeformer", lambda c, api, r: api.addInfluencesToDeformer("limb", ["stake"]),
     lambda c, api, r: api.addInfluencesToDeformer("limb", ["stake", "stake"])),
    ("removeInfluencesFromDeformer", lambda c, api, r: api.removeInfluencesFromDeformer("limb", ["handle"]),
     lambda c, api, r: api.removeInfluencesFromDeformer("limb", ["plain"])),
    ("getWeightsUsingInfluenceIndices", lambda c, api, r: api.getWeightsUsingInfluenceIndices("limb"),
     lambda c, api, r: api.getWeightsUsingInfluenceIndices("limb", [-1])),
    ("getWeightsUsingInfluenceNames", lambda c, api, r: api.getWeightsUsingInfluenceNames("limb"),
     lambda c, api, r: api.getWeightsUsingInfluenceNames("limb", None, ["plain"])),
    ("setWeights", lambda c, api, r: api.setWeights("limb", {0: {1: 1.0}, 1: {0: 0.25}}),
     lambda c, api, r: api.setWeights("limb", {0: {0: float("inf")}})),
    ("copyWeights", lambda c, api, r: api.copyWeights("limb", "ball"),
     lambda c, api, r: api.copyWeights("limb", "ball", "equivalent_name")),
    ("mirrorWeights", lambda c, api, r: api.mirrorWeights("limb", "y"),
     lambda c, api, r: api.mirrorWeights("limb", "w")),
    ("pruneSmallWeights", lambda c, api, r: api.pruneSmallWeights("limb", 0.3),
     lambda c, api, r: api.pruneSmallWeights("plain")),
    ("weightHammer", lambda c, api, r: api.weightHammer("limb", [0, 1, 2]),
     lambda c, api, r: api.weightHammer("limb", [-1])),
]

# Calls that succeed and change nothing: still one undo step.
NO_CHANGE = [
    ("setWeights", lambda c, api, r: api.setWeights("limb", {})),
    ("pruneSmallWeights", lambda c, api, r: api.pruneSmallWeights("limb", 0.0)),
    ("weightHammer", lambda c, api, r: api.weightHammer("limb", [])),
    ("copyWeights", lambda c, api, r: api.copyWeights("limb", "ball", destVertices=[])),
    ("mirrorWeights", lambda c, api, r: api.mirrorWeights("limb", destVertices=[])),
]

QUERIES = ("getWeightsUsingInfluenceIndices", "getWeightsUsingInfluenceNames")


def test_the_table_names_every_public_function():
    import Tendrixlib.scriptdesk as package
    public = [n for n in dir(package) if not n.startswith("_") and callable(getattr(package, n))]
    assert sorted(public) == sorted(name for name, _, _ in CALLS)


def _errorsDuring(call):
    from maya import _host
    _host.clear_message_log()
    call()
    return [text for kind, text in _host.message_log() if kind == "error"]


@pytest.mark.parametrize("name, call", [(n, s) for n, s, _ in CALLS] + NO_CHANGE,
                         ids=[n for n, _, _ in CALLS] + ["%s-no-change" % n for n, _ in NO_CHANGE])
def test_a_call_that_succeeds_is_one_undo_step(rig, scene, name, call):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    before = sceneState()
    length = _host.undo_queue_length()
    call(scene, api, rig)
    assert _host.undo_queue_length() == length + (0 if name in QUERIES else 1)
    if name in QUERIES:
        assert sceneState() == before
        return
    after = sceneState()
    assert _errorsDuring(scene.undo) == []
    assert sceneState() == before
    assert _errorsDuring(scene.redo) == []
    assert sceneState() == after


@pytest.mark.parametrize("name, call", [(n, r) for n, _, r in CALLS], ids=[n for n, _, _ in CALLS])
def test_a_refused_call_leaves_no_undo_step(rig, scene, name, call):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    before = sceneState()
    length = _host.undo_queue_length()
    with pytest.raises(Exception):
        call(scene, api, rig)
    assert _host.undo_queue_length() == length
    assert sceneState() == before

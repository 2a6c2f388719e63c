"""An original chain and its copy in one scene: the copy made by duplicateJointChain keeps the
inner names of the original (as the host's duplicate does), with a chain below its wrist, and
one mesh bound to all four chains. Every call works on each, given by name (the name the API
hands back) or by node; a name that several nodes share is refused as ambiguous."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


class Rig(object):
    """"arm" (shoulder, elbow, wrist along +X) with "finger" (knuckle, tip) below its wrist; its
    copy below the world, moved up 4 in y; the cylinder "body" bound to the four chains."""

    def __init__(self, cmds):
        import pymel.core as pm
        import Tendrixlib.scriptdesk.api as api

        socket, shoulder = api.createJointSocketAndJoint(jointSocketName="arm", jointName="shoulder")
        elbow, _ = api.createJointInChain(shoulder, 5, jointName="elbow", boneName="upper")
        wrist, _ = api.createJointInChain(elbow, 5, jointName="wrist", boneName="fore")
        finger, knuckle = api.createJointSocketAndJoint(translation=(10, 0, 0), parent=wrist,
                                                        jointSocketName="finger", jointName="knuckle")
        api.createJointInChain(knuckle, 2, jointName="tip", boneName="phalanx")
        cmds.setAttr("upper.nextJointOrient", 0, 0, 20)
        copy = api.duplicateJointChain(socket)
        copy.translateY.set(4)
        cmds.polyCylinder(n="body", r=1, h=14, sx=8, sy=14, ax=(1, 0, 0))
        cmds.setAttr("body.translate", 6, 2, 0)
        self.original = dict(socket=socket, finger=finger)
        self.copy = dict(socket=copy, finger=pm.PyNode(cmds.listRelatives(str(copy), ad=True, fullPath=True,
                                                                          type="TendrixJointSocket")[0]))
        for chain in (self.original, self.copy):
            for key, path in (("shoulder", "shoulder"), ("elbow", "shoulder|upper|elbow"),
                              ("wrist", "shoulder|upper|elbow|fore|wrist"), ("upper", "shoulder|upper")):
                chain[key] = pm.PyNode("%s|%s" % (chain["socket"].longName(), path))
            chain["knuckle"] = pm.PyNode(chain["finger"].longName() + "|knuckle")
        self.deformer = api.bindMeshToDeformer(
            "body", [self.original["socket"], self.original["finger"], self.copy["socket"], self.copy["finger"]])


@pytest.fixture
def rig(scene):
    return Rig(scene)


def _given(node, form):
    return node if form == "node" else node.name()


@pytest.fixture(params=["original", "copy"])
def chain(request, rig):
    return getattr(rig, request.param)


FORMS = ["name", "node"]


def test_the_copy_shares_the_inner_names(rig):
    from maya import cmds
    assert len(cmds.ls("finger")) == 2 and len(cmds.ls("wrist")) == 2
    assert rig.original["finger"].name() != rig.copy["finger"].name()


@pytest.mark.parametrize("form", FORMS)
def test_weights_by_name_come_back_under_names_that_can_be_given_back(rig, chain, form):
    import Tendrixlib.scriptdesk.api as api

    weights = api.getWeightsUsingInfluenceNames("body")
    names = sorted(weights[0])
    assert len(names) == 4 and chain["finger"].name() in names
    api.setWeights("body", weights, normalize=False)
    assert api.getWeightsUsingInfluenceNames("body") == weights
    finger = _given(chain["finger"], form)
    read = api.getWeightsUsingInfluenceNames("body", [0, 1], [finger.name() if form == "node" else finger])
    api.setWeights("body", read)
    api.setWeights("body", {3: {chain["finger"].name(): 0.5}})
    assert api.getWeightsUsingInfluenceNames("body", [3])[3][chain["finger"].name()] == pytest.approx(0.5)


def test_a_shared_name_is_refused_as_ambiguous(rig):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixAmbiguousNameError

    before = api.getWeightsUsingInfluenceIndices("body"), _host.undo_queue_length()
    message = "'finger' is ambiguous: it matches %s, %s; give a unique path" % (
        rig.original["finger"].longName(), rig.copy["finger"].longName())
    with pytest.raises(TendrixAmbiguousNameError) as caught:
        api.setWeights("body", {0: {"finger": 0.5}})
    assert str(caught.value) == message
    with pytest.raises(TendrixAmbiguousNameError) as caught:
        api.getWeightsUsingInfluenceNames("body", [0], ["finger"])
    assert str(caught.value) == message
    assert (api.getWeightsUsingInfluenceIndices("body"), _host.undo_queue_length()) == before


@pytest.mark.parametrize("call", [
    lambda api: api.createJointInChain("wrist"),
    lambda api: api.deleteJointInChain("elbow"),
    lambda api: api.createSplineConstraint("finger", "rider"),
    lambda api: api.removeInfluencesFromDeformer("body", ["finger"]),
    lambda api: api.resetBind("finger"),
    lambda api: api.createIKSystem("shoulder", "elbow", "wrist"),
], ids=["createJoint", "deleteJoint", "constraint", "remove", "resetBind", "ik"])
def test_a_shared_name_given_as_a_node_is_refused_leaving_nothing(rig, scene, call):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixAmbiguousNameError

    cmds = scene
    cmds.spaceLocator(n="rider")
    before = sorted(cmds.ls()), api.getWeightsUsingInfluenceIndices("body"), _host.undo_queue_length()
    with pytest.raises(TendrixAmbiguousNameError, match="^'[a-z]+' is ambiguous: it matches "):
        call(api)
    assert (sorted(cmds.ls()), api.getWeightsUsingInfluenceIndices("body"), _host.undo_queue_length()) == before


WEIGHT_CALLS = [
    ("resetBind", lambda api, c, f: api.resetBind(_given(c["finger"], f))),
    ("removeAndAdd", lambda api, c, f: (api.removeInfluencesFromDeformer("body", [_given(c["finger"], f)]),
                                        api.addInfluencesToDeformer("body", [_given(c["finger"], f)]))),
    ("mirrorByName", lambda api, c, f: api.mirrorWeights("body", "y", association="equivalent_name")),
    ("mirrorClosest", lambda api, c, f: api.mirrorWeights("body", "y")),
    ("prune", lambda api, c, f: api.pruneSmallWeights("body", 0.2)),
    ("hammer", lambda api, c, f: api.weightHammer("body", [0, 5])),
]

RIG_CALLS = [
    ("splineConstraint", lambda api, c, f: api.createSplineConstraint(_given(c["finger"], f),
                                                                       _locator(c, "rider"))),
    ("fieldConstraint", lambda api, c, f: api.createDeformFieldConstraint(_given(c["socket"], f),
                                                                           _locator(c, "rider"))),
    ("ik", lambda api, c, f: api.deleteIKSystem(api.createIKSystem(*[_given(c[k], f) for k in
                                                                      ("shoulder", "elbow", "wrist")])[0])),
    ("aim", lambda api, c, f: api.deleteAimHandle(api.createAimHandle(_given(c["wrist"], f), upVector=True)[0])),
    ("orient", lambda api, c, f: (api.createOrient(_locator(c, "driver"), _given(c["knuckle"], f)),
                                  api.deleteOrient(_given(c["knuckle"], f)))),
    ("createJoint", lambda api, c, f: api.createJointInChain(_given(c["wrist"], f), 1)),
    ("createJointMid", lambda api, c, f: api.createJointInChain(_given(c["shoulder"], f), 1)),
    ("deleteJoint", lambda api, c, f: api.deleteJointInChain(_given(c["elbow"], f))),
    ("boneCV", lambda api, c, f: api.deleteBoneCV(api.createBoneCV(_given(c["elbow"], f)))),
    ("duplicate", lambda api, c, f: api.duplicateJointChain(_given(c["socket"], f))),
]


def _locator(chain, name):
    from maya import cmds
    locator = cmds.spaceLocator(n=name)[0]
    cmds.xform(locator, ws=True, t=cmds.xform(chain["elbow"].name(), q=True, ws=True, t=True))
    return locator


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("call", [c[1] for c in WEIGHT_CALLS + RIG_CALLS], ids=[c[0] for c in WEIGHT_CALLS + RIG_CALLS])
def test_every_call_works_on_the_original_and_on_the_copy(rig, chain, scene, call, form):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    other = rig.copy if chain is rig.original else rig.original
    otherSpline = api.conn.jointSocketSpline(other["socket"]).name()
    _host.clear_message_log()
    call(api, chain, form)
    weights = api.getWeightsUsingInfluenceIndices("body")
    assert all(sum(row.values()) == pytest.approx(1.0) for row in weights.values())
    # The other chain kept its own spline, and everything evaluates with nothing printed.
    assert api.conn.jointSocketSpline(other["socket"]).name() == otherSpline
    cmds.setAttr(chain["shoulder"].name() + ".rotateZ", 10)
    api.TendrixScriptUtils.meshWorldPoints(api.getMeshFromShapeOrTransform("body"))
    assert [t for k, t in _host.message_log() if k == "error"] == []

"""A locked plug that a scripting call would set or connect: the call is refused with
TendrixLockedPlugError naming the plug before it makes anything, so the scene, the weights and
the undo queue stay as they were."""
import pytest

from api_scene import arm, bound, scene  # noqa: F401 (fixtures)


@pytest.fixture
def rig(bound, scene):
    """The bound arm, its elbow bent, the locator "handle" added as an influence, a locator
    "ctl" beside the arm and an unbound cylinder "skin"."""
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    bound.bendElbow(30)
    api.addInfluencesToDeformer("limb", ["handle"])
    cmds.spaceLocator(n="ctl")
    cmds.setAttr("ctl.translate", 4, 1, 0)
    cmds.polyCylinder(n="skin", r=0.5, h=10, sx=6, sy=4, ax=(1, 0, 0))
    return bound


def _boneCV(rig):
    import Tendrixlib.scriptdesk.api as api
    rig.boneCV = api.createBoneCV(rig.shoulder)


def _aim(rig):
    import Tendrixlib.scriptdesk.api as api
    rig.aimHandle, _ = api.createAimHandle(rig.wrist)


def _orient(rig):
    import Tendrixlib.scriptdesk.api as api
    api.createOrient("ctl", rig.wrist)


def _uneven(rig):
    """Vertex 1 half on the handle, so smoothing its neighbours (0 and 9 among them) changes
    their rows."""
    import Tendrixlib.scriptdesk.api as api
    api.setWeights("limb", {1: {0: 0.5, 1: 0.5}})


def _setMany(api, r):
    """Rows 0 to 19, vertex 0 first, each half on the handle."""
    api.setWeights("limb", dict((v, {0: 0.5, 1: 0.5}) for v in range(20)))


def _ik(rig):
    import Tendrixlib.scriptdesk.api as api
    rig.ikHandle, _, _ = api.createIKSystem(rig.shoulder, rig.elbow, rig.wrist)


# (id, what is made first, the plug locked (formatted with the rig), the call).
CASES = [
    ("splineConstraintTranslate", None, "ctl.translate", lambda api, r: api.createSplineConstraint(r.socket, "ctl")),
    ("splineConstraintRotateChild", None, "ctl.rotateY", lambda api, r: api.createSplineConstraint(r.socket, "ctl")),
    ("fieldConstraintTranslate", None, "ctl.translate",
     lambda api, r: api.createDeformFieldConstraint(r.socket, "ctl")),
    ("fieldConstraintRotate", None, "ctl.rotate", lambda api, r: api.createDeformFieldConstraint(r.socket, "ctl")),
    ("deleteJointBoneLength", None, "{r.upperBone}.length", lambda api, r: api.deleteJointInChain(r.elbow)),
    ("deleteJointBoneOrient", None, "{r.upperBone}.nextJointOrient",
     lambda api, r: api.deleteJointInChain(r.elbow)),
    ("deleteJointSpline", None, "armSpline.cvs", lambda api, r: api.deleteJointInChain(r.wrist)),
    ("createJointSplineElement", None, "armSpline.cvs[2].cvRadius",
     lambda api, r: api.createJointInChain(r.elbow)),
    ("createJointBoneShape", None, "{r.foreBone}Shape.beziers", lambda api, r: api.createJointInChain(r.elbow)),
    ("createBoneCV", None, "{r.upperBone}Shape.beziers", lambda api, r: api.createBoneCV(r.shoulder)),
    ("deleteBoneCV", _boneCV, "armSpline.cvs[2]", lambda api, r: api.deleteBoneCV(r.boneCV)),
    ("createAimHandle", None, "{r.elbow}.overrideBlend", lambda api, r: api.createAimHandle(r.wrist)),
    ("deleteAimHandle", _aim, "{r.elbow}.overrideBlend", lambda api, r: api.deleteAimHandle(r.aimHandle)),
    ("createOrient", None, "{r.wrist}.overrideRotationX", lambda api, r: api.createOrient("ctl", r.wrist)),
    ("deleteOrient", _orient, "{r.wrist}.overrideBlend", lambda api, r: api.deleteOrient(r.wrist)),
    ("deleteIKSystem", _ik, "{r.upperBone}.overrideBlend", lambda api, r: api.deleteIKSystem(r.ikHandle)),
    ("bindMesh", None, "skinShape.inMesh", lambda api, r: api.bindMeshToDeformer("skin", ["ctl"])),
    ("addInfluences", None, "{r.deformer}.influences", lambda api, r: api.addInfluencesToDeformer("limb", ["ctl"])),
    ("removeInfluences", None, "{r.deformer}.influences",
     lambda api, r: api.removeInfluencesFromDeformer("limb", ["handle"])),
    ("removeInfluenceElement", None, "{r.deformer}.influences[1].influenceHeld",
     lambda api, r: api.removeInfluencesFromDeformer("limb", [r.socket])),
    ("resetBindRigid", None, "{r.deformer}.influences[1].bindTransformInf",
     lambda api, r: api.resetBind("handle")),
    ("resetBindSpline", None, "armBindSpline.cvs[1].cvMatrix", lambda api, r: api.resetBind(r.socket)),
    ("resetBindSocketMatrix", None, "armBindSpline.jointSocketWorldMatrix", lambda api, r: api.resetBind(r.socket)),
    ("createJointBindSpline", None, "armBindSpline.cvs", lambda api, r: api.createJointInChain(r.elbow)),
    ("deleteJointBindSpline", None, "armBindSpline.cvs[0].cvRadius", lambda api, r: api.deleteJointInChain(r.wrist)),
    ("setWeights", None, "{r.deformer}.artWeightList",
     lambda api, r: api.setWeights("limb", {0: {0: 0.25}})),
    ("mirrorWeights", None, "{r.deformer}.artWeightList", lambda api, r: api.mirrorWeights("limb", "y")),
    # One row, its weight array or one weight of it locked among the rows a call writes: found
    # before the rows ahead of it are written.
    ("setWeightsRow", None, "{r.deformer}.artWeightList[9]", _setMany),
    ("setWeightsRowArray", None, "{r.deformer}.artWeightList[9].artWeights", _setMany),
    ("setWeightsOneWeight", None, "{r.deformer}.artWeightList[9].artWeights[1]", _setMany),
    ("setWeightsByName", None, "{r.deformer}.artWeightList[9]",
     lambda api, r: api.setWeights("limb", {0: {"handle": 0.5}, 9: {"handle": 0.5}})),
    # A row that removing an influence rewrites, and the emptied weight that goes from it.
    ("removeInfluencesRow", _uneven, "{r.deformer}.artWeightList[1]",
     lambda api, r: api.removeInfluencesFromDeformer("limb", ["handle"])),
    ("removeInfluencesGoneWeight", _uneven, "{r.deformer}.artWeightList[1].artWeights[1]",
     lambda api, r: api.removeInfluencesFromDeformer("limb", ["handle"])),
    ("weightHammerRow", _uneven, "{r.deformer}.artWeightList[9]", lambda api, r: api.weightHammer("limb", [0, 9])),
    ("weightHammerWeight", _uneven, "{r.deformer}.artWeightList[9].artWeights[0]",
     lambda api, r: api.weightHammer("limb", [0, 9])),
    # A copy keeps the locks but not the connections: what its wiring sets is refused up front.
    ("duplicateOverrideBlend", _aim, "{r.elbow}.overrideBlend", lambda api, r: api.duplicateJointChain(r.socket)),
    ("duplicateBoneAxis", None, "{r.upperBone}.boneAxis", lambda api, r: api.duplicateJointChain(r.socket)),
    ("duplicateBoneShape", None, "{r.foreBone}Shape.beziers", lambda api, r: api.duplicateJointChain(r.socket)),
]


def _state(cmds):
    """What a refused call must leave as it was: nodes, connections, weights, positions."""
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils

    return (sorted(cmds.ls()), sorted(cmds.listConnections(cmds.ls(), c=True, p=True) or []),
            [api.getWeightsUsingInfluenceIndices(d) for d in pm.ls(type="TendrixDeformer")],
            TendrixScriptUtils.meshWorldPoints(pm.PyNode("limbShape")))


@pytest.mark.parametrize("prepare, locked, call", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_a_locked_plug_is_refused_before_anything_is_made(rig, scene, prepare, locked, call):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixLockedPlugError

    cmds = scene
    if prepare is not None:
        prepare(rig)
    plug = locked.format(r=rig)
    cmds.setAttr(plug, lock=True)
    before = _state(cmds), _host.undo_queue_length()
    with pytest.raises(TendrixLockedPlugError) as caught:
        call(api, rig)
    assert str(caught.value) == "%s is locked" % (plug,)
    assert (_state(cmds), _host.undo_queue_length()) == before
    # Unlocked, the same call goes through.
    cmds.setAttr(plug, lock=False)
    call(api, rig)

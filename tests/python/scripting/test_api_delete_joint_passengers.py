"""deleteJointInChain takes away the joint, its distal bone and that bone's bone CVs, and nothing
else: a second bound chain's socket and a locator under the joint, and a locator under the bone
that goes, keep their world matrices below the node the chain's next joint goes to, the second
chain stays an influence and the bound mesh stays where it was; undo and redo are exact."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)

TOLERANCE = 1e-9


def _worldMatrix(node):
    from maya import cmds
    return cmds.getAttr("%s.worldMatrix[0]" % (node,))


def _meshPoints():
    from Tendrixlib.scripts import TendrixScriptUtils
    return TendrixScriptUtils.meshWorldPoints(TendrixScriptUtils.getMeshFromShapeOrTransform("hand"))


def _farthest(a, b):
    return max(abs(x - y) for p, q in zip(a, b) for x, y in zip(p, q))


def _handRig(cmds, deleted):
    """A five-joint chain "arm" along +X (bones of 4), a bone CV on each bone, and below joint
    `deleted` a chain "thumb" of two joints turned up, a locator "onJoint" and, below the bone
    that goes with it (the bone before, for the last joint) and that bone's CV, the locators
    "onBone" and "onBoneCV"; a cylinder "hand" around both chains bound to them. Returns (the arm's joints, the arm's bones)."""
    import Tendrixlib.scriptdesk.api as api

    socket, joint = api.createJointSocketAndJoint(jointSocketName="arm")
    joints, bones = [joint], []
    for k in range(4):
        joint, bone = api.createJointInChain(joints[-1], 4, jointOrient=(0, 0, 5 * (k - 1)))
        joints.append(joint)
        bones.append(bone)
    cvs = [api.createBoneCV(joint) for joint in joints[:-1]]
    target = joints[deleted]
    thumb, thumbRoot = api.createJointSocketAndJoint(parent=target, translation=(0.5, 0.2, 0), rotation=(0, 0, 90),
                                                     jointSocketName="thumb", jointName="thumbRoot")
    api.createJointInChain(thumbRoot, 2, jointName="thumbTip")
    onJoint = cmds.spaceLocator(name="onJoint")[0]
    cmds.parent(onJoint, str(target), relative=True)
    cmds.setAttr(onJoint + ".translate", 0.3, -0.6, 0.4)
    cmds.setAttr(onJoint + ".rotate", 10, 20, 30)
    onBone = cmds.spaceLocator(name="onBone")[0]
    goingBone = bones[deleted] if deleted < len(bones) else bones[-1]
    cmds.parent(onBone, str(goingBone), relative=True)
    cmds.setAttr(onBone + ".translate", 1.5, 0.5, -0.2)
    onBoneCV = cmds.spaceLocator(name="onBoneCV")[0]
    cmds.parent(onBoneCV, str(cvs[deleted] if deleted < len(cvs) else cvs[-1]), relative=True)
    cmds.setAttr(onBoneCV + ".translate", 0, 0.7, 0)
    cmds.polyCylinder(name="hand", radius=0.8, height=18, subdivisionsX=8, subdivisionsY=18, axis=(1, 0, 0))
    cmds.setAttr("hand.translate", 8, 0.3, 0)
    api.bindMeshToDeformer("hand", [socket, thumb])
    return joints, bones


def _state(cmds, nodes):
    return dict((n, _worldMatrix(n)) for n in nodes), _meshPoints(), sorted(cmds.ls())


def _assertState(actual, expected):
    matrices, points, names = actual
    assert names == expected[2]
    for node, matrix in expected[0].items():
        assert _farthest([matrices[node]], [matrix]) < TOLERANCE, node
    assert _farthest(points, expected[1]) < TOLERANCE


# The joint deleted (of five) and the node the passengers go below: the bone before it, the
# socket (first joint), the joint before (last joint, whose bone before goes too).
CASES = [
    ("middle", 2, lambda joints, bones: bones[1]),
    ("nearEnd", 3, lambda joints, bones: bones[2]),
    ("first", 0, lambda joints, bones: joints[0].getParent()),
    ("last", 4, lambda joints, bones: joints[3]),
]


@pytest.mark.parametrize("deleted, newParent", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_what_hangs_below_a_deleted_joint_stays_where_it_is(scene, deleted, newParent):
    from maya import _host
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils

    cmds = scene
    joints, bones = _handRig(cmds, deleted)
    parent = newParent(joints, bones)
    passengers = ["thumb", "onJoint", "onBone", "onBoneCV"]
    kept = passengers + [str(j) for k, j in enumerate(joints) if k != deleted] + ["thumbRoot", "thumbTip"]
    before = _state(cmds, kept + [str(joints[deleted])])
    deformer = TendrixScriptUtils.meshDeformer(TendrixScriptUtils.getMeshFromShapeOrTransform("hand"))
    influences = sorted(str(n) for n in pm.PyNode(deformer).influences.inputs())
    queued = _host.undo_queue_length()
    _host.clear_message_log()

    api.deleteJointInChain(joints[deleted])
    assert _host.undo_queue_length() == queued + 1
    for name in passengers:
        assert pm.PyNode(name).getParent() == parent, name
    for node in kept:
        assert _farthest([_worldMatrix(node)], [before[0][node]]) < TOLERANCE, node
    assert _farthest(_meshPoints(), before[1]) < TOLERANCE
    assert sorted(str(n) for n in pm.PyNode(deformer).influences.inputs()) == influences
    after = _state(cmds, kept)

    cmds.undo()
    _assertState(_state(cmds, kept + [str(joints[deleted])]), before)
    cmds.redo()
    _assertState(_state(cmds, kept), after)
    assert [text for kind, text in _host.message_log() if kind == "error"] == []


def test_a_locked_passenger_is_refused_before_anything_changes(scene):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixLockedPlugError

    cmds = scene
    joints, _ = _handRig(cmds, 2)
    cmds.setAttr("onJoint.translate", lock=True)
    before = _state(cmds, ["thumb", "onJoint", "onBone"] + [str(j) for j in joints])
    queued = _host.undo_queue_length()
    with pytest.raises(TendrixLockedPlugError) as caught:
        api.deleteJointInChain(joints[2])
    assert str(caught.value) == "onJoint.translate is locked"
    _assertState(_state(cmds, ["thumb", "onJoint", "onBone"] + [str(j) for j in joints]), before)
    assert _host.undo_queue_length() == queued


@pytest.mark.parametrize("function", ["createSplineConstraint", "createDeformFieldConstraint"])
def test_a_rider_below_the_deleted_joint_never_sees_a_chain_halfway(scene, function):
    # The rider's constraint evaluates the chain while the call (and its undo) moves it: no
    # state on the way puts two joints on one place.
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    joints, _ = _handRig(cmds, 2)
    getattr(api, function)(joints[0].getParent(), "onJoint")
    before = _worldMatrix("onJoint")
    _host.clear_message_log()
    api.deleteJointInChain(joints[2])
    _worldMatrix("onJoint")
    cmds.undo()
    assert _farthest([_worldMatrix("onJoint")], [before]) < TOLERANCE
    assert [text for kind, text in _host.message_log() if kind == "error"] == []

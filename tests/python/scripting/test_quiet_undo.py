"""Nothing is printed while valid states are undone, redone or deleted: a rig built call by call,
undone to the start and redone to the end, and a bound chain's socket deleted and brought back,
leave the host's message log empty. A chain that really is bad still says so."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


def points():
    import pymel.core as pm
    from maya import cmds
    from Tendrixlib.scripts import TendrixScriptUtils

    return TendrixScriptUtils.meshWorldPoints(pm.PyNode("bodyShape")) if cmds.objExists("bodyShape") else []


def messages():
    """What the host printed since the last call; the bound mesh is evaluated first, which
    pulls its deformer and the chains it is bound to."""
    from maya import _host

    points()
    log = _host.message_log()
    _host.clear_message_log()
    return log


# One rigging call per undo step: chains grown and edited, a copy, a bound mesh with its
# influences and weights, constraints, an aim handle, an orient, a pose and a moved mesh.
BUILD = [
    lambda c, api: api.createJointSocketAndJoint(jointSocketName="tentacle", jointName="t0"),
    lambda c, api: api.createJointInChain("t0", 2.0, jointName="t1"),
    lambda c, api: api.createJointInChain("t1", 2.0, jointName="t2"),
    lambda c, api: api.createJointInChain("t2", 2.0, jointName="t3"),
    lambda c, api: api.createBoneCV("t1"),
    lambda c, api: api.createBoneCV("t0"),
    lambda c, api: api.createJointInChain("t1", 1.0, jointName="tm"),
    lambda c, api: api.deleteJointInChain("tm"),
    lambda c, api: api.createJointSocketAndJoint((0, 0, 3), jointSocketName="arm", jointName="a0"),
    lambda c, api: api.createJointInChain("a0", 3.0, jointName="a1"),
    lambda c, api: api.createJointInChain("a1", 3.0, jointName="a2"),
    lambda c, api: api.createBoneCV("a0"),
    lambda c, api: api.deleteBoneCV(c.listRelatives("a0", allDescendents=True, type="TendrixBoneCV")[0]),
    lambda c, api: api.duplicateJointChain("arm"),
    lambda c, api: c.polyCylinder(n="body", r=0.5, h=6, sx=8, sy=12, ax=(1, 0, 0)),
    lambda c, api: c.setAttr("body.translateX", 3.0),
    lambda c, api: c.spaceLocator(n="chest"),
    lambda c, api: api.bindMeshToDeformer("body", ["tentacle", "chest"]),
    lambda c, api: api.addInfluencesToDeformer("body", ["arm"]),
    lambda c, api: api.removeInfluencesFromDeformer("body", ["arm"]),
    lambda c, api: api.createAimHandle("t1"),
    lambda c, api: c.createNode("transform", n="ctl"),
    lambda c, api: api.createSplineConstraint("tentacle", "ctl"),
    lambda c, api: c.createNode("transform", n="ctl2"),
    lambda c, api: api.createDeformFieldConstraint("tentacle", "ctl2"),
    lambda c, api: api.createOrient("chest", "t3"),
    lambda c, api: api.pruneSmallWeights("body", 0.1),
    lambda c, api: api.mirrorWeights("body", "y"),
    lambda c, api: c.setAttr("t1.rotateZ", 30),
    lambda c, api: c.setAttr("body.translateY", -1),
    lambda c, api: api.resetBind("tentacle"),
]


def test_a_rig_build_undone_to_the_start_and_redone_prints_nothing(scene):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    start = sorted(scene.ls())
    assert messages() == []
    for step, call in enumerate(BUILD):
        length = _host.undo_queue_length()
        call(scene, api)
        assert _host.undo_queue_length() == length + 1, step
        assert messages() == [], step
    built, end = sorted(scene.ls()), points()
    for step in reversed(range(len(BUILD))):
        scene.undo()
        assert messages() == [], step
    assert sorted(scene.ls()) == start
    for step in range(len(BUILD)):
        scene.redo()
        assert messages() == [], step
    assert sorted(scene.ls()) == built
    assert points() == pytest.approx(end, abs=1e-9)


@pytest.fixture
def boundChains(scene):
    """"tentacle" (three joints and a bone CV) and "arm" (two joints), the cylinder "body" bound
    to both and to the locator "chest", posed."""
    import Tendrixlib.scriptdesk.api as api

    api.createJointSocketAndJoint(jointSocketName="tentacle", jointName="t0")
    api.createJointInChain("t0", 2.0, jointName="t1")
    api.createJointInChain("t1", 2.0, jointName="t2")
    api.createBoneCV("t1")
    api.createJointSocketAndJoint((0, 1, 0), jointSocketName="arm", jointName="a0")
    api.createJointInChain("a0", 4.0, jointName="a1")
    scene.polyCylinder(n="body", r=0.5, h=4, sx=8, sy=8, ax=(1, 0, 0))
    scene.setAttr("body.translateX", 2.0)
    scene.spaceLocator(n="chest")
    api.bindMeshToDeformer("body", ["tentacle", "arm", "chest"])
    scene.setAttr("t1.rotateZ", 20.0)
    scene.setAttr("a0.rotateZ", -10.0)
    return scene


@pytest.mark.parametrize("socket", ["tentacle", "arm"])
def test_deleting_a_bound_socket_prints_nothing(boundChains, socket):
    cmds = boundChains
    assert messages() == []
    before = points()
    cmds.delete(socket)
    assert messages() == []
    # Posing what is left evaluates the deformer again, still quietly.
    cmds.setAttr("chest.translateY", 0.5)
    assert messages() == []
    cmds.undo()
    cmds.undo()
    assert messages() == []
    assert points() == pytest.approx(before, abs=1e-9)
    cmds.redo()
    assert messages() == []


def test_a_bad_chain_still_reports(boundChains):
    cmds = boundChains
    assert messages() == []
    # The last joint moved back onto the one before it.
    cmds.setAttr("t2.translateX", -cmds.getAttr(cmds.listRelatives("t1", type="TendrixBone")[0] + ".length"))
    assert [kind for kind, text in messages() if "tentacleSpline" in text] == ["error"]

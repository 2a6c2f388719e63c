"""Deleting what a rig script made: a bound mesh takes its deformer, the deformer's original
shape and the cylinder's creation node along, undo brings them all back working, and a rig
made, posed and deleted leaves no node behind."""
import pytest

from api_scene import arm, bound, scene  # noqa: F401 (fixtures)


def sceneNodes():
    from maya import cmds
    return sorted(cmds.ls())


@pytest.mark.parametrize("deleted", ["limb", "limbShape"])
def test_deleted_bound_mesh_takes_its_deformer_and_undo_brings_it_back(bound, deleted):
    from maya import cmds
    deformer = str(bound.deformer)
    made = sceneNodes()
    assert deformer in made and "polyCylinder1" in made
    bound.bendElbow(60)
    posed = bound.points()
    cmds.delete(deleted)
    remaining = set(sceneNodes())
    assert deformer not in remaining and "polyCylinder1" not in remaining and "limbShape" not in remaining
    assert not any(name.startswith("limbShape") for name in remaining)
    # The chain the mesh was bound to stays.
    assert {"arm", "shoulder", "elbow", "wrist"} <= remaining
    cmds.undo()
    assert sceneNodes() == made
    assert bound.points() == pytest.approx(posed)
    bound.bendElbow(0)
    assert bound.points() != pytest.approx(posed)


def test_a_rig_made_posed_and_deleted_leaves_no_node(scene):
    import Tendrixlib.scriptdesk.api as api
    from maya import cmds
    before = sceneNodes()
    socket, shoulder = api.createJointSocketAndJoint(jointSocketName="arm", jointName="shoulder")
    elbow, upper = api.createJointInChain(shoulder, boneLength=5.0, jointName="elbow")
    api.createJointInChain(elbow, boneLength=5.0, jointName="wrist")
    mesh = cmds.polyCylinder(n="limb", r=0.5, h=10, sx=8, sy=10, ax=(1, 0, 0))[0]
    cmds.setAttr(mesh + ".translateX", 5.0)
    api.bindMeshToDeformer(mesh, [socket])
    upper.nextJointOrient.set((0, 0, 45))
    cmds.delete(mesh, str(socket))
    assert sceneNodes() == before


def chainRig(cmds, name):
    """A chain socket `name` with joints name0..name3 3 apart along +X (bone nameBone<i> before
    joint i), and a cylinder name + "Limb" around it bound to the chain."""
    import Tendrixlib.scriptdesk.api as api

    socket, joint = api.createJointSocketAndJoint(jointSocketName=name, jointName=name + "0")
    for i in range(1, 4):
        joint, _ = api.createJointInChain(joint, boneLength=3.0, jointName="%s%d" % (name, i),
                                          boneName="%sBone%d" % (name, i))
    mesh = cmds.polyCylinder(n=name + "Limb", r=0.6, h=9, sx=10, sy=30, ax=(1, 0, 0))[0]
    cmds.setAttr(mesh + ".translateX", 4.5)
    api.bindMeshToDeformer(mesh, [socket])


def limbPoints(name):
    import maya.api.OpenMaya as om2

    path = om2.MSelectionList().add(name + "LimbShape").getDagPath(0)
    return [c for p in om2.MFnMesh(path).getPoints(om2.MSpace.kWorld) for c in tuple(p)[:3]]


def cvMatrices(cmds, name):
    spline = name + "Spline"
    return [c for i in range(cmds.getAttr(spline + ".cvs", size=True))
            for c in cmds.getAttr("%s.cvs[%d].cvMatrix" % (spline, i))]


def pose(cmds, name):
    cmds.setAttr(name + "1.rotateZ", 35)
    cmds.setAttr(name + "2.rotateY", -25)


# Mid-chain nodes whose deletion takes joints and bones below them along: each of those leaves
# its spline element the world matrix it had, so the mesh stays where it was.
MID_CHAIN = [("joint", "2"), ("bone", "Bone2")]


@pytest.mark.parametrize("suffix", [s for _, s in MID_CHAIN], ids=[k for k, _ in MID_CHAIN])
def test_a_chain_deleted_mid_way_in_its_bind_pose_leaves_its_mesh_and_spline_where_they_were(scene, suffix):
    cmds = scene
    chainRig(cmds, "c")
    mesh, cvs = limbPoints("c"), cvMatrices(cmds, "c")
    cmds.delete("c" + suffix)
    assert not cmds.objExists("c3")
    assert cvMatrices(cmds, "c") == pytest.approx(cvs, abs=1e-9)
    assert limbPoints("c") == pytest.approx(mesh, abs=1e-9)
    cmds.undo()
    assert cmds.listConnections("cSpline.cvs[3].cvMatrix", source=True, destination=False) == ["c3"]
    assert limbPoints("c") == pytest.approx(mesh, abs=1e-9)
    cmds.redo()
    assert cvMatrices(cmds, "c") == pytest.approx(cvs, abs=1e-9)
    assert limbPoints("c") == pytest.approx(mesh, abs=1e-9)


@pytest.mark.parametrize("suffix", [s for _, s in MID_CHAIN], ids=[k for k, _ in MID_CHAIN])
def test_a_posed_chain_deleted_mid_way_gives_one_mesh_whether_read_before_or_not(scene, suffix):
    """Two identical rigs posed alike: "read"'s mesh is read after the pose, "unread"'s is not,
    then the same node of each is deleted."""
    cmds = scene
    for name in ("read", "unread"):
        chainRig(cmds, name)
        pose(cmds, name)
    posed = limbPoints("read")
    for name in ("read", "unread"):
        cmds.delete(name + suffix)
    assert limbPoints("unread") == pytest.approx(limbPoints("read"), abs=1e-9)
    assert limbPoints("read") == pytest.approx(posed, abs=1e-9)
    cmds.undo()
    cmds.undo()
    assert limbPoints("unread") == pytest.approx(posed, abs=1e-9)
    assert limbPoints("read") == pytest.approx(posed, abs=1e-9)

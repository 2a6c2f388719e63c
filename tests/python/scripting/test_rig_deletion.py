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

"""A bound mesh moved by its own transform: the move evaluates the deformer, which binds the
points again where the mesh now rests, so the mesh shows one picture, the one any later
evaluation shows too, the same as a mesh bound there."""
import pytest

from api_scene import arm, scene  # noqa: F401 (fixtures)


def flat(points):
    return [c for p in points for c in p]


@pytest.fixture
def rig(arm):
    """The arm with the limb bound to the chain and the locator "handle", the wrist end painted
    half on the locator, the elbow bent."""
    import Tendrixlib.scriptdesk.api as api

    arm.deformer = api.bindMeshToDeformer("limb", [arm.socket, "handle"])
    api.setWeights("limb", dict((v, {0: 0.5, 1: 0.5}) for v, p in enumerate(arm.points()) if p[0] > 8.0))
    arm.bendElbow(40)
    return arm


def nudge(arm):
    """Sets a joint value to the value it already has: nothing changes, but the rig evaluates."""
    arm.bendElbow(arm.upperBone.nextJointOrient.get()[2])


# (what moves, how): the mesh's transform, and a group it is parented below.
MOVES = [
    ("translate", lambda cmds: cmds.setAttr("limb.translateY", -3.0)),
    ("rotate", lambda cmds: cmds.setAttr("limb.rotate", 10.0, 20.0, 30.0)),
    ("scale", lambda cmds: cmds.setAttr("limb.scale", 1.5, 0.5, 2.0)),
    ("parent", lambda cmds: (cmds.createNode("transform", n="grp"), cmds.parent("limb", "grp"),
                             cmds.setAttr("grp.translate", 1.0, 2.0, 3.0))),
]


@pytest.mark.parametrize("move", [m for _, m in MOVES], ids=[n for n, _ in MOVES])
def test_a_moved_bound_mesh_shows_one_picture(rig, scene, move):
    import pymel.core as pm

    before = rig.points()
    with pm.UndoChunk():
        move(scene)
    moved = rig.points()
    assert flat(moved) != pytest.approx(flat(before), abs=1e-3)
    nudge(rig)
    assert flat(rig.points()) == pytest.approx(flat(moved), abs=1e-9)
    scene.undo()  # the nudge
    scene.undo()  # the move
    assert flat(rig.points()) == pytest.approx(flat(before), abs=1e-9)
    scene.redo()
    assert flat(rig.points()) == pytest.approx(flat(moved), abs=1e-9)


def test_in_the_bind_pose_the_mesh_moves_with_its_transform(arm, scene):
    import Tendrixlib.scriptdesk.api as api

    api.bindMeshToDeformer("limb", [arm.socket, "handle"])
    rest = arm.points()
    scene.setAttr("limb.translateY", -3.0)
    assert flat(arm.points()) == pytest.approx(flat([(x, y - 3.0, z) for x, y, z in rest]), abs=1e-6)


def test_a_moved_mesh_deforms_as_one_bound_where_it_now_rests(rig, scene):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils

    scene.setAttr("limb.translate", 5.5, -0.25, 0.1)
    scene.setAttr("limb.rotateX", 15.0)
    # The same cylinder, bound where the limb now rests with the limb's weights, in the bind pose.
    rig.bendElbow(0)
    scene.polyCylinder(n="copy", r=0.5, h=10, sx=8, sy=10, ax=(1, 0, 0))
    scene.setAttr("copy.translate", 5.5, -0.25, 0.1)
    scene.setAttr("copy.rotateX", 15.0)
    api.bindMeshToDeformer("copy", [rig.socket, "handle"])
    api.setWeights("copy", api.getWeightsUsingInfluenceIndices("limb"))
    copy = pm.PyNode("copyShape")
    for degrees in (40, -70):
        rig.bendElbow(degrees)
        assert flat(rig.points()) == pytest.approx(flat(TendrixScriptUtils.meshWorldPoints(copy)), abs=1e-6)

"""createBoneCV and deleteBoneCV on a bound chain rebind it as the other chain edits do: in the
bind pose the mesh stays where it was and the bind spline takes the chain's CVs, on a posed
chain the mesh comes back to its bind shape; each call is one undo step whose undo gives the
mesh and the bind spline back."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)

TOLERANCE = 1e-9


class BoundArm(object):
    """A three-joint chain along +X (bones of 4, bent 20 degrees at the elbow) and a cylinder
    "limb" around it bound to it."""

    def __init__(self, cmds):
        import Tendrixlib.scriptdesk.api as api
        self.socket, self.shoulder = api.createJointSocketAndJoint(jointSocketName="arm")
        self.elbow, self.upperArm = api.createJointInChain(self.shoulder, 4)
        self.wrist, self.forearm = api.createJointInChain(self.elbow, 4)
        self.upperArm.nextJointOrient.set((0, 0, 20))
        cmds.polyCylinder(name="limb", radius=0.5, height=8, subdivisionsX=8, subdivisionsY=16, axis=(1, 0, 0))
        cmds.setAttr("limb.translate", 4, 0, 0)
        api.bindMeshToDeformer("limb", [self.socket])
        self.cvs = []


def _points():
    from Tendrixlib.scripts import TendrixScriptUtils
    return TendrixScriptUtils.meshWorldPoints(TendrixScriptUtils.getMeshFromShapeOrTransform("limb"))


def _farthest(a, b):
    return max(abs(x - y) for p, q in zip(a, b) for x, y in zip(p, q))


def _cvCounts(arm):
    from Tendrixlib.scripts import connections, fields
    spline = connections.jointSocketSpline(arm.socket)
    return len(spline.cvs.getArrayIndices()), len(fields.correspondingBindSpline(spline).cvs.getArrayIndices())


def _createAfterJoint(arm):
    import Tendrixlib.scriptdesk.api as api
    arm.cvs.append(api.createBoneCV(arm.shoulder))


def _createAfterBoneCV(arm):
    import Tendrixlib.scriptdesk.api as api
    arm.cvs.append(api.createBoneCV(arm.cvs[-1]))


def _deleteFirst(arm):
    import Tendrixlib.scriptdesk.api as api
    api.deleteBoneCV(arm.cvs.pop(0))


def _pose(arm):
    arm.upperArm.nextJointOrient.set((0, 0, 50))


# The steps in order, whether the chain is posed before the first edit: each edit leaves the
# mesh at its bind shape.
CASES = [
    ("createdAfterAJoint", [_createAfterJoint], False),
    ("createdAfterABoneCV", [_createAfterJoint, _createAfterBoneCV], False),
    ("createdAndDeleted", [_createAfterJoint, _deleteFirst], False),
    ("deletedBesideAnother", [_createAfterJoint, _createAfterBoneCV, _deleteFirst], False),
    ("createdOnAPosedChain", [_createAfterJoint], True),
    ("deletedOnAPosedChain", [_createAfterJoint, _pose, _deleteFirst], False),
]


@pytest.mark.parametrize("steps, posed", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_bone_cv_edits_on_a_bound_chain_keep_the_mesh_at_its_bind_shape(scene, steps, posed):
    from maya import _host

    cmds = scene
    arm = BoundArm(cmds)
    bindShape = _points()
    if posed:
        _pose(arm)
        assert _farthest(_points(), bindShape) > 0.1
    history = []
    for step in steps:
        before = (_points(), _cvCounts(arm))
        queued = _host.undo_queue_length()
        step(arm)
        assert _host.undo_queue_length() == queued + 1
        history.append(before)
        if step is not _pose:
            assert _farthest(_points(), bindShape) < TOLERANCE, step.__name__
            current, bind = _cvCounts(arm)
            assert bind == current
    for points, counts in reversed(history):
        cmds.undo()
        assert _farthest(_points(), points) < TOLERANCE
        assert _cvCounts(arm) == counts


# The call, after what is made first, with the bind spline's CV list locked.
LOCKED = [
    ("create", None, lambda api, arm: api.createBoneCV(arm.shoulder)),
    ("delete", _createAfterJoint, lambda api, arm: api.deleteBoneCV(arm.cvs[0])),
]


@pytest.mark.parametrize("prepare, call", [c[1:] for c in LOCKED], ids=[c[0] for c in LOCKED])
def test_a_locked_bind_spline_is_refused_before_the_edit(scene, prepare, call):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixLockedPlugError

    cmds = scene
    arm = BoundArm(cmds)
    if prepare is not None:
        prepare(arm)
    cmds.setAttr("armBindSpline.cvs", lock=True)
    before = sorted(cmds.ls()), _points(), _cvCounts(arm), _host.undo_queue_length()
    with pytest.raises(TendrixLockedPlugError) as caught:
        call(api, arm)
    assert str(caught.value) == "armBindSpline.cvs is locked"
    assert (sorted(cmds.ls()), _points(), _cvCounts(arm), _host.undo_queue_length()) == before

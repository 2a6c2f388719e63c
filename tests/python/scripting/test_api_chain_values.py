"""Chain values and edits a chain's spline and deformers cannot follow: a bone axis outside its
six values is refused by the next call before it makes anything, and adding or deleting a joint
of a bound chain rebinds it, so its deformers keep evaluating with nothing printed."""
import pytest

from api_scene import arm, bound, scene  # noqa: F401 (fixtures)


def _errors():
    from maya import _host
    return [text for kind, text in _host.message_log() if kind in ("error", "warning")]


def _flat(points):
    return [c for p in points for c in p]


def _boneCV(rig):
    import Tendrixlib.scriptdesk.api as api
    rig.boneCV = api.createBoneCV(rig.shoulder)


# (id, what is made first, the call): every call that reads the chain's bone axis.
CALLS = [
    ("createJointInChain", None, lambda api, r: api.createJointInChain(r.wrist)),
    ("createJointMidChain", None, lambda api, r: api.createJointInChain(r.shoulder)),
    ("deleteJointInChain", None, lambda api, r: api.deleteJointInChain(r.elbow)),
    ("createBoneCV", None, lambda api, r: api.createBoneCV(r.shoulder)),
    ("deleteBoneCV", _boneCV, lambda api, r: api.deleteBoneCV(r.boneCV)),
    ("createAimHandle", None, lambda api, r: api.createAimHandle(r.wrist)),
    ("splineConstraint", None, lambda api, r: api.createSplineConstraint(r.socket, "handle")),
    ("fieldConstraint", None, lambda api, r: api.createDeformFieldConstraint(r.socket, "handle")),
    ("bindMesh", None, lambda api, r: api.bindMeshToDeformer("limb", [r.socket])),
    ("duplicateJointChain", None, lambda api, r: api.duplicateJointChain(r.socket)),
]


@pytest.mark.parametrize("value", [99, -5, 6])
@pytest.mark.parametrize("prepare, call", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
def test_a_bone_axis_outside_its_values_is_refused_before_anything_is_made(arm, scene, prepare, call, value):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    cmds = scene
    if prepare is not None:
        prepare(arm)
    cmds.setAttr("arm.boneAxis", value)
    before = sorted(cmds.ls()), _host.undo_queue_length()
    with pytest.raises(TendrixBadArgumentsError) as caught:
        call(api, arm)
    assert str(caught.value) == ("arm.boneAxis is %d, not one of the six bone axes (0 to 5: x, y, z, -x, -y, -z)"
                                 % value)
    assert (sorted(cmds.ls()), _host.undo_queue_length()) == before


@pytest.mark.parametrize("edit", [
    lambda api, r: api.deleteJointInChain(r.elbow),
    lambda api, r: api.deleteJointInChain(r.wrist),
    lambda api, r: api.deleteJointInChain(r.shoulder),
    lambda api, r: api.createJointInChain(r.wrist, 3),
    lambda api, r: api.createJointInChain(r.shoulder, 3),
], ids=["deleteMiddle", "deleteLast", "deleteFirst", "createAtEnd", "createInMiddle"])
def test_a_joint_edit_on_a_bound_chain_rebinds_it_and_posing_prints_nothing(bound, scene, edit):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    cmds = scene
    constrained = cmds.spaceLocator(n="rider")[0]
    cmds.setAttr(constrained + ".translate", 4, 0.5, 0)
    api.createDeformFieldConstraint(bound.socket, constrained)
    rest = bound.points()
    riderAt = cmds.xform(constrained, q=True, ws=True, t=True)
    _host.clear_message_log()
    queued = _host.undo_queue_length()
    edit(api, bound)
    assert _host.undo_queue_length() == queued + 1
    # Edited in its bind pose, the chain keeps what is bound to it where it was.
    assert _flat(bound.points()) == pytest.approx(_flat(rest), abs=1e-5)
    assert cmds.xform(constrained, q=True, ws=True, t=True) == pytest.approx(riderAt, abs=1e-5)
    first = api.conn.chainJoints(bound.socket)[0][0]
    cmds.setAttr(str(first) + ".rotateZ", 40)
    posed = bound.points()
    assert max(abs(a[1] - b[1]) for a, b in zip(posed, rest)) > 1.0
    cmds.undo()
    cmds.undo()
    assert _flat(bound.points()) == pytest.approx(_flat(rest), abs=1e-5)
    cmds.redo()
    cmds.redo()
    assert _flat(bound.points()) == pytest.approx(_flat(posed), abs=1e-5)
    assert _errors() == []

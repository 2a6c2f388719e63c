"""Chains through the scripting API: a three-joint arm that evaluates, the argument forms of
socket and joint creation, bone CVs, deleting joints and copying chains, one undo step per
edit, and every refusal with its message and nothing left behind."""
import math
import re

import pytest

from api_rig import (NODE_FORMS, api, arm, assertRefusedLeavingNothing, close, sceneNodes, spline,  # noqa: F401
                     worldPosition)
from api_rig import scene  # noqa: F401 (the fixture)


def test_three_joint_arm_evaluates(arm):
    assert type(arm.socket).__name__ == "TendrixJointSocket" and type(arm.j1).__name__ == "TendrixJoint"
    assert type(arm.b0).__name__ == "TendrixBone"
    assert arm.positions() == [(0, 0, 0), (5, 0, 0), (10, 0, 0)]
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6)
    assert [round(v, 6) for v in arm.spline.boneLengths.get()] == [5, 5]
    arm.b0.nextJointOrient.set((0, 0, 90))
    assert worldPosition(arm.j2) == (5, 5, 0)
    assert arm.spline.arcLength.get() < 10 - 1e-3


@pytest.mark.parametrize("kwargs, translate, rotate, boneAxis", [
    ({}, (0, 0, 0), (0, 0, 0), 0),
    ({"translation": (1, 2, 3), "rotation": (0, 0, 90), "boneAxis": "-y"}, (1, 2, 3), (0, 0, 90), 4),
    ({"translation": "pmVector", "rotation": "pmQuaternion", "boneAxis": "z"}, (4, 5, 6), (0, 90, 0), 2),
    ({"translation": "omVector", "rotation": "pmEuler", "boneAxis": "-z"}, (7, 8, 9), (30, 0, 0), 5),
], ids=["defaults", "tuples", "quaternion", "euler"])
def test_socket_creation_takes_every_form(scene, kwargs, translate, rotate, boneAxis):
    import maya.OpenMaya as om
    import pymel.core as pm
    values = {"pmVector": pm.dt.Vector(4, 5, 6), "omVector": om.MVector(7, 8, 9),
              "pmQuaternion": pm.dt.EulerRotation(0, 90, 0).asQuaternion(), "pmEuler": pm.dt.EulerRotation(30, 0, 0)}
    kwargs = {k: values.get(v, v) if isinstance(v, str) and k != "boneAxis" else v for k, v in kwargs.items()}
    socket, joint = api().createJointSocketAndJoint(**kwargs)
    assert close(socket.t.get(), translate) and close(socket.r.get(), rotate)
    assert socket.boneAxis.get() == boneAxis
    assert joint.getParent() == socket and spline(socket) is not None


@pytest.mark.parametrize("form", NODE_FORMS, ids=lambda f: f.__name__)
def test_names_and_parents(scene, form):
    import pymel.core as pm
    parent = pm.createNode("transform", name="rigRoot")
    parent.t.set((0, 1, 0))
    socket, joint = api().createJointSocketAndJoint(translation=(1, 0, 0), parent=form(parent),
                                                    jointSocketName="armSocket", jointName="shoulder")
    assert (socket.nodeName(), joint.nodeName()) == ("armSocket", "shoulder")
    assert socket.getParent() == parent and worldPosition(joint) == (1, 1, 0)
    elbow, upper = api().createJointInChain(form(joint), 3, (0, 0, 90), jointName="elbow", boneName="upper")
    assert (elbow.nodeName(), upper.nodeName()) == ("elbow", "upper")
    assert worldPosition(elbow) == (4, 1, 0) and upper.nextJointOrient.get() == pm.dt.Vector(0, 0, 90)


def test_joint_in_chain_keeps_defaults_for_none_and_clamps_a_zero_length(arm):
    sd = api()
    j3, b2 = sd.createJointInChain(arm.j2, None, None)
    assert b2.length.get() == 1.0 and tuple(b2.nextJointOrient.get()) == (0, 0, 0)
    # A length of 0 lands on the attribute's minimum: a bone never collapses to a point.
    j4, b3 = sd.createJointInChain(j3, 0)
    assert 0 < b3.length.get() <= 1e-3
    assert worldPosition(j3) == (11, 0, 0) and worldPosition(j4)[0] == pytest.approx(11, abs=1e-3)


def _wiring(arm):
    """The spline's inputs and joint flags, and the bone shapes' inputs."""
    from maya import cmds

    def inputs(node):
        flat = cmds.listConnections(node, source=True, destination=False, plugs=True, connections=True) or []
        return list(zip(flat[0::2], flat[1::2]))

    return (sorted(inputs(str(arm.spline))),
            [cmds.getAttr("%s.cvs[%d].cvIsJoint" % (arm.spline, i)) for i in arm.spline.cvs.getArrayIndices()],
            sorted(p for shape in cmds.ls(type="TendrixBoneShape") for p in inputs(shape)))


@pytest.mark.parametrize("lastEdit, count", [
    (lambda sd, arm, cvs: None, 8),
    (lambda sd, arm, cvs: sd.createBoneCV(cvs[0]), 9),
    (lambda sd, arm, cvs: sd.deleteBoneCV(cvs[1]), 7),
    (lambda sd, arm, cvs: sd.deleteBoneCV(cvs[0]), 7),
], ids=["joints", "boneCVAdded", "lastBoneCVDeleted", "firstBoneCVDeleted"])
def test_edits_wire_the_chain_as_a_whole_rewire_does(arm, lastEdit, count):
    """A new joint or bone CV, or a deleted bone CV, rewires only the spline elements and bone
    shapes from the edit on; what it leaves is what rewiring the whole chain gives."""
    from Tendrixlib.scripts import connections
    sd = api()
    cvs = [sd.createBoneCV(arm.j0), sd.createBoneCV(arm.j1)]
    sd.createJointInChain(arm.j2, 2)
    sd.createJointInChain(arm.j0, 1, (0, 0, 30))
    sd.createJointInChain(arm.j1, 3)
    lastEdit(sd, arm, cvs)
    built = _wiring(arm), arm.positions(), round(arm.spline.arcLength.get(), 9)
    assert len(built[0][1]) == count
    connections.refreshChain(arm.socket)
    assert (_wiring(arm), arm.positions(), round(arm.spline.arcLength.get(), 9)) == built


def test_bone_cvs_keep_the_chain_evaluating(arm):
    sd = api()
    cv = sd.createBoneCV(arm.j0)
    assert type(cv).__name__ == "TendrixBoneCV" and worldPosition(cv) == (2.5, 0, 0)
    second = sd.createBoneCV(cv)
    assert worldPosition(second) == (3.75, 0, 0)
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6)
    assert len(arm.spline.cvs.getArrayIndices()) == 5
    sd.deleteBoneCV(cv)
    assert not cv.exists() and len(arm.spline.cvs.getArrayIndices()) == 4
    arm.b0.nextJointOrient.set((0, 0, 90))
    assert worldPosition(arm.j2) == (5, 5, 0) and arm.spline.arcLength.get() < 10 - 1e-3


def test_deleting_a_joint_keeps_the_rest_in_place(arm):
    api().deleteJointInChain(arm.j1)
    assert not arm.j1.exists() and not arm.b1.exists()
    assert worldPosition(arm.j2) == (10, 0, 0)
    assert [round(v, 6) for v in arm.spline.boneLengths.get()] == [10]
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6)


def test_a_copied_chain_has_its_own_spline(arm):
    copy = api().duplicateJointChain(arm.socket)
    assert type(copy).__name__ == "TendrixJointSocket" and copy != arm.socket
    copySpline = spline(copy)
    assert copySpline is not None and copySpline != arm.spline
    assert math.isclose(copySpline.arcLength.get(), 10, abs_tol=1e-6)
    copy.t.set((0, 5, 0))
    from Tendrixlib.scripts.connections import chainJoints
    (c0, firstBone), (c1, secondBone), (c2, none) = chainJoints(copy)
    assert {c0, c1, c2}.isdisjoint({arm.j0, arm.j1, arm.j2}) and worldPosition(c2) == (10, 5, 0)
    firstBone.nextJointOrient.set((0, 0, 90))
    assert copySpline.arcLength.get() < 10 - 1e-3
    assert math.isclose(arm.spline.arcLength.get(), 10, abs_tol=1e-6) and arm.positions()[2] == (10, 0, 0)


def test_duplicate_returns_none_without_a_top_level_copy(arm, monkeypatch):
    sd = api()
    monkeypatch.setattr(sd.mirror, "getTopLevelNodes", lambda nodes: [])
    assert sd.duplicateJointChain(arm.socket) is None


EDITS = [
    ("createJointSocketAndJoint", lambda arm: api().createJointSocketAndJoint((1, 2, 3))),
    ("createJointInChain", lambda arm: api().createJointInChain(arm.j1, 2, (0, 0, 45), "j", "b")),
    ("deleteJointInChain", lambda arm: api().deleteJointInChain(arm.j1)),
    ("createBoneCV", lambda arm: api().createBoneCV(arm.j0)),
    ("deleteBoneCV", lambda arm: api().deleteBoneCV(arm.boneCV)),
    ("duplicateJointChain", lambda arm: api().duplicateJointChain(arm.socket)),
]


@pytest.mark.parametrize("edit", [e[1] for e in EDITS], ids=[e[0] for e in EDITS])
def test_each_edit_is_one_undo_step(arm, edit):
    from maya import cmds
    arm.boneCV = api().createBoneCV(arm.j1)
    before = (sceneNodes(), arm.positions(), arm.spline.arcLength.get(), arm.spline.cvs.getArrayIndices())
    edit(arm)
    after = sceneNodes()
    assert after != before[0]
    cmds.undo()
    assert (sceneNodes(), arm.positions(), arm.spline.arcLength.get(),
            arm.spline.cvs.getArrayIndices()) == before
    cmds.redo()
    assert sceneNodes() == after


# (call, exception, message; a message in a regular expression where the host's text is part of it)
REFUSALS = [
    (lambda arm: api().createJointSocketAndJoint(boneAxis="w"), "TendrixBadArgumentsError",
     "w is not a valid bone axis"),
    (lambda arm: api().createJointSocketAndJoint(boneAxis=("x", "y")), "TendrixBadArgumentsError",
     "('x', 'y') is not a valid bone axis"),
    (lambda arm: api().createJointSocketAndJoint(boneAxis=None), "TendrixBadArgumentsError",
     "None is not a valid bone axis"),
    (lambda arm: api().createJointSocketAndJoint(translation="abc", boneAxis="q"), "TendrixBadArgumentsError",
     "q is not a valid bone axis"),
    (lambda arm: api().createJointSocketAndJoint(translation="abc"), "TendrixBadArgumentsError",
     re.compile(r"Could not set joint socket translation to: abc \(\S.*\S\)")),
    (lambda arm: api().createJointSocketAndJoint(translation=(1, 2)), "TendrixBadArgumentsError",
     re.compile(r"Could not set joint socket translation to: \(1, 2\) \(\S.*\S\)")),
    (lambda arm: api().createJointSocketAndJoint(translation=(0, float("nan"), 0)), "TendrixBadArgumentsError",
     re.compile(r"Could not set joint socket translation to: \(0, nan, 0\) \(\S.*\S\)")),
    (lambda arm: api().createJointSocketAndJoint(rotation="abc"), "TendrixBadArgumentsError",
     re.compile(r"Could not set joint socket rotation to: abc \(\S.*\S\)")),
    (lambda arm: api().createJointSocketAndJoint(rotation=(1, 2, 3, 4)), "TendrixBadArgumentsError",
     re.compile(r"Could not set joint socket rotation to: \(1, 2, 3, 4\) \(\S.*\S\)")),
    (lambda arm: api().createJointSocketAndJoint(parent=arm.spline), "TendrixBadArgumentsError",
     "%(spline)s is not a transform"),
    (lambda arm: api().createJointSocketAndJoint(jointSocketName="1st"), "TendrixBadArgumentsError",
     "'1st' is not a valid node name"),
    (lambda arm: api().createJointSocketAndJoint(jointName="r\u00e9"), "TendrixBadArgumentsError",
     "'r\u00e9' is not a valid node name"),
    (lambda arm: api().createJointSocketAndJoint(jointName=""), "TendrixBadArgumentsError",
     "'' is not a valid node name"),
    (lambda arm: api().createJointSocketAndJoint(rotation=(0, float("inf"), 0)), "TendrixBadArgumentsError",
     re.compile(r"Could not set joint socket rotation to: \(0, inf, 0\) \(\S.*\S\)")),
    (lambda arm: api().createJointInChain(arm.j2, boneName="b#c"), "TendrixBadArgumentsError",
     "'b#c' is not a valid node name"),
    (lambda arm: api().createJointInChain(arm.j2, float("nan")), "TendrixBadArgumentsError",
     "nan is not a valid bone length"),
    (lambda arm: api().createJointInChain(arm.j2, "5"), "TendrixBadArgumentsError", "5 is not a valid bone length"),
    (lambda arm: api().createJointInChain(arm.j2, 10 ** 400), "TendrixBadArgumentsError",
     "1" + "0" * 400 + " is not a valid bone length"),
    (lambda arm: api().createJointInChain(arm.j2, 5, (0, 0)), "TendrixBadArgumentsError",
     "(0, 0) is not a valid joint orient"),
    (lambda arm: api().createJointInChain(arm.j2, 5, "xyz"), "TendrixBadArgumentsError",
     "xyz is not a valid joint orient"),
    (lambda arm: api().createJointInChain(arm.b0), "TendrixBadArgumentsError", "%(b0)s is not a Tendrix joint"),
    (lambda arm: api().createJointInChain(arm.socket), "TendrixBadArgumentsError",
     "%(socket)s is not a Tendrix joint"),
    (lambda arm: api().deleteJointInChain(arm.b1), "TendrixBadArgumentsError", "%(b1)s is not a Tendrix joint"),
    (lambda arm: api().createBoneCV(arm.socket), "TendrixBadArgumentsError",
     "%(socket)s is not a Tendrix joint or bone CV"),
    (lambda arm: api().createBoneCV(arm.j2), "TendrixBadArgumentsError", "%(j2)s is the last joint of its chain"),
    (lambda arm: api().deleteBoneCV(arm.j1), "TendrixBadArgumentsError", "%(j1)s is not a Tendrix bone CV"),
    (lambda arm: api().duplicateJointChain(arm.j0), "TendrixBadArgumentsError",
     "%(j0)s is not a Tendrix joint socket"),
    (lambda arm: api().deleteJointInChain(arm.lone), "TendrixBadArgumentsError",
     "%(lone)s is the only joint of its chain"),
    (lambda arm: api().createJointInChain(arm.cut), "TendrixDegenerateSceneGraphError",
     "The chain of %(cutSocket)s has no spline"),
]


@pytest.fixture
def refusalArm(arm):
    import pymel.core as pm
    arm.loneSocket, arm.lone = api().createJointSocketAndJoint(translation=(0, 9, 0))
    arm.cutSocket, arm.cut = api().createJointSocketAndJoint(translation=(0, -9, 0))
    pm.delete(spline(arm.cutSocket))
    return arm


@pytest.mark.parametrize("call, errorName, message", REFUSALS,
                         ids=lambda v: None if callable(v) or not isinstance(v, str) else v[:40])
def test_refusals_name_the_fault_and_leave_nothing(refusalArm, call, errorName, message):
    assertRefusedLeavingNothing(refusalArm, call, errorName, message,
                                ("spline", "b0", "b1", "j0", "j1", "j2", "socket", "lone", "cutSocket"))


def _chainState(arm):
    from maya import cmds
    wiring = sorted(cmds.listConnections(str(arm.spline), source=True, destination=False, plugs=True,
                                         connections=True) or [])
    return sceneNodes(), arm.positions(), arm.spline.arcLength.get(), wiring, [b.getParent() for b in (arm.b0, arm.b1)]


@pytest.mark.parametrize("where", ["end", "middle"])
@pytest.mark.parametrize("kwargs", [
    {"jointName": "a b"}, {"boneName": "a|b"}, {"boneLength": "long"}, {"boneLength": float("nan")},
    {"jointOrient": "x"}, {"jointOrient": (1, 2)}, {"jointName": "ok", "jointOrient": (0, 0, float("inf"))},
], ids=["jointName", "boneName", "lengthText", "lengthNaN", "orientText", "orientPair", "orientInf"])
def test_a_refused_name_or_value_leaves_the_chain_as_it_was(arm, where, kwargs):
    """A name or value the host would refuse is refused before anything is made: nothing
    changes and the undo queue gets no step."""
    from maya import _host
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError
    arm.boneCV = api().createBoneCV(arm.j0)
    before = _chainState(arm)
    length = _host.undo_queue_length()
    with pytest.raises(TendrixBadArgumentsError):
        api().createJointInChain(arm.j2 if where == "end" else arm.j0, **kwargs)
    assert _chainState(arm) == before and _host.undo_queue_length() == length
    assert worldPosition(arm.boneCV) == (2.5, 0, 0)


class _Interrupting(object):
    """A vector whose reading is interrupted, as by Ctrl-C."""

    @property
    def x(self):
        raise KeyboardInterrupt()

    y = z = x


def _failing(error):
    def fail(*args, **kwargs):
        raise error
    return fail


@pytest.mark.parametrize("kwargs, patch, error", [
    ({"translation": _Interrupting()}, None, KeyboardInterrupt),
    ({"rotation": _Interrupting()}, None, KeyboardInterrupt),
    ({}, ("createJoint", _failing(KeyboardInterrupt())), KeyboardInterrupt),
    ({}, ("createJoint", _failing(RuntimeError("no joint"))), RuntimeError),
    ({"jointName": "a b"}, None, "TendrixBadArgumentsError"),
], ids=["translation", "rotation", "jointInterrupted", "jointFailed", "jointName"])
def test_a_socket_call_stopped_halfway_leaves_no_socket(scene, monkeypatch, kwargs, patch, error):
    if isinstance(error, str):
        from Tendrixlib.scripts import exceptions
        error = getattr(exceptions, error)
    sd = api()
    if patch:
        monkeypatch.setattr(sd, *patch)
    before = sceneNodes()
    with pytest.raises(error):
        sd.createJointSocketAndJoint(**kwargs)
    assert sceneNodes() == before


def _aimed(arm):
    handle, _ = api().createAimHandle(arm.j1)
    handle.translate.set((5, 5, 0))


def _oriented(arm):
    import pymel.core as pm
    driver = pm.createNode("transform", name="driver")
    api().createOrient(driver, arm.j1)
    driver.rotate.set((0, 0, 90))


@pytest.mark.parametrize("drive", [_aimed, _oriented], ids=["aim", "orient"])
def test_a_copy_of_a_chain_an_aim_or_orient_drives_holds_its_own_pose(arm, drive):
    """As under IK: the copy is in the chain's own pose, not the driven one it shows."""
    from Tendrixlib.scripts.connections import chainJoints
    rest = arm.positions()
    drive(arm)
    assert arm.positions() != rest
    copy = api().duplicateJointChain(arm.socket)
    assert [worldPosition(j) for j, _ in chainJoints(copy)] == rest


def test_a_copy_takes_no_ik_system_or_constraint_along(arm):
    """The copy of a chain under IK is a chain in its own pose: no frozen overrides, no
    constraint that lost its targets; children of the user's own come along."""
    from maya import cmds
    import pymel.core as pm
    from Tendrixlib.scripts.connections import chainJoints
    sd = api()
    arm.b0.nextJointOrient.set((0, 0, -20))
    rest = arm.positions()
    handle, pole, solver = sd.createIKSystem(arm.j0, arm.j1, arm.j2)
    handle.translate.set((6, -3, 0))
    prop = pm.createNode("transform", name="prop", parent=str(arm.b1))
    before = sceneNodes()
    copy = sd.duplicateJointChain(arm.socket)
    below = cmds.listRelatives(str(copy), allDescendents=True, fullPath=True) or []
    assert not [n for n in below if cmds.nodeType(n).endswith("Constraint")]
    assert len([n for n in below if n.endswith("|prop1") or n.endswith("|prop")]) == 1
    copied = [node for pair in chainJoints(copy) for node in pair if node is not None]
    assert [n.overrideBlend.get() for n in copied] == [0] * 5
    assert [worldPosition(j) for j, b in chainJoints(copy)] == rest
    handle.translate.set((7, -2, 0))
    assert close(worldPosition(arm.j2), (7, -2, 0)) and [worldPosition(j) for j, b in chainJoints(copy)] == rest
    cmds.undo()  # the handle's move
    cmds.undo()  # the copy
    assert sceneNodes() == before

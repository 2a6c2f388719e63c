"""Constraints, IK systems, aim handles and orients through the scripting API: the rigs they
make evaluate, their deletions take back what they made, each edit is one undo step, and every
refusal names the fault and leaves the scene as it was."""
import math
import os

import pytest

from api_rig import NODE_FORMS, api, arm, assertRefusedLeavingNothing, close, sceneNodes, worldPosition  # noqa: F401
from api_rig import scene  # noqa: F401 (the fixture)


def _locator(position, name=None):
    import pymel.core as pm
    locator = pm.spaceLocator(name=name) if name else pm.spaceLocator()
    locator.translate.set(position)
    return locator


@pytest.mark.parametrize("form", NODE_FORMS, ids=lambda f: f.__name__)
def test_constrained_transforms_follow_the_bending_chain(arm, form):
    sd = api()
    onField = _locator((7.5, 1, 0))
    onSpline = _locator((7.5, 0, 0))
    fieldConstraint = sd.createDeformFieldConstraint(form(arm.socket), form(onField))
    splineConstraint = sd.createSplineConstraint(form(arm.socket), form(onSpline))
    assert type(fieldConstraint).__name__ == "TendrixDeformFieldConstraint"
    assert type(splineConstraint).__name__ == "TendrixSplineConstraint"
    # Bound where they are: nothing moves until the chain does.
    assert close(worldPosition(onField), (7.5, 1, 0)) and close(worldPosition(onSpline), (7.5, 0, 0))
    arm.b0.nextJointOrient.set((0, 0, 90))
    # The forearm now runs from (5, 0) to (5, 5): both ride along with it.
    assert close(worldPosition(onSpline), (5, 2.5, 0), 0.2)
    assert close(worldPosition(onField), (4, 2.5, 0), 0.2)
    arm.b0.nextJointOrient.set((0, 0, 0))
    assert close(worldPosition(onField), (7.5, 1, 0)) and close(worldPosition(onSpline), (7.5, 0, 0))


@pytest.fixture
def bentArm(arm):
    """The arm with its elbow bent a little, so shoulder, elbow and wrist are not on one line."""
    arm.b0.nextJointOrient.set((0, 0, -20))
    arm.rest = arm.positions()
    return arm


def test_ik_reaches_for_its_handle(bentArm):
    arm = bentArm
    handle, pole, solver = api().createIKSystem(arm.j0, arm.j1, arm.j2)
    assert type(solver).__name__ == "TendrixIKSolver"
    assert close(worldPosition(handle), arm.rest[2]) and arm.positions() == arm.rest
    # With overrides the joints keep their own rotations; the solver drives the overrides.
    from maya import cmds
    for joint in (arm.j0, arm.j1):
        assert cmds.listConnections("%s.overrideRotation" % joint, source=True, destination=False) == [solver.name()]
    for bone in (arm.b0, arm.b1):
        assert cmds.listConnections("%s.overrideStretch" % bone, source=True, destination=False) == [solver.name()]
    handle.translate.set((6, -3, 0))
    assert close(worldPosition(arm.j2), (6, -3, 0))
    assert math.isclose(math.dist(worldPosition(arm.j1), (0, 0, 0)), 5, abs_tol=1e-3)
    # Out of reach the arm points at the handle, straight.
    handle.translate.set((14, 0, 0))
    assert close(worldPosition(arm.j2), (10, 0, 0))


def test_ik_without_override_or_constraint_drives_the_joints_directly(bentArm):
    from maya import cmds
    arm = bentArm
    constraints = cmds.ls(type="orientConstraint")
    handle, pole, solver = api().createIKSystem(arm.j0, arm.j1, arm.j2, None, None, False, False)
    assert cmds.listConnections("%s.rotate" % arm.j0, source=True, destination=False) == [solver.name()]
    assert cmds.ls(type="orientConstraint") == constraints
    handle.translate.set((6, -3, 0))
    assert close(worldPosition(arm.j2), (6, -3, 0))


@pytest.mark.parametrize("given", ["handle", "solver"])
def test_deleting_an_ik_system_takes_back_handle_pole_and_solver(bentArm, given):
    arm = bentArm
    before = sceneNodes()
    handle, pole, solver = api().createIKSystem(arm.j0, arm.j1, arm.j2)
    handle.translate.set((6, -3, 0))
    assert api().deleteIKSystem({"handle": handle, "solver": solver}[given]) is None
    assert not any(n.exists() for n in (handle, pole, solver))
    assert sceneNodes() == before and arm.positions() == arm.rest


def _placement(arm):
    """Each joint's world matrix and rotate channel, as one flat list."""
    from maya import cmds
    values = []
    for joint in (arm.j0, arm.j1, arm.j2):
        values += cmds.getAttr("%s.worldMatrix[0]" % joint) + list(joint.rotate.get())
    return values


def _assertPlaced(actual, expected, tolerance=1e-9):
    assert len(actual) == len(expected)
    worst = max(abs(a - e) for a, e in zip(actual, expected))
    assert worst <= tolerance, "off by %g" % worst


# Where the handle is left before the system is deleted: (translate or None, rotate).
HANDLE_POSES = [
    (None, (0, 0, 45)),
    ((6, -3, 0), (0, 0, 0)),
    ((6, -3, 0), (0, 0, 45)),
    ((4, 4, 2), (30, -60, 90)),
    ((20, 0, 0), (-120, 10, 170)),
]


@pytest.mark.parametrize("move, turn", HANDLE_POSES)
def test_deleting_an_ik_system_gives_the_joints_their_placement_back(bentArm, move, turn):
    from maya import cmds
    arm = bentArm
    # The wrist has a rotation of its own, which the system's constraint takes over.
    arm.j2.rotate.set((10, -20, 30))
    before = _placement(arm)
    handle, pole, solver = api().createIKSystem(arm.j0, arm.j1, arm.j2)
    if move is not None:
        handle.translate.set(move)
    handle.rotate.set(turn)
    posed = _placement(arm)
    assert max(abs(a - b) for a, b in zip(posed, before)) > 1e-3
    api().deleteIKSystem(handle)
    _assertPlaced(_placement(arm), before)
    # Undo brings the system back, posing the joints again; redo deletes it once more.
    cmds.undo()
    assert all(n.exists() for n in (handle, pole, solver))
    _assertPlaced(_placement(arm), posed)
    cmds.redo()
    assert not any(n.exists() for n in (handle, pole, solver))
    _assertPlaced(_placement(arm), before)


def test_deleting_an_ik_system_refuses_a_locked_wrist_rotate(bentArm):
    from maya import cmds
    from Tendrixlib.scripts.exceptions import TendrixLockedPlugError
    arm = bentArm
    handle, pole, solver = api().createIKSystem(arm.j0, arm.j1, arm.j2)
    handle.rotate.set((0, 0, 45))
    cmds.setAttr("%s.rotate" % arm.j2, lock=True)
    before, steps = (sceneNodes(), _placement(arm)), cmds.undoInfo(query=True)
    with pytest.raises(TendrixLockedPlugError) as caught:
        api().deleteIKSystem(handle)
    assert str(caught.value) == "%s.rotate is locked" % arm.j2.nodeName()
    assert (sceneNodes(), _placement(arm)) == before and cmds.undoInfo(query=True) == steps


def test_ik_takes_a_handle_and_pole_of_its_own(bentArm):
    arm = bentArm
    handle, pole = _locator(arm.rest[2], "myHandle"), _locator((5, 10, 0), "myPole")
    result = api().createIKSystem("tendrixJoint1", arm.j1, arm.j2, "myHandle", pole)
    assert result[:2] == (handle, pole)
    handle.translate.set((6, -3, 0))
    assert close(worldPosition(arm.j2), (6, -3, 0)) and worldPosition(arm.j1)[1] > 0


@pytest.mark.parametrize("upVector", [False, True])
def test_aim_handles_turn_the_bone_toward_them(arm, upVector):
    sd = api()
    before = sceneNodes()
    handle, up = sd.createAimHandle(arm.j1.name(), upVector)
    assert (up is None) == (not upVector)
    handle.translate.set((0, 8, 0))
    assert close(worldPosition(arm.j1), (0, 5, 0)) and close(worldPosition(arm.j2), (0, 10, 0))
    assert sd.deleteAimHandle(handle) is None
    assert not handle.exists() and (up is None or not up.exists())
    assert arm.positions() == [(0, 0, 0), (5, 0, 0), (10, 0, 0)]
    # Only the buffer the aim turned stays.
    assert [n for n in sceneNodes() if n not in before] == [arm.j0.nodeName() + "_aimBuffer"]


def test_orients_give_the_joint_the_drivers_world_orientation(arm):
    sd = api()
    driver = _locator((0, 0, 0))
    driver.rotate.set((0, 0, 90))
    before = sceneNodes()
    assert sd.createOrient(driver.name(), arm.j1) == (driver, arm.j1)
    assert close(worldPosition(arm.j2), (5, 5, 0))
    driver.rotate.set((0, 0, -90))
    assert close(worldPosition(arm.j2), (5, -5, 0))
    assert sd.deleteOrient(arm.j1) is None
    assert sceneNodes() == before and arm.positions()[2] == (10, 0, 0)


# (edit, what it needs made first)
EDITS = [
    ("createDeformFieldConstraint", lambda a: api().createDeformFieldConstraint(a.socket, a.loose), None),
    ("createSplineConstraint", lambda a: api().createSplineConstraint(a.socket, a.loose), None),
    ("createIKSystem", lambda a: api().createIKSystem(a.j0, a.j1, a.j2), None),
    ("deleteIKSystem", lambda a: api().deleteIKSystem(a.made[0]), lambda a: api().createIKSystem(a.j0, a.j1, a.j2)),
    ("createAimHandle", lambda a: api().createAimHandle(a.j2, True), None),
    ("deleteAimHandle", lambda a: api().deleteAimHandle(a.made[0]), lambda a: api().createAimHandle(a.j2, True)),
    ("createOrient", lambda a: api().createOrient(a.loose, a.j1), None),
    ("deleteOrient", lambda a: api().deleteOrient(a.j1), lambda a: api().createOrient(a.loose, a.j1)),
]


@pytest.mark.parametrize("edit, prepare", [e[1:] for e in EDITS], ids=[e[0] for e in EDITS])
def test_each_edit_is_one_undo_step(bentArm, edit, prepare):
    from maya import cmds
    arm = bentArm
    arm.loose = _locator((7, 2, 0))
    arm.loose.rotate.set((0, 0, 30))
    arm.made = prepare(arm) if prepare else None

    def state():
        return sceneNodes(), arm.positions(), worldPosition(arm.loose), tuple(arm.loose.rotate.get())

    before = state()
    edit(arm)
    after = state()
    assert after[0] != before[0]
    cmds.undo()
    assert state() == before
    cmds.redo()
    assert state() == after


# (call, exception, message with the names of the fixture's nodes)
REFUSALS = [
    (lambda a: api().createDeformFieldConstraint(a.j0, a.loose), "TendrixBadArgumentsError",
     "%(j0)s is not a Tendrix joint socket"),
    (lambda a: api().createDeformFieldConstraint(a.socket, a.spline), "TendrixBadArgumentsError",
     "%(spline)s is not a transform"),
    (lambda a: api().createDeformFieldConstraint(a.socket, a.j1), "TendrixBadArgumentsError",
     "%(j1)s is a node of a Tendrix rig"),
    (lambda a: api().createSplineConstraint(a.socket, a.driven), "TendrixBadArgumentsError",
     "%(driven)s.translate is already driven"),
    (lambda a: api().createDeformFieldConstraint(a.loneSocket, a.loose), "TendrixUnbindableInfluenceError",
     "The chain of %(loneSocket)s has only one joint"),
    (lambda a: api().createSplineConstraint(a.loneSocket, a.loose), "TendrixNoSplineError",
     "The chain of %(loneSocket)s has only one joint"),
    (lambda a: api().createIKSystem(a.j0, a.j1, a.j2), "TendrixIKCollinearityError",
     "%(j0)s, %(j1)s and %(j2)s are collinear"),
    (lambda a: api().createIKSystem(a.j1, a.j0, a.j2), "TendrixIKHierarchyError", "%(j0)s is not below %(j1)s"),
    (lambda a: api().createIKSystem(a.j0, a.j1, a.j2, a.j2), "TendrixIKHierarchyError", "%(j2)s is below %(j0)s"),
    (lambda a: api().createIKSystem(a.j0, a.j1, a.j2, a.spline), "TendrixBadArgumentsError",
     "%(spline)s is not a transform"),
    (lambda a: api().createIKSystem(a.j0, a.j1, a.j2, None, 5), "TendrixBadArgumentsError",
     "Expected string, PyNode, or MObject, got int"),
    (lambda a: api().deleteIKSystem(a.loose), "TendrixBadArgumentsError",
     "%(loose)s is not the handle or solver of an IK system"),
    (lambda a: api().deleteIKSystem(a.spline), "TendrixBadArgumentsError",
     "%(spline)s is not the handle or solver of an IK system"),
    (lambda a: api().createAimHandle(a.j0), "TendrixBadArgumentsError",
     "%(j0)s is not a Tendrix joint with a bone above it"),
    (lambda a: api().createAimHandle(a.loose), "TendrixBadArgumentsError",
     "%(loose)s is not a Tendrix joint with a bone above it"),
    (lambda a: api().deleteAimHandle(a.loose), "TendrixBadArgumentsError", "%(loose)s is not a Tendrix aim handle"),
    (lambda a: api().deleteAimHandle(a.spline), "TendrixBadArgumentsError", "%(spline)s is not a Tendrix aim handle"),
    (lambda a: api().createOrient(a.spline, a.j1), "TendrixBadArgumentsError", "%(spline)s is not a transform"),
    (lambda a: api().createOrient(a.loose, a.b0), "TendrixBadArgumentsError", "%(b0)s is not a Tendrix joint"),
    (lambda a: api().createOrient(a.j1, a.j1), "TendrixBadArgumentsError",
     "%(j1)s cannot drive the orient of %(j1)s: it is that joint or below it"),
    (lambda a: api().createOrient(a.j2, a.j1), "TendrixBadArgumentsError",
     "%(j2)s cannot drive the orient of %(j1)s: it is that joint or below it"),
    (lambda a: api().deleteOrient(a.j1), "TendrixBadArgumentsError", "%(j1)s has no Tendrix orient"),
    (lambda a: api().deleteOrient(a.spline), "TendrixBadArgumentsError", "%(spline)s has no Tendrix orient"),
]


@pytest.fixture
def refusalArm(arm):
    from maya import cmds
    arm.loose = _locator((7, 2, 0))
    arm.driven = _locator((1, 1, 0))
    cmds.connectAttr("%s.translate" % arm.loose, "%s.translate" % arm.driven)
    arm.loneSocket, lone = api().createJointSocketAndJoint(translation=(0, 9, 0))
    return arm


@pytest.mark.parametrize("call, errorName, message", REFUSALS, ids=lambda v: v[:40] if isinstance(v, str) else None)
def test_refusals_name_the_fault_and_leave_nothing(refusalArm, call, errorName, message):
    assertRefusedLeavingNothing(refusalArm, call, errorName, message,
                                ("j0", "j1", "j2", "b0", "socket", "spline", "loose", "driven", "loneSocket"))


MATRIX_NODE_CALLS = [lambda a: api().createAimHandle(a.j1, True), lambda a: api().createOrient(a.loose, a.j1)]


@pytest.mark.parametrize("call", MATRIX_NODE_CALLS, ids=["aim", "orient"])
def test_the_matrix_nodes_plugin_comes_from_the_hosts_own_folder(arm, call):
    """The session's MAYA_PLUG_IN_PATH names the Tendrix folder, not the host's plug-in folder,
    which the host searches after it all the same."""
    from maya import cmds
    assert not any(f.rstrip("/").endswith("plug-ins") for f in os.environ.get("MAYA_PLUG_IN_PATH", "").split(":"))
    arm.loose = _locator((7, 2, 0))
    call(arm)
    assert cmds.pluginInfo("matrixNodes", q=True, loaded=True)


@pytest.mark.parametrize("call", MATRIX_NODE_CALLS, ids=["aim", "orient"])
def test_without_the_matrix_nodes_plugin_nothing_is_made(arm, monkeypatch, call):
    from Tendrixlib.scripts.exceptions import TendrixMayaPluginNotFoundError
    arm.loose = _locator((7, 2, 0))
    monkeypatch.setenv("TENDRIX_HIDE_HOST_PLUGINS", "1")
    before = sceneNodes()
    with pytest.raises(TendrixMayaPluginNotFoundError) as caught:
        call(arm)
    assert str(caught.value).startswith("Could not load the matrixNodes plug-in")
    assert sceneNodes() == before


@pytest.mark.parametrize("driven, source, refused, kwargs", [
    ("j1.overrideRotation", "rotate", "j1.overrideRotation", {}),
    ("b1.overrideStretch", "scaleX", "b1.overrideStretch", {}),
    ("j2.rotate", "rotate", "j2.rotate", {}),
    ("j2.rotateY", "rotateY", "j2.rotate", {}),
    ("j0.rotate", "rotate", "j0.rotate", {"useOverride": False}),
    ("b0.stretch", "scaleX", "b0.stretch", {"useOverride": False}),
    ("j0.overrideBlend", "scaleX", "j0.overrideBlend", {}),
    ("b1.overrideBlend", "scaleX", "b1.overrideBlend", {}),
], ids=["jointOverride", "boneOverride", "constrained", "constrainedChild", "jointRotate", "boneStretch",
        "jointBlend", "boneBlend"])
def test_ik_refuses_a_driven_plug_before_making_anything(bentArm, driven, source, refused, kwargs):
    """A plug the system would drive that something drives already: no half-built system."""
    from maya import cmds
    from Tendrixlib.scripts.exceptions import TendrixIKNodeNotConnectableError
    arm = bentArm

    def plug(name):
        node, attribute = name.split(".")
        return "%s.%s" % (getattr(arm, node), attribute)

    driver = _locator((0, 0, 0))
    cmds.connectAttr("%s.%s" % (driver, source), plug(driven))

    def state():
        return sceneNodes(), arm.positions(), [n.overrideBlend.get() for n in (arm.j0, arm.j1, arm.b0, arm.b1)]

    before = state()
    with pytest.raises(TendrixIKNodeNotConnectableError) as caught:
        api().createIKSystem(arm.j0, arm.j1, arm.j2, **kwargs)
    assert str(caught.value) == "%s is already connected" % (plug(refused),)
    assert state() == before


@pytest.mark.parametrize("locked, refused, kwargs", [
    ("j1.overrideRotation", "j1.overrideRotation", {}),
    ("j1.overrideRotationZ", "j1.overrideRotationZ", {}),
    ("b1.overrideStretch", "b1.overrideStretch", {}),
    ("b0.overrideBlend", "b0.overrideBlend", {}),
    ("j2.rotateY", "j2.rotateY", {}),
    ("j0.rotate", "j0.rotate", {"useOverride": False}),
    ("b0.stretch", "b0.stretch", {"useOverride": False}),
], ids=["jointOverride", "jointOverrideChild", "boneOverride", "boneBlend", "constrainedChild", "jointRotate",
        "boneStretch"])
def test_ik_refuses_a_locked_plug_before_making_anything(bentArm, locked, refused, kwargs):
    """A plug the system would drive or set that is locked: no half-built system, no undo
    step."""
    from maya import _host, cmds
    from Tendrixlib.scripts.exceptions import TendrixIKNodeNotConnectableError
    arm = bentArm

    def plug(name):
        node, attribute = name.split(".")
        return "%s.%s" % (getattr(arm, node), attribute)

    cmds.setAttr(plug(locked), lock=True)
    before = sceneNodes(), arm.positions(), _host.undo_queue_length()
    with pytest.raises(TendrixIKNodeNotConnectableError) as caught:
        api().createIKSystem(arm.j0, arm.j1, arm.j2, **kwargs)
    assert str(caught.value) == "%s is locked" % (plug(refused),)
    assert (sceneNodes(), arm.positions(), _host.undo_queue_length()) == before


@pytest.mark.parametrize("hostJoints", [(0, 1, 2), (2,), (0,)], ids=["all", "third", "first"])
def test_ik_refuses_the_hosts_own_joints(scene, hostJoints):
    """Three nested transforms, some of them host joints, bent at the second."""
    from maya import cmds
    parent, names = None, []
    for index, place in enumerate(((0, 0, 0), (4, 2, 0), (8, 0, 0))):
        flags = {"parent": parent} if parent else {}
        node = cmds.createNode("joint" if index in hostJoints else "transform", n="limb%d" % index, **flags)
        cmds.setAttr(node + ".translate", *place)
        names.append(node)
        parent = node
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError
    before = sceneNodes()
    with pytest.raises(TendrixBadArgumentsError) as caught:
        api().createIKSystem(*names)
    assert str(caught.value) == "%s is not a Tendrix joint" % (names[hostJoints[0]],)
    assert sceneNodes() == before


@pytest.mark.parametrize("driven", ["overrideRotation", "overrideBlend"])
@pytest.mark.parametrize("call, joint", [(lambda a: api().createAimHandle(a.j1), "j0"),
                                         (lambda a: api().createOrient(a.driver, a.j1), "j1")], ids=["aim", "orient"])
def test_aim_and_orient_refuse_a_joint_whose_override_is_driven(arm, call, joint, driven):
    from maya import cmds
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError
    arm.driver = _locator((0, 0, 0))
    target = getattr(arm, joint)
    cmds.connectAttr("%s.%s" % (arm.driver, "rotate" if driven == "overrideRotation" else "scaleX"),
                     "%s.%s" % (target, driven))
    before = sceneNodes()
    with pytest.raises(TendrixBadArgumentsError) as caught:
        call(arm)
    assert str(caught.value) == "The rotation of %s is already overridden" % (target,)
    assert sceneNodes() == before

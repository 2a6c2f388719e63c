"""deleteJointInChain keeps a chain that something rides (a deformer's influence, a spline or
deform-field constraint) at two joints or more: cutting it to one is refused, naming the chain
and its deformers and constraints, before anything changes, while a chain that nothing rides
(never bound, its deformer or constraints deleted, or taken out of the deformer's influences)
may still be cut to one joint."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


def _boundChain(cmds, joints, meshes, unbind):
    """A chain "arm" of the given number of joints along +X (bones of 4), bound to that many
    cylinders around it, each beside a locator as a second influence, then unbound as asked
    ("deleteDeformer", "removeInfluence" or None). Returns (socket, joints, deformers)."""
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    socket, joint = api.createJointSocketAndJoint(jointSocketName="arm")
    chain = [joint]
    for _ in range(joints - 1):
        chain.append(api.createJointInChain(chain[-1], 4)[0])
    deformers = []
    for k in range(meshes):
        cmds.polyCylinder(n="limb%d" % k, r=0.5, h=4 * (joints - 1), sx=6, sy=4, ax=(1, 0, 0))
        cmds.setAttr("limb%d.translateX" % k, 2.0 * (joints - 1))
        locator = cmds.spaceLocator(n="hand%d" % k)[0]
        cmds.setAttr(locator + ".translateY", 1.0)
        deformers.append(api.bindMeshToDeformer("limb%d" % k, [socket, locator]))
    if unbind == "deleteDeformer":
        pm.delete(deformers)
        deformers = []
    elif unbind == "removeInfluence":
        api.removeInfluencesFromDeformer(deformers[0], [socket])
    return socket, chain, deformers


def _state(cmds, socket, meshes):
    """What a refused call must leave as it was: the nodes, the chain's joints and the spline's
    wiring, and every bound mesh's points."""
    from Tendrixlib.scripts import TendrixScriptUtils, connections

    spline = connections.jointSocketSpline(socket)
    wiring = sorted(cmds.listConnections(str(spline), source=True, destination=False, plugs=True,
                                         connections=True) or [])
    joints = [(j.longName(), tuple(cmds.xform(str(j), q=True, ws=True, t=True)))
              for j, _ in connections.chainJoints(socket)]
    points = [TendrixScriptUtils.meshWorldPoints(TendrixScriptUtils.getMeshFromShapeOrTransform("limb%d" % k))
              for k in range(meshes)]
    return sorted(cmds.ls()), joints, wiring, points


# joints in the chain, meshes bound to it, how it is unbound afterwards, the joint deleted,
# and whether the call is refused.
CASES = [
    ("twoJointsDeleteFirst", 2, 1, None, 0, True),
    ("twoJointsDeleteLast", 2, 1, None, 1, True),
    ("twoJointsTwoDeformers", 2, 2, None, 0, True),
    ("twoJointsOneOfTwoDeformersLeft", 2, 2, "removeInfluence", 1, True),
    ("threeJointsDeleteMiddle", 3, 1, None, 1, False),
    ("threeJointsDeleteLast", 3, 2, None, 2, False),
    ("twoJointsNeverBound", 2, 0, None, 1, False),
    ("twoJointsDeformerDeleted", 2, 1, "deleteDeformer", 0, False),
    ("twoJointsInfluenceRemoved", 2, 1, "removeInfluence", 1, False),
]


@pytest.mark.parametrize("joints, meshes, unbind, deleted, refused", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_a_bound_chain_keeps_two_joints(scene, joints, meshes, unbind, deleted, refused):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import connections
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    cmds = scene
    socket, chain, deformers = _boundChain(cmds, joints, meshes, unbind)
    # Every mesh read first: a refusal must not depend on what was evaluated before.
    before = _state(cmds, socket, meshes)
    queued = _host.undo_queue_length()
    _host.clear_message_log()
    if refused:
        still = deformers[1:] if unbind == "removeInfluence" else deformers
        with pytest.raises(TendrixBadArgumentsError) as caught:
            api.deleteJointInChain(chain[deleted])
        assert str(caught.value) == ("%s cannot be deleted: the chain of %s is an influence of %s and would be left "
                                     "with only one joint" % (chain[deleted], socket,
                                                              ", ".join(str(d) for d in still)))
        assert _state(cmds, socket, meshes) == before
        assert _host.undo_queue_length() == queued
    else:
        api.deleteJointInChain(chain[deleted])
        assert len(connections.chainJoints(socket)) == joints - 1
        assert _host.undo_queue_length() == queued + 1
        if joints - 1 < 2:
            return
        # What is still bound keeps evaluating.
        _state(cmds, socket, meshes)
    assert [text for kind, text in _host.message_log() if kind == "error"] == []


# Constraints made on a two-joint chain (in order), whether a mesh is bound to it too, whether
# the constraints are deleted again before the call, and the joint deleted.
CONSTRAINED = [
    ("splineConstraint", ["spline"], False, False, 1),
    ("deformFieldConstraint", ["field"], False, False, 0),
    ("bothConstraints", ["field", "spline"], False, False, 1),
    ("constraintAndDeformer", ["spline"], True, False, 0),
    ("constraintDeleted", ["spline", "field"], False, True, 1),
]


@pytest.mark.parametrize("kinds, bound, deleteConstraints, deleted", [c[1:] for c in CONSTRAINED],
                         ids=[c[0] for c in CONSTRAINED])
def test_a_constrained_chain_keeps_two_joints(scene, kinds, bound, deleteConstraints, deleted):
    from maya import _host
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import connections
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    cmds = scene
    socket, chain, deformers = _boundChain(cmds, 2, 1 if bound else 0, None)
    constraints = []
    for k, kind in enumerate(kinds):
        rider = cmds.spaceLocator(n="rider%d" % k)[0]
        cmds.setAttr(rider + ".translate", 1.0 + k, 0.5, 0.0)
        make = api.createSplineConstraint if kind == "spline" else api.createDeformFieldConstraint
        constraints.append(make(socket, rider))
    if deleteConstraints:
        pm.delete(constraints)
        constraints = []
    riders = ["rider%d" % k for k in range(len(kinds)) if cmds.objExists("rider%d" % k)]
    before = (_state(cmds, socket, 1 if bound else 0),
              [cmds.getAttr(r + ".worldMatrix[0]") for r in riders])
    queued = _host.undo_queue_length()
    _host.clear_message_log()
    if constraints or deformers:
        with pytest.raises(TendrixBadArgumentsError) as caught:
            api.deleteJointInChain(chain[deleted])
        said = []
        if deformers:
            said.append("is an influence of %s" % ", ".join(str(d) for d in deformers))
        # Spline constraints are named first, then deform-field constraints.
        named = sorted(constraints, key=lambda c: cmds.nodeType(str(c)) != "TendrixSplineConstraint")
        said.append("drives the constraints %s" % ", ".join(str(c) for c in named))
        assert str(caught.value) == ("%s cannot be deleted: the chain of %s %s and would be left with only one "
                                     "joint" % (chain[deleted], socket, " and ".join(said)))
        after = (_state(cmds, socket, 1 if bound else 0), [cmds.getAttr(r + ".worldMatrix[0]") for r in riders])
        assert after == before
        assert _host.undo_queue_length() == queued
    else:
        api.deleteJointInChain(chain[deleted])
        assert len(connections.chainJoints(socket)) == 1
    assert [text for kind, text in _host.message_log() if kind == "error"] == []

"""Binding through the scripting API on an arm built with it: the chain as a deform-field
influence, a locator painted as a rigid influence, normalisation warnings, resetting binds,
removing influences, and each call undone in one step."""
import math

import pytest

from api_scene import arm, assertRowsSumToOne, bound, scene, weightsOf  # noqa: F401 (fixtures)


def moved(before, after, tolerance=1e-6):
    return [v for v, (p, q) in enumerate(zip(before, after)) if math.dist(p, q) > tolerance]


def test_the_chain_deforms_what_it_is_bound_to(arm, scene):
    import Tendrixlib.scriptdesk.api as api

    before = sorted(scene.ls())
    deformer = api.bindMeshToDeformer("limb", [arm.socket])
    # Every vertex has its weights element, so the element count is the vertex range.
    assert deformer.artWeightList.evaluateNumElements() == arm.mesh.numVertices()
    assert list(api.getWeightsUsingInfluenceNames(arm.mesh, [0])[0]) == ["arm"]
    assertRowsSumToOne(weightsOf(arm.mesh))

    rest = arm.points()
    arm.bendElbow(90)
    bent = arm.points()
    for p, q in zip(rest, bent):
        if p[0] <= 1e-6:
            # The shoulder end does not move.
            assert q == pytest.approx(p, abs=1e-9)
        elif p[0] <= 3.5 + 1e-6:
            # The upper arm away from the elbow keeps to its bone: the field eases the bend in
            # along the bone, so it may slide a little along it, but it turns nowhere.
            assert q[1:] == pytest.approx(p[1:], abs=0.01)
            assert q[0] == pytest.approx(p[0], abs=0.1)
        elif p[0] >= 10.0 - 1e-6:
            # The wrist end turns a quarter about the elbow.
            assert q == pytest.approx((5.0 - p[1], p[0] - 5.0, p[2]), abs=1e-3)

    scene.undo()  # the bend
    scene.undo()  # the bind
    assert sorted(scene.ls()) == before
    assert flat(arm.points()) == pytest.approx(flat(rest))


def flat(points):
    return [c for p in points for c in p]


def paintHandle(arm, mode):
    """Paints the locator (influence 1) fully on the wrist ring, half on the ring before it."""
    import Tendrixlib.scriptdesk.api as api

    rest = arm.points()
    wrist = [v for v, p in enumerate(rest) if p[0] >= 10.0 - 1e-6]
    near = [v for v, p in enumerate(rest) if 9.0 - 1e-6 <= p[0] <= 9.0 + 1e-6]
    key = 1 if mode == "index" else "handle"
    api.setWeights(arm.mesh, dict([(v, {key: 1.0}) for v in wrist] + [(v, {key: 0.5}) for v in near]))
    return rest, wrist, near


@pytest.mark.parametrize("mode", ["index", "name"])
def test_a_locator_painted_by_index_or_name(bound, scene, mode):
    import Tendrixlib.scriptdesk.api as api

    arm = bound
    before = weightsOf(arm.mesh)
    api.addInfluencesToDeformer("limb", ["handle"])
    rest, wrist, near = paintHandle(arm, mode)
    weights = api.getWeightsUsingInfluenceNames(arm.mesh)
    assertRowsSumToOne(weights)
    for v, row in weights.items():
        expected = 1.0 if v in wrist else 0.5 if v in near else 0.0
        assert row == pytest.approx({"arm": 1.0 - expected, "handle": expected}), v

    arm.handle.translateY.set(3.0)
    shifted = arm.points()
    assert sorted(moved(rest, shifted)) == sorted(wrist + near)
    for v in wrist:
        assert shifted[v] == pytest.approx((rest[v][0], rest[v][1] + 2.0, rest[v][2]))

    scene.undo()  # the move
    scene.undo()  # the paint
    assert weightsOf(arm.mesh) == dict((v, {**row, 1: 0.0}) for v, row in before.items())
    scene.undo()  # the add
    assert weightsOf(arm.mesh) == before
    assert api.getWeightsUsingInfluenceNames(arm.mesh, [0]) == {0: {"arm": 1.0}}


WARNINGS = [
    # (held influences, what is given for vertex 0, the warning, vertex 0 written as given,
    #  what is given for vertex 1 and what it becomes normalised)
    ([0], {1: 0.5}, "Cannot normalize weights for vertex 0. Held influences prevent normalization.",
     {0: 1.0, 1: 0.5}, {0: 1.0}, {0: 1.0, 1: 0.0}),
    ([], {0: 0.0}, "Cannot normalize weights for vertex 0. No unheld influences have a non-zero weight, "
     "preventing normalization.", {0: 0.0, 1: 0.0}, {1: 0.25}, {0: 0.75, 1: 0.25}),
]


@pytest.mark.parametrize("held, given, warning, written, next, normalised", WARNINGS)
def test_a_vertex_that_cannot_be_normalised_is_written_as_given_with_a_warning(bound, scene, held, given, warning,
                                                                              written, next, normalised):
    from maya import _host
    import Tendrixlib.scriptdesk.api as api

    arm = bound
    api.addInfluencesToDeformer("limb", ["handle"])
    for i in held:
        arm.deformer.influences[i].influenceHeld.set(True)
    _host.clear_message_log()
    # The vertex after it is normalised as usual.
    api.setWeights("limb", {0: given, 1: next})
    assert _host.message_log() == [("warning", warning)]
    weights = weightsOf(arm.mesh)
    assert weights[0] == written
    assert weights[1] == pytest.approx(normalised)


def test_reset_bind_of_the_chain_and_of_the_locator(bound, scene):
    import Tendrixlib.scriptdesk.api as api

    arm = bound
    api.addInfluencesToDeformer("limb", ["handle"])
    rest, wrist, near = paintHandle(arm, "index")
    arm.bendElbow(45)
    arm.handle.translateY.set(3.0)
    posed = arm.points()
    assert moved(rest, posed)

    # The chain's pose becomes its bind pose: the vertices it carries alone rest again.
    api.resetBind(arm.socket)
    chainOnly = [v for v in range(len(rest)) if v not in wrist + near]
    after = arm.points()
    for v in chainOnly:
        assert after[v] == pytest.approx(rest[v], abs=1e-6)
    for v in wrist:
        assert after[v] == pytest.approx(posed[v], abs=1e-6)
    # The locator's place becomes its bind pose: the rest comes back.
    api.resetBind("handle")
    assert flat(arm.points()) == pytest.approx(flat(rest), abs=1e-6)
    world = arm.handle.worldMatrix[0].get()
    assert flat(arm.deformer.influences[1].bindTransformInf.get()) == pytest.approx(flat(world.inverse()))
    # From there the chain deforms again as it moves.
    arm.bendElbow(0)
    assert moved(rest, arm.points(), 1e-3)

    scene.undo()  # the straightening
    scene.undo()  # the locator's reset
    scene.undo()  # the chain's reset
    assert flat(arm.points()) == pytest.approx(flat(posed), abs=1e-6)


def test_removing_the_locator_keeps_the_indices_contiguous(bound, scene):
    import Tendrixlib.scriptdesk.api as api

    arm = bound
    scene.spaceLocator(n="spare")
    scene.setAttr("spare.translateX", 1.0)
    api.addInfluencesToDeformer("limb", ["handle", "spare"])
    rest, wrist, near = paintHandle(arm, "name")
    shoulderEnd = [v for v, p in enumerate(rest) if p[0] <= 1e-6]
    api.setWeights("limb", dict((v, {"spare": 1.0}) for v in shoulderEnd))
    before = weightsOf(arm.mesh)

    api.removeInfluencesFromDeformer(arm.deformer, ["handle"])
    assert arm.deformer.influences.getArrayIndices() == [0, 1]
    weights = api.getWeightsUsingInfluenceNames(arm.mesh)
    assertRowsSumToOne(weights)
    for v, row in weights.items():
        assert list(row) == ["arm", "spare"]
        # The locator's share goes to the others in proportion, evenly where they hold nothing.
        if v in near:
            assert row == {"arm": 1.0, "spare": 0.0}
        elif v in wrist:
            assert row == {"arm": 0.5, "spare": 0.5}
        elif v in shoulderEnd:
            assert row == {"arm": 0.0, "spare": 1.0}
    assert api.getWeightsUsingInfluenceIndices("limb", [0], [1]) == {0: {1: 1.0}}
    # The spare, now influence 1, still carries its vertices (and its share of the wrist); the
    # locator none.
    arm.handle.translateY.set(5.0)
    assert not moved(rest, arm.points())
    scene.setAttr("spare.translateZ", 1.0)
    assert sorted(moved(rest, arm.points())) == sorted(shoulderEnd + wrist)

    scene.undo()  # the spare's move
    scene.undo()  # the locator's move
    scene.undo()  # the removal
    assert weightsOf(arm.mesh) == before
    assert api.getWeightsUsingInfluenceNames("limb", [0])[0] == {"arm": 0.0, "handle": 0.0, "spare": 1.0}


def test_a_chain_moved_down_by_a_removal_still_deforms(arm, scene):
    import Tendrixlib.scriptdesk.api as api

    deformer = api.bindMeshToDeformer("limb", ["handle", arm.socket])
    api.setWeights("limb", dict((v, {1: 1.0}) for v in range(arm.mesh.numVertices())))
    rest = arm.points()
    api.removeInfluencesFromDeformer("limb", ["handle"])
    assert deformer.influences.getArrayIndices() == [0]
    assert api.getWeightsUsingInfluenceNames("limb", [0]) == {0: {"arm": 1.0}}
    arm.handle.translateY.set(5.0)
    assert not moved(rest, arm.points())
    arm.bendElbow(90)
    wrist = [v for v, p in enumerate(rest) if p[0] >= 10.0 - 1e-6]
    for v in wrist:
        p = rest[v]
        assert arm.points()[v] == pytest.approx((5.0 - p[1], p[0] - 5.0, p[2]), abs=1e-3)


def test_reset_bind_reaches_every_deformer_of_a_locator_and_the_chain_through_its_spline(bound, scene):
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils

    arm = bound
    api.addInfluencesToDeformer("limb", ["handle"])
    scene.polyCylinder(n="sleeve")
    sleeve = api.bindMeshToDeformer("sleeve", ["handle"])
    arm.handle.translate.set((2.0, 3.0, 4.0))
    arm.bendElbow(30)
    api.resetBind("handle")
    inverse = flat(arm.handle.worldMatrix[0].get().inverse())
    # Each deformer at its own index: 1 on the limb, 0 on the sleeve.
    assert flat(arm.deformer.influences[1].bindTransformInf.get()) == pytest.approx(inverse)
    assert flat(sleeve.influences[0].bindTransformInf.get()) == pytest.approx(inverse)

    api.resetBind(TendrixScriptUtils.jointSocketSpline(arm.socket).name())
    api.setWeights("limb", dict((v, {0: 1.0}) for v in range(arm.mesh.numVertices())))
    rest = arm.points()
    arm.bendElbow(0)
    assert moved(rest, arm.points(), 1e-3)
    arm.bendElbow(30)
    assert flat(arm.points()) == pytest.approx(flat(rest), abs=1e-6)


# An arm with bone CVs, bound and posed in a process of its own, which then ends: a fault in
# memory shows at the latest when the process frees what it holds.
BONE_CV_ARM = """
import math, sys
import maya.standalone
from maya import _host, cmds
import pymel.core as pm
maya.standalone.initialize()
_host.set_echo_messages(False)
cmds.loadPlugin("Tendrix")
import Tendrixlib.scriptdesk.api as api
from Tendrixlib.scripts import TendrixScriptUtils
socket, shoulder = api.createJointSocketAndJoint(jointSocketName="arm", jointName="shoulder")
elbow, upper = api.createJointInChain(shoulder, boneLength=5.0, jointName="elbow")
api.createJointInChain(elbow, boneLength=5.0, jointName="wrist")
for joint, count in zip((shoulder, elbow), [int(c) for c in sys.argv[1:]]):
    after = joint
    for _ in range(count):
        after = api.createBoneCV(after)
cmds.polyCylinder(n="limb", r=0.5, h=10, sx=8, sy=10, ax=(1, 0, 0))
cmds.setAttr("limb.translateX", 5.0)
api.bindMeshToDeformer("limb", [socket])
for degrees in (30, 90):
    upper.nextJointOrient.set((0, 0, degrees))
    points = TendrixScriptUtils.meshWorldPoints(pm.PyNode("limbShape"))
    assert all(math.isfinite(c) for p in points for c in p)
    # The wrist end turns about the elbow.
    assert max(p[1] for p in points) > 4.0 * math.sin(math.radians(degrees))
print("posed")
"""


@pytest.mark.parametrize("boneCVs", [(1, 0), (1, 1), (2, 2)], ids=["one bone", "each bone", "two on each bone"])
def test_an_arm_with_bone_cvs_deforms_and_its_process_ends_cleanly(boneCVs):
    import os
    import subprocess
    import sys

    done = subprocess.run([sys.executable, "-c", BONE_CV_ARM] + [str(c) for c in boneCVs], env=dict(os.environ),
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split() == ["posed"]

"""Chains reparented by hand into one another (sockets, joints and bones put below joints, bones
and sockets, so that chains nest or fork), then edited, copied and bound through the scripting
calls in a seeded random order: a call either goes through or is refused with a TendrixError
before it makes anything, leaving the nodes and the undo queue as they were."""
import random

import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)


def _call(rnd, pm, api):
    """A random scripting call on the scene's chains and meshes, as (label, call), or None."""
    sockets, joints = pm.ls(type="TendrixJointSocket"), pm.ls(type="TendrixJoint")
    cvs = pm.ls(type="TendrixBoneCV")
    kind = rnd.choice(["create", "create", "delete", "boneCV", "deleteBoneCV", "duplicate", "bind", "socket"])
    if kind == "create":
        node = rnd.choice(joints)
        return kind, lambda: api.createJointInChain(node)
    if kind == "delete":
        node = rnd.choice(joints)
        return kind, lambda: api.deleteJointInChain(node)
    if kind == "boneCV":
        node = rnd.choice(joints)
        return kind, lambda: api.createBoneCV(node)
    if kind == "deleteBoneCV":
        node = rnd.choice(cvs) if cvs else None
        return (kind, lambda: api.deleteBoneCV(node)) if node is not None else None
    if kind == "duplicate":
        node = rnd.choice(sockets)
        return kind, lambda: api.duplicateJointChain(node)
    if kind == "socket":
        return kind, lambda: api.createJointSocketAndJoint()
    mesh = rnd.choice(["body", "twin"])
    influences = rnd.sample(sockets, min(2, len(sockets)))
    return kind, lambda: api.bindMeshToDeformer(mesh, influences)


@pytest.mark.parametrize("seed", range(12))
def test_calls_on_nested_and_forked_chains_refuse_before_making_anything(scene, seed):
    from maya import _host
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixError

    cmds = scene
    rnd = random.Random(seed)
    for name in ("body", "twin"):
        cmds.polyCylinder(n=name, r=0.5, h=4, sx=6, sy=4)
    for k in range(3):
        _, joint = api.createJointSocketAndJoint(jointSocketName="s%d" % k)
        api.createJointInChain(joint)
    refused = 0
    for _ in range(30):
        if rnd.random() < 0.3:
            # A hand edit: the host refuses a parent below its own descendant.
            rig = pm.ls(type=["TendrixJointSocket", "TendrixJoint", "TendrixBone"])
            node, parent = rnd.choice(rig), rnd.choice(rig)
            if node != parent and not parent.longName().startswith(node.longName() + "|"):
                pm.parent(node, parent)
            continue
        picked = _call(rnd, pm, api)
        if picked is None:
            continue
        label, call = picked
        before = sorted(cmds.ls()), _host.undo_queue_length()
        try:
            call()
        except TendrixError:
            refused += 1
            assert (sorted(cmds.ls()), _host.undo_queue_length()) == before, label
    assert refused > 0

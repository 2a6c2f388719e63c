"""Where every node of a chain is after each chain edit of the scripting API: the nodes an edit
does not move keep their world matrices exactly, and the nodes it moves go where its
description puts them. The chain hangs below a moved, turned socket, with orients on its bones,
a turned first joint and bone CVs, so that keeping local values and keeping world matrices give
different answers."""
import pytest

from api_rig import api
from api_rig import scene  # noqa: F401 (the fixture)

_TOLERANCE = 1e-6


def world(node):
    import pymel.core as pm
    from maya import cmds
    return pm.dt.Matrix(cmds.xform(node.longName(), query=True, worldSpace=True, matrix=True))


def offset(vector):
    import pymel.core as pm
    m = pm.dt.Matrix()
    m[3] = (vector[0], vector[1], vector[2], 1.0)
    return m


class Chain(object):
    """Socket at (1, 2, 3) turned (10, 20, 30); joints j0..j3 along its x axis, bones of 4, 3
    and 2 with orients about z; j0 turned; a bone CV on each of the first two bones."""

    def __init__(self):
        sd = api()
        self.socket, self.j0 = sd.createJointSocketAndJoint(translation=(1, 2, 3), rotation=(10, 20, 30))
        self.j1, self.b0 = sd.createJointInChain(self.j0, 4, (0, 0, 30))
        self.j2, self.b1 = sd.createJointInChain(self.j1, 3, (0, 0, -20))
        self.j3, self.b2 = sd.createJointInChain(self.j2, 2, (0, 0, 45))
        self.j0.rotate.set((5, -10, 15))
        self.cv0 = sd.createBoneCV(self.j0)
        self.cv1 = sd.createBoneCV(self.j1)

    def nodes(self):
        """Every transform of the chain: socket, joints, bones, bone CV sockets and bone CVs."""
        from maya import cmds
        import pymel.core as pm
        below = cmds.listRelatives(self.socket.longName(), allDescendents=True, fullPath=True, type="transform")
        return [self.socket] + [pm.PyNode(n) for n in below or []]


# Each edit: what it does to the chain, and, for the nodes it moves, where they go (a function of
# the chain, the world matrices before and the node; None for a node that stays).
def insertAtEnd(chain):
    joint, bone = api().createJointInChain(chain.j3)
    return {"made": [joint, bone]}


def insertInMiddle(chain):
    joint, bone = api().createJointInChain(chain.j1)
    return {"made": [joint, bone]}


def movedOutByNewBone(chain, before, node):
    """Below j1's old bone: carried out by the new bone (length 5 along x, no orient)."""
    moved = [chain.b1, chain.j2, chain.b2, chain.j3, chain.cv1, chain.cv1.getParent()]
    if node not in moved:
        return None
    j1 = before[chain.j1]
    return before[node] * j1.inverse() * offset((5, 0, 0)) * j1


def deleteMiddle(chain):
    api().deleteJointInChain(chain.j2)
    return {"gone": [chain.j2, chain.b2]}


def proximalTakesDistal(chain, before, node):
    """The bone before the deleted joint grows by the deleted bone's length (3 + 2) and turns by
    its orient as well (-20 + 45 about z)."""
    import pymel.core as pm
    if node != chain.b1:
        return None
    return pm.dt.EulerRotation(0, 0, 25).asMatrix() * offset((5, 0, 0)) * before[chain.j1]


def deleteFirst(chain):
    gone = [chain.j0, chain.b0, chain.cv0, chain.cv0.getParent()]
    api().deleteJointInChain(chain.j0)
    return {"gone": gone}


def deleteLast(chain):
    api().deleteJointInChain(chain.j3)
    return {"gone": [chain.j3, chain.b2]}


def addBoneCV(chain):
    cv = api().createBoneCV(chain.j2)
    return {"made": [cv, cv.getParent()], "cv": cv}


def deleteBoneCV(chain):
    socket = chain.cv1.getParent()
    api().deleteBoneCV(chain.cv1)
    return {"gone": [chain.cv1, socket]}


EDITS = [
    (insertAtEnd, None),
    (insertInMiddle, movedOutByNewBone),
    (deleteMiddle, proximalTakesDistal),
    (deleteFirst, None),
    (deleteLast, None),
    (addBoneCV, None),
    (deleteBoneCV, None),
]


def assertSame(actual, expected, what):
    assert actual.isEquivalent(expected, _TOLERANCE), "%s:\n%s\nexpected\n%s" % (what, actual, expected)


@pytest.mark.parametrize("edit, moves", EDITS, ids=[e.__name__ for e, _ in EDITS])
def test_chain_edits_keep_or_move_nodes_as_promised(scene, edit, moves):
    chain = Chain()
    before = dict((node, world(node)) for node in chain.nodes())
    result = edit(chain)
    gone = result.get("gone", [])
    for node in before:
        if node in gone:
            assert not node.exists(), node
            continue
        expected = moves(chain, before, node) if moves else None
        assertSame(world(node), before[node] if expected is None else expected, node.nodeName())
    for node in result.get("made", []):
        assert node in chain.nodes()


def test_new_joint_and_bone_cv_sit_where_their_bone_puts_them(scene):
    chain = Chain()
    end = world(chain.j3)
    joint, _ = api().createJointInChain(chain.j3)
    assertSame(world(joint), offset((5, 0, 0)) * end, "the new last joint, a default bone out")
    # A bone CV after j2 lies halfway along j2's bone (length 2), in j2's space.
    cv = api().createBoneCV(chain.j2)
    assertSame(world(cv), offset((1, 0, 0)) * world(chain.j2), "the new bone CV")


def test_aim_handle_leaves_the_chain_in_place(scene):
    chain = Chain()
    before = dict((node, world(node)) for node in chain.nodes())
    handle, _ = api().createAimHandle(chain.j2)
    origin = before[chain.j2][3]
    assert pytest.approx(list(world(handle)[3])[:3], abs=_TOLERANCE) == list(origin)[:3]
    # The aiming joint may roll about its bone; whatever is not below it stays, and the joint
    # aimed at stays where it was.
    below = set(n for n in before if n != chain.j1 and chain.j1.longName() + "|" in n.longName())
    for node in before:
        if node == chain.j1 or node in below:
            continue
        assertSame(world(node), before[node], node.nodeName())
    assert pytest.approx(list(world(chain.j2)[3])[:3], abs=_TOLERANCE) == list(origin)[:3]


def test_copied_chain_sits_on_the_original(scene):
    chain = Chain()
    before = dict((node.longName(), world(node)) for node in chain.nodes())
    copy = api().duplicateJointChain(chain.socket)
    for node in chain.nodes():
        assertSame(world(node), before[node.longName()], node.nodeName())
    root = chain.socket.longName()
    from maya import cmds
    import pymel.core as pm
    copied = [copy] + [pm.PyNode(n) for n in cmds.listRelatives(copy.longName(), allDescendents=True,
                                                                fullPath=True, type="transform") or []]
    assert len(copied) == len(before)
    for node in copied:
        original = root + node.longName()[len(copy.longName()):]
        assertSame(world(node), before[original], node.longName())

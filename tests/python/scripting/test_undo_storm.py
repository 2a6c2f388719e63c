"""A seeded storm of random rigging operations, each its own undo step, undone to the start
and redone to the end: every node's name and path, every world matrix and every deformer's
weights come back exactly, and every mesh's points, at both ends. Read after every edit or
never read, the storm ends in the same scene.

OPERATIONS is the table of what the storm does; an operation picks its targets from the scene
as it stands and says whether it made a step."""
import random

import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)

SEEDS = [1, 2, 3, 4]
OPERATION_COUNT = 250


class Storm(object):
    """The scene under the storm: the random source and ways to pick targets by kind."""

    def __init__(self, cmds, seed):
        import pymel.core as pm
        import Tendrixlib.scriptdesk.api as api

        self.cmds, self.pm, self.api = cmds, pm, api
        self.rng = random.Random(seed)

    def of(self, nodeType):
        return self.cmds.ls(type=nodeType, long=True) or []

    def pick(self, nodes):
        return self.rng.choice(nodes) if nodes else None

    def boundMeshes(self):
        """The transforms of the bound meshes."""
        meshes = []
        for deformer in self.of("TendrixDeformer"):
            for shape in self.cmds.listConnections(deformer + ".outputGeometry", s=False, d=True, sh=True) or []:
                meshes.extend(self.cmds.listRelatives(shape, parent=True, fullPath=True) or [])
        return meshes

    def fixed(self, node):
        """Whether moving or reparenting the node would move a bound mesh: only the moves of
        the meshes' own transforms move them."""
        return any(mesh == node or mesh.startswith(node + "|") for mesh in self.boundMeshes())

    def locators(self):
        """The transforms of the locators spaceLocator made (not the rig's own locator shapes)."""
        return [self.cmds.listRelatives(s, parent=True, fullPath=True)[0] for s in self.of("locator")
                if self.cmds.nodeType(s) == "locator"]

    def riders(self):
        """The transforms a constraint drives: nothing that moves a chain goes below them, since
        a chain, or the IK handle that drives it, below its own rider is a dependency cycle."""
        return [t for t in self.locators() if self.cmds.listConnections(t + ".translate", s=True, d=False)]

    def belowRider(self, node):
        return any(node == r or node.startswith(r + "|") for r in self.riders())

    def ikDrivers(self):
        """The handles and pole vectors of the IK systems: each moves the chain its solver drives."""
        drivers = []
        for solver in self.of("TendrixIKSolver"):
            for attribute in ("ikHandleWorldMatrix", "poleVectorWorldMatrix"):
                sources = self.cmds.listConnections("%s.%s" % (solver, attribute), s=True, d=False) or []
                drivers.extend(self.cmds.ls(sources, long=True))
        return drivers

    def movesChain(self, node):
        """Whether the node is a socket, a joint or an IK system's handle or pole vector, or has
        one below it: a rider at or above it follows a chain that it moves, a dependency cycle."""
        kinds = ["TendrixJointSocket", "TendrixJoint"]
        return self.cmds.nodeType(node) in kinds or bool(
            self.cmds.listRelatives(node, allDescendents=True, fullPath=True, type=kinds)) or any(
            d == node or d.startswith(node + "|") for d in self.ikDrivers())

    def movable(self):
        """Transforms the storm may move or reparent: locators and joint sockets."""
        return [n for n in self.locators() + self.of("TendrixJointSocket") if not self.fixed(n)]

    def influences(self):
        return self.of("TendrixJointSocket") + self.locators()

    def vector(self, size=5.0):
        return tuple(round(self.rng.uniform(-size, size), 3) for _ in range(3))

    def name(self, stem):
        # Few distinct names, so clashes (and numbered names) are common.
        return "%s%d" % (stem, self.rng.randint(1, 4))


def _chain(storm):
    storm.api.createJointSocketAndJoint(translation=storm.vector(), jointSocketName=storm.name("sk"),
                                        jointName=storm.name("j"))
    return True


def _extend(storm):
    joint = storm.pick(storm.of("TendrixJoint"))
    if joint is None:
        return False
    storm.api.createJointInChain(joint, boneLength=storm.rng.uniform(1.0, 4.0), jointName=storm.name("j"))
    return True


def _boundMesh(storm):
    influences = storm.influences()
    if not influences:
        return False
    chosen = storm.rng.sample(influences, min(len(influences), storm.rng.randint(1, 3)))
    storm.cmds.undoInfo(openChunk=True)
    try:
        mesh = storm.cmds.polyCylinder(n=storm.name("m"), r=0.5, h=4, sx=6, sy=3,
                                       ch=storm.rng.random() < 0.5)[0]
        storm.api.bindMeshToDeformer(mesh, chosen)
    except Exception:
        # A refused binding takes its mesh back with it.
        storm.cmds.undoInfo(closeChunk=True)
        storm.cmds.undo()
        raise
    storm.cmds.undoInfo(closeChunk=True)
    return True


def _locator(storm):
    storm.cmds.spaceLocator(n=storm.name("loc"))
    return True


def _parent(storm):
    # Under a locator: a socket below a joint or a bone would be a chain edit of its own.
    node, parent = storm.pick(storm.movable()), storm.pick(storm.locators())
    if node is None or parent is None or parent == node or parent.startswith(node + "|"):
        return False
    if storm.belowRider(parent) and storm.movesChain(node):
        return False
    if storm.cmds.listRelatives(node, parent=True, fullPath=True) == [parent]:
        return False
    storm.cmds.parent(node, parent)
    return True


def _world(storm):
    node = storm.pick([n for n in storm.movable() if storm.cmds.listRelatives(n, parent=True)])
    if node is None:
        return False
    storm.cmds.parent(node, world=True)
    return True


def _duplicate(storm):
    if storm.rng.random() < 0.5:
        socket = storm.pick(storm.of("TendrixJointSocket"))
        if socket is None:
            return False
        storm.api.duplicateJointChain(socket)
    else:
        locator = storm.pick(storm.locators())
        if locator is None:
            return False
        storm.cmds.duplicate(locator)
    return True


def _lock(storm):
    node = storm.pick(storm.movable())
    if node is None:
        return False
    attribute = "%s.%s" % (node, storm.rng.choice(["translate", "rotate", "translateY"]))
    storm.cmds.setAttr(attribute, lock=not storm.cmds.getAttr(attribute, lock=True))
    return True


def _delete(storm):
    # Locators and bound meshes. A deleted joint socket leaves its spline and deform fields
    # behind, and what they give a deformer then depends on what evaluated before.
    node = storm.pick(storm.locators() + storm.boundMeshes())
    if node is None:
        return False
    storm.cmds.delete(node)
    return True


def _weights(storm):
    deformer = storm.pick(storm.of("TendrixDeformer"))
    if deformer is None or not storm.cmds.listConnections(deformer + ".outputGeometry", s=False, d=True):
        return False
    count = storm.cmds.getAttr(deformer + ".influences", size=True)
    rows = dict((v, {storm.rng.randrange(count): storm.rng.uniform(0.1, 0.9)}) for v in
                storm.rng.sample(range(24), 4))
    storm.api.setWeights(deformer, rows)
    return True


def _pose(storm):
    joint = storm.pick(storm.of("TendrixJoint"))
    if joint is None:
        return False
    storm.cmds.setAttr(joint + ".rotate", *storm.vector(40.0))
    return True


def _move(storm):
    # Turning a socket turns its chain's frame, which its bind spline keeps.
    node = storm.pick(storm.movable())
    if node is None:
        return False
    attribute = "rotate" if storm.rng.random() < 0.5 else "translate"
    storm.cmds.setAttr("%s.%s" % (node, attribute), *storm.vector(40.0 if attribute == "rotate" else 5.0))
    return True


def _moveMesh(storm):
    mesh = storm.pick(storm.boundMeshes())
    if mesh is None:
        return False
    if storm.rng.random() < 0.5:
        storm.cmds.setAttr(mesh + ".translate", *storm.vector())
    else:
        storm.cmds.setAttr(mesh + ".rotate", *storm.vector(40.0))
    return True


def _deleteJoint(storm):
    # Through the scripting call, which refuses to cut a bound chain below two joints, or as a
    # node, which leaves the spline of a bound chain without enough joints.
    joint = storm.pick(storm.of("TendrixJoint"))
    if joint is None:
        return False
    if storm.rng.random() < 0.5:
        storm.api.deleteJointInChain(joint)
    else:
        storm.cmds.delete(joint)
    return True


def _deleteSocket(storm):
    socket = storm.pick(storm.of("TendrixJointSocket"))
    if socket is None:
        return False
    storm.cmds.delete(socket)
    return True


def _rebind(storm):
    # The pose a chain or a locator has now becomes its bind pose; the storm poses chains, so
    # most rebinds write a bind pose that differs from the one before.
    from Tendrixlib.scripts import fields

    bound = [s for s in storm.of("TendrixJointSocket") if fields.bindSpline(storm.pm.PyNode(s), create=False)]
    influence = storm.pick(bound if bound and storm.rng.random() < 0.8 else storm.influences())
    if influence is None:
        return False
    storm.api.resetBind(influence)
    return True


def _collapse(storm):
    # A joint moved onto the one before it: its chain's spline cannot be made.
    joint = storm.pick(storm.of("TendrixJoint"))
    if joint is None:
        return False
    storm.cmds.setAttr(joint + ".translate", 0, 0, 0)
    return True


def _fieldSetting(storm):
    # Within the settings' ranges, some of them together over the work budget of a chain.
    socket = storm.pick(storm.of("TendrixJointSocket"))
    if socket is None:
        return False
    attribute, value = storm.rng.choice([("radialSamples", storm.rng.choice([8, 64, 256])),
                                         ("longitudinalDensityFactor", storm.rng.choice([1.0, 20.0, 100.0])),
                                         ("deformFieldSubdivisions", storm.rng.choice([1, 4, 64]))])
    storm.cmds.setAttr("%s.%s" % (socket, attribute), value)
    return True


def _removeInfluence(storm):
    # By index, so an influence whose node or fields were deleted is reached too; the last
    # influence of a deformer is refused.
    deformers = storm.of("TendrixDeformer")
    several = [d for d in deformers if storm.cmds.getAttr(d + ".influences", size=True) > 1]
    deformer = storm.pick(several if several and storm.rng.random() < 0.8 else deformers)
    if deformer is None or not storm.cmds.listConnections(deformer + ".outputGeometry", s=False, d=True):
        return False
    count = storm.cmds.getAttr(deformer + ".influences", size=True)
    # Mostly one before the last, so that the influences after it move down.
    storm.api.removeInfluencesFromDeformer(deformer, [storm.rng.randrange(max(count - 1, 1))])
    return True


def _boundSockets(storm):
    """The sockets of chains that have a bind spline (something is or was bound to them)."""
    from Tendrixlib.scripts import fields

    return [s for s in storm.of("TendrixJointSocket") if fields.bindSpline(storm.pm.PyNode(s), create=False)]


def _fieldConstraint(storm):
    # Mostly on chains already bound, whose fields the storm may have deleted.
    bound = _boundSockets(storm)
    socket = storm.pick(bound if bound and storm.rng.random() < 0.8 else storm.of("TendrixJointSocket"))
    locator = storm.pick(storm.locators())
    if socket is None or locator is None or storm.movesChain(locator):
        return False
    storm.api.createDeformFieldConstraint(socket, locator)
    return True


def _resetBind(storm):
    # Any socket, locator or spline, bound or not: the unbound ones are refused.
    node = storm.pick(storm.influences() + storm.of("TendrixSpline"))
    if node is None:
        return False
    storm.api.resetBind(node)
    return True


def _deleteRigNode(storm):
    # A chain's current or bind field, its current or bind spline, or a bone's shape, deleted
    # by hand: the rig is left damaged for the calls after it.
    kind = storm.rng.choice(["TendrixDeformField", "TendrixDeformField", "TendrixSpline", "TendrixBoneShape"])
    node = storm.pick(storm.of(kind))
    if node is None:
        return False
    storm.cmds.delete(node)
    return True


def _jointOffSocket(storm):
    joints = [j for j in storm.of("TendrixJoint") if not storm.fixed(j)]
    joint = storm.pick(joints)
    if joint is None:
        return False
    parent = storm.pick([t for t in storm.locators() if not storm.belowRider(t)]) if storm.rng.random() < 0.5 else None
    if parent is None:
        if not storm.cmds.listRelatives(joint, parent=True):
            return False
        storm.cmds.parent(joint, world=True)
    else:
        storm.cmds.parent(joint, parent)
    return True


def _ikChain(storm):
    """Three joints of one chain, each the grandchild of the one before, none of them in an IK
    system already, or None. Two systems that share a joint are a dependency cycle: the lower
    one reads the parent matrix that the upper one turns, and the upper one the rotation or
    stretch that the lower one drives."""
    cmds = storm.cmds
    taken = set()
    for solver in storm.of("TendrixIKSolver"):
        taken.update(cmds.ls(cmds.listConnections(solver, s=True, d=True) or [], long=True))
    chains = []
    for first in storm.of("TendrixJoint"):
        bones = [b for b in cmds.listRelatives(first, children=True, fullPath=True, type="TendrixBone") or []]
        seconds = [j for b in bones for j in cmds.listRelatives(b, children=True, fullPath=True,
                                                                  type="TendrixJoint") or []]
        for second in seconds:
            for bone in cmds.listRelatives(second, children=True, fullPath=True, type="TendrixBone") or []:
                for third in cmds.listRelatives(bone, children=True, fullPath=True, type="TendrixJoint") or []:
                    if taken.isdisjoint((first, second, third)):
                        chains.append((first, second, third))
    return storm.pick(chains)


def _createIK(storm):
    # With or without the override, with the handle at the third joint or away from it (so
    # that making the system poses the chain at once), and with or without the third joint's
    # orient constraint, after which a setAttr of that joint's whole rotate is refused.
    chain = _ikChain(storm)
    if chain is None:
        return False
    handle = None
    if storm.rng.random() < 0.5:
        storm.cmds.undoInfo(openChunk=True)
        try:
            handle = storm.cmds.spaceLocator(n=storm.name("ikh"))[0]
            storm.cmds.setAttr(handle + ".translate", *storm.vector())
            storm.api.createIKSystem(*chain, ikHandle=handle, useOverride=storm.rng.random() < 0.5,
                                     createConstraint=storm.rng.random() < 0.5)
        except Exception:
            storm.cmds.undoInfo(closeChunk=True)
            storm.cmds.undo()
            raise
        storm.cmds.undoInfo(closeChunk=True)
    else:
        storm.api.createIKSystem(*chain, useOverride=storm.rng.random() < 0.5,
                                 createConstraint=storm.rng.random() < 0.5)
    return True


def _deleteIK(storm):
    # Through the scripting call, or by deleting the handle, the pole vector or the solver.
    solver = storm.pick(storm.of("TendrixIKSolver"))
    if solver is None:
        return False
    if storm.rng.random() < 0.5:
        storm.api.deleteIKSystem(solver)
        return True
    attribute = storm.rng.choice(["ikHandleWorldMatrix", "poleVectorWorldMatrix", None])
    sources = storm.cmds.listConnections("%s.%s" % (solver, attribute), s=True, d=False) if attribute else [solver]
    if not sources:
        return False
    storm.cmds.delete(sources[0])
    return True


# (name, weight, operation).
OPERATIONS = [
    ("chain", 3, _chain),
    ("extend", 4, _extend),
    ("bound mesh", 2, _boundMesh),
    ("locator", 3, _locator),
    ("parent", 4, _parent),
    ("world", 2, _world),
    ("duplicate", 2, _duplicate),
    ("lock", 1, _lock),
    ("delete", 1, _delete),
    ("weights", 3, _weights),
    ("pose", 4, _pose),
    ("move", 4, _move),
    ("move mesh", 3, _moveMesh),
    ("delete joint", 1, _deleteJoint),
    ("delete socket", 1, _deleteSocket),
    ("rebind", 3, _rebind),
    ("collapse", 1, _collapse),
    ("field setting", 1, _fieldSetting),
    ("remove influence", 2, _removeInfluence),
    ("field constraint", 2, _fieldConstraint),
    ("reset bind", 1, _resetBind),
    ("delete rig node", 2, _deleteRigNode),
    ("joint off socket", 1, _jointOffSocket),
    ("create IK", 2, _createIK),
    ("delete IK", 1, _deleteIK),
]

# What an operation may run into and be refused with, leaving no step.
_REFUSALS = (RuntimeError, ValueError)


def snapshot(cmds):
    """Every node by its full path (DAG nodes) or name, the world matrix of each transform, the
    world points of each mesh and the weights each deformer stores."""
    import maya.api.OpenMaya as om2
    from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
    import pymel.core as pm

    nodes = sorted(cmds.ls(long=True))
    matrices = dict((t, cmds.getAttr(t + ".worldMatrix[0]")) for t in cmds.ls(type="transform", long=True))
    points = {}
    for shape in cmds.ls(type="mesh", long=True):
        path = om2.MSelectionList().add(shape).getDagPath(0)
        points[shape] = [tuple(p) for p in om2.MFnMesh(path).getPoints(om2.MSpace.kWorld)]
    weights = {}
    for name in cmds.ls(type="TendrixDeformer"):
        deformer = pm.PyNode(name)
        store = TendrixDeformer.weightStoreForPyNode(deformer)
        count = deformer.influences.evaluateNumElements()
        vertices = deformer.artWeightList.evaluateNumElements()
        weights[name] = [list(row) for row in store.getWeightsForVertices(range(vertices), count)]
    return nodes, matrices, points, weights


# Points, and the world matrices of the transforms that deform-field constraints place, are
# compared to this distance: a deform field whose spline only moved carries its last field
# along instead of building it anew, so the same scene reached through other evaluations may
# differ in the last bits.
POINT_TOLERANCE = 1e-9


def _numbers(value):
    """The numbers of a matrix (16 numbers) or of a mesh's points, flat."""
    return [c for item in value for c in (item if isinstance(item, tuple) else (item,))]


def _close(a, b):
    x, y = _numbers(a), _numbers(b)
    return len(x) == len(y) and all(abs(p - q) <= POINT_TOLERANCE for p, q in zip(x, y))


def _sameWithin(a, b):
    return a.keys() == b.keys() and all(_close(a[k], b[k]) for k in a)


def _difference(before, after):
    for label, a, b in zip(("nodes", "world matrices", "points", "weights"), before, after):
        if (a != b) if label not in ("world matrices", "points") else not _sameWithin(a, b):
            if isinstance(a, dict):
                keys = sorted(set(a) | set(b))
                first = next(k for k in keys if k not in a or k not in b or not _close(a[k], b[k]))
                return "%s differ first at %s: %r != %r" % (label, first, a.get(first), b.get(first))
            return "%s differ: only before %s, only after %s" % (label, sorted(set(a) - set(b)),
                                                                 sorted(set(b) - set(a)))
    return None


def readMeshes(cmds):
    """Evaluates every mesh, as a viewport or a script reading it would."""
    import maya.api.OpenMaya as om2

    for shape in cmds.ls(type="mesh", long=True):
        om2.MFnMesh(om2.MSelectionList().add(shape).getDagPath(0)).getPoints(om2.MSpace.kWorld)


def _checkStep(cmds, name, before, after):
    """Undoes the step just made and redoes it, against the scenes before and after it."""
    cmds.undo()
    difference = _difference(before, snapshot(cmds))
    assert difference is None, "undo of %s: %s" % (name, difference)
    cmds.redo()
    difference = _difference(after, snapshot(cmds))
    assert difference is None, "redo of %s: %s" % (name, difference)


def runStorm(cmds, seed, count=OPERATION_COUNT, operations=OPERATIONS, read=False, scenes=None, eachStep=False):
    """Runs `count` operations drawn by weight, reading every mesh after each one when `read`
    is set and appending the scene's snapshot after each step to `scenes` when given; with
    `eachStep`, undoes and redoes every step at once against the scenes around it, and checks
    that an operation that made no step changed nothing. Returns how many made an undo step."""
    storm = Storm(cmds, seed)
    names = [o[0] for o in operations]
    weights = [o[1] for o in operations]
    table = dict((o[0], o[2]) for o in operations)
    from Tendrixlib.scripts.exceptions import TendrixError

    steps = 0
    last = snapshot(cmds) if eachStep else None
    for _ in range(count):
        operation = table[storm.rng.choices(names, weights)[0]]
        try:
            made = operation(storm)
        except _REFUSALS + (TendrixError,):
            made = False
        steps += 1 if made else 0
        if eachStep:
            current = snapshot(cmds)
            if made:
                _checkStep(cmds, operation.__name__, last, current)
            else:
                difference = _difference(last, current)
                assert difference is None, "%s made no step but changed the scene: %s" % (operation.__name__,
                                                                                        difference)
            last = current
        if read:
            readMeshes(cmds)
        if made and scenes is not None:
            scenes.append((operation.__name__, snapshot(cmds)))
    return steps


@pytest.mark.parametrize("seed", SEEDS)
def test_a_storm_undone_and_redone_gives_back_every_name_matrix_point_and_weight(scene, seed):
    cmds = scene
    start = snapshot(cmds)
    steps = runStorm(cmds, seed)
    end = snapshot(cmds)
    for step in range(steps):
        cmds.undo()
    assert _difference(start, snapshot(cmds)) is None
    for step in range(steps):
        cmds.redo()
    assert _difference(end, snapshot(cmds)) is None


@pytest.mark.parametrize("seed", SEEDS)
def test_each_undo_of_a_storm_gives_back_the_scene_before_its_step(scene, seed):
    """Undone one step at a time, the scene is after every undo what it was before that step,
    and after every redo what the step made: rebinds of posed chains and chain edits that
    rebind them included."""
    cmds = scene
    scenes = [("start", snapshot(cmds))]
    steps = runStorm(cmds, seed, scenes=scenes)
    assert len(scenes) == steps + 1
    for step in range(steps, 0, -1):
        cmds.undo()
        difference = _difference(scenes[step - 1][1], snapshot(cmds))
        assert difference is None, "undo of step %d (%s): %s" % (step, scenes[step][0], difference)
    for step in range(1, steps + 1):
        cmds.redo()
        difference = _difference(scenes[step][1], snapshot(cmds))
        assert difference is None, "redo of step %d (%s): %s" % (step, scenes[step][0], difference)


@pytest.mark.parametrize("seed", SEEDS)
def test_a_storm_read_after_every_edit_ends_as_one_never_read(scene, seed):
    """Reading every mesh after every edit, and after every undo and redo, changes nothing of
    what the scene shows at the end, at the start again, and at the end again."""
    from maya import _host

    cmds = scene
    start = snapshot(cmds)
    steps = runStorm(cmds, seed, read=True)
    read = snapshot(cmds)
    for step in range(steps):
        cmds.undo()
        readMeshes(cmds)
    assert _difference(start, snapshot(cmds)) is None
    for step in range(steps):
        cmds.redo()
        readMeshes(cmds)
    assert _difference(read, snapshot(cmds)) is None
    _host.session_stop()
    _host.session_start()
    cmds.loadPlugin("Tendrix")
    runStorm(cmds, seed)
    assert _difference(read, snapshot(cmds)) is None


@pytest.mark.parametrize("seed", SEEDS)
def test_each_step_of_a_storm_undone_and_redone_at_once_gives_the_scenes_around_it(scene, seed):
    """Right after each step, one undo gives back the scene before it and one redo the scene
    after it, whatever the steps before damaged; an operation that is refused changes nothing."""
    runStorm(scene, seed, eachStep=True)

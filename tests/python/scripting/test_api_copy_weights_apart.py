"""copyWeights onto meshes standing anywhere from inside the source to a character's width away:
each target vertex takes the weights of its closest source vertex, the lowest-numbered of
equally close ones, as a search of every source vertex finds it."""
import math

import pytest

from api_scene import assertSameWeights, scene, weightsOf  # noqa: F401 (fixtures)


def nearest(points, p):
    """The closest of points to p by a plain scan: squared distances as dx*dx + dy*dy + dz*dz,
    the first index kept on a tie."""
    best, bestD2 = None, None
    for i, q in enumerate(points):
        dx, dy, dz = p[0] - q[0], p[1] - q[1], p[2] - q[2]
        d2 = dx * dx + dy * dy + dz * dz
        if best is None or d2 < bestD2:
            best, bestD2 = i, d2
    return best


def worldPoints(mesh):
    import pymel.core as pm
    from Tendrixlib.scripts import TendrixScriptUtils

    return TendrixScriptUtils.meshWorldPoints(pm.PyNode(mesh).getShape())


def paintDistinct(mesh):
    """Gives every vertex weights no other vertex has, so that a copied row names its source."""
    import Tendrixlib.scriptdesk.api as api

    count = len(worldPoints(mesh))
    api.setWeights(mesh, dict((v, {0: (v + 1.0) / (count + 1.0), 1: (count - v) / (count + 1.0)})
                              for v in range(count)))
    return weightsOf(mesh)


def expectedCopy(painted, source, target, vertices=None):
    sourcePoints, targetPoints = worldPoints(source), worldPoints(target)
    vertices = range(len(targetPoints)) if vertices is None else vertices
    return dict((v, painted[nearest(sourcePoints, targetPoints[v])]) for v in vertices)


@pytest.fixture
def sides(scene):
    """A left/right pair of transforms at x = 2 and -2, for meshes to be bound to."""
    for name, x in (("left_arm", 2.0), ("right_arm", -2.0)):
        scene.createNode("transform", n=name)
        scene.setAttr(name + ".translateX", x)
    return scene


def bindCylinder(cmds, name, **shape):
    import Tendrixlib.scriptdesk.api as api

    cmds.polyCylinder(n=name, **shape)
    api.bindMeshToDeformer(name, ["left_arm", "right_arm"])


@pytest.mark.parametrize("offset", [0, 3, 10, 100])
@pytest.mark.parametrize("association", ["closest_influence", "same_influence"])
def test_copy_takes_the_closest_source_vertex_at_any_distance(sides, offset, association):
    import Tendrixlib.scriptdesk.api as api

    cmds = sides
    bindCylinder(cmds, "body", r=0.5, h=4, sx=6, sy=4, ax=(1, 0, 0))
    # Another shape, turned, so that vertex numbers do not line up with the source's.
    bindCylinder(cmds, "other", r=0.8, h=3, sx=7, sy=5, sz=1, ax=(0, 1, 0))
    cmds.setAttr("other.rotateZ", 30.0)
    # Along (1, 2, 2) / 3, so that the offset is the distance moved.
    for axis, step in zip("XYZ", (1.0, 2.0, 2.0)):
        cmds.setAttr("other.translate" + axis, step * offset / 3.0)
    painted = paintDistinct("body")
    before = weightsOf("other")
    api.copyWeights("body", "other", association=association)
    assertSameWeights(weightsOf("other"), expectedCopy(painted, "body", "other"))
    cmds.undo()
    assert weightsOf("other") == before


@pytest.mark.parametrize("offset", [0.3, 100])
def test_copy_from_coincident_vertices_takes_the_lowest_numbered(sides, offset):
    """A cylinder of radius 0 has each ring's vertices at one place: the copy reads the first
    vertex of the ring, however the search's buckets split the ring's vertices."""
    import Tendrixlib.scriptdesk.api as api

    cmds = sides
    bindCylinder(cmds, "spike", r=0.0, h=4, sx=40, sy=2, ax=(1, 0, 0))
    bindCylinder(cmds, "other", r=1.0, h=5, sx=9, sy=6, ax=(1, 0, 0))
    cmds.setAttr("other.translateY", offset)
    painted = paintDistinct("spike")
    api.copyWeights("spike", "other")
    expected = expectedCopy(painted, "spike", "other")
    assertSameWeights(weightsOf("other"), expected)
    # Each ring's first vertex, and nothing else, was read.
    assert set(row[0] for row in expected.values()) <= set(painted[v][0] for v in range(0, 120, 40))


@pytest.mark.parametrize("vertex", [lambda mesh: 5, lambda mesh: mesh.vtx[5]], ids=["index", "MeshVertex"])
def test_copy_onto_one_vertex_far_away(sides, vertex):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api

    cmds = sides
    bindCylinder(cmds, "body", r=0.5, h=4, sx=6, sy=4, ax=(1, 0, 0))
    bindCylinder(cmds, "other", r=0.5, h=4, sx=6, sy=4, ax=(1, 0, 0))
    cmds.setAttr("other.translateZ", -100.0)
    painted = paintDistinct("body")
    before = weightsOf("other")
    api.copyWeights("body", "other", destVertices=[vertex(pm.PyNode("otherShape"))])
    expected = dict(before)
    expected.update(expectedCopy(painted, "body", "other", [5]))
    assertSameWeights(weightsOf("other"), expected)


@pytest.mark.parametrize("moved, call", [
    ("body", lambda api: api.copyWeights("body", "other")),
    ("other", lambda api: api.copyWeights("body", "other")),
    ("body", lambda api: api.mirrorWeights("body")),
], ids=["copy from it", "copy onto it", "mirror it"])
def test_a_vertex_at_no_finite_place_is_refused_before_anything_is_written(sides, moved, call):
    """Scaled past the largest float, the cylinder's ends stand at infinity: no vertex is closest
    to them, and none of them can be measured from."""
    from maya import _host
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

    cmds = sides
    bindCylinder(cmds, "body", r=0.5, h=4, sx=6, sy=4, ax=(1, 0, 0))
    bindCylinder(cmds, "other", r=0.5, h=4, sx=6, sy=4, ax=(1, 0, 0))
    paintDistinct("body")
    cmds.setAttr(moved + ".scaleX", 1e308)
    assert not all(math.isfinite(c) for p in worldPoints(moved) for c in p)
    before = dict((mesh, weightsOf(mesh)) for mesh in ("body", "other"))
    steps = _host.undo_queue_length()
    with pytest.raises(TendrixBadArgumentsError, match="not at a finite position"):
        call(api)
    assert dict((mesh, weightsOf(mesh)) for mesh in ("body", "other")) == before
    assert _host.undo_queue_length() == steps


@pytest.mark.parametrize("spread", [0.0, 0.5, 7.0, 1000.0])
def test_the_tree_meets_a_scan_on_a_lattice_of_ties(spread):
    """Points on a shuffled lattice, some repeated, queried at half steps near it and far from
    it, where many points are exactly equally close: always the scan's lowest index."""
    import random

    from Tendrixlib.scripts import weighting

    generator = random.Random(11)
    points = [(float(i), float(j), float(k)) for i in range(5) for j in range(4) for k in range(6)]
    generator.shuffle(points)
    points += points[::5]
    tree = weighting._PointTree(points)
    for _ in range(400):
        query = tuple(generator.randrange(-4, 14) * 0.5 + generator.choice((-spread, 0.0, spread)) for _ in range(3))
        assert tree.closest(query) == nearest(points, query), query

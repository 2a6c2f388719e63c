"""Copying, mirroring and pruning a TendrixDeformer's weights.

Every function reads the weights it needs into a snapshot before writing any, so copying a
mesh onto itself or mirroring reads no weight it has already rewritten. Writes go through the
deformer's weight plugs, only for values that change, and each call is one undo step even when
nothing changes."""
import math
import re

from Tendrixlib import tendrixsix
from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
from Tendrixlib.scripts import TendrixScriptUtils as utils
from Tendrixlib.scripts.exceptions import (TendrixAmbiguousNameAssociationError, TendrixBadArgumentsError,
                                           TendrixNoCorrespondingInfluenceError)

AXES = {"x": 0, "y": 1, "z": 2}
# Vertices this close to the mirror plane are left as they are.
_PLANE_TOLERANCE = 1e-6
# Points in a leaf of the closest-point tree: fewer walk more nodes, more compare more points.
_LEAF_POINTS = 12
# Points equal to this many decimals are taken as the same point.
_EXACT_DIGITS = 9
# Left/right spellings riggers use: whole words, and single letters as a prefix, suffix or
# infix set off by underscores.
_WORD_PAIRS = [("left", "right"), ("Left", "Right"), ("LEFT", "RIGHT")]
_LETTER_PAIRS = [("L", "R"), ("l", "r")]
_LETTER_PLACES = (r"^(%s)_", r"_(%s)$", r"_(%s)_")
# Prefixes that pair a right influence with a left one whatever spelling each side uses.
_RIGHT_PREFIXES = ("right_", "right", "r_")
_LEFT_PREFIXES = ("left_", "left", "l_")


def _state(mesh):
    """(mesh, deformer, influence count, store) of a deformed mesh."""
    mesh = utils.getMeshFromShapeTransformOrDeformer(mesh)
    deformer = utils.meshDeformer(mesh)
    count = deformer.influences.evaluateNumElements()
    return mesh, deformer, count, TendrixDeformer.weightStoreForPyNode(deformer)


def _vertexIndices(mesh, vertices):
    # Text given alone is one item, refused as what it is, never read letter by letter.
    if isinstance(vertices, tuple(tendrixsix.string_types) + (bytes,)):
        vertices = [vertices]
    return utils.meshVertexIndices(mesh, vertices)


class _PointTree(object):
    """The closest of many points to a query at any distance from them: a k-d tree, each node
    split at the median of its box's longest side and keeping the box of its points, searched
    nearer box first and never into a box farther than the best point found. Distances are
    compared as the squares dx * dx + dy * dy + dz * dz, and of equally close points the lowest
    index wins. The points must be finite."""

    def __init__(self, points):
        self.points = points
        # Per node: the box (low x, y, z, high x, y, z), the children (-1 in a leaf), and in a
        # leaf its points as (x, y, z, index), in index order.
        self.boxes = []
        self.lower = []
        self.upper = []
        self.leaves = []
        if points:
            self._build(list(range(len(points))))

    def _build(self, indices):
        points = self.points
        node = len(self.boxes)
        xs = [points[i][0] for i in indices]
        ys = [points[i][1] for i in indices]
        zs = [points[i][2] for i in indices]
        box = (min(xs), min(ys), min(zs), max(xs), max(ys), max(zs))
        self.boxes.append(box)
        self.lower.append(-1)
        self.upper.append(-1)
        self.leaves.append(None)
        if len(indices) <= _LEAF_POINTS or box[:3] == box[3:]:
            self.leaves[node] = [tuple(points[i]) + (i,) for i in sorted(indices)]
            return node
        k = max(range(3), key=lambda a: box[a + 3] - box[a])
        indices.sort(key=lambda i: points[i][k])
        half = len(indices) // 2
        self.lower[node] = self._build(indices[:half])
        self.upper[node] = self._build(indices[half:])
        return node

    def closest(self, p, hint=None):
        """Index of the point closest to p (None when there are no points). A hint, the index
        of a point likely to be close (the answer for a neighbouring query), only bounds the
        search sooner: the answer is the same without it."""
        if not self.points:
            return None
        px, py, pz = p[0], p[1], p[2]
        boxes, lower, upper, leaves = self.boxes, self.lower, self.upper, self.leaves
        # Any index beats this one on an equal distance, so even points whose squared
        # distances all overflow to infinity give the lowest index.
        best, bestD2 = len(self.points), math.inf
        if hint is not None:
            x, y, z = self.points[hint][0], self.points[hint][1], self.points[hint][2]
            dx = px - x
            dy = py - y
            dz = pz - z
            best, bestD2 = hint, dx * dx + dy * dy + dz * dz
        # (lower bound of the squared distance, node) of boxes still to search.
        pending = [(0.0, 0)]
        while pending:
            bound, node = pending.pop()
            # A box exactly as far as the best may hold an equally close lower index.
            if bound > bestD2:
                continue
            while True:
                leaf = leaves[node]
                if leaf is not None:
                    for x, y, z, i in leaf:
                        dx = px - x
                        dy = py - y
                        dz = pz - z
                        d2 = dx * dx + dy * dy + dz * dz
                        if d2 < bestD2 or (d2 == bestD2 and i < best):
                            best, bestD2 = i, d2
                    break
                near, far = lower[node], upper[node]
                nearD2 = _boxDistance2(boxes[near], px, py, pz)
                farD2 = _boxDistance2(boxes[far], px, py, pz)
                if farD2 < nearD2:
                    near, far, nearD2, farD2 = far, near, farD2, nearD2
                if farD2 <= bestD2:
                    pending.append((farD2, far))
                if nearD2 > bestD2:
                    break
                node = near
        return best


def _boxDistance2(box, px, py, pz):
    """The squared distance from (px, py, pz) to a box (low x, y, z, high x, y, z), summed as a
    point's is, so that rounding never makes it exceed the squared distance of a point inside."""
    x0, y0, z0, x1, y1, z1 = box
    gap = x0 - px if px < x0 else (px - x1 if px > x1 else 0.0)
    d2 = gap * gap
    gap = y0 - py if py < y0 else (py - y1 if py > y1 else 0.0)
    d2 = d2 + gap * gap
    gap = z0 - pz if pz < z0 else (pz - z1 if pz > z1 else 0.0)
    return d2 + gap * gap


def _requireFinite(mesh, points, vertices):
    """Refuses a vertex at a non-finite position: no vertex is closest to it, and it spoils
    every distance measured from it."""
    for v in vertices:
        if not all(math.isfinite(c) for c in points[v]):
            raise TendrixBadArgumentsError("Vertex %d of %s is not at a finite position: %s" % (v, mesh, points[v]))


def _exactKey(point):
    return tuple(round(c, _EXACT_DIGITS) for c in point)


def _influencePositions(deformer):
    """{index: world position} of the influences still connected."""
    return dict((i, tuple(node.getTranslation(space="world"))[:3])
                for i, node in utils.connectedInfluences(deformer).items())


def _closestIndex(point, positions):
    return min(sorted(positions), key=lambda j: sum((point[k] - positions[j][k]) ** 2 for k in range(3)))


def _requireConnected(deformer, count, what):
    """Refuses an influence whose node was deleted: nothing says where its weight should go."""
    connected = utils.connectedInfluences(deformer)
    for i in range(count):
        if i not in connected:
            raise TendrixNoCorrespondingInfluenceError(
                "%s has no influence connected at index %d, so its weights cannot be %s; remove it with "
                "removeInfluencesFromDeformer first" % (deformer, i, what))
    return connected


def _write(deformer, rows, snapshot):
    utils.writeVertexRows(deformer, rows, snapshot)


def _copy(sourceMesh, targetMesh, influenceMap, destVertices):
    sourceMesh, source, sourceCount, sourceStore = _state(sourceMesh)
    targetMesh, target, targetCount, targetStore = _state(targetMesh)
    destination = _vertexIndices(targetMesh, destVertices)
    mapping = influenceMap(source, sourceCount, target, targetCount)
    sourcePoints = utils.meshWorldPoints(sourceMesh)
    targetPoints = utils.meshWorldPoints(targetMesh)
    _requireFinite(sourceMesh, sourcePoints, range(len(sourcePoints)))
    _requireFinite(targetMesh, targetPoints, destination)
    if destination and not sourcePoints:
        raise TendrixBadArgumentsError("%s has no vertices to copy weights from" % sourceMesh)
    tree = _PointTree(sourcePoints) if destination else None
    # Neighbouring target vertices mostly share their closest source vertex.
    sources = {}
    previous = None
    for v in destination:
        previous = sources[v] = tree.closest(targetPoints[v], previous)
    sourceRows = dict(zip(range(sourceMesh.numVertices()),
                          sourceStore.getWeightsForVertices(range(sourceMesh.numVertices()), sourceCount)))
    snapshot = dict(zip(destination, targetStore.getWeightsForVertices(destination, targetCount)))
    rows = {}
    for v in destination:
        row = [0.0] * targetCount
        for i, w in enumerate(sourceRows[sources[v]]):
            row[mapping[i]] += w
        rows[v] = row
    _write(target, rows, snapshot)


def copyWeightsWithProximityInfluences(sourceMesh, targetMesh, quiet=True, destVertices=None):
    """Copies weights from the closest source vertex in world space, however far the meshes
    stand apart (the lowest-numbered of equally close ones), each source influence giving its
    weight to the target influence closest to it. A source influence whose node was deleted is
    refused with TendrixNoCorrespondingInfluenceError: it has no place to be closest to."""
    def influenceMap(source, sourceCount, target, targetCount):
        if not sourceCount or not targetCount:
            raise TendrixNoCorrespondingInfluenceError("%s or %s has no influences" % (source, target))
        _requireConnected(source, sourceCount, "copied")
        targets = _influencePositions(target)
        if not targets:
            raise TendrixNoCorrespondingInfluenceError("%s has no influences connected" % (target,))
        sources = _influencePositions(source)
        return [_closestIndex(sources[i], targets) for i in range(sourceCount)]
    _copy(sourceMesh, targetMesh, influenceMap, destVertices)


def copyWeightsWithSameInfluences(sourceMesh, targetMesh, quiet=True, destVertices=None):
    """Copies weights from the closest source vertex, as copyWeightsWithProximityInfluences
    finds it, influence to the same influence. A source influence whose node was deleted is
    refused with TendrixNoCorrespondingInfluenceError."""
    def influenceMap(source, sourceCount, target, targetCount):
        mapping = []
        connected = _requireConnected(source, sourceCount, "copied")
        for i in range(sourceCount):
            node = connected[i]
            try:
                mapping.append(utils.getInfluenceIndex(target, node))
            except TendrixBadArgumentsError:
                raise TendrixNoCorrespondingInfluenceError("%s is not an influence of %s" % (node, target))
        return mapping
    _copy(sourceMesh, targetMesh, influenceMap, destVertices)


def _mirror(mesh, axis, negativeToPositive, destVertices, influenceMap):
    if axis not in AXES:
        raise TendrixBadArgumentsError('Invalid axis: "%s". Valid values: x, y, z' % (axis,))
    k = AXES[axis]
    mesh, deformer, count, store = _state(mesh)
    if not count:
        raise TendrixNoCorrespondingInfluenceError("%s has no influences" % deformer)
    mapping = influenceMap(deformer, count, k)
    points = utils.meshWorldPoints(mesh)
    _requireFinite(mesh, points, range(len(points)))
    sign = 1.0 if negativeToPositive else -1.0
    destination = [v for v in _vertexIndices(mesh, destVertices) if points[v][k] * sign > _PLANE_TOLERANCE]
    # A symmetric mesh has a vertex right at each mirror image; only the others are searched.
    exact = {}
    for v, p in enumerate(points):
        exact.setdefault(_exactKey(p), v)
    tree = None
    sources = {}
    for v in destination:
        mirrored = list(points[v])
        mirrored[k] = -mirrored[k]
        source = exact.get(_exactKey(mirrored))
        if source is None:
            tree = tree or _PointTree(points)
            source = tree.closest(mirrored)
        sources[v] = source
    needed = sorted(set(destination) | set(sources.values()))
    snapshot = dict(zip(needed, store.getWeightsForVertices(needed, count)))
    rows = {}
    for v in destination:
        row = [0.0] * count
        for i, w in enumerate(snapshot[sources[v]]):
            row[mapping[i]] += w
        rows[v] = row
    _write(deformer, rows, snapshot)


def mirrorWeightsByProximity(mesh, axis, negativeToPositive=True, quiet=True, destVertices=None):
    """Mirrors weights across a world axis: each vertex on the destination side takes the
    weights of the vertex closest to its mirror image, each influence's weight going to the
    influence closest to that influence's mirror image. An influence whose node was deleted
    keeps its weight on its own index and is no influence's image."""
    def influenceMap(deformer, count, k):
        positions = _influencePositions(deformer)
        mapping = []
        for i in range(count):
            if i not in positions:
                mapping.append(i)
                continue
            mirrored = list(positions[i])
            mirrored[k] = -mirrored[k]
            mapping.append(_closestIndex(mirrored, positions))
        return mapping
    _mirror(mesh, axis, negativeToPositive, destVertices, influenceMap)


def sideSwappedNames(name):
    """The names a left or right influence's partner may have."""
    found = set()
    for one, other in _WORD_PAIRS + [(b, a) for a, b in _WORD_PAIRS]:
        for match in re.finditer(r"(?<![A-Za-z])%s(?![a-z])" % one, name):
            found.add(name[:match.start()] + other + name[match.end():])
    for one, other in _LETTER_PAIRS + [(b, a) for a, b in _LETTER_PAIRS]:
        for place in _LETTER_PLACES:
            for match in re.finditer(place % one, name):
                found.add(name[:match.start(1)] + other + name[match.end(1):])
    return sorted(found - {name})


def _prefixPaired(name, other):
    """Whether one name starts with a right prefix and the other with a left prefix (or the
    reverse) and the two are equal after their prefixes."""
    for ones, others in ((_RIGHT_PREFIXES, _LEFT_PREFIXES), (_LEFT_PREFIXES, _RIGHT_PREFIXES)):
        for one in ones:
            if not name.startswith(one):
                continue
            for partner in others:
                if other.startswith(partner) and other[len(partner):] == name[len(one):]:
                    return True
    return False


def mirrorWeightsByInfluenceName(mesh, axis, negativeToPositive=True, quiet=True, destVertices=None):
    """Mirrors weights across a world axis, each influence's weight going to its left/right
    partner by name (an influence without one, or whose node was deleted, keeps its weight)."""
    def influenceMap(deformer, count, k):
        connected = utils.connectedInfluences(deformer)
        names = [connected[i].nodeName() if i in connected else None for i in range(count)]
        mapping = []
        for i, name in enumerate(names):
            if name is None:
                mapping.append(i)
                continue
            swapped = sideSwappedNames(name)
            partners = [j for j, other in enumerate(names)
                        if j != i and other is not None and (other in swapped or _prefixPaired(name, other))]
            if len(partners) > 1:
                raise TendrixAmbiguousNameAssociationError(
                    "%s pairs with more than one influence: %s" % (name, ", ".join(names[j] for j in partners)))
            mapping.append(partners[0] if partners else i)
        return mapping
    _mirror(mesh, axis, negativeToPositive, destVertices, influenceMap)


def pruneSmallWeights(deformer, minimumWeight=0.01):
    """Sets every unheld weight below minimumWeight to 0 and normalises the unheld weights
    around the held ones; a vertex that cannot be normalised so (nothing unheld left, or held
    weights above 1) keeps its weights, and a threshold of 0 or less changes nothing."""
    deformer = utils.ensureDeformerGivenMeshOrDeformer(deformer)
    if not minimumWeight > 0:
        _write(deformer, {}, {})
        return
    count = deformer.influences.evaluateNumElements()
    vertices = list(range(utils.deformerVertexCount(deformer)))
    store = TendrixDeformer.weightStoreForPyNode(deformer)
    snapshot = dict(zip(vertices, store.getWeightsForVertices(vertices, count)))
    held = utils.heldInfluences(deformer, count)
    pruned = {}
    for v, row in snapshot.items():
        kept = [w if w >= minimumWeight or i in held else 0.0 for i, w in enumerate(row)]
        if kept != row:
            pruned[v] = kept
    # One library call normalises every pruned vertex; a vertex it refuses keeps its weights.
    normalized, codes = utils.normalizedRows(list(pruned.values()), [held] * len(pruned))
    refused = (utils.HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR, utils.NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR)
    rows = dict((v, row) for v, row, code in zip(pruned, normalized, codes) if code not in refused)
    _write(deformer, rows, snapshot)

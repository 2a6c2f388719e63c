"""Copying, mirroring and pruning a TendrixDeformer's weights.

Every function reads the weights it needs into a snapshot before writing any, so copying a
mesh onto itself or mirroring reads no weight it has already rewritten. Writes go through the
deformer's weight plugs, only for values that change, and each call is one undo step even when
nothing changes."""
import math
import re

from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
from Tendrixlib.scripts import TendrixScriptUtils as utils
from Tendrixlib.scripts.exceptions import (TendrixAmbiguousNameAssociationError, TendrixBadArgumentsError,
                                           TendrixNoCorrespondingInfluenceError)

AXES = {"x": 0, "y": 1, "z": 2}
# Vertices this close to the mirror plane are left as they are.
_PLANE_TOLERANCE = 1e-6
# A cell's walls are taken this fraction of its size closer than they are.
_GRID_MARGIN = 1e-6
# Fine cubes along each edge of a grid cell.
_FINE_CELLS = 8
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
    return utils.meshVertexIndices(mesh, vertices)


class _Grid(object):
    """Closest point among many: points bucketed in cubes, searched ring by ring. Ties go to
    the point the search meets first: the lowest index in the nearest cell."""

    def __init__(self, points):
        self.points = points
        lows = [min(p[k] for p in points) for k in range(3)]
        highs = [max(p[k] for p in points) for k in range(3)]
        extent = max(max(h - l for h, l in zip(highs, lows)), 1e-9)
        self.size = extent / max(1.0, round(len(points) ** (1.0 / 3.0)))
        self.cells = {}
        for i, p in enumerate(points):
            self.cells.setdefault(self._cell(p), []).append(i)
        self.reach = int(extent / self.size) + 1
        # Finer cubes, a few points each, for the common case of a point next to its match.
        self.fineSize = self.size / _FINE_CELLS
        self.fine = {}
        for i, p in enumerate(points):
            self.fine.setdefault(self._fineCell(p), []).append(i)

    def _cell(self, p):
        size = self.size
        return (math.floor(p[0] / size), math.floor(p[1] / size), math.floor(p[2] / size))

    def _fineCell(self, p):
        size = self.fineSize
        return (math.floor(p[0] / size), math.floor(p[1] / size), math.floor(p[2] / size))

    def _nearestIn(self, indices, p):
        best, bestD2 = None, None
        for i in indices:
            q = self.points[i]
            d2 = (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2
            if bestD2 is None or d2 < bestD2:
                best, bestD2 = i, d2
        return best, bestD2

    @staticmethod
    def _room(p, cell, size):
        """How far p lies inside the walls of its cell, less a margin for rounding."""
        return min(p[0] - cell[0] * size, (cell[0] + 1) * size - p[0], p[1] - cell[1] * size,
                   (cell[1] + 1) * size - p[1], p[2] - cell[2] * size, (cell[2] + 1) * size - p[2]) - size * _GRID_MARGIN

    def closest(self, p):
        centre = self._cell(p)
        # Most points have a point of their own cell far closer than any wall of the cell (a
        # copy between meshes that match but for rounding): every point as close lies in that
        # cell, in its fine cube too, and the search below, which meets the centre cell first
        # and in index order, would pick the same one.
        fine = self._fineCell(p)
        indices = self.fine.get(fine)
        if indices:
            best, bestD2 = self._nearestIn(indices, p)
            reach = math.sqrt(bestD2)
            if self._room(p, fine, self.fineSize) > reach and self._room(p, centre, self.size) > reach:
                return best
        best, bestD2 = self._nearestIn(self.cells.get(centre, ()), p)
        if best is not None and self._room(p, centre, self.size) > math.sqrt(bestD2):
            return best
        best, bestD2 = None, None
        for ring in range(self.reach + 1):
            if best is not None and (ring - 1) * self.size > math.sqrt(bestD2):
                break
            for dx in range(-ring, ring + 1):
                for dy in range(-ring, ring + 1):
                    for dz in range(-ring, ring + 1):
                        if max(abs(dx), abs(dy), abs(dz)) != ring:
                            continue
                        for i in self.cells.get((centre[0] + dx, centre[1] + dy, centre[2] + dz), ()):
                            q = self.points[i]
                            d2 = (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2
                            if bestD2 is None or d2 < bestD2:
                                best, bestD2 = i, d2
        return best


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
    # A target point that some source point equals exactly has that one as its closest (the
    # first of equal ones, as the grid finds it); only the others are searched.
    exact = {}
    for v, p in enumerate(sourcePoints):
        exact.setdefault(p, v)
    grid = None
    sources = {}
    for v in destination:
        found = exact.get(targetPoints[v])
        if found is None:
            grid = grid or _Grid(sourcePoints)
            found = grid.closest(targetPoints[v])
        sources[v] = found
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
    """Copies weights from the closest source vertex, each source influence giving its weight
    to the target influence closest to it. A source influence whose node was deleted is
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
    """Copies weights from the closest source vertex, influence to the same influence. A source
    influence whose node was deleted is refused with TendrixNoCorrespondingInfluenceError."""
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
    sign = 1.0 if negativeToPositive else -1.0
    destination = [v for v in _vertexIndices(mesh, destVertices) if points[v][k] * sign > _PLANE_TOLERANCE]
    # A symmetric mesh has a vertex right at each mirror image; only the others are searched.
    exact = {}
    for v, p in enumerate(points):
        exact.setdefault(_exactKey(p), v)
    grid = None
    sources = {}
    for v in destination:
        mirrored = list(points[v])
        mirrored[k] = -mirrored[k]
        source = exact.get(_exactKey(mirrored))
        if source is None:
            grid = grid or _Grid(points)
            source = grid.closest(tuple(mirrored))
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

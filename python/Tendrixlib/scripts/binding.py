"""Binding a mesh to a new TendrixDeformer, and adding and removing its influences.

A joint socket stands for its chain, bound as a deform-field influence: the chain's current
deform field drives the influence's `deformFieldInf` and its bind deform field the
`bindDeformFieldInf` (see Tendrixlib.scripts.fields), and the influence goes by the socket's
name. A transform that is not a node of the plug-in is bound as a rigid influence: its world
matrix drives the influence's `transformInf`, and the inverse of that matrix at bind time is
kept in `bindTransformInf`. Influence indices always run 0..n-1 without gaps; vertex ids run
over the mesh's vertices, whatever `artWeightList` elements lie past them. A node that already
moves the mesh through the DAG (its transform, or one above or below it) is no influence: the
mesh would follow it twice."""
import pymel.core as pm
from maya import cmds

from Tendrixlib.nodes import nodeIds
from Tendrixlib.pxlib.miscutils import isTransform
from Tendrixlib.scripts import TendrixScriptUtils as utils
from Tendrixlib.scripts import connections, fields, plugs
from Tendrixlib.scripts.exceptions import (TendrixBadArgumentsError, TendrixMeshAlreadyBoundError,
                                           TendrixRepeatedInfluenceError, TendrixUnbindableInfluenceError)

DEFORM_FIELD = 0
RIGID = 1
# Keeps the proximity weights finite for a vertex sitting on an influence.
_DISTANCE_FLOOR = 1e-6


def _checkUnique(influences):
    seen = []
    for node in influences:
        if node in seen:
            raise TendrixRepeatedInfluenceError("%s is given more than once" % node)
        seen.append(node)


def _isSingular(matrix):
    rows = [[float(matrix[r][c]) for c in range(4)] for r in range(4)]
    scale = max(abs(v) for row in rows for v in row)
    if not scale - scale == 0.0 or scale == 0.0:
        return True
    for col in range(4):
        pivot = max(range(col, 4), key=lambda r: abs(rows[r][col]))
        if abs(rows[pivot][col]) <= 1e-12 * scale:
            return True
        rows[col], rows[pivot] = rows[pivot], rows[col]
        for r in range(col + 1, 4):
            factor = rows[r][col] / rows[col][col]
            for c in range(col, 4):
                rows[r][c] -= factor * rows[col][c]
    return False


def _checkChain(socket):
    """Refuses a chain that cannot carry a deform field: one joint, or no radius."""
    joints = connections.chainJoints(socket)
    connections.boneAxisVector(socket)
    if len(joints) < 2:
        raise TendrixUnbindableInfluenceError("%s cannot be bound: its chain has only one joint" % socket)
    radius = socket.radius.get()
    if not (radius > 0 and radius - radius == 0.0):
        raise TendrixUnbindableInfluenceError("%s cannot be bound: its chain has no radius" % socket)


def _checkBindable(node):
    """Refuses what cannot be an influence: a chain that cannot carry a deform field, another
    node of the plug-in, no transform, or a singular world matrix."""
    if nodeIds.isJointSocket(node):
        _checkChain(node)
        return
    if cmds.nodeType(node.name()) in nodeIds.PLUGIN_NODE_TYPES or not isTransform(node):
        raise TendrixUnbindableInfluenceError("%s cannot be bound: it is not a transform" % node)
    if _isSingular(node.worldMatrix[0].get()):
        raise TendrixUnbindableInfluenceError("%s cannot be bound: its world matrix is singular" % node)


def _dagPath(node):
    return pm.PyNode(node).longName()


def _checkMovesMeshOnce(node, mesh):
    """Refuses an influence that already moves the mesh through the DAG: the mesh's own
    transform, a transform above it or one below it. The deformer would move every vertex
    with it a second time."""
    meshTransform = _dagPath(mesh).rsplit("|", 1)[0]
    path = _dagPath(node)
    if path == meshTransform:
        raise TendrixUnbindableInfluenceError("%s cannot be bound: it is the transform of %s, which would follow it "
                                              "twice" % (node, mesh))
    if path.startswith(meshTransform + "|"):
        raise TendrixUnbindableInfluenceError("%s cannot be bound: it is below the transform of %s, which would "
                                              "follow it twice" % (node, mesh))
    if meshTransform.startswith(path + "|"):
        raise TendrixUnbindableInfluenceError("%s cannot be bound: it is above %s, which would follow it twice"
                                              % (node, mesh))


def _connectRigid(deformer, index, node, bindMatrix=None):
    element = deformer.influences[index]
    # The connection makes the element; its children are set once it exists.
    node.worldMatrix[0].connect(element.transformInf, force=True)
    element.influenceType.set(RIGID)
    element.bindTransformInf.set(bindMatrix if bindMatrix is not None else node.worldMatrix[0].get().inverse())


def _connectChain(deformer, index, socket):
    """Makes the chain's fields where missing (a new bind spline takes the pose the chain is
    in) and wires them into the influence."""
    _, _, field, bindField = fields.ensureChainFields(socket)
    element = deformer.influences[index]
    field.deformFieldOut.connect(element.deformFieldInf, force=True)
    bindField.deformFieldOut.connect(element.bindDeformFieldInf, force=True)
    element.influenceType.set(DEFORM_FIELD)


def _connect(deformer, index, node):
    if nodeIds.isJointSocket(node):
        _connectChain(deformer, index, node)
    else:
        _connectRigid(deformer, index, node)


def _worldPosition(node):
    return tuple(cmds.xform(node.name(), q=True, ws=True, t=True))


def _segments(node):
    """Where an influence sits, as segments: a chain's bones joint to joint, a transform's
    single point."""
    if nodeIds.isJointSocket(node):
        points = [_worldPosition(joint) for joint, _ in connections.chainJoints(node)]
        return list(zip(points[:-1], points[1:]))
    point = _worldPosition(node)
    return [(point, point)]


def _distanceSquared(p, segment):
    a, b = segment
    ab = [b[k] - a[k] for k in range(3)]
    ap = [p[k] - a[k] for k in range(3)]
    length2 = sum(c * c for c in ab)
    t = 0.0 if length2 == 0.0 else max(0.0, min(1.0, sum(ab[k] * ap[k] for k in range(3)) / length2))
    return sum((ap[k] - t * ab[k]) ** 2 for k in range(3))


def _proximityRow(point, influenceSegments):
    """Weights from inverse squared distance to each influence, summing to 1."""
    inverse = []
    for segments in influenceSegments:
        if len(segments) == 1 and segments[0][0] == segments[0][1]:
            # A transform's single point: the same sum _distanceSquared makes, without its
            # projection onto a segment of no length.
            a = segments[0][0]
            d2 = sum([(point[0] - a[0]) ** 2, (point[1] - a[1]) ** 2, (point[2] - a[2]) ** 2])
        else:
            d2 = min(_distanceSquared(point, segment) for segment in segments)
        inverse.append(1.0 / max(d2, _DISTANCE_FLOOR))
    total = sum(inverse)
    return [w / total for w in inverse]


def _writeRows(deformer, rows):
    utils.writeVertexRows(deformer, dict(enumerate(rows)))


def bindMeshAndInfluencesToTendrixDeformer(mesh, influences):
    """Binds a mesh (or a single mesh's transform) to its influences with a new TendrixDeformer
    and gives every vertex weights from its proximity to them. One undo step."""
    mesh = utils.getMeshFromShapeOrTransform(mesh)
    influences = [pm.PyNode(node) for node in influences]
    try:
        bound = utils.meshDeformer(mesh)
    except TendrixBadArgumentsError:
        bound = None
    if bound is not None:
        raise TendrixMeshAlreadyBoundError("%s is already bound to %s" % (mesh, bound))
    if not influences:
        raise TendrixUnbindableInfluenceError("%s needs at least one influence to be bound" % mesh)
    _checkUnique(influences)
    for node in influences:
        _checkBindable(node)
        _checkMovesMeshOnce(node, mesh)
    # The deformer takes the mesh's input; the mesh must take it.
    plugs.checkUnlocked([mesh.inMesh])
    influenceSegments = [_segments(node) for node in influences]
    rows = [_proximityRow(p, influenceSegments) for p in utils.meshWorldPoints(mesh)]
    with pm.UndoChunk():
        name = cmds.deformer(mesh.name(), type=nodeIds.DEFORMER)[0]
        deformer = pm.PyNode(name)
        for index, node in enumerate(influences):
            _connect(deformer, index, node)
        _writeRows(deformer, rows)
    return deformer


def addInfluencesToDeformer(deformer, influences):
    """Adds influences after the existing ones, with no weight. One undo step."""
    deformer = utils.ensureDeformerGivenMeshOrDeformer(deformer)
    influences = [pm.PyNode(node) for node in influences]
    count = deformer.influences.evaluateNumElements()
    _checkUnique(list(utils.connectedInfluences(deformer).values()) + influences)
    mesh = utils.getMeshFromShapeTransformOrDeformer(deformer)
    for node in influences:
        _checkBindable(node)
        _checkMovesMeshOnce(node, mesh)
    added = range(count, count + len(influences))
    if not added:
        # Nothing to add, but the call is still one undo step.
        with pm.UndoChunk():
            utils.keepUndoStep(deformer)
        return
    plugs.checkUnlocked(["%s.influences[%d]" % (deformer, i) for i in added])
    # No weight elements for the new influences: a vertex with elements reads 0 on any
    # influence it has none for, and the store follows elements that undo takes away.
    with pm.UndoChunk():
        for index, node in zip(added, influences):
            _connect(deformer, index, node)


def _removedIndices(deformer, influences, removeUnconnected):
    """The sorted indices that the influences (nodes, or indices) name, with every unconnected
    index when asked; an index or node given twice is refused."""
    count = deformer.influences.evaluateNumElements()
    removed = []
    for influence in influences:
        if isinstance(influence, int) and not isinstance(influence, bool):
            if not 0 <= influence < count:
                raise TendrixBadArgumentsError("%s has no influence %d" % (deformer, influence))
            index = influence
        else:
            index = utils.getInfluenceIndex(deformer, influence)
        if index in removed:
            raise TendrixRepeatedInfluenceError("%s is given more than once" % (influence,))
        removed.append(index)
    if removeUnconnected:
        removed += [i for i in utils.unconnectedInfluenceIndices(deformer) if i not in removed]
    return sorted(removed)


_INFLUENCE_INPUTS = ("transformInf", "deformFieldInf", "bindDeformFieldInf")


def _influenceInputs(deformer, index):
    """{child name: source plug name} of what drives an influence element's inputs."""
    element = "%s.influences[%d]" % (deformer.name(), index)
    found = {}
    for child in _INFLUENCE_INPUTS:
        sources = cmds.listConnections("%s.%s" % (element, child), s=True, d=False, plugs=True) or []
        if sources:
            found[child] = sources[0]
    return found


def removeInfluencesFromDeformer(deformer, influences, removeUnconnected=False):
    """Removes influences, given as nodes or as indices (an index whose node was deleted is
    named by its index), and with removeUnconnected every index whose node was deleted as
    well. The removed influences' weight goes to the vertex's other influences in proportion
    (evenly where those have none), as normalisation gives it, and the later influences move
    down so the indices stay 0..n-1. An influence that moves takes its inputs along as they
    are, from the same plugs (a chain whose field or spline was deleted keeps what is left of
    it): nothing is made, so undo gives everything back. Removing every influence is refused,
    and so is a locked influence or weight list (TendrixLockedPlugError), before anything
    changes. One undo step."""
    deformer = utils.ensureDeformerGivenMeshOrDeformer(deformer)
    removed = _removedIndices(deformer, influences, removeUnconnected)
    count = deformer.influences.evaluateNumElements()
    kept = [i for i in range(count) if i not in removed]
    if not kept:
        raise TendrixBadArgumentsError("%s must keep at least one influence" % deformer)
    # Elements are remade and the weight rows rewritten.
    plugs.checkUnlocked(["%s.influences" % (deformer,)], outer=["%s.artWeightList" % (deformer,)])
    vertexCount = utils.deformerVertexCount(deformer)
    store = utils.TendrixDeformer.weightStoreForPyNode(deformer)
    old = store.getWeightsForVertices(range(vertexCount), count)
    rows = []
    for row in old:
        moved = [row[i] for i in kept]
        total = sum(moved)
        rows.append([w / total for w in moved] if total > 0 else [1.0 / len(kept)] * len(kept))
    inputs = [_influenceInputs(deformer, i) for i in kept]
    held = [bool(deformer.influences[i].influenceHeld.get()) for i in kept]
    types = [deformer.influences[i].influenceType.get() for i in kept]
    # A rigid influence keeps the bind pose it has, wherever it moves to.
    bindMatrices = [None if types[j] == DEFORM_FIELD else deformer.influences[i].bindTransformInf.get()
                    for j, i in enumerate(kept)]
    name = deformer.name()
    first = removed[0]
    padded = dict((v, rows[v] + [0.0] * (count - len(kept))) for v in range(vertexCount))
    gone = set(range(len(kept), count))
    utils.checkVertexRowsUnlocked(deformer, padded, old, removed=gone)
    with pm.UndoChunk():
        # The elements from the first removed one on go whole, connections and values, and are
        # made again: the undo of their removal gives each back as it was, a value its input
        # left behind when its node was deleted included, which a rewire could not.
        for i in range(first, count):
            cmds.removeMultiInstance("%s.influences[%d]" % (name, i), b=True)
        for j in range(first, len(kept)):
            element = deformer.influences[j]
            for child, source in inputs[j].items():
                cmds.connectAttr(source, "%s.influences[%d].%s" % (name, j, child))
            element.influenceType.set(types[j])
            if bindMatrices[j] is not None:
                element.bindTransformInf.set(bindMatrices[j])
            element.influenceHeld.set(held[j])
        for v in range(vertexCount):
            utils.writeVertexRow(deformer, v, padded[v], old[v])
        # The moved-out columns hold zeros now; their elements go too.
        for v in range(vertexCount):
            for i in deformer.artWeightList[v].artWeights.getArrayIndices():
                if i in gone:
                    cmds.removeMultiInstance("%s.artWeightList[%d].artWeights[%d]" % (name, v, i), b=True)

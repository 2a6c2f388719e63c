"""Helpers the scripting API shares: finding a mesh's deformer, its influences, and writing a
vertex's weights through the deformer's weight plugs (so the write is undoable and the weight
store follows it)."""
import ctypes
import re

import maya.api.OpenMaya as om2
import pymel.core as pm
from maya import cmds

import wrapper
from Tendrixlib import tendrixsix
from Tendrixlib.nodes import nodeIds
from Tendrixlib.nodes.TendrixDeformer import TendrixDeformer
from Tendrixlib.scripts import fields, plugs
from Tendrixlib.scripts.exceptions import (TendrixBadArgumentsError, TendrixHeldInfluencesPreventNormalizationError,
                                           TendrixNoUnheldInfluencesWithNonzeroWeightError)

RIGID_INFLUENCE_TYPE = 1
HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR = 35
NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR = 36
# How far upstream of a deform field input its joint socket is looked for.
_SOCKET_SEARCH_DEPTH = 8
_TRANSFORM_INF_PLUG = re.compile(r"^(.*)\.(?:influences|inf)\[(\d+)\]\.(?:transformInf|tfi)$")


def _pyNode(node):
    try:
        return pm.PyNode(node)
    except Exception:
        raise TendrixBadArgumentsError("%s is not an existing node" % (node,))


def meshWorldPoints(mesh):
    """Every vertex of a mesh in world space, as (x, y, z) tuples, in one call."""
    selection = om2.MSelectionList()
    selection.add(mesh.longName() if hasattr(mesh, "longName") else mesh.name())
    points = om2.MFnMesh(selection.getDagPath(0)).getPoints(om2.MSpace.kWorld)
    return [(p[0], p[1], p[2]) for p in points]


def _isDeformer(node):
    return node.nodeType() == nodeIds.DEFORMER


def _isIntermediate(shape):
    return bool(shape.intermediateObject.get())


def getMeshFromShapeOrTransform(node):
    """The mesh shape of a mesh, or of the transform of a single mesh. Intermediate shapes (a
    deformer's original geometry, "<shape>Orig") never count: a transform holding a mesh and
    its original stands for the mesh, and an intermediate shape itself is refused."""
    node = _pyNode(node)
    if node.nodeType() == "mesh":
        if _isIntermediate(node):
            raise TendrixBadArgumentsError("%s is an intermediate shape, not a mesh to work on" % node)
        return node
    if hasattr(node, "getShapes"):
        meshes = [shape for shape in node.getShapes() if shape.nodeType() == "mesh" and not _isIntermediate(shape)]
        if len(meshes) == 1:
            return meshes[0]
    raise TendrixBadArgumentsError("%s is not a mesh or the transform of a single mesh" % node)


def getMeshFromShapeTransformOrDeformer(node):
    """The mesh of a mesh, of a single mesh's transform, or the mesh a TendrixDeformer deforms:
    the first mesh its output geometry reaches down its future, as meshDeformer walks it the
    other way."""
    node = _pyNode(node)
    if _isDeformer(node):
        mesh = _meshDownstreamOf(node.name())
        if mesh is None:
            raise TendrixBadArgumentsError("%s deforms no mesh" % node)
        return pm.PyNode(mesh)
    return getMeshFromShapeOrTransform(node)


def _geometryIndex(attribute, head, tail):
    """The index of a deformer's geometry plug named head + index + tail, or None."""
    if attribute.startswith(head) and attribute.endswith(tail):
        index = attribute[len(head):-len(tail)]
        if index.isdigit():
            return int(index)
    return None


# A mesh's geometry history is what its geometry passes through on the way from where it is
# made, as the host's listHistory lists it, pruned at other DAG objects: a deformer is passed
# from the output geometry of an index to the input geometry of that index (its influences are
# no history of the mesh); an intermediate shape (a deformer's "<shape>Orig", or a shape kept
# in the middle of a chain) from its output mesh to its input mesh; any other dependency node
# (a smooth, another plug-in's node) from any output to every input, since which feeds which
# is its own. Another mesh that is no intermediate shape, a transform or any other DAG node
# ends the walk: what deforms another mesh does not deform this one.

def _isDagNode(node):
    return "dagNode" in (cmds.nodeType(node, inherited=True) or [])


def _isIntermediateMesh(node):
    return cmds.nodeType(node) == "mesh" and bool(cmds.getAttr(node + ".intermediateObject"))


def _connected(plug, upstream):
    if upstream:
        return cmds.listConnections(plug, s=True, d=False, plugs=True, sh=True) or []
    return cmds.listConnections(plug, s=False, d=True, plugs=True, sh=True) or []


def _geometryWalk(start, upstream, step):
    """Walks the plugs connected to the start plug, breadth first, up or down the geometry
    history: step(node, attribute) gives (a node to stop at or None, the plugs to go on
    from). The first node to stop at, or None."""
    pending, seen = list(_connected(start, upstream)), set()
    while pending:
        plug = pending.pop(0)
        if plug in seen:
            continue
        seen.add(plug)
        node, _, attribute = plug.partition(".")
        found, onwards = step(node, attribute)
        if found is not None:
            return found
        for following in onwards:
            pending.extend(_connected(following, upstream))
    return None


def _upstreamStep(node, attribute):
    """Up from the output plug of a node: the TendrixDeformer whose output geometry it is, or
    the plugs the geometry came in by."""
    index = _geometryIndex(attribute, "outputGeometry[", "]")
    if index is not None:
        if cmds.nodeType(node) == nodeIds.DEFORMER:
            return node, []
        return None, ["%s.input[%d].inputGeometry" % (node, index)]
    if cmds.nodeType(node) == "mesh":
        return None, [node + ".inMesh"] if _isIntermediateMesh(node) else []
    if _isDagNode(node):
        return None, []
    return None, [node]


def _downstreamStep(node, attribute):
    """Down from the input plug of a node: the mesh it makes, or the plugs the geometry goes on
    by."""
    if cmds.nodeType(node) == "mesh":
        if not _isIntermediateMesh(node):
            return (node, []) if attribute == "inMesh" else (None, [])
        return None, [node + ".outMesh", node + ".worldMesh"]
    index = _geometryIndex(attribute, "input[", "].inputGeometry")
    if index is not None:
        return None, ["%s.outputGeometry[%d]" % (node, index)]
    if _isDagNode(node):
        return None, []
    return None, [node]


def _meshDownstreamOf(deformer):
    """The name of the mesh a TendrixDeformer deforms, or None."""
    return _geometryWalk(deformer + ".outputGeometry", False, _downstreamStep)


def meshDeformer(mesh):
    """The TendrixDeformer of a mesh, found up the mesh's geometry history: other deformers
    stacked after it (each passing on the geometry of one index), intermediate shapes and any
    other node between it and the mesh are walked through."""
    mesh = getMeshFromShapeOrTransform(mesh)
    deformer = _geometryWalk(mesh.name() + ".inMesh", True, _upstreamStep)
    if deformer is None:
        raise TendrixBadArgumentsError("%s is not bound to a TendrixDeformer" % mesh)
    return pm.PyNode(deformer)


def ensureDeformerGivenMeshOrDeformer(node):
    """The TendrixDeformer itself, or that of a mesh or of a single mesh's transform."""
    node = _pyNode(node)
    if _isDeformer(node):
        return node
    return meshDeformer(node)


def jointSocketSpline(socket):
    """The TendrixSpline of the chain that starts at a joint socket, or None."""
    socket = _pyNode(socket)
    for node in cmds.listConnections(socket.name(), sh=True) or []:
        if cmds.nodeType(node) == nodeIds.SPLINE:
            return pm.PyNode(node)
    return None


def correspondingBindSpline(spline):
    """The bind spline kept for a chain's spline, or None when the chain has none yet."""
    return fields.correspondingBindSpline(_pyNode(spline))


def _influenceCount(deformer):
    return deformer.influences.evaluateNumElements()


def _sourceNode(plugName):
    sources = cmds.listConnections(plugName, s=True, d=False) or []
    return sources[0] if sources else None


def _socketUpstreamOf(node):
    """The first joint socket upstream of a node (breadth first), or None."""
    seen = {node}
    layer = [node]
    for _ in range(_SOCKET_SEARCH_DEPTH):
        following = []
        for current in layer:
            if nodeIds.isJointSocket(current):
                return current
            for source in cmds.listConnections(current, s=True, d=False) or []:
                if source not in seen:
                    seen.add(source)
                    following.append(source)
        layer = following
    return None


def _influenceSource(deformer, i):
    """The name of the influence node at index i, or None when none is connected there."""
    element = "%s.influences[%d]" % (deformer.name(), i)
    if cmds.getAttr(element + ".influenceType") == RIGID_INFLUENCE_TYPE:
        return _sourceNode(element + ".transformInf")
    # A field whose socket was deleted stands for no chain any more.
    field = _sourceNode(element + ".deformFieldInf")
    return _socketUpstreamOf(field) if field else None


def deformerInfluenceAtIndex(deformer, i):
    """The influence node at index i: the transform of a rigid influence, the joint socket of a
    chain's deform field. TendrixBadArgumentsError when none is connected there (its node, or
    its chain's socket, was deleted)."""
    deformer = _pyNode(deformer)
    source = _influenceSource(deformer, i)
    if source is None:
        raise TendrixBadArgumentsError("%s has no influence connected at index %d" % (deformer, i))
    return pm.PyNode(source)


def connectedInfluences(deformer):
    """{index: influence node} of the indices where an influence is connected; an index whose
    node was deleted is left out."""
    deformer = _pyNode(deformer)
    found = {}
    for i in range(_influenceCount(deformer)):
        source = _influenceSource(deformer, i)
        if source is not None:
            found[i] = pm.PyNode(source)
    return found


def unconnectedInfluenceIndices(deformer):
    """The indices where no influence is connected any more, in order."""
    connected = connectedInfluences(deformer)
    return [i for i in range(_influenceCount(_pyNode(deformer))) if i not in connected]


def getInfluenceIndex(deformer, node):
    """The index of an influence node in a deformer's influences."""
    deformer = _pyNode(deformer)
    node = _pyNode(node)
    for i, influence in connectedInfluences(deformer).items():
        if influence == node:
            return i
    raise TendrixBadArgumentsError("%s is not an influence of %s" % (node, deformer))


def rigidInfluenceDeformers(node):
    """The TendrixDeformers that hold a transform as a rigid influence."""
    node = _pyNode(node)
    if not node.hasAttr("worldMatrix"):
        return []
    found = []
    for plug in cmds.listConnections(node.name() + ".worldMatrix", s=False, d=True, p=True) or []:
        match = _TRANSFORM_INF_PLUG.match(plug)
        if match and cmds.nodeType(match.group(1)) == nodeIds.DEFORMER:
            deformer = pm.PyNode(match.group(1))
            if deformer not in found:
                found.append(deformer)
    return found


def isDeformerRigidInfluence(node):
    """Whether a transform is a rigid influence of some TendrixDeformer."""
    return bool(rigidInfluenceDeformers(node))


def _dependencyNode(node):
    selection = om2.MSelectionList()
    selection.add(node.name())
    return om2.MFnDependencyNode(selection.getDependNode(0))


# The position of influenceHeld among the children of an influences element, found once.
_HELD_CHILD = []


def heldInfluences(deformer, influenceCount):
    """The held influence indices, read from the plugs themselves: this runs once per vertex
    written, where a command per influence would cost more than the write."""
    if not influenceCount:
        return []
    influences = _dependencyNode(deformer).findPlug("influences", False)
    if not _HELD_CHILD:
        element = influences.elementByLogicalIndex(0)
        _HELD_CHILD.append(next(c for c in range(element.numChildren())
                                if element.child(c).partialName(useLongNames=True).endswith("influenceHeld")))
    return [i for i in range(influenceCount) if influences.elementByLogicalIndex(i).child(_HELD_CHILD[0]).asBool()]


def _checkedWeight(vertex, influence, weight):
    try:
        # Text would convert, but a weight is a number.
        if isinstance(weight, tuple(tendrixsix.string_types) + (bytes, bytearray)):
            raise TypeError
        value = float(weight)
    except (TypeError, ValueError):
        raise TypeError("The weight of vertex %s for influence %s is not a number: %r" % (vertex, influence, weight))
    if not value - value == 0.0:
        raise TendrixBadArgumentsError("The weight of vertex %s for influence %s is not finite: %s"
                                       % (vertex, influence, weight))
    return value


def normalizedRow(row, held):
    """A vertex's weights with its unheld influences scaled so the row sums to 1. Raises one
    of the two normalisation errors when that cannot be done."""
    count = len(row)
    source = (ctypes.c_double * count)(*row)
    out = (ctypes.c_double * count)(*row)
    heldArray = (ctypes.c_int * max(len(held), 1))(*held)
    code = wrapper.normalize_unheld_weights(out, source, heldArray, len(held), count, -1, 0)
    if code == HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR:
        raise TendrixHeldInfluencesPreventNormalizationError("Held influences prevent normalization")
    if code == NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR:
        raise TendrixNoUnheldInfluencesWithNonzeroWeightError(
            "No unheld influences have a non-zero weight, preventing normalization")
    return list(out)


def normalizedRows(rows, heldSets):
    """Many vertices' weights normalised in one library call, each row as normalizedRow gives
    it around its own held influences. Gives (rows, codes): a refused row comes back as given,
    with its code (HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR or
    NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR) in place of 0."""
    if not rows:
        return [], []
    count = len(rows[0])
    flat = [w for row in rows for w in row]
    flags = [0] * len(flat)
    for r, held in enumerate(heldSets):
        for i in held:
            if 0 <= i < count:
                flags[r * count + i] = 1
    source = (ctypes.c_double * max(len(flat), 1))(*flat)
    out = (ctypes.c_double * max(len(flat), 1))(*flat)
    codes = (ctypes.c_int * len(rows))()
    wrapper.normalize_unheld_weights_for_vertices(out, source, (ctypes.c_int * max(len(flags), 1))(*flags),
                                                  len(rows), count, 0, codes)
    return [out[r * count:(r + 1) * count] for r in range(len(rows))], list(codes)


def keepUndoStep(deformer):
    """Sets one plug of the deformer to the value it has: inside an undo chunk, a call that
    changes nothing is then still one undo step, so the next undo does not take back an
    earlier edit."""
    name = deformer.name()
    plugs = ["%s.influences[%d].influenceHeld" % (name, i) for i in deformer.influences.getArrayIndices()[:1]]
    # The envelope where a locked or connected plug refuses the set.
    for plug in plugs + [name + ".envelope"]:
        try:
            cmds.setAttr(plug, cmds.getAttr(plug))
            return
        except RuntimeError:
            continue


def writeVertexRows(deformer, rows, previous=None):
    """Writes many vertices' rows (a dictionary from vertex to row, in its order) as
    writeVertexRow does, each only where it changes, as one undo step even when none does."""
    name = deformer.name()
    spans = checkVertexRowsUnlocked(deformer, rows, previous)
    with pm.UndoChunk():
        for v, span in spans.items():
            _writeRow(name, v, rows[v], span)
        keepUndoStep(deformer)


def checkVertexRowsUnlocked(deformer, rows, previous=None, removed=()):
    """Refuses, with TendrixLockedPlugError naming the plug, a lock on any weight that writing
    `rows` (a dictionary from vertex to row) would change, or on the elements `removed` from
    every row; returns each changed vertex's run of written influences. Every lock is found
    before the first row is written: a lock on one row would otherwise stop a call with the
    rows before it written."""
    spans = dict((v, _changedRange(row, None if previous is None else previous[v])) for v, row in rows.items())
    spans = dict((v, span) for v, span in spans.items() if span)
    touched = dict((v, sorted(set(spans.get(v, ())) | set(removed))) for v in rows)
    plugs.checkUnlockedRows(deformer.name() + ".artWeightList", dict((v, i) for v, i in touched.items() if i))
    return spans


def writeVertexRow(deformer, vertex, row, previous=None):
    """Writes a vertex's weights through the deformer's plugs in one command: the run of
    influences from the first value that changes to the last."""
    span = _changedRange(row, previous)
    if span:
        _writeRow(deformer.name(), vertex, row, span)


def _changedRange(row, previous):
    """The influence indices one command writes for the row: the run from the first value that
    changes to the last, or none."""
    changed = [i for i, weight in enumerate(row) if previous is None or previous[i] != weight]
    return range(changed[0], changed[-1] + 1) if changed else range(0)


def _writeRow(name, vertex, row, span):
    first, last = span[0], span[-1]
    if first == last:
        cmds.setAttr("%s.artWeightList[%d].artWeights[%d]" % (name, vertex, first), row[first])
    else:
        cmds.setAttr("%s.artWeightList[%d].artWeights[%d:%d]" % (name, vertex, first, last), *row[first:last + 1])


def setWeightsForVertex(deformer, vertex, weights, normalize=True, influenceCount=None):
    """Sets a vertex's weights for the given influence indices.

    With normalize, the given weights are kept and the other unheld influences are scaled so
    the vertex sums to 1; a whole row given with no influence held is scaled as a whole. Raises
    TendrixHeldInfluencesPreventNormalizationError or
    TendrixNoUnheldInfluencesWithNonzeroWeightError, writing nothing, when that cannot be done;
    without normalize nothing is refused but bad values (TypeError for no number,
    TendrixBadArgumentsError for no finite number, or a vertex the mesh does not have), which
    are refused before any write. One undo step."""
    deformer = ensureDeformerGivenMeshOrDeformer(deformer)
    if not 0 <= vertex < deformerVertexCount(deformer):
        raise TendrixBadArgumentsError("%s is not a valid vertex index" % (vertex,))
    if influenceCount is None:
        influenceCount = _influenceCount(deformer)
    given = dict((int(i), _checkedWeight(vertex, i, w)) for i, w in weights.items())
    for i in given:
        if not 0 <= i < influenceCount:
            raise TendrixBadArgumentsError("%s has no influence %d" % (deformer, i))
    store = TendrixDeformer.weightStoreForPyNode(deformer)
    previous = store.getWeightsForVertex(vertex, influenceCount)
    row = list(previous)
    for i, w in given.items():
        row[i] = w
    if normalize and influenceCount:
        held = heldInfluences(deformer, influenceCount)
        # A whole row given with nothing held is scaled as a whole; otherwise what is given
        # stays as given and the rest makes room for it.
        if held or set(given) != set(range(influenceCount)):
            held = sorted(set(held) | set(given))
        row = normalizedRow(row, held)
    # One command, so one undo step.
    writeVertexRow(deformer, vertex, row, previous)


def deformerVertexCount(deformer):
    """The vertex count of the mesh a TendrixDeformer deforms (0 when it deforms none): the
    vertex ids its weights are read and written for, whatever weight elements lie past them."""
    try:
        mesh = getMeshFromShapeTransformOrDeformer(deformer)
    except TendrixBadArgumentsError:
        return 0
    return mesh.numVertices()


def meshVertexIndices(mesh, vertices):
    """The vertex indices of a mesh's vertices given as indices or as PyMEL mesh vertices of
    that mesh (None: every vertex); TendrixBadArgumentsError for anything else, a vertex of
    another mesh or an index out of range."""
    if vertices is None:
        return list(range(mesh.numVertices()))
    indices = []
    for vertex in vertices:
        if isinstance(vertex, pm.MeshVertex):
            if vertex.node() != mesh:
                raise TendrixBadArgumentsError("%s is not a vertex of %s" % (vertex, mesh))
            indices.extend(vertex.indices())
        elif isinstance(vertex, int) and not isinstance(vertex, bool):
            indices.append(vertex)
        else:
            raise TendrixBadArgumentsError("%r is not a vertex index or a vertex of %s" % (vertex, mesh))
    count = mesh.numVertices()
    for v in indices:
        if not 0 <= v < count:
            raise TendrixBadArgumentsError("%s has no vertex %d" % (mesh, v))
    return indices


def weightHammer(mesh, vertices):
    """Sets each vertex's weights to the mean of those of its connected vertices, all read
    before any is written. A held influence keeps the vertex's own weight and the others are
    scaled around it so the vertex sums to 1; a vertex that cannot be so normalised (its held
    weights above 1, or nothing unheld around it) keeps its weights. One undo step.

    vertices is an iterable of vertex indices or PyMEL mesh vertices of the mesh; one index or
    one text given alone stands for a list of one (a text is refused as the item it is, never
    read letter by letter). TypeError when it is not iterable (None included: it never stands
    for every vertex here), and TendrixBadArgumentsError for an item that is not a vertex of the
    mesh; either is raised before anything is written."""
    mesh = getMeshFromShapeTransformOrDeformer(mesh)
    deformer = meshDeformer(mesh)
    if isinstance(vertices, tuple(tendrixsix.string_types)) or (isinstance(vertices, int) and
                                                                not isinstance(vertices, bool)):
        vertices = [vertices]
    try:
        vertices = iter(vertices)
    except TypeError:
        raise TypeError("vertices must be an iterable of vertex indices or vertices of %s, got %s"
                        % (mesh, type(vertices).__name__))
    indices = meshVertexIndices(mesh, vertices)
    influenceCount = _influenceCount(deformer)
    store = TendrixDeformer.weightStoreForPyNode(deformer)
    neighbours = dict((v, mesh.vtx[v].connectedVertices().indices()) for v in indices)
    needed = sorted(set(indices).union(*neighbours.values()) if neighbours else set())
    snapshot = dict(zip(needed, store.getWeightsForVertices(needed, influenceCount)))
    rows = {}
    for v in indices:
        around = neighbours[v]
        if around:
            rows[v] = [sum(snapshot[n][i] for n in around) / len(around) for i in range(influenceCount)]
    held = heldInfluences(deformer, influenceCount)
    if held and rows:
        # The held weights go back to the vertex's own, and the means make room around them, as
        # setWeights and pruneSmallWeights normalise; a vertex refused keeps its weights.
        for v, row in rows.items():
            for i in held:
                row[i] = snapshot[v][i]
        normalized, codes = normalizedRows(list(rows.values()), [held] * len(rows))
        refused = (HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR, NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR)
        rows = dict((v, row) for v, row, code in zip(list(rows), normalized, codes) if code not in refused)
    writeVertexRows(deformer, rows, snapshot)

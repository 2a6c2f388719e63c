"""The Python side of the TendrixDeformer node: its weight store, reached through the address
text the deformer publishes in "deformerWeightStoreAddress".

The store is read directly through the library, a whole vertex or a block of vertices per
call, so queries of every vertex of a large mesh stay cheap. Writes go through the
deformer's weight plugs (see Tendrixlib.scripts.TendrixScriptUtils) so that they are undoable
and the store follows them."""
import ctypes

import maya.api.OpenMaya as om2
import pymel.core as pm

import wrapper
from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError

NODE_TYPE = "TendrixDeformer"
ADDRESS_ATTRIBUTE = "deformerWeightStoreAddress"


def _parseAddress(text):
    """The store address from its text (hexadecimal digits, no prefix); None for the
    unset "0" or for text that is no address."""
    try:
        address = int(str(text).strip(), 16)
    except ValueError:
        return None
    return address or None


class WeightStore(object):
    """A deformer's weight store. The handle is valid while the deformer node lives."""

    def __init__(self, address):
        self._address = ctypes.c_void_p(address)

    @property
    def address(self):
        return self._address.value

    def getWeight(self, vertex, influence):
        """The weight of one vertex for one influence index (0.0 where none is stored)."""
        return wrapper.get_weight(self._address, int(vertex), int(influence))

    def getWeightsForVertex(self, vertex, influenceCount):
        """The weights of one vertex for influence indices 0..influenceCount-1."""
        out = (ctypes.c_double * influenceCount)()
        wrapper.get_vertex_weights(out, self._address, int(vertex), int(influenceCount))
        return list(out)

    def getWeightsForVertices(self, vertices, influenceCount):
        """The weights of many vertices in one call: a list of rows, one per vertex."""
        vertices = [int(v) for v in vertices]
        if influenceCount <= 0:
            return [[] for _ in vertices]
        if not vertices:
            return []
        if min(vertices) < 0:
            raise IndexError("vertex indices are not negative: %d" % min(vertices))
        # The library lays the rows out by vertex id, so the table spans up to the largest.
        span = max(vertices) + 1
        indices = (ctypes.c_int * len(vertices))(*vertices)
        out = (ctypes.c_double * (span * influenceCount))()
        wrapper.get_weights_for_vertices(out, self._address, int(influenceCount), indices, len(vertices))
        return [out[v * influenceCount:(v + 1) * influenceCount] for v in vertices]

    def vertexCount(self):
        """The number of vertices the store holds weights for."""
        return wrapper.get_weight_store_vertex_count(self._address)

    def vertexIndices(self):
        """The vertices the store holds weights for."""
        count = self.vertexCount()
        if count <= 0:
            return []
        out = (ctypes.c_int * count)()
        wrapper.get_weight_store_vertex_indices(out, self._address)
        return list(out)


class TendrixDeformer(object):
    """Helpers for TendrixDeformer nodes."""

    @staticmethod
    def weightStoreForPyNode(deformer):
        """The weight store of a TendrixDeformer given as a PyMEL node."""
        node = pm.PyNode(deformer)
        if node.nodeType() != NODE_TYPE:
            raise TendrixBadArgumentsError("%s is not a %s" % (node.name(), NODE_TYPE))
        # Read from the plug itself, not by a command: writers look the store up per vertex.
        selection = om2.MSelectionList()
        selection.add(node.name())
        plug = om2.MFnDependencyNode(selection.getDependNode(0)).findPlug(ADDRESS_ATTRIBUTE, False)
        address = _parseAddress(plug.asString())
        if address is None:
            raise TendrixBadArgumentsError("%s has no weight store" % node.name())
        return WeightStore(address)

"""The object-oriented face of the host: nodes, attributes and components as objects, the
commands that take and return them, and the value types (``pymel.core.dt``).

    import pymel.core as pm
    socket = pm.createNode("TendrixJointSocket")
    socket.t.set(pm.dt.Vector(1, 2, 3))
"""
from . import datatypes
from . import datatypes as dt
from . import nodetypes
from . import nodetypes as nt
from .errors import MayaAttributeError, MayaNodeError, MayaObjectError
from .general import (Attribute, MeshVertex, PyNode, aimConstraint, connectAttr, createNode, currentUnit,
                      delete, disconnectAttr, duplicate, getAttr, hasAttr, joint, listConnections, listRelatives,
                      ls, nodeType, objExists, orientConstraint, parent, rename, select, setAttr,
                      spaceLocator, xform)
from .nodetypes import DagNode, DependNode, Joint, Mesh, Shape, Transform
from .system import (UndoChunk, about, displayError, displayInfo, displayWarning, flushUndo, loadPlugin,
                     pluginInfo, redo, refresh, undo, undoInfo, unloadPlugin, warning)

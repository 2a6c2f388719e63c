"""Helpers on host matrices, axes and ranges."""
from maya import cmds
from maya.OpenMaya import MMatrix

# boneAxis enum values by axis text.
_AXIS_ENUMS = {"x": 0, "y": 1, "z": 2, "-x": 3, "-y": 4, "-z": 5}


def getEnumFromAxisString(text):
    """The boneAxis value of "x", "y", "z", "-x", "-y" or "-z"; ValueError for any other text."""
    try:
        return _AXIS_ENUMS[text]
    except (KeyError, TypeError):
        raise ValueError("Not an axis: %r" % (text,))


def setMMatrixCell(matrix, row, column, value):
    """Sets one cell of a host matrix in place."""
    matrix[row][column] = value


def axesToFrame(tangent, normal):
    """The host matrix of the orthonormal frame whose rows 0, 1 and 2 are the tangent, the
    normal made perpendicular to it, and their binormal; no translation."""
    t = tangent.normal()
    b = (t ^ normal).normal()
    n = b ^ t
    result = MMatrix()
    for row, axis in enumerate((t, n, b)):
        for column, value in enumerate((axis.x, axis.y, axis.z)):
            setMMatrixCell(result, row, column, value)
    return result


def scaleFromMatrix(matrix):
    """The lengths of the matrix's three axis rows."""
    return tuple(sum(matrix(row, c) ** 2 for c in range(3)) ** 0.5 for row in range(3))


def frange(start, stop, step=1.0):
    """Like range, for floats: start, start + step, ... up to but excluding stop."""
    if step == 0:
        raise ValueError("frange step must not be zero")
    i = 0
    value = start
    while (step > 0 and value < stop) or (step < 0 and value > stop):
        yield value
        i += 1
        value = start + i * step


def isTransform(node):
    return "transform" in (cmds.nodeType(str(node), inherited=True) or [])


def ensureMayaPlugin(name):
    """Loads the host plug-in of that name unless it is loaded; TendrixMayaPluginNotFoundError
    when it cannot be."""
    from Tendrixlib.scripts.exceptions import TendrixMayaPluginNotFoundError
    if cmds.pluginInfo(name, query=True, loaded=True):
        return
    try:
        cmds.loadPlugin(name, quiet=True)
    except Exception as e:
        raise TendrixMayaPluginNotFoundError("Could not load the %s plug-in (%s)" % (name, str(e).strip()))
    if not cmds.pluginInfo(name, query=True, loaded=True):
        raise TendrixMayaPluginNotFoundError("Could not load the %s plug-in" % (name,))

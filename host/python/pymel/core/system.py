"""Host-wide commands: the host's version, plug-ins, undo, redraw and messages."""
from maya import cmds


def about(**flags):
    """Answers questions about the running host (`maya.cmds.about`)."""
    return cmds.about(**flags)


def loadPlugin(name, **flags):
    return cmds.loadPlugin(name, **flags)


def unloadPlugin(name, **flags):
    return cmds.unloadPlugin(name, **flags)


def pluginInfo(*args, **flags):
    return cmds.pluginInfo(*args, **flags)


def refresh(**flags):
    return cmds.refresh(**flags)


def undo(**flags):
    return cmds.undo(**flags)


def redo(**flags):
    return cmds.redo(**flags)


def undoInfo(**flags):
    return cmds.undoInfo(**flags)


def _text(args):
    return " ".join(str(a) for a in args)


def displayInfo(*args):
    from maya.api import OpenMaya
    OpenMaya.MGlobal.displayInfo(_text(args))


def displayWarning(*args):
    from maya.api import OpenMaya
    OpenMaya.MGlobal.displayWarning(_text(args))


def displayError(*args):
    from maya.api import OpenMaya
    OpenMaya.MGlobal.displayError(_text(args))


warning = displayWarning

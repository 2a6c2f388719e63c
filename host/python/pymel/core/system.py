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


def flushUndo(**flags):
    return cmds.flushUndo(**flags)


class UndoChunk(object):
    """A block whose commands undo as one step: ``with UndoChunk(): ...``. The chunk is closed
    however the block ends; exceptions pass through. The host's chunks carry no name, so the
    name is only kept."""

    def __init__(self, name=None):
        self.name = name

    def __enter__(self):
        cmds.undoInfo(openChunk=True)
        return self

    def __exit__(self, *exc_info):
        cmds.undoInfo(closeChunk=True)
        return False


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

"""The object-oriented face of the host's commands: nodes, attributes and value types.

``pymel.core.dt`` (``datatypes``) holds the value types.
"""
from maya import cmds

from . import datatypes
from . import datatypes as dt


def about(**flags):
    """Answers questions about the running host (`maya.cmds.about`)."""
    return cmds.about(**flags)

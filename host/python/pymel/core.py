"""The commands of the host, as far as Tendrix's Python modules call them."""
from maya import cmds


def about(**flags):
    return cmds.about(**flags)

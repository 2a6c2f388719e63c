"""A host session in this process with the plug-in loaded, and an arm per test."""
import pytest

import maya.standalone

maya.standalone.initialize()

from maya import cmds  # noqa: E402

from Tendrixlib.scripts.constants import PLUGIN_NAME  # noqa: E402

from rigfixtures import Arm  # noqa: E402


@pytest.fixture(scope="session", autouse=True)
def plugin():
    if not cmds.pluginInfo(PLUGIN_NAME, q=True, loaded=True):
        cmds.loadPlugin(PLUGIN_NAME)


@pytest.fixture
def arm():
    before = set(cmds.ls())
    made = Arm()
    yield made
    leftovers = [n for n in cmds.ls() if n not in before and cmds.objExists(n)]
    roots = [n for n in leftovers if not cmds.listRelatives(n, parent=True)]
    if roots:
        cmds.delete(*roots)

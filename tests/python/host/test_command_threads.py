"""Commands and API calls from several Python threads run one at a time on the one scene: each
thread reads back what it wrote, nothing crashes, and the scene ends as it began."""
import threading
import time

import maya.api.OpenMaya as om2
import pytest
from maya import _host, cmds

import pymel.core as pm

SECONDS = 0.3


def throughCommands(thread):
    """Creates, sets, connects, reads and deletes nodes of its own through maya.cmds."""
    driver = cmds.createNode("transform", n="driver%d_#" % thread)
    driven = cmds.createNode("transform", n="driven%d_#" % thread)
    cmds.connectAttr(driver + ".tx", driven + ".ty")
    for value in range(5):
        cmds.setAttr(driver + ".tx", value + thread)
        assert cmds.getAttr(driven + ".ty") == value + thread
    assert cmds.listConnections(driven, source=True) == [driver]
    cmds.delete(driver, driven)


def throughPlugs(thread):
    """Sets and reads plugs through maya.api.OpenMaya and PyMEL, on a node made by command."""
    name = cmds.createNode("transform", n="plugs%d_#" % thread)
    plug = om2.MSelectionList().add(name + ".rx").getPlug(0)
    node = pm.PyNode(name)
    for value in range(5):
        plug.setDouble(0.25 * (value + thread))
        assert plug.asDouble() == 0.25 * (value + thread)
        node.sz.set(value + 1)
        assert node.getAttr("sz") == value + 1
    cmds.delete(name)


def runTogether(works):
    """Runs each work in a thread of its own, over and over for a while; the failures."""
    failures = []
    end = time.monotonic() + SECONDS

    def loop(work, thread):
        try:
            while time.monotonic() < end:
                work(thread)
        except Exception as error:  # reported to the test below
            failures.append("%s: %r" % (work.__name__, error))

    threads = [threading.Thread(target=loop, args=(work, i)) for i, work in enumerate(works)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return failures


@pytest.mark.parametrize("works", [
    (throughCommands, throughCommands),
    (throughCommands, throughPlugs),
    (throughPlugs, throughPlugs, throughCommands),
], ids=["commands and commands", "commands and plugs", "plugs, plugs and commands"])
def test_threads_take_turns_on_the_scene(scene, works):
    before = cmds.ls(long=True)
    assert runTogether(works) == []
    assert cmds.ls(long=True) == before
    # Every thread's commands went on the one undo queue, and undo takes them back in turn.
    assert _host.undo_queue_length() > 0
    while _host.undo_queue_length() > 0:
        cmds.undo()
    assert cmds.ls(long=True) == before

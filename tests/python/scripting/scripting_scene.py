"""A live host session for the scripting modules: the plug-in loaded in a fresh scene."""
import pytest

PLUGIN = "Tendrix"


@pytest.fixture
def scene():
    """A new session with the plug-in loaded; yields maya.cmds."""
    import maya.standalone
    from maya import _host, cmds

    maya.standalone.initialize()
    _host.session_stop()
    _host.session_start()
    _host.set_echo_messages(False)
    cmds.loadPlugin(PLUGIN)
    return cmds

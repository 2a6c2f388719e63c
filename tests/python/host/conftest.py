"""The host tests' scene: a session of its own, started afresh, its messages kept quiet."""
import maya.standalone
import pytest
from maya import _host


@pytest.fixture
def scene():
    maya.standalone.initialize()
    _host.session_stop()
    _host.session_start()
    _host.set_echo_messages(False)

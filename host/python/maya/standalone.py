"""Running the host inside a plain Python process.

``initialize()`` starts a library-mode host session in this process; where a session is
already running (inside the hostpy runner) it does nothing. ``uninitialize()`` stops the
session this module started. A process that ends without ``uninitialize()`` has its session
stopped at interpreter exit, so it exits cleanly.
"""
import atexit
import os

from maya import _host

_started = False
_exit_hook = False


def _default_plug_in_path():
    """Where plug-ins are found by name when MAYA_PLUG_IN_PATH is not set: the build this
    package was staged from."""
    try:
        from maya import _build
    except ImportError:
        return None
    return _build.PLUG_IN_PATH


def initialize(name="python"):
    """Starts the host session (a no-op where one is running already)."""
    global _started, _exit_hook
    if _host.session_running():
        return
    if "MAYA_PLUG_IN_PATH" not in os.environ:
        path = _default_plug_in_path()
        if path:
            os.environ["MAYA_PLUG_IN_PATH"] = path
    _host.session_start()
    _started = True
    if not _exit_hook:
        atexit.register(_stop_at_exit)
        _exit_hook = True


def uninitialize():
    """Stops the session that initialize() started."""
    global _started
    if _started and _host.session_running():
        _host.session_stop()
    _started = False


def _stop_at_exit():
    uninitialize()

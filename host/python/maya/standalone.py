"""Running the host inside a plain Python process.

``initialize()`` starts a library-mode host session in this process, or with
``mode="interactive"`` the interactive host, which has a viewport: plug-ins then make their
drawing as in the UI, and ``playblast`` shows it. Where a session is already running (inside
the hostpy runner) it does nothing, but refuses a mode named other than the session's.
``uninitialize()`` stops the session this module started. A process that ends without ``uninitialize()`` has its session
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


_MODES = ("library", "interactive")


def initialize(name="python", mode=None):
    """Starts the host session (a no-op where one is running already).

    mode: "library" (no user interface; the default for a new session) or "interactive" (the
    host as its UI runs it, with a viewport). None takes the running session as it is; a mode
    named other than the running session's raises RuntimeError."""
    global _started, _exit_hook
    if mode is not None and mode not in _MODES:
        raise ValueError("mode must be one of %s, not %r" % (", ".join(_MODES), mode))
    interactive = mode == "interactive"
    if _host.session_running():
        if mode is not None and _host.session_interactive() != interactive:
            raise RuntimeError("the host session already runs in %s mode"
                               % ("interactive" if _host.session_interactive() else "library"))
        return
    if "MAYA_PLUG_IN_PATH" not in os.environ:
        path = _default_plug_in_path()
        if path:
            os.environ["MAYA_PLUG_IN_PATH"] = path
    _host.session_start(interactive)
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

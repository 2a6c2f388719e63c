"""The joint tool's Python side, as far as the plug-in's shell needs it: the manipulator
container that the TendrixJointManip creator asks for, and the eleven callbacks through which
every joint tool context reports its life, its settings and its events.

Each context's settings and events are kept in a ToolState under the context's address."""
import ctypes

_ON_CONTEXT = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
_ON_TEXT = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)
_ON_BOOL = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_bool)
_ON_DOUBLE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_double)
_ON_PRESS = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_bool)

# The argument types of initializeTendrixJointToolPythonWrapper, in its order.
CALLBACK_TYPES = (_ON_CONTEXT, _ON_CONTEXT, _ON_TEXT, _ON_BOOL, _ON_DOUBLE, _ON_DOUBLE, _ON_BOOL,
                  _ON_CONTEXT, _ON_CONTEXT, _ON_PRESS, _ON_CONTEXT)


class ToolState(object):
    """What one context was told: its settings (None until set) and what happened in it."""

    def __init__(self):
        self.boneAxis = None
        self.holdChildJoints = None
        self.defaultJointRadius = None
        self.defaultJointChainRadius = None
        self.showInstructions = None
        self.active = False
        self.presses = []
        self.deletes = 0


# Context address (None for a command that has made no context) -> ToolState.
states = {}


def _state(context):
    return states.setdefault(context, ToolState())


def _onCreate(context):
    states[context] = ToolState()


def _onDestroy(context):
    states.pop(context, None)


def _setter(name, convert):
    def set(context, value):
        setattr(_state(context), name, convert(value))
    return set


def _toolOnSetup(context):
    _state(context).active = True


def _toolOffCleanup(context):
    _state(context).active = False


def _doPress(context, x, y, control):
    _state(context).presses.append((x, y, bool(control)))


def _deleteAction(context):
    _state(context).deletes += 1


def _text(value):
    return value.decode("utf-8") if value is not None else None


_CALLBACKS = (_onCreate, _onDestroy, _setter("boneAxis", _text), _setter("holdChildJoints", bool),
              _setter("defaultJointRadius", float), _setter("defaultJointChainRadius", float),
              _setter("showInstructions", bool), _toolOnSetup, _toolOffCleanup, _doPress, _deleteAction)

# The C function objects must live as long as the library may call them.
_registered = []


def registerCallbacks(initialize=None):
    """Hands the eleven callbacks to initialize (initializeTendrixJointToolPythonWrapper of the
    loaded library by default)."""
    if initialize is None:
        import wrapper
        initialize = wrapper.riglib.initializeTendrixJointToolPythonWrapper
    functions = [kind(callback) for kind, callback in zip(CALLBACK_TYPES, _CALLBACKS)]
    initialize.restype = None
    initialize.argtypes = list(CALLBACK_TYPES)
    initialize(*functions)
    _registered[:] = functions


def createManipContainer():
    """A new manipulator container, handed to the host; its address as hexadecimal text."""
    # The host's proxy classes exist only inside a host session.
    from maya import OpenMayaMPx
    return hex(OpenMayaMPx.asMPxPtr(OpenMayaMPx.MPxManipContainer()))

"""The host's proxy classes as Python sees them: the manipulator container, which Python
makes and hands to the host by address (asMPxPtr)."""
import ctypes

_host = ctypes.CDLL("libhost.so")
_host.hostpyNewManipContainer.restype = ctypes.c_void_p
_host.hostpyNewManipContainer.argtypes = []
_host.hostpyDeleteManipContainer.restype = None
_host.hostpyDeleteManipContainer.argtypes = [ctypes.c_void_p]


class MPxManipContainer(object):
    """A manipulator container object of the host's, owned by Python until asMPxPtr hands
    it to the host."""

    def __init__(self):
        self._address = _host.hostpyNewManipContainer()
        self._owned = True

    def __del__(self):
        if getattr(self, "_owned", False):
            _host.hostpyDeleteManipContainer(self._address)


def asMPxPtr(proxy):
    """The address of the proxy object as an integer; the host owns the object from now on."""
    proxy._owned = False
    return proxy._address

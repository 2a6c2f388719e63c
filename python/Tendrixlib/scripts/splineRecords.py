"""Spline records of nodes in the scene, read through the library: a private copy of a spline
node's current spline, which stays valid while it is held whatever the node does, and the bone
parameter at which a spline constraint puts a transform nearest to a point."""
import contextlib
import ctypes
import functools

from maya import OpenMaya

# Golden-section steps of the local search: enough to shrink its bracket below rounding.
_SEARCH_STEPS = 90
# Half the width of the local search's bracket around the cache polyline's answer, in bones.
_SEARCH_HALF_WIDTH = 0.02
_GOLDEN = (5 ** 0.5 - 1) / 2


def _wrapper():
    # Imported on use: the library behind it is loaded only once the plug-in is.
    import wrapper
    return wrapper


def _splineData(splineNode):
    """The plug-in data value on the node's splineOut (computed now when it is dirty)."""
    selection = OpenMaya.MSelectionList()
    selection.add("%s.splineOut" % (splineNode,))
    plug = OpenMaya.MPlug()
    selection.getPlug(0, plug)
    return OpenMaya.MFnPluginData(plug.asMObject()).data()


@contextlib.contextmanager
def heldSpline(splineNode):
    """The spline the node outputs now, as a ctypes pointer to a C_PIECEWISE_SPLINE that is this
    block's own copy (None when the node gives no spline). It stays valid to the block's end,
    when the library releases it, whatever happens to the node meanwhile."""
    wrapper = _wrapper()
    data = _splineData(splineNode)
    record = ctypes.POINTER(wrapper.C_PIECEWISE_SPLINE)()
    # The value is named by its address while `data` holds it; the library checks the
    # address against the live spline data before it reads anything.
    wrapper.get_piecewise_spline_from_spline_data(ctypes.byref(record), ctypes.c_void_p(int(data.this)))
    del data
    try:
        yield record if record else None
    finally:
        if record:
            wrapper.riglib.free_buffer(record)


@functools.lru_cache(maxsize=None)
def _splineParamFromBoneParam():
    # A private prototype: the library's own function object is left undeclared, as wrapper
    # leaves it.
    wrapper = _wrapper()
    prototype = ctypes.CFUNCTYPE(ctypes.c_double, ctypes.POINTER(wrapper.C_PIECEWISE_SPLINE), ctypes.c_double)
    return prototype(("get_spline_param_from_bone_param", wrapper.riglib))


def splinePoint(spline, boneParameter):
    """The world position at which a spline constraint on `spline` (a held record) puts its
    transform's pivot for `boneParameter`, evaluated the way the constraint evaluates it."""
    wrapper = _wrapper()
    u = _splineParamFromBoneParam()(spline, boneParameter)
    local = wrapper.C_POINT(0.0, 0.0, 0.0, 1.0)
    wrapper.get_spline_point(ctypes.byref(local), spline, u)
    world = wrapper.C_POINT(0.0, 0.0, 0.0, 1.0)
    wrapper.transform_point(ctypes.byref(world), ctypes.byref(spline.contents.world_matrix), ctypes.byref(local))
    return (world.x, world.y, world.z)


def _distanceSquared(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b))


def nearestBoneParameter(spline, point):
    """The bone parameter whose spline point (as splinePoint gives it) is nearest to the world
    `point`. The library's closest-parameter query over the point cache finds the place; a
    local search then settles it on the constraint's own evaluation, so that a transform
    already on the spline stays where it is."""
    wrapper = _wrapper()
    world = wrapper.C_POINT(point[0], point[1], point[2], 1.0)
    local = wrapper.C_POINT(0.0, 0.0, 0.0, 1.0)
    wrapper.transform_point(ctypes.byref(local), ctypes.byref(spline.contents.inverse_world_matrix),
                            ctypes.byref(world))
    u = wrapper.get_closest_spline_param(spline, ctypes.byref(local))
    start = wrapper.get_bone_param_from_spline_param(spline, u)
    bones = float(max(spline.contents.num_bones, 0))

    def distance(b):
        return _distanceSquared(splinePoint(spline, b), point)

    low, high = max(0.0, start - _SEARCH_HALF_WIDTH), min(bones, start + _SEARCH_HALF_WIDTH)
    a, b = high - _GOLDEN * (high - low), low + _GOLDEN * (high - low)
    da, db = distance(a), distance(b)
    for _ in range(_SEARCH_STEPS):
        if da <= db:
            high, b, db = b, a, da
            a = high - _GOLDEN * (high - low)
            da = distance(a)
        else:
            low, a, da = a, b, db
            b = low + _GOLDEN * (high - low)
            db = distance(b)
    candidates = [(distance(start), start), (da, a), (db, b)]
    return min(candidates)[1]

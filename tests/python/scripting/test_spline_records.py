"""Spline records of a chain in the scene: a spline constraint binds a transform where it is on
the chain's curved spline, and a record read from the spline node stays the one read, whatever
the chain and the node do afterwards, until its reader lets it go."""
import ctypes
import gc
import math
import threading

import pytest

from api_rig import api, arm  # noqa: F401
from api_rig import scene  # noqa: F401 (the fixture)


def _world(node):
    from maya import cmds
    return cmds.xform(str(node), query=True, worldSpace=True, translation=True)


def _locator(position=(0, 0, 0)):
    import pymel.core as pm
    locator = pm.spaceLocator()
    locator.translate.set(position)
    return locator


def _valueAddress(splineNode):
    """The address of the spline node's current value, as the host's first Python API shows it
    to the package."""
    from Tendrixlib.scripts import splineRecords
    return int(splineRecords._splineData(splineNode).this)


def test_both_python_apis_show_the_spline_value_by_address(arm):
    import maya.api.OpenMaya as om2
    selection = om2.MSelectionList()
    selection.add("%s.splineOut" % (arm.spline,))
    data = om2.MFnPluginData(selection.getPlug(0).asMObject()).data()
    assert data.name() == "TendrixSplineData"
    assert data.this == _valueAddress(arm.spline)


@pytest.fixture
def curvedArm(arm):
    """The arm bent at a rounded elbow, with a bone CV pulled off the forearm's line, so both
    bones curve away from the straight segments between their joints."""
    arm.b0.nextJointOrient.set((0, 0, -35))
    arm.j1.radius.set(1.5)
    boneCV = api().createBoneCV(arm.j1)
    boneCV.translate.set((0, 1.5, 0.75))
    return arm


def _snapshot(record):
    """Everything of a held record a reader uses: its segments, point cache, bones and matrix,
    and points the library evaluates from it (reads the sanitizer build checks)."""
    from Tendrixlib.scripts import splineRecords
    s = record.contents
    points = [(b.p1.x, b.p1.y, b.p1.z, b.p4.x, b.p4.y, b.p4.z) for b in s.beziers[:s.num_beziers]]
    cache = [(p.x, p.y, p.z) for p in s.point_cache[:s.point_cache_size]]
    bones = list(s.bone_start_params[:s.num_bones])
    t = s.world_matrix.translation
    evaluated = [splineRecords.splinePoint(record, b / 4.0) for b in range(9)]
    return points, cache, bones, (t.x, t.y, t.z), tuple(s.world_matrix.matrix.matrix), evaluated


@pytest.mark.parametrize("boneParameter", [0.93, 1.0, 1.04, 1.35, 1.7], ids=lambda b: "bone %.2f" % b)
def test_a_transform_on_the_curved_spline_stays_where_it_is(curvedArm, boneParameter):
    # Where a spline constraint at this parameter puts a transform: on the spline, as the
    # constraint evaluates it.
    probe = _locator()
    probeConstraint = api().createSplineConstraint(curvedArm.socket, probe)
    probeConstraint.parameter.set(boneParameter)
    onSpline = _world(probe)

    placed = _locator(onSpline)
    constraint = api().createSplineConstraint(curvedArm.socket, placed)
    assert math.dist(_world(placed), onSpline) < 1e-6
    assert constraint.parameter.get() == pytest.approx(boneParameter, abs=1e-5)


def test_a_transform_off_the_spline_goes_to_its_nearest_point(curvedArm):
    """Off the spline the transform moves onto it, to no farther a point than the spline's
    points around it."""
    from Tendrixlib.scripts import splineRecords
    off = (7.0, -1.0, 1.0)
    placed = _locator(off)
    api().createSplineConstraint(curvedArm.socket, placed)
    landed = math.dist(_world(placed), off)
    with splineRecords.heldSpline(curvedArm.spline) as record:
        samples = [splineRecords.splinePoint(record, b / 200.0) for b in range(401)]
    assert landed <= min(math.dist(p, off) for p in samples) + 1e-9


def test_a_record_stays_the_one_read_after_the_chain_is_posed_and_the_node_deleted(curvedArm):
    from maya import cmds
    from Tendrixlib.scripts import splineRecords
    with splineRecords.heldSpline(curvedArm.spline) as record:
        assert record is not None and record.contents.num_bones == 2
        read = _snapshot(record)
        gc.collect()  # nothing on the Python side holds the node's value any more
        curvedArm.b0.nextJointOrient.set((0, 0, 60))
        curvedArm.spline.arcLength.get()  # the node computes and publishes its next spline
        with splineRecords.heldSpline(curvedArm.spline) as posed:
            assert _snapshot(posed) != read
        assert _snapshot(record) == read
        cmds.delete(str(curvedArm.spline))
        cmds.undoInfo(state=False)  # forgets the delete's undo, so the node and its value go
        cmds.undoInfo(state=True)
        gc.collect()
        assert _snapshot(record) == read


def test_records_are_read_while_another_thread_poses_the_chain(curvedArm):
    """Readers on a second thread take copies of values that the chain's recomputes release;
    each copy they get is whole (a value already gone is refused, never read)."""
    import wrapper
    from Tendrixlib.scripts import splineRecords
    addresses = [_valueAddress(curvedArm.spline)]
    stop = threading.Event()
    seen = {"copies": 0, "refused": 0}

    def read():
        while not stop.is_set():
            for address in list(addresses):
                record = ctypes.POINTER(wrapper.C_PIECEWISE_SPLINE)()
                wrapper.get_piecewise_spline_from_spline_data(ctypes.byref(record), ctypes.c_void_p(address))
                if not record:
                    seen["refused"] += 1
                    continue
                s = record.contents
                last = s.point_cache[s.point_cache_size - 1]
                assert s.num_beziers > 0 and all(math.isfinite(v) for v in (last.x, last.y, last.z))
                assert all(math.isfinite(v) for v in splineRecords.splinePoint(record, 1.5))
                seen["copies"] += 1
                wrapper.riglib.free_buffer(record)

    reader = threading.Thread(target=read)
    reader.start()
    try:
        for angle in range(-40, 41, 4):
            curvedArm.b0.nextJointOrient.set((0, 0, angle))
            addresses.append(_valueAddress(curvedArm.spline))
            gc.collect()
    finally:
        stop.set()
        reader.join()
    assert seen["copies"] > 0

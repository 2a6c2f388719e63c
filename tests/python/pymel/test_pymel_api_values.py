"""pymel.core.datatypes against the host's own API values: built from them, turned back into
them, and agreeing with the host's math for every rotation order."""
import math
import random

import maya.api.OpenMaya as om2
import pytest

from pymel.core import dt

ORDERS = ["XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"]


def test_values_cross_both_ways():
    assert dt.Vector(om2.MVector(1, 2, 3)) == (1, 2, 3) and om2.MVector(*dt.Vector(1, 2, 3)) == om2.MVector(1, 2, 3)
    assert dt.Point(om2.MPoint(1, 2, 3, 2)).w == 2.0 and om2.MPoint(*dt.Point(1, 2, 3)) == om2.MPoint(1, 2, 3)
    m = dt.EulerRotation(10, 20, 30).asMatrix()
    m.translate = (4, 5, 6)
    assert dt.Matrix(om2.MMatrix(m.tolist())) == m
    assert dt.Quaternion(om2.MQuaternion(0, 0, 0, 1)) == dt.Quaternion()
    rotation = dt.EulerRotation(om2.MEulerRotation(0.1, 0.2, 0.3, om2.MEulerRotation.kZXY))
    assert rotation.order == "ZXY" and rotation.asRadians() == (0.1, 0.2, 0.3)
    point = om2.MPoint(1, 2, 3) * om2.MMatrix(m.tolist())
    assert dt.Point(point).isEquivalent(dt.Point(1, 2, 3) * m, 1e-12)


@pytest.mark.parametrize("order", range(6))
def test_rotations_agree_with_the_host(order):
    rng = random.Random(order)
    for _ in range(25):
        angles = [rng.uniform(-3, 3) for _ in range(3)]
        host = om2.MEulerRotation(angles[0], angles[1], angles[2], order)
        ours = dt.EulerRotation(angles, unit="radians", order=ORDERS[order])
        assert ours.asMatrix().isEquivalent(dt.Matrix(host.asMatrix()), 1e-9)
        q = dt.Quaternion(host.asQuaternion())
        assert ours.asQuaternion().isEquivalent(q, 1e-9) or ours.asQuaternion().isEquivalent(-q, 1e-9)
        assert q.asEulerRotation().isEquivalent(dt.EulerRotation(host.asQuaternion().asEulerRotation()), 1e-9)
    a = om2.MQuaternion(0.1, 0.2, 0.3, 0.9).normal()
    b = om2.MQuaternion(0.3, -0.2, 0.1, 0.8).normal()
    assert dt.Quaternion(a * b).isEquivalent(dt.Quaternion(a) * dt.Quaternion(b), 1e-12)


def test_transformation_matrices_agree_with_the_host():
    host = om2.MTransformationMatrix()
    host.setTranslation(om2.MVector(1, 2, 3), om2.MSpace.kTransform)
    host.setRotation(om2.MEulerRotation(0.1, 0.2, 0.3, om2.MEulerRotation.kXZY))
    host.setScale([2, 3, -4], om2.MSpace.kTransform)
    host.setShear([0.1, 0.2, 0.3], om2.MSpace.kTransform)
    ours = dt.TransformationMatrix()
    ours.setTranslation((1, 2, 3))
    ours.setRotation(dt.EulerRotation(0.1, 0.2, 0.3, unit="radians", order="XZY"))
    ours.setScale((2, 3, -4))
    ours.setShear((0.1, 0.2, 0.3))
    assert ours.isEquivalent(dt.Matrix(host.asMatrix()), 1e-12)
    split, hostSplit = dt.TransformationMatrix(ours.asMatrix()), om2.MTransformationMatrix(om2.MMatrix(ours.tolist()))
    assert split.getScale() == pytest.approx(list(hostSplit.scale(om2.MSpace.kTransform)))
    assert split.getShear() == pytest.approx(list(hostSplit.shear(om2.MSpace.kTransform)))
    assert split.getRotation().asRadians() == pytest.approx(tuple(hostSplit.rotation()))
    assert dt.TransformationMatrix(host).isEquivalent(ours, 1e-12)


@pytest.mark.parametrize("start, end", [((1, 0, 0), (-1, 0, 0)), ((0, 1, 0), (0, -1, 0)), ((0, 0, 1), (0, 0, -1)),
                                        ((1, 2, 3), (-3, 1, 0.5))])
def test_shortest_arcs_agree_with_the_host(start, end):
    host = om2.MQuaternion(om2.MVector(*start), om2.MVector(*end))
    assert dt.Quaternion(dt.Vector(start), dt.Vector(end)).isEquivalent(dt.Quaternion(host), 1e-12)

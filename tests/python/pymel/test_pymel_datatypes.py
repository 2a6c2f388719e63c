"""pymel.core.datatypes: the host's conventions (row vectors, translation in row 3, quaternion
products applying the left factor first), angles in the UI unit, and refusal of bad shapes."""
import math
import random

import maya.OpenMaya as om
import pytest
from maya import cmds

import pymel.core as pm
from pymel.core import datatypes as dt

ORDERS = ["XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"]


def close(a, b, tol=1e-9):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def test_dt_is_datatypes():
    assert pm.dt is dt and pm.datatypes is dt


@pytest.mark.parametrize("expression, expected", [
    (lambda: dt.Vector(1, 2, 3) + dt.Vector(1, 1, 1), dt.Vector(2, 3, 4)),
    (lambda: dt.Vector(1, 2, 3) - (1, 1, 1), dt.Vector(0, 1, 2)),
    (lambda: (1, 1, 1) - dt.Vector(1, 2, 3), dt.Vector(0, -1, -2)),
    (lambda: dt.Vector(1, 2, 3) * 2, dt.Vector(2, 4, 6)),
    (lambda: 2 * dt.Vector(1, 2, 3), dt.Vector(2, 4, 6)),
    (lambda: dt.Vector(2, 4, 6) / 2, dt.Vector(1, 2, 3)),
    (lambda: -dt.Vector(1, 2, 3), dt.Vector(-1, -2, -3)),
    (lambda: dt.Vector(1, 2, 3) * dt.Vector(4, 5, 6), 32.0),
    (lambda: dt.Vector(1, 0, 0) ^ dt.Vector(0, 1, 0), dt.Vector(0, 0, 1)),
    (lambda: dt.Vector(3, 4, 0).length(), 5.0),
    (lambda: dt.Vector(3, 4, 0).normal(), dt.Vector(0.6, 0.8, 0)),
    (lambda: dt.Vector(0, 0, 0).normal(), dt.Vector(0, 0, 0)),
    (lambda: dt.Vector(1, 0, 0).angle(dt.Vector(0, 2, 0)), math.pi / 2),
    (lambda: dt.Point(1, 2, 3) - dt.Point(0, 0, 1), dt.Vector(1, 2, 2)),
    (lambda: type(dt.Point(1, 2, 3) - dt.Point(0, 0, 1)), dt.Vector),
    (lambda: type(dt.Point(1, 2, 3) + dt.Vector(1, 1, 1)), dt.Point),
    (lambda: dt.Point(0, 0, 0).distanceTo(dt.Point(3, 4, 0)), 5.0),
    (lambda: dt.Point(2, 4, 6, 2).cartesian(), dt.Point(1, 2, 3, 1)),
    (lambda: dt.Vector(om.MVector(1, 2, 3)), dt.Vector(1, 2, 3)),
    (lambda: dt.Point(om.MPoint(1, 2, 3, 0.5)).w, 0.5),
    (lambda: dt.Vector(dt.Point(1, 2, 3)), dt.Vector(1, 2, 3)),
    (lambda: dt.Vector(x=1, z=3), dt.Vector(1, 0, 3)),
])
def test_vector_arithmetic(expression, expected):
    result = expression()
    if isinstance(expected, float):
        assert result == pytest.approx(expected)
    elif isinstance(expected, dt.Vector):
        assert type(result) is type(expected) and result.isEquivalent(expected, 1e-12)
    else:
        assert result == expected


def test_vector_sequence_face_and_comparison():
    v = dt.Vector(1, 2, 3)
    assert list(v) == [1.0, 2.0, 3.0] and len(v) == 3 and v.get() == (1.0, 2.0, 3.0)
    assert v == (1, 2, 3) and v == [1, 2, 3] and v != (1, 2, 4) and v != "abc" and v != None  # noqa: E711
    v.y = 5
    v[2] = 7
    assert (v.x, v.y, v.z) == (1, 5, 7)
    assert dt.Point(1, 2, 3) == dt.Point(1, 2, 3, 1) and len(dt.Point()) == 3
    assert dt.Vector(1, 2, 3).isEquivalent((1, 2, 3 + 1e-12)) and not dt.Vector(1, 2, 3).isEquivalent((1, 2, 3.1))
    with pytest.raises(TypeError):
        hash(v)


@pytest.mark.parametrize("bad", [(1, 2), (1, 2, 3, 4), ("a", 2, 3), "abc", None])
def test_vector_refuses_bad_shapes(bad):
    with pytest.raises(ValueError):
        dt.Vector(bad)


def test_matrix_cells_products_and_inverse():
    m = dt.Matrix()
    assert m == dt.Matrix.identity and m[3][3] == 1.0 and m[0, 1] == 0.0
    m[3][0] = 5.0  # translation lives in row 3
    m[3, 2] = -1.0
    assert m.translate == dt.Vector(5, 0, -1)
    # A point takes the translation, a vector does not.
    assert dt.Point(1, 1, 1) * m == dt.Point(6, 1, 0)
    assert dt.Vector(1, 1, 1) * m == dt.Vector(1, 1, 1)
    quarter = dt.EulerRotation(0, 0, 90).asMatrix()
    # Row vectors: p * (A * B) applies A first.
    assert (dt.Point(1, 0, 0) * (quarter * m)).isEquivalent(dt.Point(5, 1, -1))
    assert (dt.Point(1, 0, 0) * (m * quarter)).isEquivalent(dt.Point(0, 6, -1))
    a = dt.Matrix([[2, 0, 0, 0], [0, 3, 0, 0], [1, 0, 4, 0], [7, 8, 9, 1]])
    assert (a * a.inverse()).isEquivalent(dt.Matrix.identity, 1e-12)
    assert a.det() == pytest.approx(24.0)
    assert a.transpose()[3][0] == 0.0 and a.transpose()[0][3] == 7.0
    assert dt.Matrix(list(range(16)))[1][2] == 6.0
    assert dt.Matrix([[0] * 4] * 4).inverse() == dt.Matrix.identity  # singular: the host gives the identity
    assert dt.Matrix(om.MMatrix(a.tolist())) == a


@pytest.mark.parametrize("bad", [list(range(15)), [[1, 2, 3]] * 4, "abcdefghijklmnop", [[0] * 4] * 3])
def test_matrix_refuses_bad_shapes(bad):
    with pytest.raises(ValueError):
        dt.Matrix(bad)


def test_euler_angles_in_the_ui_unit(monkeypatch):
    e = dt.EulerRotation(90, 0, 0)
    assert e.unit == "degrees" and list(e) == [90.0, 0.0, 0.0] and close(e.asRadians(), (math.pi / 2, 0, 0))
    assert close(dt.EulerRotation(math.pi, 0, 0, unit="radians").asDegrees(), (180, 0, 0))
    assert dt.EulerRotation(1, 2, 3) == (1, 2, 3) and dt.EulerRotation(1, 2, 3, order="ZYX").order == "ZYX"
    assert dt.EulerRotation(1, 2, 3, 5).order == "ZYX"
    # The UI unit follows currentUnit.
    monkeypatch.setattr(cmds, "currentUnit", lambda **flags: "rad", raising=False)
    assert dt.EulerRotation(1, 0, 0).asRadians() == (1.0, 0.0, 0.0)
    assert dt.Quaternion(math.pi / 2, (1, 0, 0)).asEulerRotation().x == pytest.approx(math.pi / 2)


@pytest.mark.parametrize("order", ORDERS)
def test_euler_matrix_quaternion_agree_and_decompose(order):
    rng = random.Random(order)
    i, j, k = ["XYZ".index(a) for a in order]
    for _ in range(20):
        angles = [rng.uniform(-math.pi, math.pi) for _ in range(3)]
        angles[j] = rng.uniform(-1.5, 1.5)
        e = dt.EulerRotation(angles, unit="radians", order=order)
        assert close(dt.EulerRotation(e.asMatrix(), order=order).asRadians(), angles)
        assert e.asQuaternion().asMatrix().isEquivalent(e.asMatrix(), 1e-9)
        assert e.reorder("XYZ").asMatrix().isEquivalent(e.asMatrix(), 1e-9)
    # The first axis of the order turns first: x then y for XYZ, i.e. Rx * Ry * Rz.
    single = [dt.EulerRotation([0.3 if a == n else 0 for n in range(3)], unit="radians").asMatrix() for a in (i, j, k)]
    e = dt.EulerRotation(0.3, 0.3, 0.3, unit="radians", order=order)
    assert e.asMatrix().isEquivalent(single[0] * single[1] * single[2], 1e-12)
    # Gimbal lock: the last angle of the order is 0 and the matrix is kept.
    locked = [0.0, 0.0, 0.0]
    locked[i], locked[j], locked[k] = 0.4, math.pi / 2, 0.2
    e = dt.EulerRotation(locked, unit="radians", order=order)
    back = dt.EulerRotation(e.asMatrix(), order=order)
    assert back.asRadians()[k] == 0.0 and back.asMatrix().isEquivalent(e.asMatrix(), 1e-9)


def test_quaternion_products_arcs_and_conversions():
    qx = dt.Quaternion(math.pi / 2, dt.Vector(1, 0, 0))
    qz = dt.Quaternion(math.pi / 2, dt.Vector(0, 0, 1))
    # q * r is q followed by r.
    assert (qx * qz).asMatrix().isEquivalent(qx.asMatrix() * qz.asMatrix(), 1e-12)
    assert (dt.Vector(0, 1, 0) * qx).isEquivalent(dt.Vector(0, 0, 1), 1e-12)
    assert (qx * qx.inverse()).isEquivalent(dt.Quaternion(), 1e-12)
    assert qx.asEulerRotation().isEquivalent(dt.EulerRotation(90, 0, 0), 1e-12)
    assert dt.EulerRotation(90, 0, 0).asQuaternion().isEquivalent(qx, 1e-12)
    assert dt.Quaternion(dt.EulerRotation(10, 20, 30).asMatrix()).asEulerRotation().isEquivalent(
        dt.EulerRotation(10, 20, 30), 1e-9)
    arc = dt.Quaternion(dt.Vector(1, 0, 0), dt.Vector(0, 1, 0))
    assert (dt.Vector(1, 0, 0) * arc).isEquivalent(dt.Vector(0, 1, 0), 1e-12)
    # Opposite directions turn half about from ^ e, e the least aligned axis.
    for start, axis in [((1, 0, 0), (0, 0, 1)), ((0, 1, 0), (0, 0, -1)), ((0, 0, 1), (0, 1, 0))]:
        half = dt.Quaternion(dt.Vector(start), -dt.Vector(start))
        got, angle = half.asAxisAngle()
        assert angle == pytest.approx(math.pi) and got.isEquivalent(axis, 1e-12)
    assert dt.Quaternion(1.0, dt.Vector(0, 0, 0)) == dt.Quaternion()
    assert dt.Quaternion(0, 0, 0, 1) == (0, 0, 0, 1) and dt.Quaternion(1, 2, 3, 4).w == 4.0
    with pytest.raises(ValueError):
        dt.Quaternion(1, 2, 3)


@pytest.mark.parametrize("scale, shear, order", [
    ((1, 1, 1), (0, 0, 0), "XYZ"),
    ((2, 3, 4), (0.1, 0.2, 0.3), "ZXY"),
    ((2, 3, -4), (0, 0, 0), "YXZ"),     # mirrored: the z scale takes the sign
    ((0, 1, 1), (0, 0, 0), "XYZ"),      # a lost row still composes back
    ((1, 0, 0), (0, 0, 0), "XYZ"),
])
def test_transformation_matrix_composes_and_splits(scale, shear, order):
    t = dt.TransformationMatrix()
    t.setTranslation(dt.Vector(1, 2, 3))
    t.setRotation(dt.EulerRotation(10, -20, 30, order=order))
    t.setScale(scale)
    t.setShear(shear)
    assert t.rotationOrder() == order and t.getTranslation("world") == dt.Vector(1, 2, 3)
    assert t.getRotation().isEquivalent(dt.EulerRotation(10, -20, 30, order=order), 1e-12)
    split = dt.TransformationMatrix(t.asMatrix())
    assert split.asMatrix().isEquivalent(t.asMatrix(), 1e-9)
    if 0 not in scale:
        assert close(split.getScale(), scale) and close(split.getShear(), shear)


def test_transformation_matrix_rotation_forms():
    t = dt.TransformationMatrix()
    t.setRotation(dt.EulerRotation(0, 0, 0, order="ZYX"))
    t.setRotation(dt.Quaternion(math.pi / 2, (0, 1, 0)))  # a quaternion keeps the order
    assert t.rotationOrder() == "ZYX" and t.getRotation().isEquivalent(dt.EulerRotation(0, 90, 0, order="ZYX"), 1e-9)
    t.setRotation(0, 0, 45)  # plain angles in the UI unit, order kept
    assert t.rotationOrder() == "ZYX" and t.getRotationQuaternion().isEquivalent(
        dt.Quaternion(math.pi / 4, (0, 0, 1)), 1e-12)
    assert (t * t.asMatrixInverse()).isEquivalent(dt.Matrix.identity, 1e-12)
    with pytest.raises(ValueError):
        t.getTranslation("nowhere")


@pytest.mark.parametrize("make", [
    lambda: dt.EulerRotation(1, 2),
    lambda: dt.EulerRotation(1, 2, 3, order="XXY"),
    lambda: dt.EulerRotation(1, 2, 3, unit="gradians"),
    lambda: dt.EulerRotation("abc"),
])
def test_euler_refuses_bad_input(make):
    with pytest.raises(ValueError):
        make()


SPAN = dt.Matrix(list(range(16)))  # a matrix whose every product term shows


@pytest.mark.parametrize("expression, expected", [
    # A vector made from a point is the point divided by its w; a w of 0 is a direction.
    (lambda: dt.Vector(dt.Point(2, 4, 6, 2)), dt.Vector(1, 2, 3)),
    (lambda: dt.Vector(om.MPoint(2, 4, 6, 2)), dt.Vector(1, 2, 3)),
    (lambda: dt.Vector(dt.Point(1, 2, 3, 0)), dt.Vector(1, 2, 3)),
    (lambda: dt.Point(dt.Point(2, 4, 6, 2)).w, 2.0),
    # A vector or point times a matrix is the row product; a matrix times one the column product.
    (lambda: dt.Vector(1, 2, 3) * SPAN, dt.Vector(32, 38, 44)),
    (lambda: SPAN * dt.Vector(1, 2, 3), dt.Vector(8, 32, 56)),
    (lambda: dt.Point(1, 2, 3) * SPAN, dt.Point(44, 51, 58, 65)),
    # A point as a column is its components: x, y, z while w is 1, all four otherwise.
    (lambda: SPAN * dt.Point(1, 2, 3), dt.Point(8, 32, 56, 80)),
    (lambda: SPAN * dt.Point(1, 2, 3, 2), dt.Point(14, 46, 78, 110)),
    (lambda: SPAN * om.MVector(1, 2, 3), dt.Vector(8, 32, 56)),
    (lambda: dt.Vector(1, 2, 3) * om.MMatrix(SPAN.tolist()), dt.Vector(32, 38, 44)),
    # Matrices and numbers work element by element.
    (lambda: dt.Matrix() + 1, dt.Matrix([[2, 1, 1, 1], [1, 2, 1, 1], [1, 1, 2, 1], [1, 1, 1, 2]])),
    (lambda: 1 + dt.Matrix(), dt.Matrix([[2, 1, 1, 1], [1, 2, 1, 1], [1, 1, 2, 1], [1, 1, 1, 2]])),
    (lambda: dt.Matrix() - 1, dt.Matrix([[0, -1, -1, -1], [-1, 0, -1, -1], [-1, -1, 0, -1], [-1, -1, -1, 0]])),
    (lambda: 1 - dt.Matrix(), dt.Matrix([[0, 1, 1, 1], [1, 0, 1, 1], [1, 1, 0, 1], [1, 1, 1, 0]])),
    # Vectors and points are the API's kinds, of their sizes, and never equal each other.
    (lambda: (isinstance(dt.Vector(), om.MVector), isinstance(dt.Point(), om.MPoint), issubclass(dt.Point, dt.Vector)),
     (True, True, True)),
    (lambda: (len(dt.Point(1, 2, 3)), list(dt.Point(1, 2, 3)), len(dt.Vector(1, 2, 3)), list(dt.Vector(1, 2, 3))),
     (3, [1.0, 2.0, 3.0], 3, [1.0, 2.0, 3.0])),
    (lambda: (dt.Vector(1, 2, 3) == dt.Point(1, 2, 3), dt.Point(1, 2, 3) == dt.Vector(1, 2, 3),
              dt.Vector(1, 2, 3) != dt.Point(1, 2, 3), dt.Vector(1, 2, 3) == om.MPoint(1, 2, 3)),
     (False, False, True, False)),
    (lambda: (dt.Vector(1, 2, 3).isEquivalent(dt.Point(1, 2, 3)), dt.Point(1, 2, 3).isEquivalent(dt.Vector(1, 2, 3)),
              dt.Point(2, 4, 6, 2).isEquivalent(dt.Vector(1, 2, 3)), dt.Point(1, 2, 3).isEquivalent(dt.Vector(1, 2, 4))),
     (True, True, True, False)),
    (lambda: (dt.Vector(1, 2, 3) == om.MVector(1, 2, 3), om.MVector(1, 2, 3) == dt.Vector(1, 2, 3),
              dt.Point(1, 2, 3) == om.MPoint(1, 2, 3)), (True, True, True)),
])
def test_published_vector_point_and_matrix_behaviour(expression, expected):
    result = expression()
    if isinstance(expected, (dt.Vector, dt.Matrix)):
        assert type(result) is type(expected) and result.isEquivalent(expected, 1e-12), result
    else:
        assert result == expected


@pytest.mark.parametrize("axis, angle, start, turned", [
    ((0, 0, 1), math.pi / 2, (1, 0, 0), (0, 1, 0)),
    ((1, 0, 0), math.pi / 2, (0, 1, 0), (0, 0, 1)),
    ((0, 1, 0), -math.pi / 2, (1, 0, 0), (0, 0, 1)),
    ((0, 0, 3), math.pi, (1, 0, 0), (-1, 0, 0)),  # the axis need not be of unit length
    ((1, 1, 1), 2 * math.pi / 3, (1, 0, 0), (0, 1, 0)),
])
def test_a_quaternion_from_an_axis_and_an_angle_turns_about_that_axis(axis, angle, start, turned):
    for q in (dt.Quaternion(dt.Vector(axis), angle), dt.Quaternion(axis, angle), dt.Quaternion(angle, axis)):
        assert (dt.Vector(start) * q).isEquivalent(turned, 1e-12)

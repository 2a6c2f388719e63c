"""The Pythonic API's value types are the host's own classes: their arithmetic, conversions
and the checks that keep a bad index from reaching the C++ classes (which abort)."""
import math

import pytest

import maya.api.OpenMaya as om2


def test_vector_and_point_arithmetic():
    a, b = om2.MVector(1, 2, 3), om2.MVector([0, 1, 0])
    assert a + b == om2.MVector(1, 3, 3) and a - b == om2.MVector(1, 1, 3)
    assert a * b == 2 and 2 * a == a * 2 == om2.MVector(2, 4, 6)
    assert (om2.MVector.kXaxisVector ^ om2.MVector.kYaxisVector) == om2.MVector.kZaxisVector
    assert math.isclose(om2.MVector(3, 4, 0).length(), 5)
    p = om2.MPoint(1, 1, 1)
    assert p - om2.MPoint(0, 1, 1) == om2.MVector(1, 0, 0)
    assert p + om2.MVector(1, 0, 0) == om2.MPoint(2, 1, 1)
    assert list(p) == [1, 1, 1, 1] and str(p) == "(1, 1, 1, 1)"


def test_matrices_rotations_and_transformations_agree():
    turn = om2.MEulerRotation(0, 0, math.pi / 2)
    assert turn.asQuaternion().asMatrix().isEquivalent(turn.asMatrix())
    assert (om2.MVector(1, 0, 0) * turn.asMatrix()).isEquivalent(om2.MVector(0, 1, 0))
    assert om2.MVector(1, 0, 0).rotateBy(turn).isEquivalent(om2.MVector(0, 1, 0))
    q = om2.MQuaternion(math.pi / 2, om2.MVector(0, 0, 1))
    assert (q * q.inverse()).isEquivalent(om2.MQuaternion())
    transformation = om2.MTransformationMatrix().setTranslation(om2.MVector(1, 2, 3), om2.MSpace.kTransform)
    transformation.setRotation(turn)
    matrix = transformation.asMatrix()
    assert [matrix[12], matrix[13], matrix[14]] == [1, 2, 3]
    assert matrix.getElement(3, 1) == 2
    back = om2.MTransformationMatrix(matrix)
    assert back.rotation().isEquivalent(turn) and back.translation(om2.MSpace.kWorld) == om2.MVector(1, 2, 3)
    assert back.rotation(asQuaternion=True).isEquivalent(turn.asQuaternion())
    assert (matrix * matrix.inverse()).isEquivalent(om2.MMatrix.kIdentity)
    assert om2.MMatrix([range(4)] * 4)[5] == 1 and om2.MMatrix(list(range(16)))[15] == 15


@pytest.mark.parametrize("bad", [
    lambda: om2.MVector()[3],
    lambda: om2.MPoint()[4],
    lambda: om2.MMatrix()[16],
    lambda: om2.MMatrix().getElement(4, 0),
    lambda: om2.MQuaternion()[-5],
    lambda: om2.MEulerRotation()[3],
])
def test_index_out_of_range_raises(bad):
    with pytest.raises(IndexError):
        bad()


@pytest.mark.parametrize("bad, error", [
    (lambda: om2.MEulerRotation(0, 0, 0, 6), ValueError),
    (lambda: om2.MTransformationMatrix().translation(0), RuntimeError),
    (lambda: om2.MTransformationMatrix().reorderRotation(7), RuntimeError),
    (lambda: om2.MVector([1, 2, 3, 4]), ValueError),
])
def test_invalid_arguments_raise(bad, error):
    with pytest.raises(error):
        bad()

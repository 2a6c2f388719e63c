"""The core's records as wrapper declares them: the library's layout, their texts, and their
conversions to and from host points, vectors and matrices."""
import ctypes
import math
from types import SimpleNamespace

import pytest
from maya.OpenMaya import MMatrix, MPoint, MVector

import wrapper
from wrapper import (
    C_AFFINE_TRANSFORMATION,
    C_BOX_TREE_NODE,
    C_CUBIC_BEZIER,
    C_FRAME,
    C_FRAME_DATA,
    C_PIECEWISE_SPLINE,
    C_PLANE,
    C_POINT,
    C_ROTATION_MATRIX,
    C_VECTOR,
)

LAYOUT = {
    "C_POINT": (32, {"x": 0, "w": 24}),
    "C_VECTOR": (24, {"z": 16}),
    "C_PLANE": (56, {"normal": 0, "point": 24}),
    "C_ROTATION_MATRIX": (72, {"matrix": 0}),
    "C_AFFINE_TRANSFORMATION": (96, {"translation": 72}),
    "C_FRAME": (80, {"tangent": 8, "normal": 32, "binormal": 56}),
    "C_FRAME_DATA": (
        216,
        {"bulge": 8, "frame": 16, "axis": 96, "param": 120, "joint_scale": 128, "is_joint": 200,
         "use_transform_twist": 204, "inherit_twist": 208},
    ),
    "C_CUBIC_BEZIER": (152, {"p4": 96, "length_": 128, "reverse_length_cache": 136, "reverse_length_cache_size": 144}),
    "C_BEZIER_AND_PARAM": (24, {"bezier": 0, "bezier_index": 8, "u": 16}),
    "C_ALIGNED_BOX": (64, {"max_point": 32}),
    "C_BOX_TREE_NODE": (72, {"index": 64, "start_index": 66, "end_index": 68}),
    "C_VOLUME_TREE": (16, {"tree": 0, "tree_size": 8}),
    "C_PIECEWISE_SPLINE": (
        320,
        {"num_beziers": 0, "beziers": 8, "cache_points": 16, "point_cache_size": 20, "length_cache_size": 24,
         "point_cache": 32, "length_cache": 40, "num_bones": 48, "bone_start_params": 56,
         "num_joint_frame_adjustments": 64, "joint_frame_adjustments": 72, "num_frame_data": 80,
         "frame_data_list": 88, "frame_cache_size": 96, "frame_cache": 104, "world_matrix": 112,
         "inverse_world_matrix": 208, "volume_tree": 304},
    ),
}


def numbered_matrix():
    """A host matrix whose cell (r, c) holds 10 r + c + 1, so every cell is told apart."""
    return MMatrix([[10 * r + c + 1 for c in range(4)] for r in range(4)])


@pytest.mark.parametrize("name", LAYOUT)
def test_layout_matches_the_library(name):
    cls = getattr(wrapper, name)
    size, offsets = LAYOUT[name]
    assert issubclass(cls, ctypes.Structure)
    assert ctypes.sizeof(cls) == size
    assert {field: getattr(cls, field).offset for field in offsets} == offsets


def test_spline_arrays_are_read_with_the_library_stride():
    frames = (C_FRAME_DATA * 2)()
    frames[1].param = 0.5
    spline = C_PIECEWISE_SPLINE(num_frame_data=2, frame_data_list=frames)
    assert spline.frame_data_list[1].param == 0.5
    address = ctypes.addressof(frames)
    assert ctypes.addressof(spline.frame_data_list[1]) - address == 216
    assert C_PIECEWISE_SPLINE().beziers is not None and not C_PIECEWISE_SPLINE().beziers  # NULL


def test_texts():
    assert str(C_POINT(1.0, 2.0, 3.0, 1.0)) == "C_POINT( 1.0 2.0 3.0 )" == repr(C_POINT(1.0, 2.0, 3.0, 1.0))
    assert str(C_VECTOR(0.5, -1.0, 0.0)) == "C_VECTOR( 0.5 -1.0 0.0 )" == repr(C_VECTOR(0.5, -1.0, 0.0))
    frame = C_FRAME(7.0, C_VECTOR(1, 0, 0), C_VECTOR(0, 1, 0), C_VECTOR(0, 0, 1))
    expected = "tangent: C_VECTOR( 1.0 0.0 0.0 ), normal: C_VECTOR( 0.0 1.0 0.0 ), binormal: C_VECTOR( 0.0 0.0 1.0 )"
    assert repr(frame) == str(frame) == expected
    identity = C_AFFINE_TRANSFORMATION(C_ROTATION_MATRIX((ctypes.c_double * 9)(1, 0, 0, 0, 1, 0, 0, 0, 1)),
                                       C_VECTOR(1, 2, 3))
    assert repr(identity) == str(identity) == (
        "Affine_Transformation:\n  1.0 0.0 0.0\n  0.0 1.0 0.0\n  0.0 0.0 1.0\n  1.0 2.0 3.0"
    )


def test_points_and_vectors():
    p = C_POINT.fromMPoint(MPoint(1, 2, 3, 0.5))
    assert (p.x, p.y, p.z, p.w) == (1, 2, 3, 0.5)
    back = p.toMPoint()
    assert isinstance(back, MPoint) and (back.x, back.y, back.z, back.w) == (1, 2, 3, MPoint().w)

    p.set(4, 5, 6)
    assert (p.x, p.y, p.z, p.w) == (4, 5, 6, 1.0)
    assert p.set(4, 5, 6, 0) is None and p.w == 0.0
    with pytest.raises(TypeError):
        p.set(7, "eight", 9)
    assert (p.x, p.y) == (7, 5)  # assigned field by field

    v = C_VECTOR.fromMVector(MVector(1, -2, 3))
    assert (v.x, v.y, v.z) == (1, -2, 3)
    assert v.toMVector() == MVector(1, -2, 3)

    plane = C_PLANE.fromPythonPlane(SimpleNamespace(normal=MVector(0, 1, 0), point=MPoint(1, 2, 3)))
    assert (plane.normal.y, plane.point.x, plane.point.z, plane.point.w) == (1, 1, 3, 1)


def test_rotation_matrix_takes_the_host_cells_column_by_column():
    m = numbered_matrix()
    rotation = C_ROTATION_MATRIX.fromMMatrix(m)
    assert list(rotation.matrix) == [m(i, j) for j in range(3) for i in range(3)]
    assert rotation.matrix[1] == m(1, 0) != m(0, 1)

    back = rotation.toMMatrix()
    default = MMatrix()
    for r in range(4):
        for c in range(4):
            assert back(r, c) == (m(r, c) if r < 3 and c < 3 else default(r, c)), (r, c)


def test_affine_transformation_and_translation_are_row_3():
    m = numbered_matrix()
    affine = C_AFFINE_TRANSFORMATION.fromMMatrix(m)
    row3 = (m(3, 0), m(3, 1), m(3, 2))
    assert (affine.translation.x, affine.translation.y, affine.translation.z) == row3
    t = C_VECTOR.translationFromMMatrix(m)
    assert (t.x, t.y, t.z) == row3
    assert list(affine.matrix.matrix) == list(C_ROTATION_MATRIX.fromMMatrix(m).matrix)

    rigid = MMatrix([[0, 1, 0, 0], [-1, 0, 0, 0], [0, 0, 1, 0], [5, 6, 7, 1]])
    assert C_AFFINE_TRANSFORMATION.fromMMatrix(rigid).toMMatrix() == rigid


def test_affine_transformation_agrees_with_the_library():
    """The library applies a record built from a host matrix as the host does: p times m."""
    c, s = math.cos(0.3), math.sin(0.3)
    m = MMatrix([[c, s, 0, 0], [-s, c, 0, 0], [0, 0, 2, 0], [1, 2, 3, 1]])
    p = (0.5, -1.5, 2.0)
    expected = [sum(p[k] * m(k, j) for k in range(3)) + m(3, j) for j in range(3)]
    out = C_POINT()
    wrapper.transform_point(ctypes.byref(out), ctypes.byref(C_AFFINE_TRANSFORMATION.fromMMatrix(m)),
                            ctypes.byref(C_POINT(*p, 1.0)))
    assert [out.x, out.y, out.z] == pytest.approx(expected, abs=1e-12)


def test_frames():
    m = numbered_matrix()
    frame = C_FRAME.fromMMatrix(m)
    assert frame.spline_param == 0.0
    for axis, row in (("tangent", 0), ("normal", 1), ("binormal", 2)):
        v = getattr(frame, axis)
        assert (v.x, v.y, v.z) == (m(row, 0), m(row, 1), m(row, 2))

    source = C_FRAME(0.25, C_VECTOR(1, 0, 0), C_VECTOR(0, 1, 0), C_VECTOR(0, 0, 1))
    copy = C_FRAME.fromFrame(source)
    source.tangent.x = 9.0
    assert (copy.spline_param, copy.tangent.x, copy.binormal.z) == (0.25, 1.0, 1.0)

    tilted = C_FRAME(0.0, C_VECTOR(0, 2, 0), C_VECTOR(1, 0, 0), C_VECTOR(0, 0, 0))
    matrix = tilted.toMMatrix()
    assert [matrix(r, c) for r in range(4) for c in range(4)] == pytest.approx(
        [0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1]
    )


def frame_data(corner, inherit=True):
    frame = numbered_matrix()
    frame[3][3] = corner
    return SimpleNamespace(twist=0.5, bulge=1.5, frame=frame, axis=MVector(0, 0, 1), param=2.0,
                           joint_scale=MMatrix([[2, 0, 0, 0], [0, 3, 0, 0], [0, 0, 4, 0], [0, 0, 0, 1]]),
                           inheritTwist=inherit)


@pytest.mark.parametrize("corner, joint", [(0.0, 0), (-0.0, 0), (1.0, 1), (2.5, 1), (-1.0, 1), (math.nan, 1)])
def test_frame_data_marks_a_joint_by_its_frame_corner(corner, joint):
    record = C_FRAME_DATA.fromPythonFrameData(frame_data(corner))
    assert record.is_joint == joint
    # Like the spline node, a joint's own twist counts as its transform twist.
    assert record.use_transform_twist == joint


def test_frame_data_fields():
    fd = frame_data(1.0, inherit=False)
    record = C_FRAME_DATA.fromPythonFrameData(fd)
    assert (record.twist, record.bulge, record.param, record.inherit_twist) == (0.5, 1.5, 2.0, 0)
    assert record.frame.spline_param == 0.0 and record.frame.normal.y == fd.frame(1, 1)
    assert (record.axis.x, record.axis.y, record.axis.z) == (0, 0, 1)
    assert list(record.joint_scale.matrix) == [2, 0, 0, 0, 3, 0, 0, 0, 4]
    assert C_FRAME_DATA.fromPythonFrameData(frame_data(1.0, inherit=True)).inherit_twist == 1
    assert (wrapper.C_TRUE.value, wrapper.C_FALSE.value) == (1, 0)
    with pytest.raises(AttributeError):
        C_FRAME_DATA.fromPythonFrameData(SimpleNamespace(frame=fd.frame, twist=0.0))


def test_bezier_from_its_first_four_points():
    points = [MPoint(k, k * k, 0) for k in range(5)]
    bezier = C_CUBIC_BEZIER.fromPythonBezier(SimpleNamespace(points=points))
    assert [(p.x, p.y, p.w) for p in (bezier.p1, bezier.p2, bezier.p3, bezier.p4)] == [
        (0, 0, 1), (1, 1, 1), (2, 4, 1), (3, 9, 1)
    ]
    assert bezier.length_ == 0.0 and not bezier.reverse_length_cache and bezier.reverse_length_cache_size == 0
    with pytest.raises(IndexError):
        C_CUBIC_BEZIER.fromPythonBezier(SimpleNamespace(points=points[:3]))


def test_doubles_to_a_c_array():
    empty = wrapper.pythonDoublesToCDoubles([])
    assert len(empty) == 0 and empty._type_ is ctypes.c_double
    pair = wrapper.pythonDoublesToCDoubles([1, 2])
    assert list(pair) == [1.0, 2.0] and isinstance(pair, ctypes.c_double * 2)
    with pytest.raises(TypeError):
        wrapper.pythonDoublesToCDoubles([1.0, "x"])


def test_box_tree_nodes_keep_short_indices():
    node = C_BOX_TREE_NODE(index=-1, start_index=32767, end_index=5)
    raw = bytes(node)
    assert int.from_bytes(raw[64:66], "little", signed=True) == -1
    assert int.from_bytes(raw[66:68], "little") == 32767

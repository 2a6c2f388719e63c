from __future__ import absolute_import, print_function

# The Tendrix library seen from Python: loaded by file name from the directory of
# Tendrixlib.extensions, its records as ctypes structures and its C-ABI functions declared.
from ctypes import *

from maya.OpenMaya import MPoint, MVector, MTransformationMatrix, MSpace, MMatrix

from Tendrixlib.pxlib.miscutils import axesToFrame, scaleFromMatrix, frange, setMMatrixCell

import os
import os.path
import platform

import Tendrixlib.extensions as extensions
import pymel.core as pa

from Tendrixlib.scripts.exceptions import TendrixUnsupportedMayaVersionError, TendrixUnsupportedPlatformError
import inspect

from Tendrixlib.hostyears.hostyears import libraryFilenameVersionString
from Tendrixlib.tendrixsix.moves import range

extensionsModulePath = os.path.dirname(inspect.getfile(extensions))

TENDRIX_NO_ERROR = 0
HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR = 35
NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR = 36

sharedLibraryPath = os.path.join(extensionsModulePath, "tendrix" + libraryFilenameVersionString())

if platform.system() == "Windows":
    sharedLibraryPath += ".dll"
elif platform.system() == "Linux":
    sharedLibraryPath += ".so"
elif platform.system() == "Darwin":
    sharedLibraryPath += ".dylib"
else:
    raise TendrixUnsupportedPlatformError("This module requires Windows, Mac OS X, or Linux.")

if not os.path.exists(sharedLibraryPath):
    print("Missing file:", sharedLibraryPath)
    raise TendrixUnsupportedMayaVersionError(
        "This module does not support this version of maya: " + pa.about(version=True)
    )

# The library's own dependencies (LAPACKE) live beside it; Windows finds them through PATH.
if platform.system() == "Windows":
    if extensionsModulePath not in os.environ["PATH"].split(";"):
        os.environ["PATH"] = extensionsModulePath + ";" + os.environ["PATH"]

riglib = cdll.LoadLibrary(sharedLibraryPath)

C_TRUE = c_int(1)
C_FALSE = c_int(0)


def pythonDoublesToCDoubles(lst):
    weightsArrayType = c_double * len(lst)
    weightsArray = weightsArrayType()
    for i in range(len(lst)):
        weightsArray[i] = c_double(lst[i])
    return weightsArray


class C_POINT(Structure):
    _fields_ = [("x", c_double), ("y", c_double), ("z", c_double), ("w", c_double)]

    def __str__(self):
        return "C_POINT( " + str(self.x) + " " + str(self.y) + " " + str(self.z) + " )"

    def __repr__(self):
        return self.__str__()

    @staticmethod
    def fromMPoint(p):
        return C_POINT(p.x, p.y, p.z, p.w)

    def toMPoint(self):
        return MPoint(self.x, self.y, self.z)

    def set(self, x, y, z, w=1.0):
        self.x = x
        self.y = y
        self.z = z
        self.w = w


class C_VECTOR(Structure):
    _fields_ = [("x", c_double), ("y", c_double), ("z", c_double)]

    def __str__(self):
        return "C_VECTOR( " + str(self.x) + " " + str(self.y) + " " + str(self.z) + " )"

    def __repr__(self):
        return self.__str__()

    @staticmethod
    def fromMVector(v):
        return C_VECTOR(v.x, v.y, v.z)

    @staticmethod
    def translationFromMMatrix(m):
        return C_VECTOR(m(3, 0), m(3, 1), m(3, 2))

    def toMVector(self):
        return MVector(self.x, self.y, self.z)


class C_PLANE(Structure):
    _fields_ = [("normal", C_VECTOR), ("point", C_POINT)]

    @staticmethod
    def fromPythonPlane(plane):
        normal = C_VECTOR.fromMVector(plane.normal)
        return C_PLANE(normal, C_POINT.fromMPoint(plane.point))


# Element 3j + i of a rotation matrix holds the host cell (row i, column j).
_ROTATION_CELLS = [(i, j) for j in range(3) for i in range(3)]


class C_ROTATION_MATRIX(Structure):
    _fields_ = [("matrix", c_double * 9)]

    @staticmethod
    def fromMMatrix(m):
        result = C_ROTATION_MATRIX()
        for element, (row, column) in enumerate(_ROTATION_CELLS):
            result.matrix[element] = m(row, column)
        return result

    def toMMatrix(self):
        result = MMatrix()
        for element, (row, column) in enumerate(_ROTATION_CELLS):
            setMMatrixCell(result, row, column, self.matrix[element])
        return result


class C_AFFINE_TRANSFORMATION(Structure):
    _fields_ = [("matrix", C_ROTATION_MATRIX), ("translation", C_VECTOR)]

    @staticmethod
    def fromMMatrix(m):
        rotation = C_ROTATION_MATRIX.fromMMatrix(m)
        return C_AFFINE_TRANSFORMATION(rotation, C_VECTOR(m(3, 0), m(3, 1), m(3, 2)))

    def toMMatrix(self):
        tm = MTransformationMatrix(self.matrix.toMMatrix())
        tm.setTranslation(self.translation.toMVector(), MSpace.kTransform)
        return tm.asMatrix()

    def __repr__(self):
        return "Affine_Transformation:\n  %s %s %s\n  %s %s %s\n  %s %s %s\n  %s %s %s" % (
            tuple(self.matrix.matrix[k] for k in range(9))
            + (self.translation.x, self.translation.y, self.translation.z)
        )


class C_FRAME(Structure):
    _fields_ = [("spline_param", c_double), ("tangent", C_VECTOR), ("normal", C_VECTOR), ("binormal", C_VECTOR)]

    def __repr__(self):
        return "tangent: %s, normal: %s, binormal: %s" % (self.tangent, self.normal, self.binormal)

    def toMMatrix(self):
        return axesToFrame(self.tangent.toMVector(), self.normal.toMVector())

    @staticmethod
    def fromMMatrix(m):
        result = C_FRAME()
        result.tangent = C_VECTOR(m(0, 0), m(0, 1), m(0, 2))
        result.normal = C_VECTOR(m(1, 0), m(1, 1), m(1, 2))
        result.binormal = C_VECTOR(m(2, 0), m(2, 1), m(2, 2))
        return result

    @staticmethod
    def fromFrame(m):
        result = C_FRAME()
        result.spline_param = m.spline_param
        result.tangent = m.tangent
        result.normal = m.normal
        result.binormal = m.binormal
        return result


class C_FRAME_DATA(Structure):
    _fields_ = [
        ("twist", c_double),
        ("bulge", c_double),
        ("frame", C_FRAME),
        ("axis", C_VECTOR),
        ("param", c_double),
        ("joint_scale", C_ROTATION_MATRIX),
        ("is_joint", c_int),
        ("use_transform_twist", c_int),
        ("inherit_twist", c_int),
    ]

    @staticmethod
    def fromPythonFrameData(fd):
        # A frame-data object marks a joint by a non-zero cell (3, 3) of its frame matrix.
        isJoint = C_FALSE
        if fd.frame(3, 3) != 0.0:
            isJoint = C_TRUE
        twist = c_double(fd.twist)
        bulge = c_double(fd.bulge)
        frame = C_FRAME.fromMMatrix(fd.frame)
        axis = C_VECTOR.fromMVector(fd.axis)
        param = c_double(fd.param)
        jointScale = C_ROTATION_MATRIX.fromMMatrix(fd.joint_scale)
        inheritTwist = 1 if fd.inheritTwist else 0
        # As the spline node does for its control vertices, a joint's own twist counts.
        return C_FRAME_DATA(
            twist.value,
            bulge.value,
            frame,
            axis,
            param.value,
            jointScale,
            isJoint.value,
            isJoint.value,
            inheritTwist,
        )


class C_CUBIC_BEZIER(Structure):
    _fields_ = [
        ("p1", C_POINT),
        ("p2", C_POINT),
        ("p3", C_POINT),
        ("p4", C_POINT),
        ("length_", c_double),
        ("reverse_length_cache", POINTER(c_double)),
        ("reverse_length_cache_size", c_int),
    ]

    @staticmethod
    def fromPythonBezier(bezier):
        points = [C_POINT.fromMPoint(bezier.points[k]) for k in range(4)]
        # A zero length marks it as not yet computed; no reverse-length cache yet.
        return C_CUBIC_BEZIER(points[0], points[1], points[2], points[3], 0.0, None, 0)


class C_BEZIER_AND_PARAM(Structure):
    _fields_ = [("bezier", POINTER(C_CUBIC_BEZIER)), ("bezier_index", c_int), ("u", c_double)]


class C_ALIGNED_BOX(Structure):
    _fields_ = [("min_point", C_POINT), ("max_point", C_POINT)]


class C_BOX_TREE_NODE(Structure):
    _fields_ = [("box", C_ALIGNED_BOX), ("index", c_short), ("start_index", c_short), ("end_index", c_short)]


class C_VOLUME_TREE(Structure):
    _fields_ = [("tree", POINTER(C_BOX_TREE_NODE)), ("tree_size", c_short)]


class C_PIECEWISE_SPLINE(Structure):
    pass


C_PIECEWISE_SPLINE._fields_ = [
    ("num_beziers", c_int),
    ("beziers", POINTER(C_CUBIC_BEZIER)),
    ("cache_points", c_int),
    ("point_cache_size", c_int),
    ("length_cache_size", c_int),
    ("point_cache", POINTER(C_POINT)),
    ("length_cache", POINTER(c_double)),
    ("num_bones", c_int),
    ("bone_start_params", POINTER(c_double)),
    ("num_joint_frame_adjustments", c_int),
    ("joint_frame_adjustments", POINTER(c_double)),
    ("num_frame_data", c_int),
    ("frame_data_list", POINTER(C_FRAME_DATA)),
    ("frame_cache_size", c_int),
    ("frame_cache", POINTER(C_FRAME)),
    ("world_matrix", C_AFFINE_TRANSFORMATION),
    ("inverse_world_matrix", C_AFFINE_TRANSFORMATION),
    ("volume_tree", C_VOLUME_TREE),
]


class c_int_checked(c_int):
    """A 32-bit signed integer argument that refuses, with OverflowError, a Python int it cannot
    hold, where c_int would keep its low 32 bits (2**32 + 5 would name vertex 5)."""

    _MIN, _MAX = -(2 ** 31), 2 ** 31 - 1

    @classmethod
    def from_param(cls, value):
        if isinstance(value, int) and not cls._MIN <= value <= cls._MAX:
            raise OverflowError("%d does not fit a 32-bit signed integer" % value)
        return c_int.from_param(value)


# Every bound function carries its argument and result types, so that ctypes checks each
# argument before the call (ctypes.ArgumentError, naming the TypeError or OverflowError) and
# pointers cross at full width. Records go as pointers to their record class: a record, a
# reference to one or a pointer object passes; a plain integer or a record of another class is
# refused. c_void_p remains only for what the callers hold as host addresses or handles: the
# weight store's handle, the host double array of get_influence_weights, the spline data's
# address or handle, read_bezier_array_handle's array data handle and attribute objects, and
# the buffer free_buffer releases (a pointer object or its integer address).
_SPLINE = POINTER(C_PIECEWISE_SPLINE)

riglib.get_point_distance.argtypes = [POINTER(C_POINT), POINTER(C_POINT)]
riglib.get_point_distance.restype = c_double

riglib.get_spline_point.argtypes = [POINTER(C_POINT), _SPLINE, c_double]
riglib.get_spline_point.restype = None

riglib.get_bone_param_from_spline_param.argtypes = [_SPLINE, c_double]
riglib.get_bone_param_from_spline_param.restype = c_double

riglib.get_closest_spline_param.argtypes = [_SPLINE, POINTER(C_POINT)]
riglib.get_closest_spline_param.restype = c_double

riglib.build_spline_point_cache.argtypes = [_SPLINE]
riglib.build_spline_point_cache.restype = c_int

riglib.build_spline_length_cache.argtypes = [_SPLINE]
riglib.build_spline_length_cache.restype = None

riglib.free_spline.argtypes = [_SPLINE]
riglib.free_spline.restype = None

riglib.set_weight_store_changed.argtypes = [c_void_p, c_bool]
riglib.set_weight_store_changed.restype = None

riglib.get_weight_store_changed.argtypes = [c_void_p]
riglib.get_weight_store_changed.restype = c_bool

riglib.set_weight.argtypes = [c_void_p, c_int_checked, c_int_checked, c_double]
riglib.set_weight.restype = None

riglib.get_weight.argtypes = [c_void_p, c_int_checked, c_int_checked]
riglib.get_weight.restype = c_double

riglib.get_weights_for_vertex.argtypes = [POINTER(c_double), c_void_p, c_int_checked, c_int_checked]
riglib.get_weights_for_vertex.restype = None

riglib.get_weight_store_vertex_count.argtypes = [c_void_p]
riglib.get_weight_store_vertex_count.restype = c_int

riglib.get_influence_weights.argtypes = [c_void_p, c_void_p, c_int_checked, c_int_checked]
riglib.get_influence_weights.restype = None

riglib.get_weight_store_vertex_indices.argtypes = [POINTER(c_int), c_void_p]
riglib.get_weight_store_vertex_indices.restype = None

riglib.get_weights_for_vertices.argtypes = [POINTER(c_double), c_void_p, c_int_checked, POINTER(c_int), c_int_checked]
riglib.get_weights_for_vertices.restype = None

riglib.normalize_unheld_weights.argtypes = [
    POINTER(c_double),
    POINTER(c_double),
    POINTER(c_int),
    c_int_checked,
    c_int_checked,
    c_int_checked,
    c_int_checked,
]
riglib.normalize_unheld_weights.restype = c_int

# Out weights, in weights, held flags (a row per vertex), row count, influence count, equal
# split, out codes (one per row).
riglib.normalize_unheld_weights_for_vertices.argtypes = [
    POINTER(c_double),
    POINTER(c_double),
    POINTER(c_int),
    c_int_checked,
    c_int_checked,
    c_int_checked,
    POINTER(c_int),
]
riglib.normalize_unheld_weights_for_vertices.restype = c_int

# The spline pointer is delivered through the first argument. The code is returned so that a
# stale or forged name (39) is told apart from spline data that holds no spline (0, the
# pointer NULL). The spline is the caller's own copy, valid until the caller releases it with
# riglib.free_buffer.
riglib.get_piecewise_spline_from_spline_data.argtypes = [POINTER(_SPLINE), c_void_p]
riglib.get_piecewise_spline_from_spline_data.restype = c_int

riglib.load_lapack_library.argtypes = [c_char_p]
riglib.load_lapack_library.restype = c_int

riglib.unload_lapack_library.argtypes = []
riglib.unload_lapack_library.restype = c_int

riglib.build_spline_volume_tree.argtypes = [_SPLINE]
riglib.build_spline_volume_tree.restype = c_int

riglib.copy_affine_transformation.argtypes = [POINTER(C_AFFINE_TRANSFORMATION), POINTER(C_AFFINE_TRANSFORMATION)]
riglib.copy_affine_transformation.restype = None

# Out bezier array, out count, array data handle, then the four control-point attributes.
riglib.read_bezier_array_handle.argtypes = [POINTER(POINTER(C_CUBIC_BEZIER)), POINTER(c_int)] + [c_void_p] * 5
riglib.read_bezier_array_handle.restype = c_int

riglib.init_spline.argtypes = [_SPLINE]
riglib.init_spline.restype = c_int

riglib.set_spline_beziers.argtypes = [_SPLINE, POINTER(C_CUBIC_BEZIER), c_int_checked]
riglib.set_spline_beziers.restype = c_int

riglib.init_bezier_from_points.argtypes = [POINTER(C_CUBIC_BEZIER)] + [POINTER(C_POINT)] * 4
riglib.init_bezier_from_points.restype = None

riglib.transform_point.argtypes = [POINTER(C_POINT), POINTER(C_AFFINE_TRANSFORMATION), POINTER(C_POINT)]
riglib.transform_point.restype = None

# Not bound here; callers release buffers through riglib.free_buffer.
riglib.free_buffer.argtypes = [c_void_p]
riglib.free_buffer.restype = None

build_spline_point_cache = riglib.build_spline_point_cache
build_spline_length_cache = riglib.build_spline_length_cache
build_spline_volume_tree = riglib.build_spline_volume_tree
get_spline_point = riglib.get_spline_point
copy_affine_transformation = riglib.copy_affine_transformation
read_bezier_array_handle = riglib.read_bezier_array_handle
unload_lapack_library = riglib.unload_lapack_library
free_spline = riglib.free_spline
get_weights_for_vertices = riglib.get_weights_for_vertices
get_piecewise_spline_from_spline_data = riglib.get_piecewise_spline_from_spline_data
get_weight_store_vertex_count = riglib.get_weight_store_vertex_count
get_weight_store_vertex_indices = riglib.get_weight_store_vertex_indices
get_weight = riglib.get_weight
get_influence_weights = riglib.get_influence_weights
load_lapack_library = riglib.load_lapack_library
init_spline = riglib.init_spline
set_spline_beziers = riglib.set_spline_beziers
normalize_unheld_weights = riglib.normalize_unheld_weights
normalize_unheld_weights_for_vertices = riglib.normalize_unheld_weights_for_vertices
get_point_distance = riglib.get_point_distance
init_bezier_from_points = riglib.init_bezier_from_points
set_weight = riglib.set_weight
set_weight_store_changed = riglib.set_weight_store_changed
get_closest_spline_param = riglib.get_closest_spline_param
get_bone_param_from_spline_param = riglib.get_bone_param_from_spline_param
transform_point = riglib.transform_point
get_weight_store_changed = riglib.get_weight_store_changed
get_vertex_weights = riglib.get_weights_for_vertex

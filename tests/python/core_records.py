"""The core's records laid out field for field as ctypes structures, for the tests that call the
library's C-ABI interface directly."""
import ctypes


class C_POINT(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("z", ctypes.c_double), ("w", ctypes.c_double)]


class C_VECTOR(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("z", ctypes.c_double)]


class C_ROTATION_MATRIX(ctypes.Structure):
    _fields_ = [("matrix", ctypes.c_double * 9)]


class C_AFFINE_TRANSFORMATION(ctypes.Structure):
    _fields_ = [("matrix", C_ROTATION_MATRIX), ("translation", C_VECTOR)]


class C_CUBIC_BEZIER(ctypes.Structure):
    _fields_ = [
        ("p1", C_POINT),
        ("p2", C_POINT),
        ("p3", C_POINT),
        ("p4", C_POINT),
        ("length_", ctypes.c_double),
        ("reverse_length_cache", ctypes.POINTER(ctypes.c_double)),
        ("reverse_length_cache_size", ctypes.c_int32),
    ]


class C_VOLUME_TREE(ctypes.Structure):
    _fields_ = [("tree", ctypes.c_void_p), ("tree_size", ctypes.c_int16)]


class C_PIECEWISE_SPLINE(ctypes.Structure):
    _fields_ = [
        ("num_beziers", ctypes.c_int32),
        ("beziers", ctypes.POINTER(C_CUBIC_BEZIER)),
        ("cache_points", ctypes.c_int32),
        ("point_cache_size", ctypes.c_int32),
        ("length_cache_size", ctypes.c_int32),
        ("point_cache", ctypes.POINTER(C_POINT)),
        ("length_cache", ctypes.POINTER(ctypes.c_double)),
        ("num_bones", ctypes.c_int32),
        ("bone_start_params", ctypes.POINTER(ctypes.c_double)),
        ("num_joint_frame_adjustments", ctypes.c_int32),
        ("joint_frame_adjustments", ctypes.POINTER(ctypes.c_double)),
        ("num_frame_data", ctypes.c_int32),
        ("frame_data_list", ctypes.c_void_p),
        ("frame_cache_size", ctypes.c_int32),
        ("frame_cache", ctypes.c_void_p),
        ("world_matrix", C_AFFINE_TRANSFORMATION),
        ("inverse_world_matrix", C_AFFINE_TRANSFORMATION),
        ("volume_tree", C_VOLUME_TREE),
    ]


assert ctypes.sizeof(C_CUBIC_BEZIER) == 152 and ctypes.sizeof(C_PIECEWISE_SPLINE) == 320

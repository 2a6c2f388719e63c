"""What a careless script passes to the C-ABI: NULL records, outputs and arrays, negative
counts. Each exported function answers with its code (39 for what is missing, 3 for a count
out of range), its neutral value, or does nothing; none of them may crash the process."""
import ctypes
from ctypes import c_double, c_int, c_void_p

import pytest

NULL = None
P = c_void_p


# (function, argument types, result type, arguments, expected result; None = no result)
CASES = [
    ("compute_spline", [P, P, P], c_int, (NULL, NULL, NULL), 39),
    ("get_piecewise_spline_from_spline_data", [P, P], c_int, (NULL, 1), 39),
    ("init_deformer_cache", [P], None, (NULL,), None),
    ("free_deformer_cache", [P], None, (NULL,), None),
    ("deform_points", [P, P, P, P, c_int, c_int, P, P, c_int, c_int, P], c_int,
     (NULL, NULL, NULL, NULL, 4, 0, NULL, NULL, 0, 0, NULL), 39),
    ("reset_deform_field_cache", [P], None, (NULL,), None),
    ("output_invalid_deform_field", [P, P, P], None, (NULL, NULL, NULL), None),
    ("build_deform_field", [P, P, c_double, c_int, c_int, c_int, P, P, c_int, c_int, c_int, c_int, c_double,
                            c_double, c_int, c_int], c_int,
     (NULL, NULL, 1.0, 8, 8, 1, NULL, NULL, 0, 0, 0, 0, 1.0, 1.0, 1, 0), 39),
    ("read_bezier_array_handle", [P] * 7, c_int, (NULL,) * 7, 39),
    ("free_buffer", [P], None, (NULL,), None),
    ("set_frame_axes_from_joint", [P, P, P], c_int, (NULL, NULL, NULL), 39),
    ("draw_bone_shape", [P, P, c_int, c_int, P, P, ctypes.c_bool], None, (NULL, NULL, 0, 0, NULL, NULL, False), None),
    ("add_vector_to_point", [P, P, P], None, (NULL, NULL, NULL), None),
    ("get_point_distance", [P, P], c_double, (NULL, NULL), 0.0),
    ("transform_point", [P, P, P], None, (NULL, NULL, NULL), None),
    ("copy_affine_transformation", [P, P], None, (NULL, NULL), None),
    ("rotate_vector", [P, P, P], None, (NULL, NULL, NULL), None),
    ("init_bezier_from_points", [P] * 5, None, (NULL,) * 5, None),
    ("copy_bezier", [P, P], c_int, (NULL, NULL), 39),
    ("get_bezier_point", [P, P, c_double], None, (NULL, NULL, 0.5), None),
    ("copy_frame_data", [P, P], None, (NULL, NULL), None),
    ("align_frame_to_tangent", [P, P], None, (NULL, NULL), None),
    ("free_deform_field_bindings", [P], None, (NULL,), None),
    ("free_deform_field", [P], None, (NULL,), None),
    ("build_deform_field_lattice", [P, P, c_double, c_int, c_int, c_int, P], c_int,
     (NULL, NULL, 1.0, 8, 8, 1, NULL), 39),
    ("get_cross_section_bone_params", [P, P], None, (NULL, NULL), None),
    ("get_deform_field_twist", [P, P, c_double, c_double], c_int, (NULL, NULL, 0.0, 0.0), 39),
    ("relax_deform_field", [P, P, c_int, c_int, c_double, c_double], c_int, (NULL, NULL, 1, 1, 0.2, 1.0), 39),
    ("subdivide_deform_field", [P, P, c_int, c_int, P], c_int, (NULL, NULL, 2, 1, NULL), 39),
    ("correct_deform_field_curvature", [P, c_int, c_int, c_int, c_double, c_double], c_int,
     (NULL, 1, 1, 3, 1.0, 12.0), 39),
    ("is_lattice_binding", [P], c_int, (NULL,), 0),
    ("get_twisted_frame", [P, P, c_double, c_double, c_double], c_int, (NULL, NULL, 0.5, 0.5, 0.0), 39),
    ("deform_bound_point", [P, P, P], c_int, (NULL, NULL, NULL), 39),
    ("deform_points_with_influences", [P, P, P, P, c_int, c_int, c_int, P, P], c_int,
     (NULL, NULL, NULL, NULL, 3, 1, 1, NULL, NULL), 39),
    ("deform_points_with_influences", [P, P, P, P, c_int, c_int, c_int, P, P], c_int,
     (NULL, NULL, NULL, NULL, -3, 1, 1, NULL, NULL), 3),
    ("bind_point_to_deform_field", [P, P, P, c_double], c_int, (NULL, NULL, NULL, 0.0), 39),
    ("bind_points_to_deform_fields", [P, P, c_int, P, c_int, P], c_int, (NULL, NULL, 4, NULL, 1, NULL), 39),
    ("bind_points_to_deform_fields", [P, P, c_int, P, c_int, P], c_int, (NULL, NULL, -4, NULL, 1, NULL), 3),
    ("bind_points_to_deform_fields", [P, P, c_int, P, c_int, P], c_int, (NULL, NULL, 4, NULL, 0, NULL), 39),
    ("rebind_points_to_deform_fields", [P, P, P, c_int, P, c_int, P, P, P, P, P], c_int,
     (NULL, NULL, NULL, 4, NULL, 1, NULL, NULL, NULL, NULL, NULL), 39),
    ("fill_points_infinite", [P, c_int], None, (NULL, 4), None),
    ("fill_point_row_infinite", [P, c_int, c_int], None, (NULL, 2, 4), None),
    ("addManipulator", [P, P], None, (NULL, NULL), None),
    ("deleteManipulators", [P], None, (NULL,), None),
]


@pytest.mark.parametrize("name, argtypes, restype, args, expected", CASES,
                         ids=[f"{case[0]}-{i}" for i, case in enumerate(CASES)])
def test_missing_arguments_are_refused(lib, name, argtypes, restype, args, expected):
    function = getattr(lib, name)
    function.argtypes = argtypes
    function.restype = restype
    assert function(*args) == expected


def test_rows_of_a_table_are_never_written_before_it(lib):
    fill = lib.fill_point_row_infinite
    fill.argtypes = [c_void_p, c_int, c_int]
    fill.restype = None
    table = (c_double * 16)(*([1.0] * 16))
    fill(ctypes.addressof(table) + 64, -1, 1)  # row -1 would be the 32 bytes before the start
    fill(ctypes.addressof(table), 0, -2)
    assert list(table) == [1.0] * 16

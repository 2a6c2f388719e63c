"""The host's Python bridge inside a Python process: a plug-in loaded through ctypes runs its
Python commands on this very interpreter (no second interpreter comes in)."""
import ctypes
import os
import pathlib
import sys

import pytest

BUILD_DIR = pathlib.Path(os.environ.get("TENDRIX_BUILD_DIR", pathlib.Path(__file__).resolve().parents[2] / "build"))
TEST_PLUGIN = BUILD_DIR / "tests" / "host" / "testplugin" / "hosttestplugin.so"


@pytest.fixture(scope="module", params=["CDLL", "PyDLL"])
def evaluate(request):
    """hostTestEvaluatePython through a CDLL (interpreter lock released during the call) and
    a PyDLL (lock held)."""
    assert TEST_PLUGIN.exists(), f"{TEST_PLUGIN} missing: build the project first"
    library = getattr(ctypes, request.param)(str(TEST_PLUGIN))
    function = library.hostTestEvaluatePython
    function.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
    function.restype = ctypes.c_int

    def run(code):
        out = ctypes.create_string_buffer(4096)
        status = function(code.encode(), out, len(out))
        return status, out.value.decode()

    return run


def test_commands_run_on_this_interpreter(evaluate):
    assert evaluate("import sys; str(id(sys))") == (0, str(id(sys)))
    sys.hosttest_marker = "seen"
    assert evaluate("import sys; sys.hosttest_marker") == (0, "seen")
    assert evaluate("import sys; sys.hosttest_from_host = 7") == (0, "")
    assert sys.hosttest_from_host == 7


def test_exceptions_fail_and_print(evaluate, capfd):
    assert evaluate("import hosttest_no_such_module") == (1, "")
    assert "ModuleNotFoundError: No module named 'hosttest_no_such_module'" in capfd.readouterr().err
    assert evaluate("6 * 7") == (0, "42")

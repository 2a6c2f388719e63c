"""wrapper, hostyears and scriptdesk as the extension modules they ship as: only their entry
exported, their bodies the Python sources embedded, the module life cycle of an import (entered
before the body, removed again when the body fails), under this interpreter and under hostpy."""
import importlib.machinery
import os
import subprocess
import sys
import textwrap

import pytest

from conftest import BUILD_DIR, PACKAGE_DIR, SOURCE_DIR

SUFFIX = importlib.machinery.EXTENSION_SUFFIXES[0]
HOSTPY = BUILD_DIR / "host" / "hostpy"

# (extension file, its entry, the sources embedded in it)
EXTENSIONS = [
    (PACKAGE_DIR / ("wrapper" + SUFFIX), "PyInit_wrapper", ["wrapper.py"]),
    (PACKAGE_DIR / "Tendrixlib" / "hostyears" / ("hostyears" + SUFFIX), "PyInit_hostyears",
     ["Tendrixlib/hostyears/hostyears.py"]),
    (PACKAGE_DIR / "Tendrixlib" / "scriptdesk" / ("__init__" + SUFFIX), "PyInit_scriptdesk",
     ["Tendrixlib/scriptdesk/__init__.py", "Tendrixlib/scriptdesk/api.py"]),
]


@pytest.mark.parametrize("path, entry, sources", EXTENSIONS, ids=lambda v: getattr(v, "name", None))
def test_extension_exports_only_its_entry_and_carries_its_sources(path, entry, sources):
    assert path.exists(), f"{path} missing: build the project first"
    symbols = subprocess.run(["nm", "-D", "--defined-only", str(path)], check=True,
                             capture_output=True, text=True).stdout.split()
    assert [s for s in symbols if not s.startswith("0")] == ["T", entry]
    needed = subprocess.run(["objdump", "-p", str(path)], check=True, capture_output=True, text=True).stdout
    assert "libpython" not in needed
    image = path.read_bytes()
    for source in sources:
        # The very text of the source file, NUL-terminated, and no copy of it staged.
        assert (SOURCE_DIR / source).read_bytes() + b"\0" in image, source
        assert not (PACKAGE_DIR / source).exists(), source


RUNNERS = ["python3", "hostpy"]


def run(runner, code):
    """Runs `code` in a fresh process of `runner` with the staged package on its path."""
    command = [sys.executable] if runner == "python3" else [str(HOSTPY)]
    if runner == "hostpy" and not HOSTPY.exists():
        pytest.fail(f"{HOSTPY} missing: build the project first")
    env = dict(os.environ, PYTHONPATH=str(PACKAGE_DIR))
    result = subprocess.run(command + ["-c", textwrap.dedent(code)], env=env, capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout


@pytest.mark.parametrize("runner", RUNNERS)
def test_wrapper_and_hostyears_import_as_extensions(runner):
    out = run(runner, f"""
        import ctypes, importlib, sys
        loads = []
        real_load = ctypes.cdll.LoadLibrary
        ctypes.cdll.LoadLibrary = lambda path: loads.append(path) or real_load(path)

        import wrapper
        assert wrapper.__doc__ is None
        assert wrapper.__file__.endswith({SUFFIX!r}), wrapper.__file__
        assert sys.modules["wrapper"] is wrapper and wrapper.__name__ == "wrapper"
        import wrapper as again
        assert importlib.reload(wrapper) is again is wrapper
        assert loads == [wrapper.sharedLibraryPath], loads

        import Tendrixlib.hostyears.hostyears as hostyears
        assert sys.modules["Tendrixlib.hostyears.hostyears"] is hostyears
        assert hostyears.__name__ == "Tendrixlib.hostyears.hostyears" and hostyears.__doc__ is None
        assert hostyears.division.compiler_flag and hostyears.__file__.endswith({SUFFIX!r})
        assert wrapper.libraryFilenameVersionString is hostyears.libraryFilenameVersionString
        print("ok")
        """)
    assert out == "ok\n"


@pytest.mark.parametrize("runner", RUNNERS)
def test_failed_wrapper_import_leaves_no_module_behind(runner, tmp_path):
    missing = tmp_path / "tendrix2022.so"
    out = run(runner, f"""
        import sys
        import Tendrixlib.extensions
        from Tendrixlib.scripts.exceptions import TendrixUnsupportedMayaVersionError
        Tendrixlib.extensions.__file__ = {str(tmp_path / "__init__.py")!r}
        for attempt in range(2):
            try:
                import wrapper
            except TendrixUnsupportedMayaVersionError as error:
                print(error)
            else:
                raise AssertionError("imported without its library")
            assert "wrapper" not in sys.modules
        """)
    version_error = "This module does not support this version of maya: 2022"
    assert out == f"Missing file: {missing}\n{version_error}\n" * 2


@pytest.mark.parametrize("runner", RUNNERS)
def test_failed_scriptdesk_import_removes_the_package_and_its_module(runner):
    out = run(runner, """
        import sys
        sys.modules["Tendrixlib.scripts.binding"] = None  # the api body's imports fail
        for attempt in range(2):
            try:
                import Tendrixlib.scriptdesk
            except ImportError:
                print("refused")
            else:
                raise AssertionError("imported without its modules")
            assert "Tendrixlib.scriptdesk" not in sys.modules
            assert "Tendrixlib.scriptdesk.api" not in sys.modules
        """)
    assert out == "refused\n" * 2


SCRIPTDESK_NAMES = [
    "createJointSocketAndJoint", "createJointInChain", "deleteJointInChain", "createBoneCV",
    "deleteBoneCV", "duplicateJointChain", "createDeformFieldConstraint", "createSplineConstraint",
    "createIKSystem", "deleteIKSystem", "createAimHandle", "deleteAimHandle", "createOrient",
    "deleteOrient", "bindMeshToDeformer", "resetBind", "addInfluencesToDeformer",
    "removeInfluencesFromDeformer", "getWeightsUsingInfluenceIndices", "getWeightsUsingInfluenceNames",
    "setWeights", "copyWeights", "mirrorWeights", "pruneSmallWeights", "weightHammer",
]


@pytest.mark.parametrize("runner", RUNNERS)
def test_scriptdesk_is_the_package_carrying_its_api(runner):
    out = run(runner, f"""
        import sys
        import Tendrixlib.scriptdesk as scriptdesk
        api = sys.modules["Tendrixlib.scriptdesk.api"]
        assert scriptdesk.api is api and sys.modules["Tendrixlib.scriptdesk"] is scriptdesk
        assert scriptdesk.__path__ and scriptdesk.__file__.endswith({SUFFIX!r})
        for name in {SCRIPTDESK_NAMES!r}:
            assert getattr(scriptdesk, name) is getattr(api, name), name
            assert callable(getattr(api, name)) and getattr(api, name).__doc__, name
        # The package carries the public functions and nothing else of its own.
        print(sorted(n for n in vars(scriptdesk) if not n.startswith("_")))
        """)
    assert out == str(sorted(SCRIPTDESK_NAMES + ["absolute_import", "api"])) + "\n"

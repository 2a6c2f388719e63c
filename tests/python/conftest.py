"""Shared fixtures: the staged Tendrixlib package and the library in its extensions directory."""
import ctypes
import os
import pathlib
import sys

import pytest

BUILD_DIR = pathlib.Path(os.environ.get("TENDRIX_BUILD_DIR", pathlib.Path(__file__).resolve().parents[2] / "build"))
PACKAGE_DIR = BUILD_DIR / "python"
EXTENSIONS_DIR = PACKAGE_DIR / "Tendrixlib" / "extensions"
SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2] / "python"

# The staged package with the host's Python face (maya, pymel) beside it, as the host's
# interpreter sees them.
if str(PACKAGE_DIR) not in sys.path:
    sys.path.insert(0, str(PACKAGE_DIR))


@pytest.fixture(scope="session")
def extensions_dir():
    return EXTENSIONS_DIR


@pytest.fixture(scope="session")
def lib():
    """The C-ABI library loaded the way the Python side loads it: by file name from the
    directory of Tendrixlib.extensions."""
    path = EXTENSIONS_DIR / "tendrix2022.so"
    assert path.exists(), f"{path} missing: build the project first"
    return ctypes.CDLL(str(path))


@pytest.fixture
def scene():
    """A host session of its own, started afresh, its messages kept quiet (test files with a
    scene of their own override it)."""
    import maya.standalone
    from maya import _host

    maya.standalone.initialize()
    _host.session_stop()
    _host.session_start()
    _host.set_echo_messages(False)

"""Importing wrapper: the library file named for the running host version and the platform,
found beside Tendrixlib.extensions, refused with its messages, and loaded once."""
import ctypes
import importlib
import os
import platform
import sys
import types

import maya.cmds
import pymel.core
import pytest

import Tendrixlib.extensions
import wrapper
from conftest import SOURCE_DIR
from Tendrixlib.scripts.exceptions import TendrixUnsupportedMayaVersionError, TendrixUnsupportedPlatformError

REAL_LIBRARY = os.path.realpath(wrapper.sharedLibraryPath)
# The body wrapper was built from; test_extension_modules checks that the extension carries
# exactly this text, so running it afresh runs the shipped body.
WRAPPER_SOURCE = SOURCE_DIR / "wrapper.py"


@pytest.fixture
def body(monkeypatch, tmp_path):
    """Runs the module body afresh as on `system`, with the extensions directory at tmp_path
    holding the given library file names (links to the real library); records the loads."""
    loads = []
    real_load = ctypes.cdll.LoadLibrary

    def load(path):
        loads.append(path)
        return real_load(path)

    monkeypatch.setattr(ctypes.cdll, "LoadLibrary", load)
    monkeypatch.setattr(Tendrixlib.extensions, "__file__", str(tmp_path / "__init__.py"))

    def run(system, files=()):
        monkeypatch.setattr(platform, "system", lambda: system)
        for name in files:
            (tmp_path / name).symlink_to(REAL_LIBRARY)
        module = types.ModuleType("wrapper_afresh")
        module.__file__ = str(WRAPPER_SOURCE)
        exec(compile(WRAPPER_SOURCE.read_text(), str(WRAPPER_SOURCE), "exec"), module.__dict__)
        return module

    run.loads = loads
    run.directory = str(tmp_path)
    return run


@pytest.mark.parametrize(
    "system, api_version, file_name",
    [
        ("Linux", 20220000, "tendrix2022.so"),
        ("Darwin", 20220000, "tendrix2022.dylib"),
        ("Windows", 20220000, "tendrix2022.dll"),
        ("Linux", 201650, "tendrix2016.5.so"),
    ],
)
def test_library_named_for_host_and_platform(body, monkeypatch, system, api_version, file_name):
    monkeypatch.setattr(maya.cmds, "API_VERSION", api_version)
    monkeypatch.setenv("PATH", "/usr/bin")
    module = body(system, [file_name])
    path = os.path.join(body.directory, file_name)
    assert module.extensionsModulePath == body.directory
    assert module.sharedLibraryPath == path
    assert body.loads == [path]
    assert isinstance(module.riglib, ctypes.CDLL) and module.riglib._name == path
    expected_path = body.directory + ";/usr/bin" if system == "Windows" else "/usr/bin"
    assert os.environ["PATH"] == expected_path


@pytest.mark.parametrize(
    "before, prepended",
    [
        ("C:\\a;{d};C:\\b", False),
        ("{d}", False),
        ("{D}", True),  # no case folding
        ("{d}\\", True),  # nor trailing separators
        ("C:\\a", True),
        ("", True),
    ],
)
def test_windows_path_holds_the_extensions_directory_once(body, monkeypatch, before, prepended):
    d = body.directory
    before = before.format(d=d, D=d.upper())
    monkeypatch.setenv("PATH", before)
    body("Windows", ["tendrix2022.dll"])
    assert os.environ["PATH"] == (d + ";" + before if prepended else before)


def test_windows_without_path_fails(body, monkeypatch):
    monkeypatch.delenv("PATH", raising=False)
    with pytest.raises(KeyError):
        body("Windows", ["tendrix2022.dll"])
    assert body.loads == []


def test_unsupported_platform_is_refused_before_the_file_is_looked_for(body, capsys):
    with pytest.raises(TendrixUnsupportedPlatformError) as error:
        body("Plan9")
    assert str(error.value) == "This module requires Windows, Mac OS X, or Linux."
    assert capsys.readouterr().out == ""
    assert body.loads == []


@pytest.mark.parametrize("system, extension", [("Linux", ".so"), ("Windows", ".dll")])
def test_missing_library_names_the_file_and_the_host_version(body, monkeypatch, capsys, system, extension):
    monkeypatch.setenv("PATH", "C:\\a")
    monkeypatch.setattr(maya.cmds, "VERSION", "2022.1")
    with pytest.raises(TendrixUnsupportedMayaVersionError) as error:
        body(system, ["tendrix2023" + extension])  # a library for another host version
    path = os.path.join(body.directory, "tendrix2022" + extension)
    assert capsys.readouterr().out == "Missing file: " + path + "\n"
    assert str(error.value) == "This module does not support this version of maya: 2022.1"
    assert os.environ["PATH"] == "C:\\a"
    assert body.loads == []


def test_a_failing_version_query_takes_the_place_of_the_version_error(body, monkeypatch):
    def broken(**flags):
        raise RuntimeError("no host")

    monkeypatch.setattr(pymel.core, "about", broken)
    with pytest.raises(RuntimeError, match="no host"):
        body("Linux")


def test_module_face_after_import(extensions_dir):
    assert wrapper.__doc__ is None
    assert wrapper.extensionsModulePath == str(extensions_dir)
    assert wrapper.sharedLibraryPath == str(extensions_dir / "tendrix2022.so")
    assert isinstance(wrapper.riglib, ctypes.CDLL)
    assert (wrapper.TENDRIX_NO_ERROR, wrapper.HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR) == (0, 35)
    assert wrapper.NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR == 36
    assert wrapper.absolute_import.compiler_flag is not None and wrapper.print_function.compiler_flag
    assert wrapper.extensions is Tendrixlib.extensions and wrapper.pa is pymel.core
    assert wrapper.cdll is ctypes.cdll and wrapper.c_void_p is ctypes.c_void_p
    from Tendrixlib.tendrixsix import moves

    assert wrapper.range is moves.range
    for name in ("MPoint", "MVector", "MTransformationMatrix", "MSpace", "MMatrix", "axesToFrame",
                 "scaleFromMatrix", "frange", "setMMatrixCell", "inspect", "os", "platform",
                 "libraryFilenameVersionString", "TendrixUnsupportedMayaVersionError",
                 "TendrixUnsupportedPlatformError"):
        assert hasattr(wrapper, name), name
    # A later import is the same module: the body does not run again.
    assert importlib.import_module("wrapper") is wrapper is sys.modules["wrapper"]

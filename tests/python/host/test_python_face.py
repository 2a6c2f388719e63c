"""The host's Python face: the checks of face_checks.py in this Python process
(maya.standalone) and, unchanged, inside the hostpy runner; and how processes end."""
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

import face_checks

BUILD_DIR = pathlib.Path(os.environ.get("TENDRIX_BUILD_DIR", pathlib.Path(__file__).resolve().parents[3] / "build"))
RUNNER = BUILD_DIR / "host" / "hostpy"
STAGED = BUILD_DIR / "python"


def child_environment():
    environment = dict(os.environ)
    environment["PYTHONPATH"] = str(STAGED)
    environment.pop("MAYA_PLUG_IN_PATH", None)
    return environment


@pytest.mark.parametrize("check", face_checks.CHECKS, ids=lambda c: c.__name__[len("check_"):])
def test_in_python(check):
    check()


def test_same_checks_in_the_runner():
    assert RUNNER.exists(), f"{RUNNER} missing: build the project first"
    done = subprocess.run([str(RUNNER), face_checks.__file__], env=child_environment(),
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    ran = [line.split()[1] for line in done.stdout.splitlines() if line.startswith("ok ")]
    assert ran == [c.__name__ for c in face_checks.CHECKS]


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=child_environment(),
                          capture_output=True, text=True, timeout=120)


def test_calls_before_initialize_raise_a_clear_error():
    done = run_python("""
        from maya import cmds
        import maya.api.OpenMaya as om2
        for call in (lambda: cmds.createNode("transform"), lambda: om2.MSelectionList().add("persp")):
            try:
                call()
            except RuntimeError as error:
                print(error)
    """)
    assert done.returncode == 0, done.stderr
    assert done.stdout.count("maya.standalone.initialize()") == 2, done.stdout


def test_process_ends_cleanly_without_uninitialize():
    done = run_python("""
        import maya.standalone
        maya.standalone.initialize()
        from maya import cmds
        cmds.loadPlugin("Tendrix")
        socket = cmds.createNode("TendrixJointSocket")
        cmds.createNode("TendrixJoint", p=socket)
        cmds.setAttr(socket + ".translateX", 2)
        print("done")
    """)
    assert (done.returncode, done.stdout.strip()) == (0, "done"), done.stderr


def test_initialize_and_uninitialize_again():
    done = run_python("""
        import maya.standalone
        from maya import cmds
        for round in range(2):
            maya.standalone.initialize()
            maya.standalone.initialize()
            cmds.createNode("transform", n="t")
            maya.standalone.uninitialize()
            try:
                cmds.ls()
            except RuntimeError:
                print("stopped")
    """)
    assert (done.returncode, done.stdout.split()) == (0, ["stopped", "stopped"]), done.stderr

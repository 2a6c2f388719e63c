"""An interactive session from Python: hostpy --interactive (which finds the host's Python face
without PYTHONPATH) and maya.standalone.initialize(mode="interactive") give a host with a
viewport, so a playblast shows the Tendrix joint as the UI draws it; a library session does
not draw it. Pictures are checked by colours where the joint projects."""
import os
import pathlib
import struct
import subprocess
import sys
import textwrap
import zlib

import pytest

BUILD_DIR = pathlib.Path(os.environ.get("TENDRIX_BUILD_DIR", pathlib.Path(__file__).resolve().parents[3] / "build"))
RUNNER = BUILD_DIR / "host" / "hostpy"
STAGED = BUILD_DIR / "python"

# The front camera shows 30 units across a 120 x 80 picture: 4 pixels a unit, the origin in the
# middle. The joint sits at (2, -1, 0) with a radius of 2.
WIDTH, HEIGHT, PIXELS_PER_UNIT = 120, 80, 4
JOINT = (2.0, -1.0)
RADIUS = 2.0
CENTRE = (WIDTH // 2 + int(JOINT[0] * PIXELS_PER_UNIT), HEIGHT // 2 - int(JOINT[1] * PIXELS_PER_UNIT))

SCRIPT = textwrap.dedent("""
    import sys
    import maya.standalone
    from maya import cmds

    mode = sys.argv[2]
    maya.standalone.initialize(mode=None if mode == "none" else mode)
    cmds.loadPlugin("Tendrix")
    import Tendrixlib.scriptdesk as td
    socket, joint = td.createJointSocketAndJoint(translation=(%r, %r, 0))
    cmds.setAttr(cmds.listRelatives(str(joint), shapes=True)[0] + ".radius", %r)
    # Something else far away, so that a frame without the joint still has something to draw.
    cmds.polyPlane(name="far", width=1, height=1, axis=(0, 0, 1))
    cmds.setAttr("far.translate", -14, 9, 0)
    cmds.playblast(camera="front", format="image", compression="png", viewer=False, widthHeight=(%d, %d),
                   completeFilename=sys.argv[1])
""") % (JOINT[0], JOINT[1], RADIUS, WIDTH, HEIGHT)


def read_png(path):
    """The rows of (r, g, b) of an 8-bit RGB or RGBA PNG, as the host's writer makes them."""
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, packed = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            packed += body
        pos += 12 + length
    raw, stride = zlib.decompress(packed), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = previous[i], previous[i - channels] if i >= channels else 0
            guess = {0: 0, 1: a, 2: b, 3: (a + b) // 2}.get(kind)
            if guess is None:  # Paeth: the neighbour nearest to a + b - c
                guess = min((a, b, c), key=lambda v: abs(a + b - c - v))
            line[i] = (line[i] + guess) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def is_background(c):
    return all(abs(v - 161) <= 2 for v in c)  # the 0.63 grey


def is_red(c):
    return c[0] > 120 and c[0] > c[1] + 60 and c[0] > c[2] + 60


def is_dormant_blue(c):
    return c[2] > 80 and c[0] < 40 and c[1] < 40  # the dormant wireframe (0, 0, 0.4)


def runner_environment():
    environment = dict(os.environ)
    environment.pop("PYTHONPATH", None)
    environment.pop("MAYA_PLUG_IN_PATH", None)
    return environment


def python_environment():
    environment = runner_environment()
    environment["PYTHONPATH"] = str(STAGED)
    return environment


LAUNCHES = [
    # (how the script runs, the mode it asks maya.standalone for, whether the joint draws)
    ([str(RUNNER), "--interactive"], "none", True),
    ([str(RUNNER), "--interactive"], "interactive", True),
    ([sys.executable], "interactive", True),
    ([str(RUNNER)], "none", False),
    ([sys.executable], "library", False),
]


@pytest.mark.parametrize("launcher, mode, drawn", LAUNCHES,
                         ids=["hostpy-interactive", "hostpy-interactive-asked", "standalone-interactive",
                              "hostpy-library", "standalone-library"])
def test_a_python_playblast_shows_the_joint_in_an_interactive_session(tmp_path, launcher, mode, drawn):
    assert RUNNER.exists(), f"{RUNNER} missing: build the project first"
    script, picture = tmp_path / "blast.py", tmp_path / "joint.png"
    script.write_text(SCRIPT)
    environment = runner_environment() if launcher[0] == str(RUNNER) else python_environment()
    done = subprocess.run(launcher + [str(script), str(picture), mode], env=environment, capture_output=True,
                          text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    rows = read_png(picture)
    assert (len(rows[0]), len(rows)) == (WIDTH, HEIGHT)
    x, y = CENTRE
    near = int(RADIUS * PIXELS_PER_UNIT) + 2
    blue = [(px, py) for py in range(HEIGHT) for px in range(WIDTH) if is_dormant_blue(rows[py][px])]
    if drawn:
        # Its centre in the joint's own red, its wire sphere in the dormant wireframe colour
        # around it, and nothing of it far away.
        assert is_red(rows[y][x]), rows[y][x]
        assert len(blue) >= 8 and all(abs(px - x) <= near and abs(py - y) <= near for px, py in blue), blue
    else:
        assert is_background(rows[y][x]) and not blue, rows[y][x]


def test_a_mode_other_than_the_running_sessions_is_refused():
    done = subprocess.run([str(RUNNER), "-c", "import maya.standalone; maya.standalone.initialize(mode='interactive')"],
                          env=runner_environment(), capture_output=True, text=True, timeout=120)
    assert done.returncode == 1 and "RuntimeError: the host session already runs in library mode" in done.stderr, \
        done.stderr

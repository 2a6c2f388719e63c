"""The scripting API from two threads: one thread sets weights while another poses the rig and
reads the deformed mesh; both run to the end and the last weights written are the ones kept."""
import threading
import time

import pytest

from api_scene import pair, scene, weightsOf  # noqa: F401 (fixtures)

SECONDS = 0.3


def test_setting_weights_while_another_thread_poses(pair):
    import pymel.core as pm
    import Tendrixlib.scriptdesk.api as api
    from Tendrixlib.scripts import TendrixScriptUtils

    cmds = pair
    mesh = pm.PyNode("bodyShape")
    count = len(weightsOf("body"))
    failures = []
    written = []
    end = time.monotonic() + SECONDS

    def paint():
        try:
            step = 0
            while time.monotonic() < end:
                left = 0.1 + 0.8 * (step % 5) / 4.0
                api.setWeights("body", dict((v, {0: left, 1: 1.0 - left}) for v in range(count)))
                written[:] = [left]
                step += 1
        except Exception as error:  # reported below
            failures.append("paint: %r" % (error,))

    def pose():
        try:
            step = 0
            while time.monotonic() < end:
                cmds.setAttr("left_arm.rotateX", 10.0 * (step % 9))
                assert len(TendrixScriptUtils.meshWorldPoints(mesh)) == count
                step += 1
        except Exception as error:  # reported below
            failures.append("pose: %r" % (error,))

    threads = [threading.Thread(target=paint), threading.Thread(target=pose)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    assert written
    for v, row in weightsOf("body").items():
        assert row == pytest.approx({0: written[0], 1: 1.0 - written[0]}), v

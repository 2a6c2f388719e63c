"""Host nodes that rig scripts build with, from PyMEL: the matrixNodes plug-in's
multMatrix -> decomposeMatrix network driving a rotate, orient and aim constraints following
their targets, and the host's own plug-in folder searched after MAYA_PLUG_IN_PATH."""
import os

import maya.api.OpenMaya as om2
import maya.standalone
import pytest
from maya import _host

import pymel.core as pm
from pymel.core import dt


def new_scene():
    maya.standalone.initialize()
    _host.session_stop()
    _host.session_start()
    _host.set_echo_messages(False)


@pytest.fixture
def scene():
    new_scene()
    pm.loadPlugin("matrixNodes")


def rotation(node):
    return node.getRotation().asMatrix()


def test_mult_matrix_into_decompose_matrix_drives_a_rotate(scene):
    child, parent, follower = (pm.createNode("transform", n=name) for name in ("child", "parent", "follower"))
    mult = pm.createNode("multMatrix")
    decompose = pm.createNode("decomposeMatrix")
    child.matrix >> mult.matrixIn[0]
    parent.matrix >> mult.matrixIn[1]
    mult.matrixSum >> decompose.inputMatrix
    decompose.outputRotate >> follower.rotate
    for child_angles, parent_angles in (((0, 0, 30), (0, 45, 0)), ((10, 20, 30), (20, -10, 5))):
        child.r.set(child_angles)
        parent.r.set(parent_angles)
        assert rotation(follower).isEquivalent(rotation(child) * rotation(parent), 1e-9)


def test_orient_constraint_follows_its_weighted_targets(scene):
    a, b, driven = (pm.createNode("transform", n=name) for name in ("a", "b", "driven"))
    constraint = pm.orientConstraint(a, b, driven)
    assert constraint.nodeType() == "orientConstraint"
    a.r.set((0, 0, 90))
    b.r.set((0, 0, 0))
    assert driven.r.get().isEquivalent(dt.Vector(0, 0, 45), 1e-6)
    pm.orientConstraint(b, driven, e=True, w=0.0)
    assert driven.r.get().isEquivalent(dt.Vector(0, 0, 90), 1e-6)


def test_aim_constraint_follows_its_target(scene):
    goal, eye = pm.createNode("transform", n="goal"), pm.createNode("transform", n="eye")
    goal.t.set((0, 0, 5))
    pm.aimConstraint(goal, eye, aimVector=(0, 0, 1), upVector=(1, 0, 0), worldUpVector=(1, 0, 0))
    for position in ((0, 0, 5), (3, 4, 0), (-2, 0, -2)):
        goal.t.set(position)
        aim = om2.MVector(0, 0, 1) * om2.MMatrix(eye.getMatrix(worldSpace=True).tolist())
        assert aim.normal().isEquivalent(om2.MVector(*position).normal(), 1e-6)


@pytest.fixture
def plug_in_variables():
    """Sets or unsets the plug-in path variables for a test; afterwards they are as before and
    a new session reads them, so later tests find their plug-ins as usual."""
    names = ("MAYA_PLUG_IN_PATH", "TENDRIX_HIDE_HOST_PLUGINS")
    saved = {name: os.environ.get(name) for name in names}

    def use(**values):
        for name, value in values.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        new_scene()  # the search path is read when the session starts

    yield use
    for name, value in saved.items():
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value
    new_scene()


@pytest.mark.parametrize("variable", ["anotherFolder", "", None], ids=["anotherFolder", "empty", "unset"])
def test_the_hosts_own_plug_ins_are_found_whatever_the_search_path_holds(plug_in_variables, tmp_path, variable):
    plug_in_variables(MAYA_PLUG_IN_PATH=str(tmp_path) if variable == "anotherFolder" else variable)
    pm.loadPlugin("matrixNodes")
    assert pm.pluginInfo("matrixNodes", q=True, loaded=True)
    assert pm.createNode("multMatrix").type() == "multMatrix"


def test_a_host_with_its_own_folder_hidden_cannot_load_them(plug_in_variables, tmp_path):
    plug_in_variables(MAYA_PLUG_IN_PATH=str(tmp_path), TENDRIX_HIDE_HOST_PLUGINS="1")
    with pytest.raises(RuntimeError, match="Plug-in not found: matrixNodes"):
        pm.loadPlugin("matrixNodes")
    assert not pm.pluginInfo("matrixNodes", q=True, loaded=True)

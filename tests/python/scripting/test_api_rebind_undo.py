"""Edits that rebind a posed, bound chain, undone and redone: undo gives back the scene of a
twin rig that was never edited, and redo the edited scene, each within 1e-9. The bind pose is
written so that undo records it, not pulled through connections made for one evaluation."""
import pytest

from api_rig import api
from scripting_scene import scene  # noqa: F401 (the fixture)

TOLERANCE = 1e-9


def _rig(name):
    """A posed three-joint chain with a cylinder bound to it: the elbow bent out of plane and
    the socket turned after binding."""
    from maya import cmds
    sd = api()
    socket, j0 = sd.createJointSocketAndJoint(translation=(1, 0, 0), jointSocketName=name)
    j1, b0 = sd.createJointInChain(j0, 4.5)
    j2, b1 = sd.createJointInChain(j1, 4.5)
    mesh = cmds.polyCylinder(name=name + "Mesh", radius=0.6, height=9, subdivisionsX=12, subdivisionsY=30,
                             axis=(1, 0, 0))[0]
    cmds.setAttr(mesh + ".translate", 4.5, 0, 0)
    sd.bindMeshToDeformer(mesh, [socket])
    b0.nextJointOrient.set((0, 20, 50))
    socket.rotate.set((10, 0, 0))
    return {"socket": socket, "joints": (j0, j1, j2), "bones": (b0, b1), "mesh": mesh}


def _points(mesh):
    from maya import cmds
    import maya.api.OpenMaya as om2
    shape = cmds.listRelatives(mesh, shapes=True, noIntermediate=True, path=True)[0]
    path = om2.MSelectionList().add(shape).getDagPath(0)
    return [tuple(p) for p in om2.MFnMesh(path).getPoints(om2.MSpace.kWorld)]


def _bindSplineValues(rig):
    """The bind spline's socket matrix and every CV's values, as the bind field reads them."""
    from maya import cmds
    from Tendrixlib.scripts import fields
    bind = str(fields.bindSpline(rig["socket"], create=False))
    values = [cmds.getAttr(bind + ".jointSocketWorldMatrix")]
    for index in cmds.getAttr(bind + ".cvs", multiIndices=True) or []:
        values.append(cmds.getAttr("%s.cvs[%d].cvMatrix" % (bind, index)))
        values.append([cmds.getAttr("%s.cvs[%d].%s" % (bind, index, child))
                       for child in ("cvRadius", "cvTwist", "cvBulge", "cvAxis", "cvIsJoint")])
    return values


def _flat(values):
    for value in values:
        if isinstance(value, (list, tuple)):
            for item in _flat(value):
                yield item
        else:
            yield float(value)


def _assertClose(actual, expected, what):
    actual, expected = list(_flat(actual)), list(_flat(expected))
    assert len(actual) == len(expected), what
    worst = max([abs(a - b) for a, b in zip(actual, expected)] or [0.0])
    assert worst <= TOLERANCE, "%s: %g apart" % (what, worst)


EDITS = [
    ("resetBind", lambda rig: api().resetBind(rig["socket"])),
    ("createJointInChain at the end", lambda rig: api().createJointInChain(rig["joints"][2], 3)),
    ("createJointInChain in the middle", lambda rig: api().createJointInChain(rig["joints"][1], 2)),
    ("deleteJointInChain in the middle", lambda rig: api().deleteJointInChain(rig["joints"][1])),
    ("deleteJointInChain at the end", lambda rig: api().deleteJointInChain(rig["joints"][2])),
]


@pytest.mark.parametrize("edit", [e[1] for e in EDITS], ids=[e[0] for e in EDITS])
def test_a_rebinding_edit_undone_equals_an_untouched_twin_and_redone_equals_the_edit(scene, edit):
    cmds = scene
    twin, rig = _rig("twin"), _rig("edited")
    untouched = _points(twin["mesh"]), _bindSplineValues(twin)
    _assertClose(_points(rig["mesh"]), untouched[0], "the rigs before the edit")

    edit(rig)
    edited = _points(rig["mesh"]), _bindSplineValues(rig)
    cmds.undo()
    _assertClose(_points(rig["mesh"]), untouched[0], "the mesh after undo")
    _assertClose(_bindSplineValues(rig), untouched[1], "the bind spline after undo")
    cmds.redo()
    _assertClose(_points(rig["mesh"]), edited[0], "the mesh after redo")
    _assertClose(_bindSplineValues(rig), edited[1], "the bind spline after redo")

"""The scripting API's frame: the plug-in-loaded check and the turning of node arguments (names,
PyMEL nodes, API 1 and API 2 objects, DAG or not) into PyMEL nodes, with their refusals."""
import pytest

from api_rig import NODE_FORMS, Arm, api, asMObject1, asMObject2, sceneNodes
from api_rig import scene  # noqa: F401 (the fixture)

NOT_LOADED = "Tendrix plugin is not loaded"
UNSUPPORTED = "Expected string, PyNode, or MObject, got %s"
FAILED_MOBJECT = "Failed to convert MObject to PyNode"

# Every public function that checks for the plug-in, called with node arguments that name an
# ordinary transform ("t"). The aim and orient functions turn their node arguments into nodes
# before the check, so for them a value that is no node is refused first.
CHECKED_CALLS = [
    ("createJointSocketAndJoint", (), {}),
    ("createJointInChain", ("t",), {}),
    ("deleteJointInChain", ("t",), {}),
    ("duplicateJointChain", ("t",), {}),
    ("createDeformFieldConstraint", ("t", "t"), {}),
    ("createSplineConstraint", ("t", "t"), {}),
    ("createIKSystem", ("t", "t", "t"), {}),
    ("deleteIKSystem", ("t",), {}),
    ("createAimHandle", ("t",), {}),
    ("deleteAimHandle", ("t",), {}),
    ("createOrient", ("t", "t"), {}),
    ("deleteOrient", ("t",), {}),
    ("bindMeshToDeformer", ("t", ["t"]), {}),
    ("resetBind", ("t",), {}),
    ("addInfluencesToDeformer", ("t", ["t"]), {}),
    ("removeInfluencesFromDeformer", ("t", ["t"]), {}),
    ("setWeights", ("t", {0: {0: 1.0}}), {}),
    ("copyWeights", ("t", "t"), {}),
    ("mirrorWeights", ("t",), {}),
    ("pruneSmallWeights", ("t",), {}),
    ("weightHammer", ("t", [0]), {}),
]

# Given a value that is no node while the plug-in is unloaded: which error comes first.
NOT_A_NODE_FIRST = [
    ("createJointInChain", (None,), "TendrixPluginNotLoadedError", NOT_LOADED),
    ("createIKSystem", (None, None, None), "TendrixPluginNotLoadedError", NOT_LOADED),
    ("deleteIKSystem", (None,), "TendrixPluginNotLoadedError", NOT_LOADED),
    ("createAimHandle", (None,), "TendrixBadArgumentsError", UNSUPPORTED % "NoneType"),
    ("deleteAimHandle", (3,), "TendrixBadArgumentsError", UNSUPPORTED % "int"),
    ("createOrient", ("t", 2.5), "TendrixBadArgumentsError", UNSUPPORTED % "float"),
    ("deleteOrient", (None,), "TendrixBadArgumentsError", UNSUPPORTED % "NoneType"),
]

# The functions without the check run their bodies and raise what those raise.
UNCHECKED_CALLS = [
    ("createBoneCV", ("t",), "TendrixBadArgumentsError", "t is not a Tendrix joint or bone CV"),
    ("deleteBoneCV", ("t",), "TendrixBadArgumentsError", "t is not a Tendrix bone CV"),
    ("getWeightsUsingInfluenceIndices", ("t",), "TendrixBadArgumentsError", None),
    ("getWeightsUsingInfluenceNames", ("t",), "TendrixBadArgumentsError", None),
]


@pytest.fixture
def unloaded(scene):
    """A scene without the plug-in and with one transform, "t"."""
    scene.unloadPlugin("Tendrix")
    scene.createNode("transform", name="t")
    yield scene
    scene.loadPlugin("Tendrix")


def _refused(call, args, kwargs, errorName, message):
    from Tendrixlib.scripts import exceptions
    before = sceneNodes()
    with pytest.raises(getattr(exceptions, errorName)) as caught:
        getattr(api(), call)(*args, **kwargs)
    if message is not None:
        assert str(caught.value) == message
    assert sceneNodes() == before


@pytest.mark.parametrize("call, args, kwargs", CHECKED_CALLS, ids=[c[0] for c in CHECKED_CALLS])
def test_checked_functions_refuse_while_the_plugin_is_unloaded(unloaded, call, args, kwargs):
    _refused(call, args, kwargs, "TendrixPluginNotLoadedError", NOT_LOADED)


@pytest.mark.parametrize("call, args, errorName, message", NOT_A_NODE_FIRST + UNCHECKED_CALLS,
                         ids=[c[0] + "-" + c[2] for c in NOT_A_NODE_FIRST + UNCHECKED_CALLS])
def test_what_comes_first_without_the_plugin(unloaded, call, args, errorName, message):
    _refused(call, args, {}, errorName, message)


def test_the_check_follows_the_plugin_between_calls(scene):
    from Tendrixlib.scripts.exceptions import TendrixPluginNotLoadedError
    sd = api()
    scene.unloadPlugin("Tendrix")
    with pytest.raises(TendrixPluginNotLoadedError):
        sd.createJointSocketAndJoint()
    scene.loadPlugin("Tendrix")
    socket, joint = sd.createJointSocketAndJoint()
    assert socket.exists() and joint.exists()


@pytest.fixture
def nodesOfEveryKind(scene):
    """One node of each kind the API meets: DAG transforms of a chain and plain dependency
    nodes (the chain's spline, an IK solver, a deformer)."""
    sd = api()
    arm = Arm()
    arm.b0.nextJointOrient.set((0, 0, -20))
    handle, pole, solver = sd.createIKSystem(arm.j0, arm.j1, arm.j2)
    import pymel.core as pm
    deformer = pm.createNode("TendrixDeformer")
    return {"socket": arm.socket, "joint": arm.j1, "handle": handle, "spline": arm.spline, "solver": solver,
            "deformer": deformer}


def _dagPathNode1(node):
    import maya.OpenMaya as om
    path = om.MDagPath()
    om.MDagPath.getAPathTo(asMObject1(node), path)
    return path.node()


def _dagPathNode2(node):
    import maya.api.OpenMaya as om2
    return om2.MDagPath.getAPathTo(asMObject2(node)).node()


@pytest.mark.parametrize("kind", ["socket", "joint", "handle", "spline", "solver", "deformer"])
def test_every_node_form_becomes_its_node(nodesOfEveryKind, kind):
    sd = api()
    node = nodesOfEveryKind[kind]
    forms = list(NODE_FORMS)
    if kind in ("socket", "joint", "handle"):
        forms += [_dagPathNode1, _dagPathNode2]
    for form in forms:
        converted = sd._ensurePyNode(form(node))
        assert converted == node and type(converted) is type(node), form.__name__
    assert sd._ensurePyNode(node) is node
    assert sd._ensurePyNodeOrNone(asMObject2(node)) == node


def test_public_functions_take_api2_objects_of_nodes_outside_the_dag(nodesOfEveryKind):
    """A solver, which has no DAG path, given as an API 2 object."""
    sd = api()
    solver = nodesOfEveryKind["solver"]
    handle = nodesOfEveryKind["handle"]
    sd.deleteIKSystem(asMObject2(solver))
    assert not solver.exists() and not handle.exists()


def test_node_lists_and_none(scene):
    sd = api()
    import pymel.core as pm
    for name in ("a", "b"):
        scene.createNode("transform", name=name)
    assert sd._ensurePyNodeList([]) == [] and sd._ensurePyNodeList(iter(())) == []
    # A string is an iterable of one-letter names.
    assert sd._ensurePyNodeList("ab") == [pm.PyNode("a"), pm.PyNode("b")]
    assert sd._ensurePyNodeList(n for n in ("b", asMObject2(pm.PyNode("a")))) == [pm.PyNode("b"), pm.PyNode("a")]
    assert sd._ensurePyNodeOrNone(None) is None
    with pytest.raises(TypeError):
        sd._ensurePyNodeList(5)


def _deletedPyNode():
    import pymel.core as pm
    node = pm.createNode("transform", name="gone")
    pm.delete(node)
    return node


def _deletedMObject1():
    from maya import cmds
    cmds.createNode("transform", name="gone")
    obj = asMObject1(_named("gone"))
    cmds.delete("gone")
    return obj


def _deletedMObject2():
    from maya import cmds
    cmds.createNode("transform", name="gone")
    obj = asMObject2(_named("gone"))
    cmds.delete("gone")
    return obj


def _named(name):
    import pymel.core as pm
    return pm.PyNode(name)


def _nullMObject1():
    import maya.OpenMaya as om
    return om.MObject()


def _nullMObject2():
    import maya.api.OpenMaya as om2
    return om2.MObject()


def _dagPath1():
    import maya.OpenMaya as om
    return om.MDagPath()


REFUSED_VALUES = [
    (lambda: None, UNSUPPORTED % "NoneType"),
    (lambda: 7, UNSUPPORTED % "int"),
    (lambda: ("t",), UNSUPPORTED % "tuple"),
    (_dagPath1, UNSUPPORTED % "MDagPath"),
    (_deletedPyNode, "Expected an existing node, got a deleted Transform"),
    (_deletedMObject1, FAILED_MOBJECT),
    (_deletedMObject2, FAILED_MOBJECT),
    (_nullMObject1, FAILED_MOBJECT),
    (_nullMObject2, FAILED_MOBJECT),
]


@pytest.mark.parametrize("make, message", REFUSED_VALUES,
                         ids=["None", "int", "tuple", "MDagPath", "deletedPyNode", "deletedMObject1",
                              "deletedMObject2", "nullMObject1", "nullMObject2"])
def test_values_that_are_no_node_are_refused(scene, make, message):
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError
    sd = api()
    value = make()
    before = sceneNodes()
    with pytest.raises(TendrixBadArgumentsError) as caught:
        sd._ensurePyNode(value)
    assert str(caught.value) == message
    # Through a public function on either side of the plug-in check: the same refusal.
    for call, args in (("createJointInChain", (value,)), ("createOrient", (value, "persp"))):
        with pytest.raises(TendrixBadArgumentsError) as caught:
            getattr(sd, call)(*args)
        assert str(caught.value) == message
    assert sceneNodes() == before


@pytest.mark.parametrize("value, name", [
    (lambda arm: "%s.tx" % arm.j0, "%(j0)s.translateX"),
    (lambda arm: arm.j0.attr("translate"), "%(j0)s.translate"),
    (lambda arm: arm.j0.translateX, "%(j0)s.translateX"),
    (lambda arm: "limbShape.vtx[3]", "limbShape.vtx[3]"),
], ids=["attributeName", "attribute", "childAttribute", "vertexName"])
def test_attributes_and_components_are_no_nodes(scene, value, name):
    """A name of a joint's attribute would pass a test of the node's type and reach the
    package as an attribute."""
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError
    arm = Arm()
    scene.polyCylinder(name="limb")
    before = sceneNodes()
    message = "%s is not a node" % (name % {"j0": arm.j0.nodeName()})
    for call in (lambda v: api()._ensurePyNode(v), lambda v: api().createJointInChain(v),
                 lambda v: api().createAimHandle(v), lambda v: api().createBoneCV(v)):
        with pytest.raises(TendrixBadArgumentsError) as caught:
            call(value(arm))
        assert str(caught.value) == message
    assert sceneNodes() == before


def test_a_name_that_matches_no_node_raises_the_hosts_error(scene):
    import pymel.core as pm
    with pytest.raises(pm.MayaNodeError):
        api().createJointInChain("noSuchJoint")


@pytest.mark.parametrize("form", [asMObject1, asMObject2], ids=["api1", "api2"])
@pytest.mark.parametrize("interruption", [KeyboardInterrupt, SystemExit])
def test_conversion_lets_interrupts_through(scene, monkeypatch, form, interruption):
    import types
    import pymel.core as pm
    sd = api()
    value = form(pm.PyNode("persp"))

    def interrupt(*args):
        raise interruption()

    monkeypatch.setattr(sd, "_getOpenMaya2NodeFullPathName", interrupt)
    monkeypatch.setattr(sd, "pa", types.SimpleNamespace(PyNode=type("PyNode", (), {"__new__": interrupt})))
    with pytest.raises(interruption):
        sd._ensurePyNode(value)
    # Anything else becomes the conversion refusal.
    monkeypatch.setattr(sd, "_getOpenMaya2NodeFullPathName", lambda obj: 1 / 0)
    monkeypatch.setattr(sd, "pa", types.SimpleNamespace(PyNode=type("PyNode", (), {"__new__": lambda *a: 1 / 0})))
    from Tendrixlib.scripts.exceptions import TendrixBadArgumentsError
    with pytest.raises(TendrixBadArgumentsError) as caught:
        sd._ensurePyNode(value)
    assert str(caught.value) == FAILED_MOBJECT and isinstance(caught.value.__context__, ZeroDivisionError)

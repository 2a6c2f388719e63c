"""A small fixed rig and a fixed run of weight calls on it, whose weights after every call are
kept in weights_rig_expected.json: faster weight code must give the same floats, bit for bit.

Run as a script in a host session to write the file anew from the current code:
    TENDRIX_BUILD_DIR=build PYTHONPATH=build/python /usr/bin/python3 weights_rig.py
"""
import json
import os

EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "weights_rig_expected.json")

# Four transforms, off-centre and not quite mirror images, so that closest-influence pairings
# are not all ties; named as sides so that name pairing has partners.
INFLUENCES = [("left_upper", (1.6, 0.2, 0.0)), ("left_lower", (0.6, 0.1, 0.05)),
              ("right_lower", (-0.5, -0.1, 0.0)), ("right_upper", (-1.5, 0.15, -0.05))]


def uneven(count, influences, seed):
    """Weights that follow no symmetry: two influences per vertex, unnormalised."""
    rows = {}
    for v in range(count):
        first = (v * 7 + seed) % influences
        second = (v * 3 + seed + 1) % influences
        rows[v] = {first: 0.05 + 0.9 * ((v * 11 + seed) % 13) / 12.0}
        if second != first:
            rows[v][second] = 0.02 + 0.5 * ((v * 5 + seed) % 7) / 6.0
    return rows


def vertexCount(mesh):
    import pymel.core as pm
    return pm.PyNode(mesh).getShape().numVertices()


def build(cmds):
    """The two identical meshes "body" and "twin" along X, both bound to the four
    transforms."""
    import Tendrixlib.scriptdesk.api as api

    for name, position in INFLUENCES:
        cmds.createNode("transform", n=name)
        cmds.setAttr(name + ".translate", *position)
    for name in ("body", "twin"):
        cmds.polyCylinder(n=name, r=0.5, h=4, sx=8, sy=6, ax=(1, 0, 0))
        api.bindMeshToDeformer(name, [n for n, _ in INFLUENCES])


def steps():
    """(label, call of api and cmds) in the order they run, each on the weights the one before
    left."""
    names = [n for n, _ in INFLUENCES]

    def byName(api, cmds):
        count = vertexCount("body")
        rows = uneven(count, 4, 1)
        api.setWeights("body", dict((v, dict((names[i], w) for i, w in row.items())) for v, row in rows.items()))

    def wholeRows(api, cmds):
        count = vertexCount("twin")
        rows = uneven(count, 4, 2)
        api.setWeights("twin", dict((v, dict((i, row.get(i, 0.0)) for i in range(4))) for v, row in rows.items()))

    def held(api, cmds):
        from Tendrixlib.scripts import TendrixScriptUtils
        plug = TendrixScriptUtils.meshDeformer("body").name() + ".influences[1].influenceHeld"
        cmds.setAttr(plug, True)
        count = vertexCount("body")
        api.setWeights("body", dict((v, {(v % 3) + 1: 0.3 + 0.1 * (v % 4)}) for v in range(0, count, 2)))
        cmds.setAttr(plug, False)

    def unnormalised(api, cmds):
        api.setWeights("body", {1: {0: 0.7, 2: 0.7}, 5: {3: 2.0}}, normalize=False)

    return [
        ("setWeights by name", byName),
        ("setWeights whole rows", wholeRows),
        ("setWeights around a held influence", held),
        ("setWeights unnormalised", unnormalised),
        ("pruneSmallWeights", lambda api, cmds: api.pruneSmallWeights("body", 0.15)),
        ("mirrorWeights", lambda api, cmds: api.mirrorWeights("body")),
        ("mirrorWeights by name", lambda api, cmds: api.mirrorWeights("twin", negativeToPositive=True,
                                                                      association="equivalent_name")),
        ("copyWeights", lambda api, cmds: api.copyWeights("twin", "body", destVertices=range(0, 56, 3))),
        ("copyWeights same influence", lambda api, cmds: api.copyWeights("body", "twin",
                                                                         association="same_influence")),
        ("weightHammer", lambda api, cmds: api.weightHammer("body", [3, 10, 21, 40])),
    ]


def flat(mesh):
    """Every weight of a mesh's deformer, vertex by vertex."""
    import Tendrixlib.scriptdesk.api as api

    return [w for row in api.getWeightsUsingInfluenceIndices(mesh).values() for w in row.values()]


def run(cmds):
    """The weights of both meshes after binding and after each step: [(label, body, twin)]."""
    import Tendrixlib.scriptdesk.api as api

    build(cmds)
    results = [("bind", flat("body"), flat("twin"))]
    for label, call in steps():
        call(api, cmds)
        results.append((label, flat("body"), flat("twin")))
    return results


if __name__ == "__main__":
    import maya.standalone
    from maya import _host, cmds

    maya.standalone.initialize()
    _host.set_echo_messages(False)
    cmds.loadPlugin("Tendrix")
    with open(EXPECTED, "w") as f:
        # Floats are written in their shortest exact form and read back bit for bit.
        json.dump(run(cmds), f)
        f.write("\n")

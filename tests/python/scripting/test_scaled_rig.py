"""A rig and its mesh under a root scaled uniformly by k deform as the same rig unscaled, scaled
by k: every length of the rig, the joints' and bone CVs' radii among them, is a length in its
own node's space, so the root's scale reaches all of them alike."""
import pytest

from scripting_scene import scene  # noqa: F401 (the fixture)

# Off the origin, turned and bent, so that a radius off by any factor shows. The rest chain
# bends in one plane: bent out of it, the posed mesh carries rounding noise of up to about 1e-6
# whatever the scale (1 + 1e-7 as well), which is the deformation's own, not the scale's.
SOCKET_TRANSLATION = (1.0, 0.5, -0.25)
SOCKET_ROTATION = (10.0, -15.0, 5.0)
BONES = [(4.0, (0.0, 0.0, 15.0)), (4.0, (0.0, 0.0, -20.0)), (3.0, (0.0, 0.0, 10.0))]
JOINT_RADII = [0.5, 1.2, 0.9, 0.5]
POSE = [(0.0, 10.0, 45.0), (20.0, -30.0, -60.0), (0.0, 0.0, 25.0)]
RIDER = (4.3, 0.6, -0.1)


class Rig(object):
    """A socket below the transform root: four joints, a bone CV on the second bone, a cylinder
    (also below root) bound to the chain, and a locator below root riding the chain's spline
    near the second joint."""

    def __init__(self, cmds, name, scale):
        import Tendrixlib.scriptdesk.api as api

        self.root = cmds.createNode("transform", n=name)
        cmds.setAttr(self.root + ".scale", scale, scale, scale)
        self.socket, joint = api.createJointSocketAndJoint(SOCKET_TRANSLATION, SOCKET_ROTATION, parent=self.root)
        self.joints, self.bones = [joint], []
        for length, orient in BONES:
            joint, bone = api.createJointInChain(joint, length, orient)
            self.joints.append(joint)
            self.bones.append(bone)
        for joint, radius in zip(self.joints, JOINT_RADII):
            joint.radius.set(radius)
        boneCV = api.createBoneCV(self.joints[1])
        boneCV.radius.set(0.4)
        boneCV.translate.set((0.0, 0.3, 0.0))

        length = sum(b for b, _ in BONES)
        self.mesh = cmds.polyCylinder(n=name + "Limb", r=0.6, h=length, sx=10, sy=44, ax=(1, 0, 0))[0]
        cmds.setAttr(self.mesh + ".translateX", 0.5 * length)
        cmds.parent(self.mesh, str(self.socket), relative=True)
        cmds.parent(self.mesh, self.root)
        api.bindMeshToDeformer(self.mesh, [self.socket])

        self.rider = cmds.spaceLocator(n=name + "Rider")[0]
        cmds.parent(self.rider, str(self.socket), relative=True)
        cmds.setAttr(self.rider + ".translate", *RIDER)
        cmds.parent(self.rider, self.root)
        self.constraint = api.createSplineConstraint(self.socket, self.rider)

    def pose(self):
        for bone, orient in zip(self.bones, POSE):
            bone.nextJointOrient.set(orient)

    def points(self):
        """The mesh's points in world space, as one flat list."""
        import pymel.core as pm
        from Tendrixlib.scripts import TendrixScriptUtils
        return [c for p in TendrixScriptUtils.meshWorldPoints(pm.PyNode(self.mesh).getShape()) for c in p]

    def riderMatrix(self):
        from maya import cmds
        return cmds.xform(self.rider, query=True, worldSpace=True, matrix=True)


def scaledMatrix(m, k):
    """The world matrix m (16 values, row vectors) followed by a uniform scale k about the
    origin."""
    return [v * k for v in m[:15]] + [m[15]]


@pytest.mark.parametrize("k", [0.5, 2.0, 3.0])
def test_a_uniformly_scaled_rig_deforms_as_the_scaled_copy_of_the_rig(scene, k):
    reference = Rig(scene, "reference", 1.0)
    scaled = Rig(scene, "scaled", k)
    # Both riders found the same place on their splines, to the nearest-point search's
    # precision; from the same parameter on they must ride as scaled copies.
    parameter = reference.constraint.parameter.get()
    assert scaled.constraint.parameter.get() == pytest.approx(parameter, abs=1e-7)
    scaled.constraint.parameter.set(parameter)
    rest = reference.points()
    # At rest both are where they were bound; posed, the rounding at every joint shows.
    for state in ("rest", "posed"):
        if state == "posed":
            reference.pose()
            scaled.pose()
            assert reference.points() != pytest.approx(rest, abs=0.1)
        assert scaled.points() == pytest.approx([c * k for c in reference.points()], abs=1e-9), state
        assert scaled.riderMatrix() == pytest.approx(scaledMatrix(reference.riderMatrix(), k), abs=1e-9), state

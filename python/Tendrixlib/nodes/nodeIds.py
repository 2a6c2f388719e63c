"""Tendrix node types by name, and tests of a node's type."""
from maya import cmds

JOINT_SOCKET = "TendrixJointSocket"
JOINT = "TendrixJoint"
BONE = "TendrixBone"
BONE_CV = "TendrixBoneCV"
BONE_CV_SOCKET = "TendrixBoneCVSocket"
SPLINE = "TendrixSpline"
DEFORM_FIELD = "TendrixDeformField"
DEFORMER = "TendrixDeformer"
DEFORM_FIELD_CONSTRAINT = "TendrixDeformFieldConstraint"
SPLINE_CONSTRAINT = "TendrixSplineConstraint"
IK_SOLVER = "TendrixIKSolver"
JOINT_SHAPE = "TendrixJointShape"
BONE_SHAPE = "TendrixBoneShape"
BONE_CV_SHAPE = "TendrixBoneCVShape"
JOINT_SOCKET_SHAPE = "TendrixJointSocketShape"

# Every node type the plug-in registers that a rig script may meet.
PLUGIN_NODE_TYPES = frozenset((
    JOINT_SOCKET, JOINT, BONE, BONE_CV, BONE_CV_SOCKET, SPLINE, DEFORM_FIELD, DEFORMER,
    DEFORM_FIELD_CONSTRAINT, SPLINE_CONSTRAINT, IK_SOLVER, JOINT_SHAPE, BONE_SHAPE,
    BONE_CV_SHAPE, JOINT_SOCKET_SHAPE, "TendrixJointPose", "TendrixPose", "TendrixPoseSpace",
    "TendrixPSDeformer"))


def nodeTypeName(node):
    """The type name of a node (a PyMEL node or a name); None when no such node exists."""
    name = str(node)
    if not cmds.objExists(name):
        return None
    return cmds.nodeType(name)


def isNodeOfType(node, typeName):
    return nodeTypeName(node) == typeName


def isJointSocket(node):
    return isNodeOfType(node, JOINT_SOCKET)


def isJoint(node):
    return isNodeOfType(node, JOINT)


def isBone(node):
    return isNodeOfType(node, BONE)


def isBoneCV(node):
    return isNodeOfType(node, BONE_CV)


def isTendrixSpline(node):
    return isNodeOfType(node, SPLINE)


def isTendrixDeformer(node):
    return isNodeOfType(node, DEFORMER)


def isTendrixNode(node):
    """Whether the node is of a type the plug-in registers."""
    return nodeTypeName(node) in PLUGIN_NODE_TYPES

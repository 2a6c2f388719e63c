from __future__ import absolute_import
from .api import (createJointSocketAndJoint, createJointInChain, deleteJointInChain, createBoneCV,
                  deleteBoneCV, duplicateJointChain, createDeformFieldConstraint,
                  createSplineConstraint, createIKSystem, deleteIKSystem, createAimHandle,
                  deleteAimHandle, createOrient, deleteOrient, bindMeshToDeformer, resetBind,
                  addInfluencesToDeformer, removeInfluencesFromDeformer,
                  getWeightsUsingInfluenceIndices, getWeightsUsingInfluenceNames, setWeights,
                  copyWeights, mirrorWeights, pruneSmallWeights, weightHammer)

#pragma once
// The pose-space corrective deformer. Each element of poseSpaces brings one pose space (the
// pose space node's data, its current pose values and the world matrix of its rig frame).
// The node keeps one cache per element, matched by position: each pose's deltas and the
// pose space's weights are rebuilt only when what they come from changes, while every
// deform evaluates the weights at the current pose values and adds the result to the mesh.
// Tangent-space pose spaces need the triangles around every deformed vertex, given as JSON
// text in triangleMeshData and parsed when first needed.
#include "deform/posespace/PoseSpaceCompute.h"

#include <maya/MDataHandle.h>
#include <maya/MPxDeformerNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <vector>

class TendrixPSDeformer : public MPxDeformerNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject triangleMeshData;
    // Children of poseSpaces.
    static MObject poseSpacesData;
    static MObject poseSpacesPoseValues;
    static MObject poseSpacesRigFrameWorldMatrix;
    static MObject poseSpaces;

    static void* creator();
    static MStatus initialize();

    TendrixPSDeformer() = default;
    ~TendrixPSDeformer() override;

    MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix& localToWorld,
                   unsigned int multiIndex) override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& dataHandle) override;
    SchedulingType schedulingType() const override { return kParallel; }

    const std::vector<PoseSpaceCache>& poseSpaceCaches() const { return poseSpaceCaches_; }
    const PoseSpaceMesh& poseSpaceMesh() const { return mesh_; }
    uint64_t deformedVertexCount() const { return deformedVertexCount_; }

private:
    bool updatePoseSpaceCache(PoseSpaceCache& cache, MDataHandle& element, unsigned int position,
                              MDataBlock& block);
    // The name of the node whose data feeds poseSpaces at a physical position; empty when none.
    MString poseSpaceSourceName(unsigned int position) const;
    bool updatePoses(PoseSpaceCache& cache, const std::vector<PoseRecord>& poses);
    bool loadTriangleMeshData(MDataBlock& block);
    void clearTriangleMeshData();

    std::vector<PoseSpaceCache> poseSpaceCaches_;
    PoseSpaceMesh mesh_;  // holds the triangle table, the vertex order map and the counts
    uint64_t deformedVertexCount_ = UINT64_MAX;
};

#pragma once
// Host stand-in: base class of plug-in deformers. A deformer sits in the history of one or
// more geometries: element i of `input` (inputGeom and groupId) feeds element i of
// `outputGeom`. The base compute of outputGeom[i] copies input[i].inputGeom into a new
// data object and calls deform with an iterator over all of its points, the geometry's
// local-to-world matrix and i; the deformer reads `envelope` itself.
//
// The local-to-world matrix is the world matrix of the shape the output feeds (through
// further deformers), or the identity when it feeds no shape.
#include <maya/MMatrix.h>
#include <maya/MPxNode.h>

class MDataBlock;
class MItGeometry;

class MPxGeometryFilter : public MPxNode {
public:
    MPxGeometryFilter();
    ~MPxGeometryFilter() override;

    MPxNode::Type type() const override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    // The base moves nothing.
    virtual MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix& localToWorld, unsigned int multiIndex);

    static MObject input;
    static MObject inputGeom;
    static MObject groupId;
    static MObject outputGeom;
    static MObject envelope;
};

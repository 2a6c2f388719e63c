#pragma once
// Host stand-in: base class of plug-in deformers with per-point weights: weightList[i]
// holds the weights of geometry i, one per point (a missing weight reads as 1).
#include <maya/MPxGeometryFilter.h>

class MPxDeformerNode : public MPxGeometryFilter {
public:
    MPxDeformerNode();
    ~MPxDeformerNode() override;

    float weightValue(MDataBlock& block, unsigned int multiIndex, unsigned int wtIndex);

    static MObject weightList;
    static MObject weights;
};

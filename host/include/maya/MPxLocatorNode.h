#pragma once
// Host stand-in: base class of plug-in locator shapes. A locator is a DAG shape: it sits
// below a transform and has the DAG matrices (its world matrix is its transform's). Its own
// attributes are localPosition and localScale, which only its drawing uses.
#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MPxNode.h>

class MDagPath;

class MPxLocatorNode : public MPxNode {
public:
    MPxLocatorNode();
    ~MPxLocatorNode() override;

    MPxNode::Type type() const override;
    // The DAG matrices; any other plug is unknown.
    MStatus compute(const MPlug& plug, MDataBlock& data) override;

    // Legacy viewport drawing; the base draws nothing.
    virtual void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                      M3dView::DisplayStatus status);
    virtual bool isBounded() const;
    virtual MBoundingBox boundingBox() const;
    virtual bool isTransparent() const;
    virtual bool drawLast() const;
    // Whether hiding locators in a view hides this shape.
    virtual bool excludeAsLocator() const;

    static MObject localPosition, localPositionX, localPositionY, localPositionZ;
    static MObject localScale, localScaleX, localScaleY, localScaleZ;
    static MObject visibility;
    static MObject intermediateObject;
    static MObject matrix, inverseMatrix;
    static MObject worldMatrix, worldInverseMatrix;
    static MObject parentMatrix, parentInverseMatrix;
};

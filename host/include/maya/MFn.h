#pragma once
// Host stand-in: the kinds of host objects. Each kind belongs to the kinds above it
// (a plug-in transform is a transform, a DAG node and a dependency node); MObject::hasFn
// answers for the whole chain.

class MFn {
public:
    enum Type {
        kInvalid = 0,
        kBase,
        kNamedObject,
        kPlugin,

        // Dependency nodes.
        kDependencyNode,
        kPluginDependNode,
        kGeometryFilt,
        kWeightGeometryFilt,
        kPluginDeformerNode,
        kDagNode,
        kTransform,
        kPluginTransformNode,
        kJoint,
        kConstraint,
        kPluginConstraintNode,
        kAimConstraint,
        kOrientConstraint,
        kManipContainer,
        kPluginManipContainer,
        kShape,
        kLocator,
        kPluginLocatorNode,
        kMesh,
        kNurbsCurve,
        kNurbsSurface,
        kLattice,
        kCamera,

        // Attributes.
        kAttribute,
        kNumericAttribute,
        kTypedAttribute,
        kCompoundAttribute,
        kMatrixAttribute,
        kMessageAttribute,
        kEnumAttribute,
        kUnitAttribute,
        kGenericAttribute,

        // Data objects.
        kData,
        kPluginData,
        kStringData,
        kDoubleArrayData,
        kIntArrayData,
        kPointArrayData,
        kVectorArrayData,
        kMatrixData,
        kComponentListData,
        kGeometryData,
        kPluginGeometryData,
        kMeshData,
        kNurbsCurveData,
        kNurbsSurfaceData,
        kLatticeData,

        // Components.
        kComponent,
        kSingleIndexedComponent,
        kMeshVertComponent,
        kCurveCVComponent,
        kDoubleIndexedComponent,
        kSurfaceCVComponent,
        kTripleIndexedComponent,
        kLatticeComponent,

        kLast
    };

    // The kind directly above `type` (kInvalid for kBase and kInvalid).
    static Type parentType(Type type);
    // Whether an object of kind `type` is also of kind `base`.
    static bool isA(Type type, Type base);
    static const char* typeName(Type type);
};

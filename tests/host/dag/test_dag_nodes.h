#pragma once
// Small transform, deformer, locator and constraint types, built only for the DAG tests, and
// the fixture that registers them in a session.
#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItGeometry.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPxConstraint.h>
#include <maya/MPxDeformerNode.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dagtest {

// The plain composition lifted by `lift` along Y.
class LiftMatrix : public MPxTransformationMatrix {
public:
    static const MTypeId id;
    static MPxTransformationMatrix* creator() { return new LiftMatrix(); }
    MMatrix asMatrix() const override;
    MMatrix asMatrix(double percent) const override;
    // The plain decomposition of the matrix lowered by `lift`.
    MStatus decomposeMatrix(const MMatrix& m) override;
    double lift = 0.0;
};

// A transform whose matrix class lifts it by its `lift` attribute, copied into the matrix
// object when the matrix is computed and when `lift` is set.
class LiftTransform : public MPxTransform {
public:
    static const MTypeId id;
    static MObject lift;
    static void* creator() { return new LiftTransform(); }
    static MStatus initialize();
    MStatus computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block) override;
    MStatus validateAndSetValue(const MPlug& plug, const MDataHandle& handle) override;
};

// A transform with the plain host matrix whose lock and limit hooks each do something
// visible and log their name; it also logs its life cycle. `extra` goes through its own
// validateAndSetValue, which stores twice the value.
class HookedTransform : public MPxTransform {
public:
    static const MTypeId id;
    static MObject extra;
    static std::vector<std::string> log;
    static void* creator();
    static MStatus initialize();

    HookedTransform() { log.push_back("constructor"); }
    void postConstructor() override;
    MPxTransformationMatrix* createTransformationMatrix() override;
    MStatus validateAndSetValue(const MPlug& plug, const MDataHandle& handle) override;

    MVector applyTranslationLocks(const MVector& toTest, const MVector& savedT, MStatus* s) override;
    MVector applyTranslationLimits(const MVector& unclampedT, MDataBlock& block, MStatus* s) override;
    MEulerRotation applyRotationLocks(const MEulerRotation& toTest, const MEulerRotation& savedR, MStatus* s) override;
    MEulerRotation applyRotationLimits(const MEulerRotation& unclampedR, MDataBlock& block, MStatus* s) override;
    MVector applyScaleLocks(const MVector& toTest, const MVector& savedS, MStatus* s) override;
    MVector applyScaleLimits(const MVector& unclampedS, MDataBlock& block, MStatus* s) override;
    MVector applyShearLocks(const MVector& toTest, const MVector& savedSh, MStatus* s) override;
    MEulerRotation applyRotateOrientationLocks(const MEulerRotation& toTest, const MEulerRotation& savedRO,
                                               MStatus* s) override;
    MPoint applyScaleLocksPivot(const MPoint& toTest, const MPoint& savedSP, MStatus* s) override;
    MPoint applyRotatePivotLocks(const MPoint& toTest, const MPoint& savedRP, MStatus* s) override;
    MVector applyScaleLocksPivotTranslate(const MVector& toTest, const MVector& savedSPT, MStatus* s) override;
    MVector applyRotatePivotLocksTranslate(const MVector& toTest, const MVector& savedRPT, MStatus* s) override;
};

// Moves every point along its vertex normal by amount * envelope, and logs each deform as
// "name[multiIndex]" with the local-to-world matrix it was given.
class PushDeformer : public MPxDeformerNode {
public:
    static const MTypeId id;
    static MObject amount;
    struct Call {
        std::string name;
        unsigned int multiIndex;
        MMatrix localToWorld;
    };
    static std::vector<Call> calls;
    static void* creator() { return new PushDeformer(); }
    static MStatus initialize();
    MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix& localToWorld, unsigned int multiIndex) override;
};

class TestLocator : public MPxLocatorNode {
public:
    static const MTypeId id;
    static void* creator() { return new TestLocator(); }
    static MStatus initialize() { return MS::kSuccess; }
};

// Writes `offset` into its output, which drives a transform's translateX.
class TestConstraint : public MPxConstraint {
public:
    static const MTypeId id;
    static MObject offset, output;
    static void* creator() { return new TestConstraint(); }
    static MStatus initialize();
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

class DagTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A DAG node of the type below `parent` (null: the world).
    static MObject dag(const char* type, const char* name, const MObject& parent = MObject::kNullObj);
    static MObject node(const char* name);
    static MPlug plug(const MObject& node, const char* attribute);
    static std::string run(const std::string& command, MStatus* status = nullptr);
    static MMatrix worldMatrix(const MObject& node);
    static MMatrix localMatrix(const MObject& node);
    static MMatrix translation(double x, double y, double z);

    host::Session* session_ = nullptr;
};

}  // namespace dagtest

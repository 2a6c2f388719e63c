// The node types of the DAG tests and their fixture.
#include "test_dag_nodes.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MSelectionList.h>

#include <algorithm>

namespace dagtest {

// The ids are passed to registration in DagTest::SetUp, where LiftTransform is registered with
// LiftMatrix::id as its matrix class id, so each transform type is paired with the matrix class it
// expects.
const MTypeId LiftMatrix::id(0x7f100, 1);
const MTypeId LiftTransform::id(0x7f101, 1);
const MTypeId HookedTransform::id(0x7f102, 1);
const MTypeId PushDeformer::id(0x7f103, 1);
const MTypeId TestLocator::id(0x7f104, 1);
const MTypeId TestConstraint::id(0x7f105, 1);

// These handles are filled in by each type's initialize. HookedTransform::log and
// PushDeformer::calls are shared by every instance, outlive a single test, and are cleared in
// DagTest::SetUp.
MObject LiftTransform::lift;
MObject HookedTransform::extra;
std::vector<std::string> HookedTransform::log;
MObject PushDeformer::amount;
std::vector<PushDeformer::Call> PushDeformer::calls;
MObject TestConstraint::offset;
MObject TestConstraint::output;

// ---------------------------------------------------------------------------------------

MMatrix LiftMatrix::asMatrix() const
{
    // Row 3 holds the translation in MMatrix's layout, so entry (3, 1) is Y. A plain translate of
    // (0, 2, 0) with lift 3 gives 5 there.
    MMatrix m = MPxTransformationMatrix::asMatrix();
    m(3, 1) += lift;
    return m;
}

MMatrix LiftMatrix::asMatrix(double percent) const
{
    // The lift is scaled by the same percent as the interpolated matrix. With percent 0.5 and lift
    // 4, Y gains 2.
    MMatrix m = MPxTransformationMatrix::asMatrix(percent);
    m(3, 1) += lift * percent;
    return m;
}

MStatus LiftMatrix::decomposeMatrix(const MMatrix& m)
{
    // Taking the lift out before the base decomposition makes this the inverse of asMatrix.
    // Setting a matrix with Y translation 5 while lift is 3 stores translateY 2, which asMatrix
    // turns back into 5.
    MMatrix lowered = m;
    lowered(3, 1) -= lift;
    return MPxTransformationMatrix::decomposeMatrix(lowered);
}

MStatus LiftTransform::initialize()
{
    MFnNumericAttribute fn;
    lift = fn.create("lift", "lf", MFnNumericData::kDouble, 0.0);
    MStatus status = addAttribute(lift);
    if (!status) return status;
    // Because lift affects matrix, reading matrix after a change of lift recomputes it instead of
    // returning the cached value.
    status = attributeAffects(lift, matrix);
    if (!status) return status;
    // Every set of lift now goes through validateAndSetValue below, which copies the value into
    // the matrix object at once.
    mustCallValidateAndSet(lift);
    return MS::kSuccess;
}

MStatus LiftTransform::computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block)
{
    // The value is copied before the base call, so the base composition already sees the current
    // lift. If the matrix is of another class, the cast fails and the base result comes without
    // lift.
    if (auto* m = dynamic_cast<LiftMatrix*>(xform)) m->lift = block.inputValue(lift).asDouble();
    return MPxTransform::computeLocalTransformation(xform, block);
}

MStatus LiftTransform::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    // Plugs other than lift keep the base behaviour.
    if (plug != lift) return MPxTransform::validateAndSetValue(plug, handle);
    // forceCache gives access to the node's data block outside compute. The value is stored and
    // marked clean so that no evaluation is needed to read it back.
    MDataBlock block = forceCache();
    MDataHandle out = block.outputValue(plug);
    out.set(handle.asDouble());
    out.setClean();
    // The static_cast depends on SetUp registering LiftTransform with LiftMatrix::creator.
    // dirtyMatrix then makes the matrix outputs recompute with the new lift.
    static_cast<LiftMatrix*>(transformationMatrixPtr())->lift = handle.asDouble();
    return dirtyMatrix();
}

// ---------------------------------------------------------------------------------------

void* HookedTransform::creator() { return new HookedTransform(); }

MStatus HookedTransform::initialize()
{
    MFnNumericAttribute fn;
    extra = fn.create("extra", "ex", MFnNumericData::kDouble, 0.0);
    MStatus status = addAttribute(extra);
    // extra is routed through validateAndSetValue only when it was actually added.
    if (status) mustCallValidateAndSet(extra);
    return status;
}

void HookedTransform::postConstructor()
{
    // Recording whether the matrix already exists lets tests check where
    // createTransformationMatrix falls in the order relative to the constructor and
    // postConstructor.
    log.push_back(transformationMatrixPtr() ? "postConstructor with matrix" : "postConstructor without matrix");
}

MPxTransformationMatrix* HookedTransform::createTransformationMatrix()
{
    // The entry is logged before the base call, which supplies the plain matrix class named for
    // this type in SetUp.
    log.push_back("createTransformationMatrix");
    return MPxTransform::createTransformationMatrix();
}

MStatus HookedTransform::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    // Storing twice the value makes this hook's effect visible: setting 3 stores 6.
    if (plug != extra) return MPxTransform::validateAndSetValue(plug, handle);
    log.push_back("validate extra");
    MDataBlock block = forceCache();
    MDataHandle out = block.outputValue(plug);
    out.set(2.0 * handle.asDouble());
    out.setClean();
    return MS::kSuccess;
}

// Translate Z is locked; translate X is limited to 1.
MVector HookedTransform::applyTranslationLocks(const MVector& toTest, const MVector& savedT, MStatus*)
{
    log.push_back("applyTranslationLocks");
    // X and Y come from the request and Z from the saved value. A request of (1, 2, 3) with saved
    // (0, 0, 7) gives (1, 2, 7).
    return MVector(toTest.x, toTest.y, savedT.z);
}

MVector HookedTransform::applyTranslationLimits(const MVector& unclampedT, MDataBlock&, MStatus*)
{
    log.push_back("applyTranslationLimits");
    // Only X has a bound, and only an upper one: (4, -2, 9) becomes (1, -2, 9).
    return MVector(std::min(unclampedT.x, 1.0), unclampedT.y, unclampedT.z);
}

// Rotate X is locked; rotate Y is limited to 0.5.
MEulerRotation HookedTransform::applyRotationLocks(const MEulerRotation& toTest, const MEulerRotation& savedR,
                                                   MStatus*)
{
    log.push_back("applyRotationLocks");
    MEulerRotation r = toTest;
    // Only X reverts to the saved rotation; Y and Z pass through.
    r.x = savedR.x;
    return r;
}

MEulerRotation HookedTransform::applyRotationLimits(const MEulerRotation& unclampedR, MDataBlock&, MStatus*)
{
    log.push_back("applyRotationLimits");
    MEulerRotation r = unclampedR;
    // Y is capped from above only, in the radians MEulerRotation holds.
    r.y = std::min(r.y, 0.5);
    return r;
}

// Scale is free of locks and at least 0.1.
MVector HookedTransform::applyScaleLocks(const MVector& toTest, const MVector&, MStatus*)
{
    log.push_back("applyScaleLocks");
    // The value passes through unchanged; only the call is logged.
    return toTest;
}

MVector HookedTransform::applyScaleLimits(const MVector& unclampedS, MDataBlock&, MStatus*)
{
    log.push_back("applyScaleLimits");
    // Each component is floored at 0.1: (0, 2, -1) becomes (0.1, 2, 0.1).
    return MVector(std::max(unclampedS.x, 0.1), std::max(unclampedS.y, 0.1), std::max(unclampedS.z, 0.1));
}

MVector HookedTransform::applyShearLocks(const MVector&, const MVector& savedSh, MStatus*)
{
    log.push_back("applyShearLocks");
    // The saved shear is always returned, so every shear change is undone.
    return savedSh;
}

MEulerRotation HookedTransform::applyRotateOrientationLocks(const MEulerRotation& toTest, const MEulerRotation&,
                                                            MStatus*)
{
    log.push_back("applyRotateOrientationLocks");
    // Only Z survives; X and Y are forced to 0.
    return MEulerRotation(0.0, 0.0, toTest.z);
}

MPoint HookedTransform::applyScaleLocksPivot(const MPoint& toTest, const MPoint&, MStatus*)
{
    log.push_back("applyScaleLocksPivot");
    // Only X survives; Y and Z are forced to 0.
    return MPoint(toTest.x, 0.0, 0.0);
}

MPoint HookedTransform::applyRotatePivotLocks(const MPoint& toTest, const MPoint&, MStatus*)
{
    log.push_back("applyRotatePivotLocks");
    // The pivot moves +1 in X on every call, so repeated application shows up as a growing offset.
    return toTest + MVector(1.0, 0.0, 0.0);
}

MVector HookedTransform::applyScaleLocksPivotTranslate(const MVector& toTest, const MVector&, MStatus*)
{
    log.push_back("applyScaleLocksPivotTranslate");
    // The value is doubled: (1, 2, 3) becomes (2, 4, 6).
    return toTest * 2.0;
}

MVector HookedTransform::applyRotatePivotLocksTranslate(const MVector& toTest, const MVector&, MStatus*)
{
    log.push_back("applyRotatePivotLocksTranslate");
    // The value is negated: (1, 2, 3) becomes (-1, -2, -3).
    return -toTest;
}

// ---------------------------------------------------------------------------------------

MStatus PushDeformer::initialize()
{
    MFnNumericAttribute fn;
    // The default of 1 pushes points one unit, which is why the tests expect height 1 right after
    // the deformer is added.
    amount = fn.create("amount", "am", MFnNumericData::kDouble, 1.0);
    MStatus status = addAttribute(amount);
    // Without this dependency, changing amount would not re-run deform.
    if (status) status = attributeAffects(amount, outputGeom);
    return status;
}

MStatus PushDeformer::deform(MDataBlock& block, MItGeometry& iter, const MMatrix& localToWorld, unsigned int multiIndex)
{
    // The call is recorded before any work, so a deform that fails below is still counted.
    calls.push_back(Call{name().asChar(), multiIndex, localToWorld});
    // envelope is read as a float and amount as a double. Envelope 0.5 with amount 4 gives a
    // distance of 2.
    const double distance = block.inputValue(envelope).asFloat() * block.inputValue(amount).asDouble();
    MArrayDataHandle inputs = block.inputArrayValue(input);
    // If there is no input element at this geometry's index, deform fails and no point moves.
    if (!inputs.jumpToElement(multiIndex)) return MS::kFailure;
    MFloatVectorArray normals;
    // Unweighted vertex normals are read from the input geometry of the same index, not from the
    // output being written.
    MStatus status = MFnMesh(inputs.inputValue().child(inputGeom).data()).getVertexNormals(false, normals);
    if (!status) return status;
    for (; !iter.isDone(); iter.next()) {
        // The iterator's index selects the normal, so point i moves along normal i.
        const MVector normal(normals[static_cast<unsigned int>(iter.index())]);
        iter.setPosition(iter.position() + normal * distance);
    }
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------

MStatus TestConstraint::initialize()
{
    MFnNumericAttribute fn;
    offset = fn.create("offset", "of", MFnNumericData::kDouble, 0.0);
    MFnUnitAttribute unit;
    // Being a distance unit attribute lets it drive translateX. It is neither writable nor
    // storable, since compute always produces it.
    output = unit.create("constraintOutput", "co", MFnUnitAttribute::kDistance, 0.0);
    unit.setWritable(false);
    unit.setStorable(false);
    MStatus status = addAttribute(offset);
    if (status) status = addAttribute(output);
    if (status) status = attributeAffects(offset, output);
    return status;
}

MStatus TestConstraint::compute(const MPlug& plug, MDataBlock& block)
{
    // Returning kUnknownParameter for other plugs leaves them to the base class handling.
    if (plug != output) return MS::kUnknownParameter;
    MDataHandle out = block.outputValue(output);
    // offset is copied unchanged: offset 2.5 gives 2.5.
    out.set(block.inputValue(offset).asDouble());
    out.setClean();
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------

void DagTest::SetUp()
{
    // Messages are silenced for the test and turned back on in TearDown.
    host::setEchoMessages(false);
    // Each test gets a new session, which TearDown deletes.
    session_ = new host::Session();
    // The static logs are emptied here because they persist from one test to the next.
    HookedTransform::log.clear();
    PushDeformer::calls.clear();
    // Any failed registration is a fatal assertion, which ends SetUp and skips the test body.
    MFnPlugin plugin(host::pluginObject("dagtest"));
    ASSERT_EQ(plugin.registerTransform("LiftTransform", LiftTransform::id, LiftTransform::creator,
                                       LiftTransform::initialize, LiftMatrix::creator, LiftMatrix::id),
              MS::kSuccess);
    // HookedTransform is registered with the base matrix class and its id, so its matrix is not a
    // LiftMatrix.
    ASSERT_EQ(plugin.registerTransform("HookedTransform", HookedTransform::id, HookedTransform::creator,
                                       HookedTransform::initialize, MPxTransformationMatrix::creator,
                                       MPxTransformationMatrix::baseTransformationMatrixId),
              MS::kSuccess);
    ASSERT_EQ(plugin.registerNode("PushDeformer", PushDeformer::id, PushDeformer::creator, PushDeformer::initialize,
                                  MPxNode::kDeformerNode),
              MS::kSuccess);
    ASSERT_EQ(plugin.registerNode("TestLocator", TestLocator::id, TestLocator::creator, TestLocator::initialize,
                                  MPxNode::kLocatorNode),
              MS::kSuccess);
    ASSERT_EQ(plugin.registerNode("TestConstraint", TestConstraint::id, TestConstraint::creator,
                                  TestConstraint::initialize, MPxNode::kConstraintNode),
              MS::kSuccess);
}

void DagTest::TearDown()
{
    delete session_;
    session_ = nullptr;
    host::setEchoMessages(true);
}

MObject DagTest::dag(const char* type, const char* name, const MObject& parent)
{
    MStatus status;
    MFnDagNode fn;
    // A failure is reported with the type and name but does not stop the test; the returned object
    // may then be null.
    fn.create(type, name, parent, &status);
    EXPECT_EQ(status, MS::kSuccess) << type << " " << name;
    return fn.object();
}

MObject DagTest::node(const char* name)
{
    MSelectionList list;
    MObject found;
    // A name that does not resolve is recorded as a non-fatal failure, and a null object is
    // returned.
    if (list.add(name) && list.getDependNode(0, found)) return found;
    ADD_FAILURE() << "no node " << name;
    return found;
}

MPlug DagTest::plug(const MObject& node, const char* attribute)
{
    MStatus status;
    // A missing attribute is reported with its name, and the unusable plug is still returned.
    MPlug p = MFnDependencyNode(node).findPlug(attribute, true, &status);
    EXPECT_EQ(status, MS::kSuccess) << attribute;
    return p;
}

std::string DagTest::run(const std::string& command, MStatus* status)
{
    host::CommandResult result;
    // status is optional. The command's text is returned even when the command fails.
    MStatus s = host::runCommand(command, &result);
    if (status) *status = s;
    return result.text();
}

MMatrix DagTest::worldMatrix(const MObject& node)
{
    MMatrix m;
    // worldMatrix is an array; element 0 belongs to the node's first instance.
    plug(node, "worldMatrix").elementByLogicalIndex(0).getValue(m);
    return m;
}

MMatrix DagTest::localMatrix(const MObject& node)
{
    MMatrix m;
    plug(node, "matrix").getValue(m);
    return m;
}

MMatrix DagTest::translation(double x, double y, double z)
{
    // This starts from the identity and fills row 3, the layout LiftMatrix edits. translation(0,
    // 0, 3) equals the world matrix of a node moved 3 along Z.
    MMatrix m;
    m(3, 0) = x;
    m(3, 1) = y;
    m(3, 2) = z;
    return m;
}

}  // namespace dagtest

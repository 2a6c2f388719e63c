/*
 * Describes the MFn kind hierarchy as a constant table indexed by kind. The parent lookup, the
 * ancestry test and the kind names are all built on that table. The file also implements the
 * MObject and MObjectHandle members, which forward to the shared implementation object or watch it
 * weakly. parentType and typeName both go through kindInfo, which bounds-checks a kind before
 * indexing. isA climbs parentType until it reaches kInvalid. An MObjectHandle holds only a weak
 * reference, so it never keeps its object alive, and it reports null once the last owning MObject
 * is gone.
 */
#include <host/Object.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>

#include <functional>

namespace {

// One row of kKinds: a kind, the kind directly above it (kInvalid for kBase and for kInvalid
// itself), and its printable name.
struct KindInfo {
    MFn::Type type;
    MFn::Type parent;
    const char* name;
};

// Every kind with the kind directly above it, in the order of MFn::Type.
constexpr KindInfo kKinds[] = {
    {MFn::kInvalid, MFn::kInvalid, "kInvalid"},
    {MFn::kBase, MFn::kInvalid, "kBase"},
    {MFn::kNamedObject, MFn::kBase, "kNamedObject"},
    {MFn::kPlugin, MFn::kBase, "kPlugin"},

    {MFn::kDependencyNode, MFn::kNamedObject, "kDependencyNode"},
    {MFn::kPluginDependNode, MFn::kDependencyNode, "kPluginDependNode"},
    {MFn::kGeometryFilt, MFn::kDependencyNode, "kGeometryFilt"},
    {MFn::kWeightGeometryFilt, MFn::kGeometryFilt, "kWeightGeometryFilt"},
    {MFn::kPluginDeformerNode, MFn::kWeightGeometryFilt, "kPluginDeformerNode"},
    {MFn::kDagNode, MFn::kDependencyNode, "kDagNode"},
    {MFn::kTransform, MFn::kDagNode, "kTransform"},
    {MFn::kPluginTransformNode, MFn::kTransform, "kPluginTransformNode"},
    {MFn::kJoint, MFn::kTransform, "kJoint"},
    {MFn::kConstraint, MFn::kTransform, "kConstraint"},
    {MFn::kPluginConstraintNode, MFn::kConstraint, "kPluginConstraintNode"},
    {MFn::kAimConstraint, MFn::kConstraint, "kAimConstraint"},
    {MFn::kOrientConstraint, MFn::kConstraint, "kOrientConstraint"},
    {MFn::kManipContainer, MFn::kTransform, "kManipContainer"},
    {MFn::kPluginManipContainer, MFn::kManipContainer, "kPluginManipContainer"},
    {MFn::kShape, MFn::kDagNode, "kShape"},
    {MFn::kLocator, MFn::kShape, "kLocator"},
    {MFn::kPluginLocatorNode, MFn::kLocator, "kPluginLocatorNode"},
    {MFn::kMesh, MFn::kShape, "kMesh"},
    {MFn::kNurbsCurve, MFn::kShape, "kNurbsCurve"},
    {MFn::kNurbsSurface, MFn::kShape, "kNurbsSurface"},
    {MFn::kLattice, MFn::kShape, "kLattice"},
    {MFn::kCamera, MFn::kShape, "kCamera"},

    {MFn::kAttribute, MFn::kBase, "kAttribute"},
    {MFn::kNumericAttribute, MFn::kAttribute, "kNumericAttribute"},
    {MFn::kTypedAttribute, MFn::kAttribute, "kTypedAttribute"},
    {MFn::kCompoundAttribute, MFn::kAttribute, "kCompoundAttribute"},
    {MFn::kMatrixAttribute, MFn::kAttribute, "kMatrixAttribute"},
    {MFn::kMessageAttribute, MFn::kAttribute, "kMessageAttribute"},
    {MFn::kEnumAttribute, MFn::kAttribute, "kEnumAttribute"},
    {MFn::kUnitAttribute, MFn::kAttribute, "kUnitAttribute"},
    {MFn::kGenericAttribute, MFn::kAttribute, "kGenericAttribute"},

    {MFn::kData, MFn::kBase, "kData"},
    {MFn::kPluginData, MFn::kData, "kPluginData"},
    {MFn::kStringData, MFn::kData, "kStringData"},
    {MFn::kDoubleArrayData, MFn::kData, "kDoubleArrayData"},
    {MFn::kIntArrayData, MFn::kData, "kIntArrayData"},
    {MFn::kPointArrayData, MFn::kData, "kPointArrayData"},
    {MFn::kVectorArrayData, MFn::kData, "kVectorArrayData"},
    {MFn::kMatrixData, MFn::kData, "kMatrixData"},
    {MFn::kComponentListData, MFn::kData, "kComponentListData"},
    {MFn::kGeometryData, MFn::kData, "kGeometryData"},
    {MFn::kPluginGeometryData, MFn::kGeometryData, "kPluginGeometryData"},
    {MFn::kMeshData, MFn::kGeometryData, "kMeshData"},
    {MFn::kNurbsCurveData, MFn::kGeometryData, "kNurbsCurveData"},
    {MFn::kNurbsSurfaceData, MFn::kGeometryData, "kNurbsSurfaceData"},
    {MFn::kLatticeData, MFn::kGeometryData, "kLatticeData"},

    {MFn::kComponent, MFn::kBase, "kComponent"},
    {MFn::kSingleIndexedComponent, MFn::kComponent, "kSingleIndexedComponent"},
    {MFn::kMeshVertComponent, MFn::kSingleIndexedComponent, "kMeshVertComponent"},
    {MFn::kCurveCVComponent, MFn::kSingleIndexedComponent, "kCurveCVComponent"},
    {MFn::kDoubleIndexedComponent, MFn::kComponent, "kDoubleIndexedComponent"},
    {MFn::kSurfaceCVComponent, MFn::kDoubleIndexedComponent, "kSurfaceCVComponent"},
    {MFn::kTripleIndexedComponent, MFn::kComponent, "kTripleIndexedComponent"},
    {MFn::kLatticeComponent, MFn::kTripleIndexedComponent, "kLatticeComponent"},
};

// Checked at compile time: the table has exactly kLast rows and row i describes kind i. That is
// what lets kindInfo index the array by kind directly, with no search.
constexpr bool kindsInOrder()
{
    if (sizeof(kKinds) / sizeof(kKinds[0]) != MFn::kLast) return false;
    for (int i = 0; i < MFn::kLast; ++i) {
        if (kKinds[i].type != i) return false;
    }
    return true;
}
static_assert(kindsInOrder(), "kKinds needs one entry per MFn kind, in the order of MFn::Type");

// Returns the row for a kind, or null when the value lies outside 0..kLast-1, such as a cast
// integer or kLast itself.
const KindInfo* kindInfo(MFn::Type type)
{
    if (type < 0 || type >= MFn::kLast) return nullptr;
    return &kKinds[type];
}

}  // namespace

MFn::Type MFn::parentType(Type type)
{
    const KindInfo* info = kindInfo(type);
    // Out-of-range kinds get kInvalid, which is also the stored parent of kBase, so callers cannot
    // tell a root from a bad value by this result alone.
    return info ? info->parent : kInvalid;
}

// Walks up from type, e.g. kPluginLocatorNode -> kLocator -> kShape -> kDagNode -> kDependencyNode
// -> kNamedObject -> kBase, and returns true when it meets base. The walk stops at kInvalid, so
// kInvalid is answered first and matches only itself, while a valid type never counts as a
// kInvalid.
bool MFn::isA(Type type, Type base)
{
    if (type == kInvalid) return base == kInvalid;
    for (Type t = type; t != kInvalid; t = parentType(t)) {
        if (t == base) return true;
    }
    return false;
}

// Out-of-range kinds print as "kInvalid", the same as kInvalid itself.
const char* MFn::typeName(Type type)
{
    const KindInfo* info = kindInfo(type);
    return info ? info->name : "kInvalid";
}

// Shared empty object whose null implementation makes apiType give kInvalid and hasFn give false.
const MObject MObject::kNullObj;

MFn::Type MObject::apiType() const { return impl_ ? impl_->apiType() : MFn::kInvalid; }

bool MObject::hasFn(MFn::Type type) const { return impl_ && impl_->hasFn(type); }

// Keeps only a weak reference to the implementation and hashes its address. A null object gives a
// handle that is null at once. The hash is narrowed to unsigned int, so two objects can share a
// hash value.
MObjectHandle& MObjectHandle::operator=(const MObject& object)
{
    object_ = object.impl();
    hash_ = static_cast<unsigned int>(std::hash<const void*>()(object.impl().get()));
    return *this;
}

// Gives an MObject with a null implementation once every owner has released the implementation.
MObject MObjectHandle::object() const { return MObject(object_.lock()); }

bool MObjectHandle::isNull() const { return object_.expired(); }

bool MObjectHandle::isAlive() const { return !object_.expired(); }

// Needs the object both alive and valid by the implementation's own test; a live but invalid
// object gives false, unlike isAlive.
bool MObjectHandle::isValid() const
{
    std::shared_ptr<host::ObjectImpl> impl = object_.lock();
    return impl && impl->isValid();
}

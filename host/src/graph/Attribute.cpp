// Attributes and their function sets.
#include "graph/Graph.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnGenericAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>

#include <algorithm>

namespace host {

// Each AttrKind maps to its own MFn type. A kind value outside the eight listed cases, such as an
// integer cast to AttrKind, falls through to the generic MFn::kAttribute.
MFn::Type AttributeImpl::apiType() const
{
    switch (kind) {
    case AttrKind::Numeric: return MFn::kNumericAttribute;
    case AttrKind::Unit: return MFn::kUnitAttribute;
    case AttrKind::Enum: return MFn::kEnumAttribute;
    case AttrKind::Matrix: return MFn::kMatrixAttribute;
    case AttrKind::Typed: return MFn::kTypedAttribute;
    case AttrKind::Generic: return MFn::kGenericAttribute;
    case AttrKind::Compound: return MFn::kCompoundAttribute;
    case AttrKind::Message: return MFn::kMessageAttribute;
    }
    return MFn::kAttribute;
}

// Linear search by pointer identity over direct children only, so a grandchild or an unrelated
// attribute gives -1. removeChild and MDataHandle::child rely on that -1 to reject the call.
int AttributeImpl::childIndex(const AttributeImpl* child) const
{
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

// Walks the raw parent pointers up to the root, then reverses, so the result is root-first and
// ends with this attribute. For a child c of compound p the result is [p, c].
std::vector<const AttributeImpl*> AttributeImpl::chain() const
{
    std::vector<const AttributeImpl*> result;
    for (const AttributeImpl* a = this; a; a = a->parent) result.push_back(a);
    std::reverse(result.begin(), result.end());
    return result;
}

// Counts the array flag on this attribute and on every ancestor. For an array child of an array
// compound the result is 2. attributePath in the data block uses this count to size its index
// list.
int AttributeImpl::arrayDepth() const
{
    int depth = 0;
    for (const AttributeImpl* a = this; a; a = a->parent) depth += a->array ? 1 : 0;
    return depth;
}

// Only the hard limits apply; the soft limits play no part. Each limit applies only when its
// has-flag is set. With min 0 and max 10, a value of 12 becomes 10 and -3 becomes 0.
double AttributeImpl::clamp(double value) const
{
    if (hasMin && value < min) value = min;
    if (hasMax && value > max) value = max;
    return value;
}

// Returns shared ownership of the object's implementation when it is an attribute. It is null when
// the object holds nothing or holds a different implementation.
std::shared_ptr<AttributeImpl> attributeOf(const MObject& attribute)
{
    return std::dynamic_pointer_cast<AttributeImpl>(attribute.impl());
}

}  // namespace host

using host::AttributeImpl;
using host::AttrKind;

namespace {

// Non-owning lookup for the function sets below. It is null when the held object is not an
// attribute, which every caller treats as invalid.
AttributeImpl* attr(const MObject& object) { return dynamic_cast<AttributeImpl*>(object.impl().get()); }

// Writes the status only when the caller passed a pointer. It returns the same value so a caller
// can forward it in one expression.
MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

// Runs `apply` on the attribute of the function set, or fails when there is none.
template <class F>
MStatus withAttr(const MObject& object, F apply)
{
    // Any result of apply is ignored, so kSuccess here only means an attribute was present.
    AttributeImpl* a = attr(object);
    if (!a) return MS::kInvalidParameter;
    apply(*a);
    return MS::kSuccess;
}

// Without an attribute, it reports kInvalidParameter and returns fallback without calling read.
// Otherwise it reports kSuccess and returns read's result.
template <class T, class F>
T readAttr(const MObject& object, MStatus* status, T fallback, F read)
{
    AttributeImpl* a = attr(object);
    setStatus(status, a ? MS::kSuccess : MS::kInvalidParameter);
    return a ? read(*a) : fallback;
}

// Names are checked the way the host's attribute creation does: both must be given.
MObject makeAttribute(MObject& target, AttrKind kind, const MString& longName, const MString& shortName,
                      MStatus* status)
{
    // On empty names, target is reset to a null MObject, so the function set no longer edits any
    // attribute it held before.
    if (longName.length() == 0 || shortName.length() == 0) {
        setStatus(status, MStatus(MS::kInvalidParameter, "attribute names must not be empty"));
        target = MObject();
        return target;
    }
    // Every successful create makes a new attribute and repoints the function set at it. The
    // returned MObject and object_ hold the same implementation, so later setters on the set
    // change the returned attribute.
    target = MObject(std::make_shared<AttributeImpl>(kind, longName.str(), shortName.str()));
    setStatus(status, MS::kSuccess);
    return target;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// MFnBase

MObject MFnBase::object(MStatus* status) const
{
    // Reports success even when the set holds a null object.
    setStatus(status, MS::kSuccess);
    return object_;
}

MStatus MFnBase::setObject(const MObject& object)
{
    // The object must support this function set's type. On a mismatch object_ is cleared rather
    // than kept, so later calls fail with kInvalidParameter instead of acting on a previously held
    // attribute.
    if (!object.hasFn(type())) {
        object_ = MObject();
        return MS::kInvalidParameter;
    }
    object_ = object;
    return MS::kSuccess;
}

// Compares a type against this set's type through MFn::isA without looking at the held object.
bool MFnBase::hasObj(MFn::Type t) const { return MFn::isA(t, type()); }

// Tests a given object, not the held one, against this function set's type.
bool MFnBase::hasObj(const MObject& object) const { return object.hasFn(type()); }

// ---------------------------------------------------------------------------------------
// MFnAttribute

MFnAttribute::MFnAttribute(const MObject& attribute, MStatus* status) { setStatus(status, setObject(attribute)); }

MString MFnAttribute::name(MStatus* status) const
{
    // The name is the long name given at creation.
    return readAttr<MString>(object_, status, MString(), [](AttributeImpl& a) { return MString(a.longName); });
}

MString MFnAttribute::shortName(MStatus* status) const
{
    return readAttr<MString>(object_, status, MString(), [](AttributeImpl& a) { return MString(a.shortName); });
}

// The parent is reached through the weak parentRef. The call returns a null MObject with kFailure
// both when no attribute is held and when there is no live parent.
MObject MFnAttribute::parent(MStatus* status) const
{
    AttributeImpl* a = attr(object_);
    std::shared_ptr<AttributeImpl> p = a ? a->parentRef.lock() : nullptr;
    setStatus(status, p ? MS::kSuccess : MS::kFailure);
    return p ? MObject(p) : MObject();
}

// Each expansion defines a getter and setter for one stored bool. The getter gives false with
// kInvalidParameter when no attribute is held. The setter changes only that one member, so setting
// one flag never alters another.
#define TENDRIX_ATTR_FLAG(getter, setter, member)                                                          \
    bool MFnAttribute::getter(MStatus* status) const                                                       \
    {                                                                                                      \
        return readAttr<bool>(object_, status, false, [](AttributeImpl& a) { return a.member; });         \
    }                                                                                                      \
    MStatus MFnAttribute::setter(bool state)                                                               \
    {                                                                                                      \
        return withAttr(object_, [state](AttributeImpl& a) { a.member = state; });                        \
    }

TENDRIX_ATTR_FLAG(isReadable, setReadable, readable)
TENDRIX_ATTR_FLAG(isWritable, setWritable, writable)
TENDRIX_ATTR_FLAG(isConnectable, setConnectable, connectable)
TENDRIX_ATTR_FLAG(isStorable, setStorable, storable)
TENDRIX_ATTR_FLAG(isCached, setCached, cached)
TENDRIX_ATTR_FLAG(isArray, setArray, array)
TENDRIX_ATTR_FLAG(indexMatters, setIndexMatters, indexMatters)
TENDRIX_ATTR_FLAG(isKeyable, setKeyable, keyable)
TENDRIX_ATTR_FLAG(isChannelBoxFlagSet, setChannelBox, channelBox)
TENDRIX_ATTR_FLAG(isHidden, setHidden, hidden)
TENDRIX_ATTR_FLAG(isInternal, setInternal, internal)
TENDRIX_ATTR_FLAG(isAffectsAppearance, setAffectsAppearance, affectsAppearance)
TENDRIX_ATTR_FLAG(usesArrayDataBuilder, setUsesArrayDataBuilder, usesArrayDataBuilder)

#undef TENDRIX_ATTR_FLAG

MFnAttribute::DisconnectBehavior MFnAttribute::disconnectBehavior(MStatus* status) const
{
    // The stored integer is cast back to the enum. kNothing is the fallback when no attribute is
    // held.
    return readAttr<DisconnectBehavior>(object_, status, kNothing, [](AttributeImpl& a) {
        return static_cast<DisconnectBehavior>(a.disconnectBehavior);
    });
}

MStatus MFnAttribute::setDisconnectBehavior(DisconnectBehavior behavior)
{
    // Values outside the three known behaviours are rejected before the attribute is looked up.
    if (behavior != kDelete && behavior != kReset && behavior != kNothing) return MS::kInvalidParameter;
    return withAttr(object_, [behavior](AttributeImpl& a) { a.disconnectBehavior = behavior; });
}

// A typed attribute accepts its own data type, and it accepts any query for kAny. A generic
// attribute accepts only types added through addDataAccept. Every other kind returns false.
bool MFnAttribute::accepts(MFnData::Type dataType, MStatus* status) const
{
    return readAttr<bool>(object_, status, false, [dataType](AttributeImpl& a) {
        if (a.kind == AttrKind::Typed) return a.dataType == dataType || dataType == MFnData::kAny;
        if (a.kind == AttrKind::Generic) {
            return std::find(a.acceptedData.begin(), a.acceptedData.end(), dataType) != a.acceptedData.end();
        }
        return false;
    });
}

// A typed attribute matches an id only when it was made by the plugin-data create with that id. A
// generic attribute checks its plugin-id list, which is kept apart from its data-type list.
bool MFnAttribute::accepts(const MTypeId& id, MStatus* status) const
{
    return readAttr<bool>(object_, status, false, [id](AttributeImpl& a) {
        if (a.kind == AttrKind::Typed) return a.dataType == MFnData::kPlugin && a.pluginTypeId == id;
        if (a.kind == AttrKind::Generic) {
            return std::find(a.acceptedPluginData.begin(), a.acceptedPluginData.end(), id) !=
                   a.acceptedPluginData.end();
        }
        return false;
    });
}

// ---------------------------------------------------------------------------------------
// Limits shared by numeric and unit attributes.

namespace {

// Member pointers let one helper serve min, max, softMin and softMax. The flag and the value are
// set together. The value is stored as given, and the default is not clamped to it.
MStatus setLimit(const MObject& object, bool AttributeImpl::*has, double AttributeImpl::*limit, double value)
{
    return withAttr(object, [&](AttributeImpl& a) {
        a.*has = true;
        a.*limit = value;
    });
}

// Returns kFailure both when no attribute is held and when this limit was never set. In either
// case value is left untouched.
MStatus getLimit(const MObject& object, bool AttributeImpl::*has, double AttributeImpl::*limit, double& value)
{
    AttributeImpl* a = attr(object);
    if (!a || !(a->*has)) return MS::kFailure;
    value = a->*limit;
    return MS::kSuccess;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// MFnNumericAttribute

MFnNumericAttribute::MFnNumericAttribute(const MObject& attribute, MStatus* status)
{
    setStatus(status, setObject(attribute));
}

MObject MFnNumericAttribute::create(const MString& longName, const MString& shortName, MFnNumericData::Type t,
                                    double defaultValue, MStatus* status)
{
    // Only single-number types pass; the two- and three-component types are rejected here. For
    // example, k3Double fails with kInvalidParameter.
    bool scalar = t == MFnNumericData::kBoolean || t == MFnNumericData::kByte || t == MFnNumericData::kChar ||
                  t == MFnNumericData::kShort || t == MFnNumericData::kLong || t == MFnNumericData::kInt64 ||
                  t == MFnNumericData::kFloat || t == MFnNumericData::kDouble || t == MFnNumericData::kAddr;
    if (!scalar) {
        // Multi-component numbers are made from their children (the second create).
        setStatus(status, MStatus(MS::kInvalidParameter, "numeric type needs child attributes"));
        object_ = MObject();
        return object_;
    }
    // When the names are empty, makeAttribute leaves object_ null, so the type and default below
    // are skipped.
    makeAttribute(object_, AttrKind::Numeric, longName, shortName, status);
    if (AttributeImpl* a = attr(object_)) {
        a->numericType = t;
        // The default is stored after host::roundToNumericType for the requested type t.
        a->defaultValue.number = host::roundToNumericType(t, defaultValue);
    }
    return object_;
}

MObject MFnNumericAttribute::create(const MString& longName, const MString& shortName, const MObject& child1,
                                    const MObject& child2, const MObject& child3, MStatus* status)
{
    std::vector<std::shared_ptr<AttributeImpl>> children;
    // Null children are skipped, so passing two attributes and a null third builds a two-component
    // number.
    for (const MObject* c : {&child1, &child2, &child3}) {
        if (c->isNull()) continue;
        auto child = host::attributeOf(*c);
        // Every child is checked before any of them is linked. A failure part-way therefore leaves
        // all children unparented.
        if (!child || !child->isScalar() || child->parent) {
            setStatus(status, MStatus(MS::kInvalidParameter, "children must be single numbers without a parent"));
            object_ = MObject();
            return object_;
        }
        children.push_back(child);
    }
    // Fewer than two non-null children fails. For example, one child and two nulls is rejected.
    if (children.size() < 2) {
        setStatus(status, MStatus(MS::kInvalidParameter, "a numeric compound needs two or three children"));
        object_ = MObject();
        return object_;
    }
    makeAttribute(object_, AttrKind::Numeric, longName, shortName, status);
    AttributeImpl* a = attr(object_);
    // If makeAttribute failed on empty names, the children stay unlinked and free for another
    // parent.
    if (!a) return object_;
    bool allDouble = true;
    for (auto& child : children) {
        // The raw parent pointer serves fast upward walks such as chain and arrayDepth. The weak
        // parentRef shares ownership with object_ for parent(). The parent owns its children
        // through shared_ptr, while the weak back-reference avoids an ownership cycle.
        child->parent = a;
        child->parentRef = host::attributeOf(object_);
        a->children.push_back(child);
        // Any float or enum child switches the compound to the float form.
        allDouble = allDouble && child->numericType != MFnNumericData::kFloat && child->kind != AttrKind::Enum;
    }
    // Children double, double, float give k3Float. Two double children give k2Double.
    bool three = children.size() == 3;
    a->numericType = allDouble ? (three ? MFnNumericData::k3Double : MFnNumericData::k2Double)
                               : (three ? MFnNumericData::k3Float : MFnNumericData::k2Float);
    return object_;
}

// Reports the stored numericType: a scalar type, or k2/k3 Float/Double for compounds built from
// children.
MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* status) const
{
    return readAttr<MFnNumericData::Type>(object_, status, MFnNumericData::kInvalid, [](AttributeImpl& a) {
        return static_cast<MFnNumericData::Type>(a.numericType);
    });
}

// All four setters share setLimit and only record the bound. They do not clamp existing values or
// the default.
MStatus MFnNumericAttribute::setMin(double value) { return setLimit(object_, &AttributeImpl::hasMin, &AttributeImpl::min, value); }
MStatus MFnNumericAttribute::setMax(double value) { return setLimit(object_, &AttributeImpl::hasMax, &AttributeImpl::max, value); }
MStatus MFnNumericAttribute::setSoftMin(double value) { return setLimit(object_, &AttributeImpl::hasSoftMin, &AttributeImpl::softMin, value); }
MStatus MFnNumericAttribute::setSoftMax(double value) { return setLimit(object_, &AttributeImpl::hasSoftMax, &AttributeImpl::softMax, value); }
bool MFnNumericAttribute::hasMin(MStatus* status) const { return readAttr<bool>(object_, status, false, [](AttributeImpl& a) { return a.hasMin; }); }
bool MFnNumericAttribute::hasMax(MStatus* status) const { return readAttr<bool>(object_, status, false, [](AttributeImpl& a) { return a.hasMax; }); }
MStatus MFnNumericAttribute::getMin(double& value) const { return getLimit(object_, &AttributeImpl::hasMin, &AttributeImpl::min, value); }
MStatus MFnNumericAttribute::getMax(double& value) const { return getLimit(object_, &AttributeImpl::hasMax, &AttributeImpl::max, value); }

// The new default is passed through host::roundToNumericType with the attribute's stored
// numericType.
MStatus MFnNumericAttribute::setDefault(double value)
{
    return withAttr(object_, [value](AttributeImpl& a) { a.defaultValue.number = host::roundToNumericType(a.numericType, value); });
}

MStatus MFnNumericAttribute::getDefault(double& value) const
{
    AttributeImpl* a = attr(object_);
    if (!a) return MS::kInvalidParameter;
    // Returns the stored number as-is, without applying any limits.
    value = a->defaultValue.number;
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MFnUnitAttribute

MFnUnitAttribute::MFnUnitAttribute(const MObject& attribute, MStatus* status) { setStatus(status, setObject(attribute)); }

MObject MFnUnitAttribute::create(const MString& longName, const MString& shortName, Type unitType,
                                 double defaultValue, MStatus* status)
{
    // Only angle, distance and time are accepted. Any other value leaves the set holding no
    // attribute.
    if (unitType != kAngle && unitType != kDistance && unitType != kTime) {
        setStatus(status, MS::kInvalidParameter);
        object_ = MObject();
        return object_;
    }
    makeAttribute(object_, AttrKind::Unit, longName, shortName, status);
    if (AttributeImpl* a = attr(object_)) {
        a->unitType = unitType;
        // Unit attributes store their value as a double, and the default is kept unrounded.
        a->numericType = MFnNumericData::kDouble;
        a->defaultValue.number = defaultValue;
    }
    return object_;
}

MFnUnitAttribute::Type MFnUnitAttribute::unitType(MStatus* status) const
{
    return readAttr<Type>(object_, status, kInvalid, [](AttributeImpl& a) { return static_cast<Type>(a.unitType); });
}

MStatus MFnUnitAttribute::setMin(double value) { return setLimit(object_, &AttributeImpl::hasMin, &AttributeImpl::min, value); }
MStatus MFnUnitAttribute::setMax(double value) { return setLimit(object_, &AttributeImpl::hasMax, &AttributeImpl::max, value); }
MStatus MFnUnitAttribute::setSoftMin(double value) { return setLimit(object_, &AttributeImpl::hasSoftMin, &AttributeImpl::softMin, value); }
MStatus MFnUnitAttribute::setSoftMax(double value) { return setLimit(object_, &AttributeImpl::hasSoftMax, &AttributeImpl::softMax, value); }
bool MFnUnitAttribute::hasMin(MStatus* status) const { return readAttr<bool>(object_, status, false, [](AttributeImpl& a) { return a.hasMin; }); }
bool MFnUnitAttribute::hasMax(MStatus* status) const { return readAttr<bool>(object_, status, false, [](AttributeImpl& a) { return a.hasMax; }); }
MStatus MFnUnitAttribute::getMin(double& value) const { return getLimit(object_, &AttributeImpl::hasMin, &AttributeImpl::min, value); }
MStatus MFnUnitAttribute::getMax(double& value) const { return getLimit(object_, &AttributeImpl::hasMax, &AttributeImpl::max, value); }

MStatus MFnUnitAttribute::setDefault(double value)
{
    return withAttr(object_, [value](AttributeImpl& a) { a.defaultValue.number = value; });
}

MStatus MFnUnitAttribute::getDefault(double& value) const
{
    AttributeImpl* a = attr(object_);
    if (!a) return MS::kInvalidParameter;
    value = a->defaultValue.number;
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MFnEnumAttribute

MFnEnumAttribute::MFnEnumAttribute(const MObject& attribute, MStatus* status) { setStatus(status, setObject(attribute)); }

MObject MFnEnumAttribute::create(const MString& longName, const MString& shortName, short defaultValue,
                                 MStatus* status)
{
    // Enums store their value as a short, and their field list starts empty.
    makeAttribute(object_, AttrKind::Enum, longName, shortName, status);
    if (AttributeImpl* a = attr(object_)) {
        a->numericType = MFnNumericData::kShort;
        a->defaultValue.number = defaultValue;
    }
    return object_;
}

// A field is rejected if either its name or its value is already used, so names and values each
// stay unique. Fields keep the order in which they were added.
MStatus MFnEnumAttribute::addField(const MString& name, short value)
{
    AttributeImpl* a = attr(object_);
    if (!a) return MS::kInvalidParameter;
    for (const auto& field : a->enumFields) {
        if (field.first == name.str() || field.second == value) return MS::kInvalidParameter;
    }
    a->enumFields.emplace_back(name.str(), value);
    return MS::kSuccess;
}

// Linear search for the field with this value. Without an attribute or a matching field, it
// returns an empty string with kInvalidParameter.
MString MFnEnumAttribute::fieldName(short value, MStatus* status) const
{
    AttributeImpl* a = attr(object_);
    if (a) {
        for (const auto& field : a->enumFields) {
            if (field.second == value) {
                setStatus(status, MS::kSuccess);
                return MString(field.first);
            }
        }
    }
    setStatus(status, MS::kInvalidParameter);
    return MString();
}

// On failure it returns 0, which can also be a real field value, so callers must check the status.
short MFnEnumAttribute::fieldIndex(const MString& name, MStatus* status) const
{
    AttributeImpl* a = attr(object_);
    if (a) {
        for (const auto& field : a->enumFields) {
            if (field.first == name.str()) {
                setStatus(status, MS::kSuccess);
                return field.second;
            }
        }
    }
    setStatus(status, MS::kInvalidParameter);
    return 0;
}

// The minimum is taken over the field values, not the default. For fields 3, -1 and 7 it gives -1.
// With no fields it returns kFailure and leaves value unchanged.
MStatus MFnEnumAttribute::getMin(short& value) const
{
    AttributeImpl* a = attr(object_);
    if (!a || a->enumFields.empty()) return MS::kFailure;
    value = a->enumFields.front().second;
    for (const auto& field : a->enumFields) value = std::min(value, field.second);
    return MS::kSuccess;
}

// For fields 3, -1 and 7 this gives 7. With no fields it returns kFailure.
MStatus MFnEnumAttribute::getMax(short& value) const
{
    AttributeImpl* a = attr(object_);
    if (!a || a->enumFields.empty()) return MS::kFailure;
    value = a->enumFields.front().second;
    for (const auto& field : a->enumFields) value = std::max(value, field.second);
    return MS::kSuccess;
}

MStatus MFnEnumAttribute::setDefault(short value)
{
    return withAttr(object_, [value](AttributeImpl& a) { a.defaultValue.number = value; });
}

MStatus MFnEnumAttribute::getDefault(short& value) const
{
    AttributeImpl* a = attr(object_);
    if (!a) return MS::kInvalidParameter;
    // The default is kept as a double and truncated to short on the way out.
    value = static_cast<short>(a->defaultValue.number);
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MFnMatrixAttribute

MFnMatrixAttribute::MFnMatrixAttribute(const MObject& attribute, MStatus* status)
{
    setStatus(status, setObject(attribute));
}

MObject MFnMatrixAttribute::create(const MString& longName, const MString& shortName, Type type, MStatus* status)
{
    makeAttribute(object_, AttrKind::Matrix, longName, shortName, status);
    // Only kFloat maps to float storage; every other Type value is stored as double.
    if (AttributeImpl* a = attr(object_)) a->numericType = type == kFloat ? MFnNumericData::kFloat : MFnNumericData::kDouble;
    return object_;
}

MStatus MFnMatrixAttribute::setDefault(const MMatrix& matrix)
{
    // Stores the matrix into the attribute's default slot.
    return withAttr(object_, [&matrix](AttributeImpl& a) { a.defaultValue.matrix = matrix; });
}

MStatus MFnMatrixAttribute::getDefault(MMatrix& matrix) const
{
    AttributeImpl* a = attr(object_);
    if (!a) return MS::kInvalidParameter;
    matrix = a->defaultValue.matrix;
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MFnTypedAttribute

MFnTypedAttribute::MFnTypedAttribute(const MObject& attribute, MStatus* status) { setStatus(status, setObject(attribute)); }

// Marks the attribute as plugin data with this id, which accepts(MTypeId) later matches.
// defaultData is stored without checking its type.
MObject MFnTypedAttribute::create(const MString& longName, const MString& shortName, const MTypeId& id,
                                  const MObject& defaultData, MStatus* status)
{
    makeAttribute(object_, AttrKind::Typed, longName, shortName, status);
    if (AttributeImpl* a = attr(object_)) {
        a->dataType = MFnData::kPlugin;
        a->pluginTypeId = id;
        a->defaultValue.data = defaultData;
    }
    return object_;
}

MObject MFnTypedAttribute::create(const MString& longName, const MString& shortName, MFnData::Type type,
                                  const MObject& defaultData, MStatus* status)
{
    // Out-of-range types are rejected here. So is kPlugin, because plugin data needs the MTypeId
    // overload to record its id.
    if (type <= MFnData::kInvalid || type >= MFnData::kLast || type == MFnData::kPlugin) {
        setStatus(status, MS::kInvalidParameter);
        object_ = MObject();
        return object_;
    }
    makeAttribute(object_, AttrKind::Typed, longName, shortName, status);
    if (AttributeImpl* a = attr(object_)) {
        a->dataType = type;
        a->defaultValue.data = defaultData;
    }
    return object_;
}

MFnData::Type MFnTypedAttribute::attrType(MStatus* status) const
{
    // Plugin-data attributes report kPlugin here, not their id.
    return readAttr<MFnData::Type>(object_, status, MFnData::kInvalid, [](AttributeImpl& a) { return a.dataType; });
}

MStatus MFnTypedAttribute::getDefault(MObject& defaultData) const
{
    AttributeImpl* a = attr(object_);
    if (!a) return MS::kInvalidParameter;
    defaultData = a->defaultValue.data;
    return MS::kSuccess;
}

MStatus MFnTypedAttribute::setDefault(const MObject& defaultData)
{
    // The new default is stored without checking it against the attribute's data type.
    return withAttr(object_, [&defaultData](AttributeImpl& a) { a.defaultValue.data = defaultData; });
}

// ---------------------------------------------------------------------------------------
// MFnGenericAttribute

MFnGenericAttribute::MFnGenericAttribute(const MObject& attribute, MStatus* status)
{
    setStatus(status, setObject(attribute));
}

MObject MFnGenericAttribute::create(const MString& longName, const MString& shortName, MStatus* status)
{
    // A generic attribute starts with empty accept lists, so accepts() is false until
    // addDataAccept is called.
    return makeAttribute(object_, AttrKind::Generic, longName, shortName, status);
}

MStatus MFnGenericAttribute::addDataAccept(MFnData::Type type)
{
    // Only the range is checked. An out-of-range type fails before any attribute lookup.
    if (type <= MFnData::kInvalid || type >= MFnData::kLast) return MS::kInvalidParameter;
    return withAttr(object_, [type](AttributeImpl& a) {
        // Adding a type that is already listed changes nothing and still reports success.
        if (std::find(a.acceptedData.begin(), a.acceptedData.end(), type) == a.acceptedData.end()) {
            a.acceptedData.push_back(type);
        }
    });
}

MStatus MFnGenericAttribute::addDataAccept(const MTypeId& id)
{
    return withAttr(object_, [id](AttributeImpl& a) {
        // Ids go into their own list. A duplicate id is ignored with success.
        if (std::find(a.acceptedPluginData.begin(), a.acceptedPluginData.end(), id) == a.acceptedPluginData.end()) {
            a.acceptedPluginData.push_back(id);
        }
    });
}

MStatus MFnGenericAttribute::removeDataAccept(MFnData::Type type)
{
    return withAttr(object_, [type](AttributeImpl& a) {
        // Removes every occurrence of the type. It reports success even when the type was not
        // listed.
        a.acceptedData.erase(std::remove(a.acceptedData.begin(), a.acceptedData.end(), type), a.acceptedData.end());
    });
}

// ---------------------------------------------------------------------------------------
// MFnCompoundAttribute

MFnCompoundAttribute::MFnCompoundAttribute(const MObject& attribute, MStatus* status)
{
    setStatus(status, setObject(attribute));
}

MObject MFnCompoundAttribute::create(const MString& longName, const MString& shortName, MStatus* status)
{
    // A compound starts with no children; addChild fills it.
    return makeAttribute(object_, AttrKind::Compound, longName, shortName, status);
}

MStatus MFnCompoundAttribute::addChild(const MObject& child)
{
    AttributeImpl* a = attr(object_);
    auto c = host::attributeOf(child);
    // The child must be an attribute and must not be the compound itself.
    if (!a || !c || c.get() == a) return MS::kInvalidParameter;
    // A child that already has a parent must first be removed from it with removeChild.
    if (c->parent) return MStatus(MS::kInvalidParameter, "attribute already has a parent");
    // A compound that is already part of a node class cannot change shape.
    if (a->owner) return MStatus(MS::kFailure, "compound already added to a node");
    // Links both ways, the same way the numeric compound create does, so parent(), chain() and
    // childIndex() all see the new child.
    c->parent = a;
    c->parentRef = host::attributeOf(object_);
    a->children.push_back(c);
    return MS::kSuccess;
}

MStatus MFnCompoundAttribute::removeChild(const MObject& child)
{
    AttributeImpl* a = attr(object_);
    auto c = host::attributeOf(child);
    // Once the compound belongs to a node class, removal fails with kInvalidParameter. addChild
    // reports the same case as kFailure.
    if (!a || !c || a->owner) return MS::kInvalidParameter;
    // Only a direct child can be removed; anything else gives kInvalidParameter.
    int index = a->childIndex(c.get());
    if (index < 0) return MS::kInvalidParameter;
    a->children.erase(a->children.begin() + index);
    // Both back-links are cleared, so the child can be added to another compound.
    c->parent = nullptr;
    c->parentRef.reset();
    return MS::kSuccess;
}

unsigned int MFnCompoundAttribute::numChildren(MStatus* status) const
{
    // Counts direct children only. Without an attribute it reports 0 with kInvalidParameter.
    return readAttr<unsigned int>(object_, status, 0u,
                                  [](AttributeImpl& a) { return static_cast<unsigned int>(a.children.size()); });
}

MObject MFnCompoundAttribute::child(unsigned int index, MStatus* status) const
{
    AttributeImpl* a = attr(object_);
    // An index at or beyond the child count gives a null MObject.
    if (!a || index >= a->children.size()) {
        setStatus(status, MS::kInvalidParameter);
        return MObject();
    }
    setStatus(status, MS::kSuccess);
    // The returned MObject shares the child's implementation, so changes made through it change
    // the compound's child.
    return MObject(a->children[index]);
}

// ---------------------------------------------------------------------------------------
// MFnMessageAttribute

MFnMessageAttribute::MFnMessageAttribute(const MObject& attribute, MStatus* status)
{
    setStatus(status, setObject(attribute));
}

MObject MFnMessageAttribute::create(const MString& longName, const MString& shortName, MStatus* status)
{
    // Message attributes carry no type or default beyond their names.
    return makeAttribute(object_, AttrKind::Message, longName, shortName, status);
}

// MDataBlock, MDataHandle, MArrayDataHandle and MArrayDataBuilder.
#include "graph/Graph.h"
#include "graph/GraphData.h"

#include <maya/MAngle.h>
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDistance.h>
#include <maya/MFnUnitAttribute.h>

using host::AttributeImpl;
using host::AttrKind;
using host::PlugPath;
using host::Slot;

// Builds an array handle around a slot by setting its private slot_ directly. The handle's
// position is left at its default.
struct MArrayDataHandleAccess {
    static MArrayDataHandle make(const std::shared_ptr<Slot>& slot)
    {
        MArrayDataHandle handle;
        handle.slot_ = slot;
        return handle;
    }
};

// The builder counterpart also exposes the slot, so MArrayDataHandle::set can read a builder's
// elements.
struct MArrayDataBuilderAccess {
    static MArrayDataBuilder make(const std::shared_ptr<Slot>& slot)
    {
        MArrayDataBuilder builder;
        builder.slot_ = slot;
        return builder;
    }
    static const std::shared_ptr<Slot>& slot(const MArrayDataBuilder& builder) { return builder.slot_; }
};

namespace {

MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

// The attribute handed to the block, when it belongs to the block's node.
bool ownsAttribute(host::NodeImpl* node, const std::shared_ptr<AttributeImpl>& attr)
{
    // False for a null node or attribute, and for an attribute that the node's class does not
    // have.
    return node && attr && node->cls->hasAttribute(attr.get());
}

PlugPath attributePath(const std::shared_ptr<AttributeImpl>& attr)
{
    // Produces one -1 entry per array level reported by arrayDepth. An attribute under two array
    // levels gives {-1, -1}.
    return PlugPath{attr, std::vector<int>(static_cast<size_t>(attr ? attr->arrayDepth() : 0), -1)};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// MDataBlock

namespace {

MDataHandle blockValue(host::NodeImpl* node, host::Block* block, const PlugPath& path, bool input, MStatus* status)
{
    // The attribute must belong to this node and the path must be placed; otherwise the handle is
    // empty.
    if (!block || !ownsAttribute(node, path.attr) || !path.isPlaced()) {
        setStatus(status, MStatus(MS::kInvalidParameter, "the attribute has no value in this block"));
        return MDataHandle();
    }
    std::shared_ptr<Slot> slot;
    if (input) {
        // For input, evaluation runs before the lookup, so find sees whatever host::evaluate
        // stored in the block.
        host::evaluate(*node, *block, path);
        slot = block->find(path);
        // A missing element reads as the attribute's default.
        if (!slot) slot = host::makeSlot(path.attr, path.isElement());
    } else {
        // For output, nothing is evaluated. The slot is created in the block when it is missing,
        // so writes through the handle land in the block.
        slot = block->findOrCreate(path);
    }
    // kFailure and an empty handle result when no slot could be produced.
    setStatus(status, slot ? MS::kSuccess : MS::kFailure);
    return slot ? MDataHandleAccess::make(slot) : MDataHandle();
}

MArrayDataHandle blockArray(host::NodeImpl* node, host::Block* block, const PlugPath& path, bool input,
                            MStatus* status)
{
    // The array check on the path comes first. The MArrayDataHandle constructor then also requires
    // the slot itself to be an array.
    if (!path.attr || !path.isArrayPlug()) {
        setStatus(status, MStatus(MS::kInvalidParameter, "not an array attribute"));
        return MArrayDataHandle();
    }
    MDataHandle handle = blockValue(node, block, path, input, status);
    if (!handle.isValid()) return MArrayDataHandle();
    // The constructor overwrites the status set by blockValue with its own result.
    return MArrayDataHandle(handle, status);
}

}  // namespace

MDataHandle MDataBlock::inputValue(const MPlug& plug, MStatus* status)
{
    return blockValue(node_, block_, host::pathOf(plug), true, status);
}

// From a bare attribute, the path comes from attributePath instead of a plug.
MDataHandle MDataBlock::inputValue(const MObject& attribute, MStatus* status)
{
    return blockValue(node_, block_, attributePath(host::attributeOf(attribute)), true, status);
}

MDataHandle MDataBlock::outputValue(const MPlug& plug, MStatus* status)
{
    // Unlike inputValue, this never triggers evaluation.
    return blockValue(node_, block_, host::pathOf(plug), false, status);
}

MDataHandle MDataBlock::outputValue(const MObject& attribute, MStatus* status)
{
    return blockValue(node_, block_, attributePath(host::attributeOf(attribute)), false, status);
}

MArrayDataHandle MDataBlock::inputArrayValue(const MPlug& plug, MStatus* status)
{
    return blockArray(node_, block_, host::pathOf(plug), true, status);
}

MArrayDataHandle MDataBlock::inputArrayValue(const MObject& attribute, MStatus* status)
{
    return blockArray(node_, block_, attributePath(host::attributeOf(attribute)), true, status);
}

MArrayDataHandle MDataBlock::outputArrayValue(const MPlug& plug, MStatus* status)
{
    return blockArray(node_, block_, host::pathOf(plug), false, status);
}

MArrayDataHandle MDataBlock::outputArrayValue(const MObject& attribute, MStatus* status)
{
    return blockArray(node_, block_, attributePath(host::attributeOf(attribute)), false, status);
}

namespace {

MStatus markClean(host::NodeImpl* node, host::Block* block, const PlugPath& path)
{
    // When the block has no slot for the path, there is nothing to clean, and it still reports
    // success.
    if (!block || !ownsAttribute(node, path.attr) || !path.isPlaced()) return MS::kInvalidParameter;
    if (std::shared_ptr<Slot> slot = block->find(path)) slot->markSubtree(false);
    return MS::kSuccess;
}

bool slotClean(host::NodeImpl* node, host::Block* block, const PlugPath& path, MStatus* status)
{
    if (!block || !ownsAttribute(node, path.attr) || !path.isPlaced()) {
        setStatus(status, MS::kInvalidParameter);
        return false;
    }
    setStatus(status, MS::kSuccess);
    // The nearest existing slot decides. When none exists, the value counts as clean.
    std::shared_ptr<Slot> slot = block->nearest(path);
    return !slot || !slot->dirty;
}

}  // namespace

MStatus MDataBlock::setClean(const MPlug& plug) { return markClean(node_, block_, host::pathOf(plug)); }

MStatus MDataBlock::setClean(const MObject& attribute)
{
    return markClean(node_, block_, attributePath(host::attributeOf(attribute)));
}

bool MDataBlock::isClean(const MPlug& plug, MStatus* status)
{
    return slotClean(node_, block_, host::pathOf(plug), status);
}

bool MDataBlock::isClean(const MObject& attribute, MStatus* status)
{
    return slotClean(node_, block_, attributePath(host::attributeOf(attribute)), status);
}

MDGContext MDataBlock::context(MStatus* status)
{
    // Without a block it returns a default context with kFailure.
    setStatus(status, block_ ? MS::kSuccess : MS::kFailure);
    return block_ ? block_->context : MDGContext();
}

// ---------------------------------------------------------------------------------------
// MDataHandle

MObject MDataHandle::attribute() { return slot_ && slot_->attr ? MObject(slot_->attr) : MObject(); }

// Only single-number attributes count. Compound numerics return false here even though type()
// reports them as kNumeric.
bool MDataHandle::isNumeric() const { return slot_ && slot_->attr && slot_->attr->isScalar(); }

MFnData::Type MDataHandle::type() const
{
    if (!slot_ || !slot_->attr) return MFnData::kInvalid;
    const AttributeImpl& a = *slot_->attr;
    // Checks run in this order: numbers, then matrices, then the stored data's own type, then the
    // typed attribute's declared type. A typed string attribute with no data stored yet reports
    // its declared type.
    if (a.isScalar() || (a.kind == AttrKind::Numeric && !a.children.empty())) return MFnData::kNumeric;
    if (a.kind == AttrKind::Matrix) return MFnData::kMatrix;
    if (auto* data = dynamic_cast<host::DataImpl*>(slot_->value.data.impl().get())) return data->dataType();
    if (a.kind == AttrKind::Typed) return a.dataType;
    return MFnData::kInvalid;
}

MFnNumericData::Type MDataHandle::numericType() const
{
    return slot_ && slot_->attr ? static_cast<MFnNumericData::Type>(slot_->attr->numericType) : MFnNumericData::kInvalid;
}

// Every reader casts the same stored double. Integer casts truncate toward zero, so 2.7 reads as 2
// and -2.7 as -2. A handle with no slot reads as zero.
bool MDataHandle::asBool() const { return slot_ && slot_->value.number != 0.0; }
char MDataHandle::asChar() const { return slot_ ? static_cast<char>(slot_->value.number) : 0; }
short MDataHandle::asShort() const { return slot_ ? static_cast<short>(slot_->value.number) : 0; }
int MDataHandle::asInt() const { return slot_ ? static_cast<int>(slot_->value.number) : 0; }
float MDataHandle::asFloat() const { return slot_ ? static_cast<float>(slot_->value.number) : 0.0f; }
double MDataHandle::asDouble() const { return slot_ ? slot_->value.number : 0.0; }

// Fills a per-slot cache from the first three children and pads missing ones with 0. The returned
// reference points into the slot and is refreshed on every call. A handle with no slot returns one
// shared static triple.
double3& MDataHandle::asDouble3() const
{
    static double3 none = {0.0, 0.0, 0.0};
    if (!slot_) return none;
    for (size_t i = 0; i < 3; ++i) slot_->cache3[i] = i < slot_->children.size() ? slot_->children[i]->value.number : 0.0;
    return slot_->cache3;
}

// Works like asDouble3 but uses the slot's float cache. Each child value is narrowed to float.
float3& MDataHandle::asFloat3() const
{
    static float3 none = {0.0f, 0.0f, 0.0f};
    if (!slot_) return none;
    for (size_t i = 0; i < 3; ++i) {
        slot_->cacheF3[i] = i < slot_->children.size() ? static_cast<float>(slot_->children[i]->value.number) : 0.0f;
    }
    return slot_->cacheF3;
}

MVector MDataHandle::asVector() const
{
    const double3& v = asDouble3();
    return MVector(v[0], v[1], v[2]);
}

MFloatVector MDataHandle::asFloatVector() const
{
    const float3& v = asFloat3();
    return MFloatVector(v[0], v[1], v[2]);
}

// A stored matrix data object wins over the plain matrix field, which matches how set(MMatrix)
// stores matrices for non-matrix attributes.
MMatrix MDataHandle::asMatrix() const
{
    if (!slot_) return MMatrix();
    if (auto* data = dynamic_cast<host::MatrixDataImpl*>(slot_->value.data.impl().get())) return data->matrix;
    return slot_->value.matrix;
}

// Only string data yields text; any other stored data reads as an empty string.
MString MDataHandle::asString() const
{
    auto* data = slot_ ? dynamic_cast<host::StringDataImpl*>(slot_->value.data.impl().get()) : nullptr;
    return data ? MString(data->text) : MString();
}

// The stored number is read as centimetres, and asAngle reads it as radians, which matches
// set(MDistance) and set(MAngle).
MDistance MDataHandle::asDistance() const { return MDistance(asDouble(), MDistance::kCentimeters); }

MAngle MDataHandle::asAngle() const { return MAngle(asDouble(), MAngle::kRadians); }

MObject MDataHandle::data() const { return slot_ ? slot_->value.data : MObject(); }

MPxData* MDataHandle::asPluginData() const
{
    // Null when the slot holds no plugin data.
    auto* data = slot_ ? dynamic_cast<host::PluginDataImpl*>(slot_->value.data.impl().get()) : nullptr;
    return data ? data->value : nullptr;
}

namespace {

// Rounding applies only to Numeric-kind attributes; unit and enum values are stored unchanged. On
// kLong, 2.9 becomes 2 and -2.9 becomes -2. On kBoolean, 0.5 becomes 1. kFloat drops the value to
// float precision.
void setNumber(const std::shared_ptr<Slot>& slot, double value)
{
    if (!slot) return;
    if (slot->attr && slot->attr->kind == AttrKind::Numeric) {
        switch (slot->attr->numericType) {
        case MFnNumericData::kBoolean: value = value != 0.0 ? 1.0 : 0.0; break;
        case MFnNumericData::kShort:
        case MFnNumericData::kLong:
        case MFnNumericData::kByte:
        case MFnNumericData::kChar:
        case MFnNumericData::kInt64: value = static_cast<double>(static_cast<long long>(value)); break;
        case MFnNumericData::kFloat: value = static_cast<double>(static_cast<float>(value)); break;
        default: break;
        }
    }
    slot->value.number = value;
}

}  // namespace

// A bool is stored as 1.0 or 0.0.
void MDataHandle::set(bool value) { setNumber(slot_, value ? 1.0 : 0.0); }
void MDataHandle::set(char value) { setNumber(slot_, value); }
void MDataHandle::set(short value) { setNumber(slot_, value); }
void MDataHandle::set(int value) { setNumber(slot_, value); }
void MDataHandle::set(float value) { setNumber(slot_, value); }
void MDataHandle::set(double value) { setNumber(slot_, value); }

void MDataHandle::set(const MMatrix& value)
{
    if (!slot_) return;
    // For a non-matrix attribute, such as a generic one, the matrix is wrapped as matrix data.
    // Matrix attributes, and slots without an attribute, store it in the plain matrix field.
    if (slot_->attr && slot_->attr->kind != AttrKind::Matrix) {
        slot_->value.data = MObject(std::make_shared<host::MatrixDataImpl>(value));
        return;
    }
    slot_->value.matrix = value;
}

void MDataHandle::set(const MVector& value) { set3Double(value.x, value.y, value.z); }

void MDataHandle::set(const MString& value)
{
    // The string is always stored as string data, whatever the attribute kind.
    if (slot_) slot_->value.data = MObject(std::make_shared<host::StringDataImpl>(value.str()));
}

// The distance is converted to centimetres, and set(MAngle) converts to radians. Both then pass
// through setNumber rounding.
void MDataHandle::set(const MDistance& value) { setNumber(slot_, value.asCentimeters()); }

void MDataHandle::set(const MAngle& value) { setNumber(slot_, value.asRadians()); }

MStatus MDataHandle::set(const MObject& data)
{
    if (!slot_) return MS::kFailure;
    // A null object clears the stored data. Any object that is not a data implementation is
    // rejected with kInvalidParameter.
    if (!data.isNull() && !dynamic_cast<host::DataImpl*>(data.impl().get())) return MS::kInvalidParameter;
    slot_->value.data = data;
    return MS::kSuccess;
}

MStatus MDataHandle::set(MPxData* data)
{
    if (!slot_) return MS::kFailure;
    // The pointer is adopted through host::adoptPluginData. A null result stores a null object and
    // still reports success.
    std::shared_ptr<host::PluginDataImpl> owner = host::adoptPluginData(data);
    slot_->value.data = owner ? MObject(owner) : MObject();
    return MS::kSuccess;
}

void MDataHandle::set3Double(double x, double y, double z)
{
    if (!slot_) return;
    double v[3] = {x, y, z};
    // Writes only as many components as the slot has children, and each goes through setNumber
    // rounding. A slot with two children keeps x and y and ignores z.
    for (size_t i = 0; i < 3 && i < slot_->children.size(); ++i) setNumber(slot_->children[i], v[i]);
}

// Float input goes through the double path, so float-typed children are rounded again by
// setNumber.
void MDataHandle::set3Float(float x, float y, float z) { set3Double(x, y, z); }

void MDataHandle::set2Double(double x, double y)
{
    if (!slot_) return;
    double v[2] = {x, y};
    for (size_t i = 0; i < 2 && i < slot_->children.size(); ++i) setNumber(slot_->children[i], v[i]);
}

void MDataHandle::copy(const MDataHandle& source)
{
    // Does nothing when either handle has no slot.
    if (slot_ && source.slot_) host::copySlotValue(*source.slot_, *slot_);
}

void MDataHandle::setClean()
{
    if (slot_) slot_->markSubtree(false);
}

MDataHandle MDataHandle::child(const MObject& attribute)
{
    // Array slots have no children by attribute; their elements are reached through
    // MArrayDataHandle.
    if (!slot_ || !slot_->attr || slot_->isArray) return MDataHandle();
    int index = slot_->attr->childIndex(host::attributeOf(attribute).get());
    // The slot's children are indexed in the same order as the attribute's children. An index the
    // slot lacks gives an empty handle.
    if (index < 0 || static_cast<size_t>(index) >= slot_->children.size()) return MDataHandle();
    return MDataHandleAccess::make(slot_->children[static_cast<size_t>(index)], false);
}

MDataHandle MDataHandle::child(const MPlug& plug) { return child(plug.attribute()); }

// ---------------------------------------------------------------------------------------
// MArrayDataHandle

MArrayDataHandle::MArrayDataHandle(const MDataHandle& handle, MStatus* status)
{
    const std::shared_ptr<Slot>& slot = MDataHandleAccess::slot(handle);
    // On failure slot_ stays empty, so every later call on this handle fails.
    if (!slot || !slot->isArray) {
        setStatus(status, MStatus(MS::kInvalidParameter, "the handle holds no array"));
        return;
    }
    slot_ = slot;
    setStatus(status, MS::kSuccess);
}

unsigned int MArrayDataHandle::elementCount(MStatus* status) const
{
    setStatus(status, slot_ ? MS::kSuccess : MS::kFailure);
    // Counts the elements present, not the highest logical index. Elements 0 and 5 give a count of
    // 2.
    return slot_ ? static_cast<unsigned int>(slot_->elements.size()) : 0;
}

unsigned int MArrayDataHandle::elementIndex(MStatus* status) const
{
    if (!slot_ || position_ >= slot_->elements.size()) {
        setStatus(status, MS::kFailure);
        return 0;
    }
    setStatus(status, MS::kSuccess);
    // Elements are pairs of a logical index and a slot; position_ is the physical position in that
    // list.
    return static_cast<unsigned int>(slot_->elements[position_].first);
}

MStatus MArrayDataHandle::jumpToElement(unsigned int logicalIndex)
{
    if (!slot_) return MS::kFailure;
    // Linear search by logical index. On failure position_ is left unchanged.
    for (size_t i = 0; i < slot_->elements.size(); ++i) {
        if (slot_->elements[i].first == static_cast<int>(logicalIndex)) {
            position_ = static_cast<unsigned int>(i);
            return MS::kSuccess;
        }
    }
    return MStatus(MS::kInvalidParameter, "no element has that logical index");
}

MStatus MArrayDataHandle::jumpToArrayElement(unsigned int physicalIndex)
{
    // A physical index at or beyond the element count fails.
    if (!slot_ || physicalIndex >= slot_->elements.size()) return MS::kInvalidParameter;
    position_ = physicalIndex;
    return MS::kSuccess;
}

// With two elements, starting at position 0, the first next succeeds at position 1. The second
// fails at position 2, and from then on the value readers fail too.
MStatus MArrayDataHandle::next()
{
    if (!slot_ || position_ >= slot_->elements.size()) return MS::kFailure;
    ++position_;
    return position_ < slot_->elements.size() ? MS::kSuccess : MS::kFailure;
}

MDataHandle MArrayDataHandle::inputValue(MStatus* status)
{
    if (!slot_ || position_ >= slot_->elements.size()) {
        setStatus(status, MS::kFailure);
        return MDataHandle();
    }
    setStatus(status, MS::kSuccess);
    return MDataHandleAccess::make(slot_->elements[position_].second, false);
}

// The same element slot is returned. Array handles never evaluate, so input and output do not
// differ here.
MDataHandle MArrayDataHandle::outputValue(MStatus* status) { return inputValue(status); }

MArrayDataHandle MArrayDataHandle::inputArrayValue(MStatus* status)
{
    MDataHandle element = inputValue(status);
    // Nested arrays: the current element must itself be an array slot.
    return element.isValid() ? MArrayDataHandle(element, status) : MArrayDataHandle();
}

MArrayDataHandle MArrayDataHandle::outputArrayValue(MStatus* status) { return inputArrayValue(status); }

MArrayDataBuilder MArrayDataHandle::builder(MStatus* status)
{
    // The builder gets its own element list, so changes to it do not affect this handle until
    // set() is called. With no slot, the builder's slot is not an array and the status is
    // kFailure.
    auto slot = std::make_shared<Slot>();
    if (slot_) {
        slot->attr = slot_->attr;
        slot->isArray = true;
        slot->elements = slot_->elements;
        slot->sorted = false;
    }
    setStatus(status, slot_ ? MS::kSuccess : MS::kFailure);
    return MArrayDataBuilderAccess::make(slot);
}

MStatus MArrayDataHandle::set(const MArrayDataBuilder& builder)
{
    const std::shared_ptr<Slot>& source = MArrayDataBuilderAccess::slot(builder);
    // The builder must be for the same attribute by identity. Its element list replaces this one,
    // and position_ returns to 0.
    if (!slot_ || !source || source->attr != slot_->attr) return MS::kInvalidParameter;
    slot_->elements = source->elements;
    slot_->sorted = false;
    position_ = 0;
    return MS::kSuccess;
}

MStatus MArrayDataHandle::setAllClean()
{
    if (!slot_) return MS::kFailure;
    // Clears this slot and everything beneath it. setClean below touches only this slot.
    slot_->markSubtree(false);
    return MS::kSuccess;
}

MStatus MArrayDataHandle::setClean()
{
    if (!slot_) return MS::kFailure;
    const bool wasDirty = slot_->dirty;
    slot_->dirty = false;
    slot_->walked = 0;
    // noteCleaned is called only when the slot goes from dirty to clean.
    if (wasDirty) host::noteCleaned(*slot_);
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MArrayDataBuilder

MArrayDataBuilder::MArrayDataBuilder(const MObject& attribute, unsigned int, MStatus* status)
{
    std::shared_ptr<AttributeImpl> a = host::attributeOf(attribute);
    // The size hint is ignored. The attribute must be flagged as an array.
    if (!a || !a->array) {
        setStatus(status, MStatus(MS::kInvalidParameter, "not an array attribute"));
        return;
    }
    slot_ = std::make_shared<Slot>();
    slot_->attr = a;
    slot_->isArray = true;
    slot_->sorted = false;
    setStatus(status, MS::kSuccess);
}

// The data block argument is ignored; this delegates to the attribute-only constructor.
MArrayDataBuilder::MArrayDataBuilder(MDataBlock*, const MObject& attribute, unsigned int numElements, MStatus* status)
    : MArrayDataBuilder(attribute, numElements, status)
{
}

MDataHandle MArrayDataBuilder::addElement(unsigned int logicalIndex, MStatus* status)
{
    if (!slot_) {
        setStatus(status, MS::kFailure);
        return MDataHandle();
    }
    setStatus(status, MS::kSuccess);
    // Slot::addElement supplies the element slot for this logical index, and the returned handle
    // writes into it.
    return MDataHandleAccess::make(slot_->addElement(static_cast<int>(logicalIndex)), false);
}

MDataHandle MArrayDataBuilder::addLast(MStatus* status)
{
    int next = 0;
    if (slot_) {
        // The new index is one past the highest logical index. Indices 0 and 4 give 5, and an
        // empty builder gives 0. With no slot, addElement reports the failure.
        for (const auto& e : slot_->elements) next = std::max(next, e.first + 1);
    }
    return addElement(static_cast<unsigned int>(next), status);
}

MStatus MArrayDataBuilder::removeElement(unsigned int logicalIndex)
{
    // Reports kInvalidParameter when the slot's removeElement returns false.
    if (!slot_ || !slot_->removeElement(static_cast<int>(logicalIndex))) return MS::kInvalidParameter;
    return MS::kSuccess;
}

unsigned int MArrayDataBuilder::elementCount(MStatus* status) const
{
    setStatus(status, slot_ ? MS::kSuccess : MS::kFailure);
    return slot_ ? static_cast<unsigned int>(slot_->elements.size()) : 0;
}

// The size argument is ignored; the call only reports whether the builder has a slot. setGrowSize
// behaves the same way.
MStatus MArrayDataBuilder::growArray(unsigned int) { return slot_ ? MS::kSuccess : MS::kFailure; }

MStatus MArrayDataBuilder::setGrowSize(unsigned int) { return slot_ ? MS::kSuccess : MS::kFailure; }

// Data objects: plug-in data, strings, double arrays, matrices, and their function sets.
#include "graph/GraphData.h"

#include <host/Registry.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnStringData.h>
#include <maya/MPxData.h>

// Gives this file access to MPxData's owner_ slot, which records the PluginDataImpl holding a
// value so that adoptPluginData can find that wrapper again.
struct MPxDataAccess {
    static void*& owner(MPxData& data) { return data.owner_; }
};

// ---------------------------------------------------------------------------------------
// MPxData: the read and write hooks do nothing by default.

MStatus MPxData::readASCII(const MArgList&, unsigned int&) { return MS::kSuccess; }
MStatus MPxData::readBinary(std::istream&, unsigned int) { return MS::kSuccess; }
MStatus MPxData::writeASCII(std::ostream&) { return MS::kSuccess; }
MStatus MPxData::writeBinary(std::ostream&) { return MS::kSuccess; }

namespace host {

PluginDataImpl::PluginDataImpl(MPxData* value, bool geometry) : value(value), geometry(geometry)
{
    // Records this wrapper as the value's owner; adoptPluginData reads it back and returns the
    // live wrapper instead of wrapping the same MPxData a second time.
    if (value) MPxDataAccess::owner(*value) = this;
}

// The wrapper owns its value: destroying the last shared pointer to it deletes the MPxData.
PluginDataImpl::~PluginDataImpl() { delete value; }

std::shared_ptr<DataImpl> PluginDataImpl::clone() const
{
    // An empty wrapper clones to another empty one that keeps the same geometry flag.
    if (!value) return std::make_shared<PluginDataImpl>(nullptr, geometry);
    // A fresh value comes from the registered creator for the same type id and is then filled by
    // the value's own copy; when the type is unregistered or the creator fails, the clone is null.
    std::shared_ptr<PluginDataImpl> copy = createPluginData(value->typeId(), nullptr);
    if (!copy) return nullptr;
    copy->value->copy(*value);
    return copy;
}

std::shared_ptr<PluginDataImpl> createPluginData(MTypeId id, MStatus* status)
{
    std::shared_ptr<DataType> type = findDataType(id);
    // A missing registration and a registration without a creator both fail with
    // kInvalidParameter.
    if (!type || !type->creator) {
        if (status) *status = MStatus(MS::kInvalidParameter, "no data type is registered with this id");
        return nullptr;
    }
    auto* value = static_cast<MPxData*>(type->creator());
    if (!value) {
        if (status) *status = MStatus(MS::kFailure, "the data creator returned nothing");
        return nullptr;
    }
    if (status) *status = MS::kSuccess;
    // The geometry flag comes from the registered kind, so apiType and dataType report plug-in
    // geometry only for types registered as kGeometryData.
    return std::make_shared<PluginDataImpl>(value, type->kind == MPxData::kGeometryData);
}

std::shared_ptr<PluginDataImpl> adoptPluginData(MPxData* data)
{
    if (!data) return nullptr;
    // A value that already has a live owner gets that same wrapper back, so one MPxData never ends
    // up with two owners.
    if (auto* owner = static_cast<PluginDataImpl*>(MPxDataAccess::owner(*data))) {
        if (std::shared_ptr<PluginDataImpl> held = owner->weak_from_this().lock()) return held;
    }
    std::shared_ptr<DataType> type = findDataType(data->typeId());
    // Otherwise a new wrapper takes ownership; an unregistered type id counts as non-geometry.
    return std::make_shared<PluginDataImpl>(data, type && type->kind == MPxData::kGeometryData);
}

MObject copyData(const MObject& data)
{
    auto impl = std::dynamic_pointer_cast<DataImpl>(data.impl());
    // An object without a DataImpl is returned as it is, so the result shares the original.
    if (!impl) return data;
    // Otherwise the result is a new object around the implementation's clone.
    return MObject(impl->clone());
}

}  // namespace host

namespace {

// Writes the result to the optional out status and also returns it, so constructors can pass
// setObject's result straight on.
MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

template <class T>
T* dataAs(const MObject& object)
{
    // Null when the object holds no implementation or one of another class; each function set
    // below turns that into kInvalidParameter.
    return dynamic_cast<T*>(object.impl().get());
}

}  // namespace

MPxData::MPxData() = default;
MPxData::~MPxData() = default;

MFnData::MFnData(const MObject& data, MStatus* status) { setStatus(status, setObject(data)); }

// ---------------------------------------------------------------------------------------
// MFnPluginData

MFnPluginData::MFnPluginData(const MObject& data, MStatus* status) { setStatus(status, setObject(data)); }

MObject MFnPluginData::create(const MTypeId& id, MStatus* status)
{
    std::shared_ptr<host::PluginDataImpl> data = host::createPluginData(id, status);
    // A failed creation leaves the function set on an empty MObject; the reason is already in
    // status.
    object_ = data ? MObject(data) : MObject();
    return object_;
}

MPxData* MFnPluginData::data(MStatus* status)
{
    auto* impl = dataAs<host::PluginDataImpl>(object_);
    setStatus(status, impl ? MS::kSuccess : MS::kInvalidParameter);
    // The wrapper keeps ownership of the returned value, so the caller must not delete it.
    return impl ? impl->value : nullptr;
}

const MPxData* MFnPluginData::constData(MStatus* status) const
{
    auto* impl = dataAs<host::PluginDataImpl>(object_);
    setStatus(status, impl ? MS::kSuccess : MS::kInvalidParameter);
    return impl ? impl->value : nullptr;
}

MTypeId MFnPluginData::typeId(MStatus* status) const
{
    auto* impl = dataAs<host::PluginDataImpl>(object_);
    // Unlike data(), this also treats a wrapper with no value as invalid, because there is no
    // value to ask for a type id.
    setStatus(status, impl && impl->value ? MS::kSuccess : MS::kInvalidParameter);
    return impl && impl->value ? impl->value->typeId() : MTypeId();
}

// ---------------------------------------------------------------------------------------
// MFnStringData

MFnStringData::MFnStringData(const MObject& data, MStatus* status) { setStatus(status, setObject(data)); }

MObject MFnStringData::create(const MString& text, MStatus* status)
{
    // Each create makes a new data object and points the function set at it; objects made earlier
    // are untouched.
    object_ = MObject(std::make_shared<host::StringDataImpl>(text.str()));
    setStatus(status, MS::kSuccess);
    return object_;
}

MString MFnStringData::string(MStatus* status) const
{
    auto* impl = dataAs<host::StringDataImpl>(object_);
    setStatus(status, impl ? MS::kSuccess : MS::kInvalidParameter);
    return impl ? MString(impl->text) : MString();
}

MStatus MFnStringData::set(const MString& text)
{
    auto* impl = dataAs<host::StringDataImpl>(object_);
    if (!impl) return MS::kInvalidParameter;
    // The edit is made in place, so every MObject sharing this implementation sees the new text.
    impl->text = text.str();
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MFnDoubleArrayData

MFnDoubleArrayData::MFnDoubleArrayData(const MObject& data, MStatus* status) { setStatus(status, setObject(data)); }

MObject MFnDoubleArrayData::create(const MDoubleArray& values, MStatus* status)
{
    object_ = MObject(std::make_shared<host::DoubleArrayDataImpl>(values));
    setStatus(status, MS::kSuccess);
    return object_;
}

MDoubleArray MFnDoubleArrayData::array(MStatus* status) const
{
    auto* impl = dataAs<host::DoubleArrayDataImpl>(object_);
    setStatus(status, impl ? MS::kSuccess : MS::kInvalidParameter);
    return impl ? impl->values : MDoubleArray();
}

MStatus MFnDoubleArrayData::set(const MDoubleArray& values)
{
    auto* impl = dataAs<host::DoubleArrayDataImpl>(object_);
    if (!impl) return MS::kInvalidParameter;
    impl->values = values;
    return MS::kSuccess;
}

MStatus MFnDoubleArrayData::copyTo(MDoubleArray& values) const
{
    auto* impl = dataAs<host::DoubleArrayDataImpl>(object_);
    if (!impl) return MS::kInvalidParameter;
    values = impl->values;
    return MS::kSuccess;
}

unsigned int MFnDoubleArrayData::length(MStatus* status) const
{
    auto* impl = dataAs<host::DoubleArrayDataImpl>(object_);
    setStatus(status, impl ? MS::kSuccess : MS::kInvalidParameter);
    return impl ? impl->values.length() : 0;
}

double MFnDoubleArrayData::operator[](unsigned int index) const
{
    auto* impl = dataAs<host::DoubleArrayDataImpl>(object_);
    static const MDoubleArray empty;
    // Without array data the lookup goes to a shared empty array.
    return (impl ? impl->values : empty)[index];
}

// ---------------------------------------------------------------------------------------
// MFnMatrixData

MFnMatrixData::MFnMatrixData(const MObject& data, MStatus* status) { setStatus(status, setObject(data)); }

MObject MFnMatrixData::create(const MMatrix& matrix, MStatus* status)
{
    object_ = MObject(std::make_shared<host::MatrixDataImpl>(matrix));
    setStatus(status, MS::kSuccess);
    return object_;
}

const MMatrix& MFnMatrixData::matrix(MStatus* status) const
{
    // A static matrix is returned when the object holds no matrix, so the returned reference stays
    // valid after the call.
    static const MMatrix identity;
    auto* impl = dataAs<host::MatrixDataImpl>(object_);
    setStatus(status, impl ? MS::kSuccess : MS::kInvalidParameter);
    return impl ? impl->matrix : identity;
}

MStatus MFnMatrixData::set(const MMatrix& matrix)
{
    auto* impl = dataAs<host::MatrixDataImpl>(object_);
    if (!impl) return MS::kInvalidParameter;
    // Edited in place, like the other set methods.
    impl->matrix = matrix;
    return MS::kSuccess;
}

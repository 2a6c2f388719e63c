#pragma once
// Host stand-in, internal: the data objects that typed and generic attributes hold.
// Geometry data keeps its points (and, for meshes, its topology) so that the geometry
// function sets and deformers can work on it.
#include "graph/Graph.h"

#include <maya/MDoubleArray.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MPxData.h>
#include <maya/MString.h>

#include <memory>
#include <vector>

namespace host {

class StringDataImpl : public DataImpl {
public:
    explicit StringDataImpl(std::string text = std::string()) : text(std::move(text)) {}
    MFn::Type apiType() const override { return MFn::kStringData; }
    MFnData::Type dataType() const override { return MFnData::kString; }
    std::shared_ptr<DataImpl> clone() const override { return std::make_shared<StringDataImpl>(text); }
    std::string text;
};

class DoubleArrayDataImpl : public DataImpl {
public:
    explicit DoubleArrayDataImpl(MDoubleArray values = MDoubleArray()) : values(std::move(values)) {}
    MFn::Type apiType() const override { return MFn::kDoubleArrayData; }
    MFnData::Type dataType() const override { return MFnData::kDoubleArray; }
    std::shared_ptr<DataImpl> clone() const override { return std::make_shared<DoubleArrayDataImpl>(values); }
    MDoubleArray values;
};

class MatrixDataImpl : public DataImpl {
public:
    explicit MatrixDataImpl(const MMatrix& matrix = MMatrix()) : matrix(matrix) {}
    MFn::Type apiType() const override { return MFn::kMatrixData; }
    MFnData::Type dataType() const override { return MFnData::kMatrix; }
    std::shared_ptr<DataImpl> clone() const override { return std::make_shared<MatrixDataImpl>(matrix); }
    MMatrix matrix;
};

// A plug-in data value: owns the MPxData the registered creator made.
class PluginDataImpl : public DataImpl, public std::enable_shared_from_this<PluginDataImpl> {
public:
    explicit PluginDataImpl(MPxData* value, bool geometry);
    ~PluginDataImpl() override;
    MFn::Type apiType() const override { return geometry ? MFn::kPluginGeometryData : MFn::kPluginData; }
    MFnData::Type dataType() const override { return geometry ? MFnData::kPluginGeometry : MFnData::kPlugin; }
    // A new value made by the type's creator and filled with MPxData::copy.
    std::shared_ptr<DataImpl> clone() const override;
    MPxData* value = nullptr;
    bool geometry = false;
};

// A new plug-in data object of the registered type (null when the id is unknown or the
// creator fails).
std::shared_ptr<PluginDataImpl> createPluginData(MTypeId id, MStatus* status);
// The data object that owns `data`; a value the host has not seen yet is adopted.
std::shared_ptr<PluginDataImpl> adoptPluginData(MPxData* data);

// A value the copies of one data object share until one of them changes it: passing
// geometry on (every evaluation copies the data it hands downstream) then copies no points
// and no topology. Reads see the shared value; edit() first gives the caller its own.
template <class T>
class CopyOnWrite {
public:
    CopyOnWrite() : value_(std::make_shared<T>()) {}
    CopyOnWrite& operator=(const T& value)
    {
        if (value_.use_count() == 1)
            *value_ = value;
        else
            value_ = std::make_shared<T>(value);
        return *this;
    }
    operator const T&() const { return *value_; }
    const T& get() const { return *value_; }
    T& edit()
    {
        if (value_.use_count() != 1) value_ = std::make_shared<T>(*value_);
        return *value_;
    }
    template <class Index>
    const auto& operator[](Index i) const
    {
        return (*value_)[i];
    }
    unsigned int length() const { return value_->length(); }
    size_t size() const { return value_->size(); }
    bool empty() const { return value_->empty(); }
    auto begin() const { return value_->cbegin(); }
    auto end() const { return value_->cend(); }

private:
    std::shared_ptr<T> value_;
};

// Geometry: control points in object space.
class GeometryDataImpl : public DataImpl {
public:
    CopyOnWrite<MPointArray> points;
};

class MeshDataImpl : public GeometryDataImpl {
public:
    MFn::Type apiType() const override { return MFn::kMeshData; }
    MFnData::Type dataType() const override { return MFnData::kMesh; }
    std::shared_ptr<DataImpl> clone() const override { return std::make_shared<MeshDataImpl>(*this); }
    CopyOnWrite<std::vector<int>> polygonCounts;
    CopyOnWrite<std::vector<int>> polygonConnects;
};

class NurbsCurveDataImpl : public GeometryDataImpl {
public:
    MFn::Type apiType() const override { return MFn::kNurbsCurveData; }
    MFnData::Type dataType() const override { return MFnData::kNurbsCurve; }
    std::shared_ptr<DataImpl> clone() const override { return std::make_shared<NurbsCurveDataImpl>(*this); }
};

class NurbsSurfaceDataImpl : public GeometryDataImpl {
public:
    MFn::Type apiType() const override { return MFn::kNurbsSurfaceData; }
    MFnData::Type dataType() const override { return MFnData::kNurbsSurface; }
    std::shared_ptr<DataImpl> clone() const override { return std::make_shared<NurbsSurfaceDataImpl>(*this); }
    unsigned int numCVsInU = 0;
    unsigned int numCVsInV = 0;
};

// Points stored with the s index fastest, then t, then u.
class LatticeDataImpl : public GeometryDataImpl {
public:
    MFn::Type apiType() const override { return MFn::kLatticeData; }
    MFnData::Type dataType() const override { return MFnData::kLattice; }
    std::shared_ptr<DataImpl> clone() const override { return std::make_shared<LatticeDataImpl>(*this); }
    unsigned int divisions[3] = {0, 0, 0};
};

}  // namespace host

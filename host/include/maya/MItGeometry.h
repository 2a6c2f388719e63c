#pragma once
// Host stand-in: an iterator over the points of geometry data (mesh vertices, curve and
// surface control vertices, lattice points), in index order. Built on a data handle (as a
// deformer's outputGeom element) it reads and writes the data object that the handle holds;
// built on a data object it works on that object. Positions are in object space.
// Component groups are not supported: every point is visited.
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>

#include <memory>

class MDataHandle;

namespace host {
class GeometryDataImpl;
}

class MItGeometry {
public:
    MItGeometry(MDataHandle& dataHandle, unsigned int groupId, bool readOnly = true, MStatus* ReturnStatus = nullptr);
    MItGeometry(MDataHandle& dataHandle, bool readOnly = true, MStatus* ReturnStatus = nullptr);
    MItGeometry(const MObject& geometryData, MStatus* ReturnStatus = nullptr);
    ~MItGeometry();

    MItGeometry(const MItGeometry&) = delete;
    MItGeometry& operator=(const MItGeometry&) = delete;

    bool isDone(MStatus* ReturnStatus = nullptr) const;
    MStatus next();
    MStatus reset();
    // The index of the current point (the vertex id of a mesh).
    int index(MStatus* ReturnStatus = nullptr) const;
    int count(MStatus* ReturnStatus = nullptr) const;
    int exactCount(MStatus* ReturnStatus = nullptr) const;

    MPoint position(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr) const;
    MStatus setPosition(const MPoint& point, MSpace::Space space = MSpace::kObject);
    MStatus allPositions(MPointArray& points, MSpace::Space space = MSpace::kObject) const;
    // Needs one point per point of the geometry.
    MStatus setAllPositions(const MPointArray& points, MSpace::Space space = MSpace::kObject);

private:
    void attach(const MObject& data, MStatus* ReturnStatus);

    MObject data_;
    host::GeometryDataImpl* geometry_ = nullptr;
    unsigned int current_ = 0;
};

#pragma once
// The spline node's published spline: a shared, read-only piecewise spline record. Copies of
// the data share the record; the last owner frees it. The value is never stored in a scene
// file: the spline node computes it again after a scene loads.
#include "core/export.h"
#include "core/records.h"
#include "plugin/rig/SplineHelpers.h"

#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <cstdint>

class TendrixSplineData : public MPxData {
public:
    static const MTypeId id;
    static const MString typeName;

    static void* creator();

    TendrixSplineData();
    ~TendrixSplineData() override;

    MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement) override;
    MStatus readBinary(std::istream& in, unsigned int length) override;
    MStatus writeASCII(std::ostream& out) override;
    MStatus writeBinary(std::ostream& out) override;
    // Shares the other value's record.
    void copy(const MPxData& other) override;
    MTypeId typeId() const override;
    MString name() const override;

    // The record, or null for an empty value.
    C_PIECEWISE_SPLINE* spline() const;
    SplinePtr sharedSpline() const;
    // Takes sole ownership of a malloc'ed, fully built record; the caller must not free it.
    void setSpline(C_PIECEWISE_SPLINE* record);

    // Foreign callers name this value by its address (what the host's Python face shows of
    // plug-in data) or by its handle: never 0, never reused in the process and never the
    // handle of another kind of object (plugin/shell/ForeignHandles.h). Either is
    // looked up among the live values before anything is read. As text: 16 upper-case
    // hexadecimal digits, as for the weight store.
    uint64_t handle() const { return handle_; }
    MString handleText() const;

    // A share of the record of the live spline data object that `name` (handle or address)
    // names, stored through out (empty for an empty value); false, with out untouched, when it
    // names none.
    static bool liveSpline(const void* name, SplinePtr* out);

private:
    void replaceSpline(SplinePtr spline);

    uint64_t handle_ = 0;
    SplinePtr spline_;
};

// A deep copy of the record held by the spline data object that `data` names (its address or
// handle, passed as a pointer-sized value), stored through out; NULL for an empty value. The
// copy is the caller's, valid until the caller releases it with free_buffer, whatever becomes
// of the data or the node. 0; 39 when out is NULL or `data` names no live spline data object
// (out is left alone); 1 or the copy's code when it cannot be made (out is set to NULL).
TENDRIX_EXPORT int get_piecewise_spline_from_spline_data(C_PIECEWISE_SPLINE** out, const void* data);

// A private deep copy of the spline held by a spline-data input, released by its last owner.
// 0; 39 when the input holds no spline (out unchanged); 1 or the copy's code.
int copySplineFromData(SplinePtr& out, MDataBlock& block, const MObject& attribute);
// A share of the input's own record, read-only. 0, or 39 as copySplineFromData.
int shareSplineFromData(SplinePtr& out, MDataBlock& block, const MObject& attribute);

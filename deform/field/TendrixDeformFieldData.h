#pragma once
// The deform field a deform-field node publishes: shared ownership of the field record and of
// the spline record it was built on, whether the field was built for the current placement of
// that spline or is an earlier build carried there by `placement`, and whether the value is
// usable at all. Copies share the records; published records are read-only. Never stored in
// scene files.
#include "core/deform_field.h"
#include "core/records.h"
#include "plugin/rig/SplineHelpers.h"

#include <maya/MPxData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <memory>

// A deform-field record. The last owner releases it with free_deform_field, then free.
using DeformFieldPtr = std::shared_ptr<Ostreval_Cylinder>;

// Takes sole ownership of a malloc'ed field record (null gives an empty pointer).
DeformFieldPtr adoptDeformFieldRecord(Ostreval_Cylinder* field);

class TendrixDeformFieldData : public MPxData {
public:
    static const MTypeId id;
    static const MString typeName;

    // No field, no spline, rebuilt 0, the identity placement, invalid.
    static void* creator();

    TendrixDeformFieldData();
    ~TendrixDeformFieldData() override;

    // Nothing is stored in or read from scene files: the node recomputes the value.
    MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement) override;
    MStatus readBinary(std::istream& in, unsigned int length) override;
    MStatus writeASCII(std::ostream& out) override;
    MStatus writeBinary(std::ostream& out) override;

    // Shares the other value's records and copies its flags and placement.
    void copy(const MPxData& other) override;
    MTypeId typeId() const override;
    MString name() const override;

    // Fills a usable value: shares of the field and its spline, rebuilt 1 for any non-zero flag.
    void setDeformField(const DeformFieldPtr& field, int rebuilt, const C_AFFINE_TRANSFORMATION& placement,
                        const SplinePtr& spline);
    // As setDeformField, becoming the first owner of a malloc'ed record; the caller must not
    // free it afterwards.
    void adoptDeformField(Ostreval_Cylinder* field, int rebuilt, const C_AFFINE_TRANSFORMATION& placement,
                          const SplinePtr& spline);
    // Unusable from now on; the shares are kept.
    void markInvalid();

    // Read directly by the deformer and the constraints, never modified by them.
    DeformFieldPtr field;
    // Keeps the record that field->spline names alive; the field never owns its spline.
    SplinePtr spline;
    // 1: built where the current spline is. 0: an earlier build for `spline`, and placement
    // takes it to where the current spline is.
    int rebuilt = 0;
    C_AFFINE_TRANSFORMATION placement;
    int invalid = 1;
};

/*
 * Implements the deform-field value as a custom data type. It holds shared pointers to a field
 * record and the spline record the field was built on, a rebuilt flag, a placement and an invalid
 * flag. Field records are adopted with a deleter that runs free_deform_field and then free, so the
 * last share releases each record. Filling a value clears invalid, while markInvalid sets it and
 * keeps the shares. Scene-file reads and writes succeed without doing anything.
 */
#include "deform/field/TendrixDeformFieldData.h"

#include "plugin/shell/DataTypeIds.h"
#include "plugin/shell/HostConversions.h"

#include <maya/MMatrix.h>

#include <cstdlib>

const MTypeId TendrixDeformFieldData::id = kTendrixDeformFieldDataId;
const MString TendrixDeformFieldData::typeName("TendrixDeformFieldData");

namespace {

void releaseDeformField(Ostreval_Cylinder* field)
{
    if (field == nullptr) return;
    // First releases what the record holds, then frees the record itself, which was allocated with
    // malloc.
    free_deform_field(field);
    std::free(field);
}

}  // namespace

DeformFieldPtr adoptDeformFieldRecord(Ostreval_Cylinder* field)
{
    // Null yields an empty pointer, so the deleter is only ever attached to a real record.
    if (field == nullptr) return DeformFieldPtr();
    return DeformFieldPtr(field, releaseDeformField);
}

void* TendrixDeformFieldData::creator() { return new TendrixDeformFieldData(); }

// The value starts at the identity placement; invalid stays 1 from its initializer until
// setDeformField.
TendrixDeformFieldData::TendrixDeformFieldData() { toAffineTransformation(&placement, MMatrix::identity); }

TendrixDeformFieldData::~TendrixDeformFieldData()
{
    // The spline outlives the field that names it.
    spline.reset();
    field.reset();
}

MStatus TendrixDeformFieldData::readASCII(const MArgList&, unsigned int&) { return MStatus::kSuccess; }

MStatus TendrixDeformFieldData::readBinary(std::istream&, unsigned int) { return MStatus::kSuccess; }

MStatus TendrixDeformFieldData::writeASCII(std::ostream&) { return MStatus::kSuccess; }

MStatus TendrixDeformFieldData::writeBinary(std::ostream&) { return MStatus::kSuccess; }

void TendrixDeformFieldData::copy(const MPxData& other)
{
    // The cast assumes `other` is a TendrixDeformFieldData. The records are shared, not
    // duplicated.
    const TendrixDeformFieldData& source = static_cast<const TendrixDeformFieldData&>(other);
    field = source.field;
    spline = source.spline;
    rebuilt = source.rebuilt;
    placement = source.placement;
    invalid = source.invalid;
}

MTypeId TendrixDeformFieldData::typeId() const { return id; }

MString TendrixDeformFieldData::name() const { return typeName; }

void TendrixDeformFieldData::setDeformField(const DeformFieldPtr& newField, int newRebuilt,
                                            const C_AFFINE_TRANSFORMATION& newPlacement, const SplinePtr& newSpline)
{
    field = newField;
    // Any non-zero flag is stored as 1; for example, 5 becomes 1.
    rebuilt = newRebuilt != 0 ? 1 : 0;
    placement = newPlacement;
    // Filling a value makes it usable again, even after markInvalid.
    invalid = 0;
    spline = newSpline;
}

void TendrixDeformFieldData::adoptDeformField(Ostreval_Cylinder* newField, int newRebuilt,
                                              const C_AFFINE_TRANSFORMATION& newPlacement,
                                              const SplinePtr& newSpline)
{
    setDeformField(adoptDeformFieldRecord(newField), newRebuilt, newPlacement, newSpline);
}

void TendrixDeformFieldData::markInvalid() { invalid = 1; }

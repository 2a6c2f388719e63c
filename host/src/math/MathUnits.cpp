// Angles and distances with units, and the UI units.
#include <maya/MAngle.h>
#include <maya/MDistance.h>

#include <atomic>
#include <cmath>

namespace {

// These UI units are shared by the whole process, with defaults of degrees and centimetres. Each
// load and store is atomic.
std::atomic<MAngle::Unit> angleUIUnit{MAngle::kDegrees};
std::atomic<MDistance::Unit> distanceUIUnit{MDistance::kCentimeters};

// The size of one unit in the internal unit; 0 for an invalid unit.
double radiansPer(MAngle::Unit unit)
{
    // Returns the size of each unit in radians. The 0 returned for an unknown unit is what
    // setUnit, setUIUnit and convert test for.
    switch (unit) {
    case MAngle::kRadians: return 1.0;
    case MAngle::kDegrees: return M_PI / 180.0;
    case MAngle::kAngMinutes: return M_PI / (180.0 * 60.0);
    case MAngle::kAngSeconds: return M_PI / (180.0 * 3600.0);
    default: return 0.0;
    }
}

// Distances use centimetres as the internal unit, so each unit's size is in centimetres.
double centimetresPer(MDistance::Unit unit)
{
    switch (unit) {
    case MDistance::kInches: return 2.54;
    case MDistance::kFeet: return 30.48;
    case MDistance::kYards: return 91.44;
    case MDistance::kMiles: return 160934.4;
    case MDistance::kMillimeters: return 0.1;
    case MDistance::kCentimeters: return 1.0;
    case MDistance::kKilometers: return 100000.0;
    case MDistance::kMeters: return 100.0;
    default: return 0.0;
    }
}

template <class Unit>
double convert(double value, Unit from, Unit to, double (*sizeOf)(Unit), MStatus* returnStatus)
{
    const double fromSize = sizeOf(from);
    const double toSize = sizeOf(to);
    const bool valid = fromSize > 0.0 && toSize > 0.0;
    if (returnStatus) *returnStatus = valid ? MStatus::kSuccess : MStatus::kInvalidParameter;
    if (!valid) return 0.0;
    // The conversion is value · fromSize / toSize, so 90 degrees becomes 90·(π/180)/1 = π/2
    // radians. Equal units return the value untouched, which avoids rounding. An unknown unit on
    // either side gives 0 and kInvalidParameter.
    return from == to ? value : value * fromSize / toSize;
}

}  // namespace

MStatus MAngle::setUnit(Unit unit)
{
    if (radiansPer(unit) == 0.0) return MStatus::kInvalidParameter;
    // The value is not converted, so 180 in degrees becomes 180 radians after setUnit(kRadians).
    unit_ = unit;
    return MStatus::kSuccess;
}

MStatus MAngle::setValue(double value)
{
    value_ = value;
    return MStatus::kSuccess;
}

double MAngle::as(Unit unit, MStatus* ReturnStatus) const { return convert(value_, unit_, unit, radiansPer, ReturnStatus); }

MAngle::Unit MAngle::uiUnit() { return angleUIUnit.load(); }

MStatus MAngle::setUIUnit(Unit unit)
{
    if (radiansPer(unit) == 0.0) return MStatus::kInvalidParameter;
    angleUIUnit.store(unit);
    return MStatus::kSuccess;
}

// Converts from radians to the current UI unit and back. Both calls read the UI unit at call time.
double MAngle::internalToUI(double internalValue) { return MAngle(internalValue, kRadians).as(uiUnit()); }
double MAngle::uiToInternal(double uiValue) { return MAngle(uiValue, uiUnit()).as(kRadians); }

MStatus MDistance::setUnit(Unit unit)
{
    // A valid unit only relabels value_, as with MAngle::setUnit.
    if (centimetresPer(unit) == 0.0) return MStatus::kInvalidParameter;
    unit_ = unit;
    return MStatus::kSuccess;
}

MStatus MDistance::setValue(double value)
{
    value_ = value;
    return MStatus::kSuccess;
}

double MDistance::as(Unit unit, MStatus* ReturnStatus) const
{
    return convert(value_, unit_, unit, centimetresPer, ReturnStatus);
}

MDistance::Unit MDistance::uiUnit() { return distanceUIUnit.load(); }

MStatus MDistance::setUIUnit(Unit unit)
{
    if (centimetresPer(unit) == 0.0) return MStatus::kInvalidParameter;
    distanceUIUnit.store(unit);
    return MStatus::kSuccess;
}

// Centimetres are the internal side. With the UI unit in inches, 2.54 internal becomes 1.
double MDistance::internalToUI(double internalValue) { return MDistance(internalValue, kCentimeters).as(uiUnit()); }
double MDistance::uiToInternal(double uiValue) { return MDistance(uiValue, uiUnit()).as(kCentimeters); }

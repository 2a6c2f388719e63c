// Evaluation contexts and times.
#include <maya/MDGContext.h>
#include <maya/MTime.h>

// The shared normal context, defined once for the whole program.
MDGContext MDGContext::fsNormal;

bool MDGContext::isNormal(MStatus* status) const
{
    if (status) *status = MS::kSuccess;
    return !timed_;
}

MStatus MDGContext::getTime(MTime& time) const
{
    if (!timed_) return MS::kFailure;
    time = time_;
    return MS::kSuccess;
}

bool MDGContext::operator==(const MDGContext& other) const
{
    // Two untimed contexts are equal whatever time they store; timed contexts must also hold equal
    // times.
    return timed_ == other.timed_ && (!timed_ || time_ == other.time_);
}

double MTime::as(Unit unit) const
{
    auto seconds = [](Unit u) {
        switch (u) {
        case kHours: return 3600.0;
        case kMinutes: return 60.0;
        case kSeconds: return 1.0;
        case kMilliseconds: return 0.001;
        case kFilm: return 1.0 / 24.0;
        case kPALFrame: return 1.0 / 25.0;
        case kNTSCFrame: return 1.0 / 30.0;
        default: return 0.0;
        }
    };
    double perUnit = seconds(unit);
    // Converts through seconds: 48 kFilm frames are 48 × (1/24) = 2 seconds, which is 2 / (1/30) =
    // 60 kNTSCFrame units. An unlisted target unit yields 0, and an unlisted own unit also gives 0
    // because its factor is zero.
    return perUnit == 0.0 ? 0.0 : value_ * seconds(unit_) / perUnit;
}

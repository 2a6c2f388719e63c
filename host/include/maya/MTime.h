#pragma once
// Host stand-in: a point in time with its unit. Only what timed evaluation contexts need.

class MTime {
public:
    enum Unit { kInvalid, kHours, kMinutes, kSeconds, kMilliseconds, kFilm, kPALFrame, kNTSCFrame, kLast };

    MTime() = default;
    MTime(double value, Unit unit = kFilm) : value_(value), unit_(unit) {}

    double value() const { return value_; }
    Unit unit() const { return unit_; }
    double as(Unit unit) const;
    bool operator==(const MTime& other) const { return as(kSeconds) == other.as(kSeconds); }
    bool operator!=(const MTime& other) const { return !(*this == other); }

private:
    double value_ = 0.0;
    Unit unit_ = kFilm;
};

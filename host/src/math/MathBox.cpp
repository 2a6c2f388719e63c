// Bounding boxes and colours.
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MMatrix.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>

// ---- MBoundingBox

MBoundingBox::MBoundingBox(const MPoint& corner1, const MPoint& corner2)
{
    // Both corners go through expand, so they can be given in any order; the box ends up as their
    // per-axis min and max.
    expand(corner1);
    expand(corner2);
}

// Resetting to a default-constructed box makes it empty again.
void MBoundingBox::clear() { *this = MBoundingBox(); }

void MBoundingBox::expand(const MPoint& point)
{
    // The point is cartesianized on a copy, so the caller's point is left unchanged.
    MPoint p = point;
    p.cartesianize();
    // The first point sets both corners. empty_ is what tells an empty box apart from one holding
    // a single point.
    if (empty_) {
        min_ = max_ = MPoint(p.x, p.y, p.z);
        empty_ = false;
        return;
    }
    min_ = MPoint(std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z));
    max_ = MPoint(std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z));
}

void MBoundingBox::expand(const MBoundingBox& box)
{
    // Merging an empty box changes nothing. Otherwise its two corners are enough, because the
    // result only depends on per-axis extremes.
    if (box.empty_) return;
    expand(box.min_);
    expand(box.max_);
}

void MBoundingBox::transformUsing(const MMatrix& matrix)
{
    if (empty_) return;
    const MPoint lo = min_;
    const MPoint hi = max_;
    // clear() drops the old extent before regrowing. All eight corners are transformed because,
    // after rotation, the new extremes can come from any corner. Bits 0, 1 and 2 of corner pick hi
    // or lo for x, y and z, so corner 5 is (hi.x, lo.y, hi.z).
    clear();
    for (int corner = 0; corner < 8; ++corner) {
        const MPoint p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        expand(p * matrix);
    }
}

bool MBoundingBox::contains(const MPoint& point) const
{
    // An empty box contains no point, and the bounds are inclusive.
    if (empty_) return false;
    MPoint p = point;
    p.cartesianize();
    return p.x >= min_.x && p.x <= max_.x && p.y >= min_.y && p.y <= max_.y && p.z >= min_.z && p.z <= max_.z;
}

bool MBoundingBox::intersects(const MBoundingBox& box, double tolerance) const
{
    // Boxes that merely touch at a face count as intersecting even with zero tolerance; a positive
    // tolerance widens every axis test.
    if (empty_ || box.empty_) return false;
    return min_.x <= box.max_.x + tolerance && box.min_.x <= max_.x + tolerance && min_.y <= box.max_.y + tolerance &&
           box.min_.y <= max_.y + tolerance && min_.z <= box.max_.z + tolerance && box.min_.z <= max_.z + tolerance;
}

double MBoundingBox::width() const { return max_.x - min_.x; }
double MBoundingBox::height() const { return max_.y - min_.y; }
double MBoundingBox::depth() const { return max_.z - min_.z; }

MPoint MBoundingBox::center() const
{
    return MPoint(0.5 * (min_.x + max_.x), 0.5 * (min_.y + max_.y), 0.5 * (min_.z + max_.z));
}

// ---- MColor

MStatus MColor::get(float rgba[4]) const
{
    // rgba must have room for four floats.
    rgba[0] = r;
    rgba[1] = g;
    rgba[2] = b;
    rgba[3] = a;
    return MStatus::kSuccess;
}

float MColor::operator[](unsigned int i) const
{
    switch (i) {
    case 0: return r;
    case 1: return g;
    case 2: return b;
    case 3: return a;
    }
    // An index past 3 aborts instead of returning a value.
    std::fprintf(stderr, "MColor: component index %u out of range\n", i);
    std::abort();
}

float& MColor::operator[](unsigned int i)
{
    switch (i) {
    case 0: return r;
    case 1: return g;
    case 2: return b;
    case 3: return a;
    }
    std::fprintf(stderr, "MColor: component index %u out of range\n", i);
    std::abort();
}

std::ostream& operator<<(std::ostream& os, const MColor& c)
{
    return os << '[' << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ']';
}

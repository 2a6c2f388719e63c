#pragma once
// Host stand-in: an axis-aligned box. A new box is empty: it holds no point, and expanding
// it by a point makes it exactly that point.
#include <maya/MPoint.h>
#include <maya/MStatus.h>

class MMatrix;

class MBoundingBox {
public:
    MBoundingBox() = default;
    // The box spanned by two corners, in any order.
    MBoundingBox(const MPoint& corner1, const MPoint& corner2);

    void clear();
    void expand(const MPoint& point);
    void expand(const MBoundingBox& box);
    // The box around the eight transformed corners; an empty box stays empty.
    void transformUsing(const MMatrix& matrix);

    bool isEmpty() const { return empty_; }
    bool contains(const MPoint& point) const;
    bool intersects(const MBoundingBox& box, double tolerance = 0.0) const;
    // Extents of an empty box are 0; its corners and centre are the origin.
    double width() const;
    double height() const;
    double depth() const;
    MPoint center() const;
    MPoint min() const { return min_; }
    MPoint max() const { return max_; }

private:
    MPoint min_;
    MPoint max_;
    bool empty_ = true;
};

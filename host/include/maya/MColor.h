/*
 * A colour of four public float channels with channelwise arithmetic and no clamping: scaling
 * multiplies alpha too, so 0.5 times opaque red gives (0.5, 0, 0, 0.5), and adding two opaque
 * colours gives alpha 2. Equality compares every channel exactly.
 */
#pragma once
// Host stand-in: an RGBA colour of floats. A new colour is opaque black.
#include <maya/MStatus.h>

#include <iosfwd>

class MColor {
public:
    constexpr MColor() : r(0.0f), g(0.0f), b(0.0f), a(1.0f) {}
    constexpr MColor(float rr, float gg, float bb, float aa = 1.0f) : r(rr), g(gg), b(bb), a(aa) {}
    MColor(const float rgb[3]) : r(rgb[0]), g(rgb[1]), b(rgb[2]), a(1.0f) {}

    MStatus get(float rgba[4]) const;
    float operator[](unsigned int i) const;
    float& operator[](unsigned int i);

    MColor operator+(const MColor& o) const { return MColor(r + o.r, g + o.g, b + o.b, a + o.a); }
    MColor operator*(float s) const { return MColor(r * s, g * s, b * s, a * s); }
    bool operator==(const MColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const MColor& o) const { return !(*this == o); }

    float r;
    float g;
    float b;
    float a;
};

inline MColor operator*(float s, const MColor& c) { return c * s; }
std::ostream& operator<<(std::ostream& os, const MColor& c);

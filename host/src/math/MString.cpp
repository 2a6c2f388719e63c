/*
 * Converts between strings and numbers. Doubles are written in the shortest decimal form that
 * reads back to the same value, and integers go through std::to_string. Parsing accepts text only
 * when a single strtol or strtod call consumes all of it. The is- checks guard the as-
 * conversions, which return 0 for anything not accepted.
 */
#include <maya/MString.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

std::string MString::formatDouble(double value)
{
    // Whole numbers below 1e15 in magnitude print with no decimal point or exponent, so 42.0
    // becomes "42". Non-finite values and fractions take the general path.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    char buffer[40];
    // 17 significant digits always round-trip a double, so this text is the fallback if no shorter
    // precision matches.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    // Prefer the shortest form that reads back to the same value. No form with fewer
    // significant digits than the shortest round trip's can read back, so the search starts
    // there (it rarely takes a second step).
    int shortest = 1;
    char digits[40];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
    if (written.ec == std::errc()) {
        shortest = 0;
        // Counts the mantissa digits before 'e' to find the starting precision. For example, 0.1
        // gives "1e-01", which is 1 digit, so %.1g produces "0.1" on the first try.
        for (const char* c = digits; c < written.ptr && *c != 'e'; ++c) shortest += (*c >= '0' && *c <= '9') ? 1 : 0;
        shortest = std::max(1, std::min(17, shortest));
    }
    for (int precision = shortest; precision <= 17; ++precision) {
        char shorter[40];
        std::snprintf(shorter, sizeof shorter, "%.*g", precision, value);
        // The first precision whose text parses back to exactly value is returned.
        if (std::strtod(shorter, nullptr) == value) return shorter;
    }
    return buffer;
}

MString& MString::operator+=(int value) { s_ += std::to_string(value); return *this; }
MString& MString::operator+=(unsigned int value) { s_ += std::to_string(value); return *this; }
MString& MString::operator+=(long value) { s_ += std::to_string(value); return *this; }
MString& MString::operator+=(double value) { s_ += formatDouble(value); return *this; }

MString& MString::set(double value)
{
    s_ = formatDouble(value);
    return *this;
}

MString& MString::set(double value, int precision)
{
    char buffer[64];
    // Fixed notation with exactly precision digits after the point. No shortest-form search is
    // done here.
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    s_ = buffer;
    return *this;
}

bool MString::isInt() const
{
    if (s_.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(s_.c_str(), &end, 10);
    // The whole string must be consumed, strtol must not set ERANGE, and the value must fit a
    // 32-bit int, because long may be wider. strtol skips leading whitespace, but trailing
    // characters fail the check.
    return errno == 0 && *end == '\0' && value >= -2147483647L - 1 && value <= 2147483647L;
}

int MString::asInt() const { return isInt() ? static_cast<int>(std::strtol(s_.c_str(), nullptr, 10)) : 0; }

bool MString::isDouble() const
{
    if (s_.empty()) return false;
    char* end = nullptr;
    std::strtod(s_.c_str(), &end);
    // Only full consumption is tested. strtod's range status is not consulted here.
    return *end == '\0';
}

double MString::asDouble() const { return isDouble() ? std::strtod(s_.c_str(), nullptr) : 0.0; }

std::ostream& operator<<(std::ostream& os, const MString& s) { return os << s.str(); }

/*
 * Wraps a std::string as the host's string value, treating a null C string as empty wherever one
 * is accepted (construction, append, comparison). Numeric appends and set() format numbers into
 * the text. operator+ copies the left side and then appends, so both operands stay unchanged.
 */
#pragma once
// Host stand-in: the host's string value. Numbers format like the host prints them:
// integers in decimal, doubles with up to 17 significant digits and no trailing ".0" for
// integral values.
#include <iosfwd>
#include <string>

class MString {
public:
    MString() = default;
    MString(const char* text) : s_(text ? text : "") {}
    // Copies exactly `length` bytes, embedded nulls included; a null pointer yields an empty
    // string whatever the length.
    MString(const char* text, int length) : s_(text ? std::string(text, static_cast<size_t>(length)) : std::string()) {}
    MString(const std::string& text) : s_(text) {}

    const char* asChar() const { return s_.c_str(); }
    // Counts bytes of the stored std::string, and numChars() returns the same count, so a
    // multibyte character counts once per byte.
    unsigned int length() const { return static_cast<unsigned int>(s_.size()); }
    unsigned int numChars() const { return length(); }
    bool isInt() const;
    int asInt() const;
    bool isDouble() const;
    double asDouble() const;
    void clear() { s_.clear(); }
    const std::string& str() const { return s_; }

    MString& operator+=(const MString& other) { s_ += other.s_; return *this; }
    MString& operator+=(const char* other) { s_ += other ? other : ""; return *this; }
    MString& operator+=(int value);
    MString& operator+=(unsigned int value);
    MString& operator+=(long value);
    MString& operator+=(double value);
    // Widened to double first, so a float prints through the same double formatting.
    MString& operator+=(float value) { return *this += static_cast<double>(value); }
    MString& set(double value);
    MString& set(double value, int precision);

    MString operator+(const MString& other) const { MString r(*this); r += other; return r; }
    MString operator+(const char* other) const { MString r(*this); r += other; return r; }
    MString operator+(int value) const { MString r(*this); r += value; return r; }
    MString operator+(unsigned int value) const { MString r(*this); r += value; return r; }
    MString operator+(long value) const { MString r(*this); r += value; return r; }
    MString operator+(double value) const { MString r(*this); r += value; return r; }

    bool operator==(const MString& other) const { return s_ == other.s_; }
    bool operator==(const char* other) const { return s_ == (other ? other : ""); }
    bool operator!=(const MString& other) const { return s_ != other.s_; }
    bool operator!=(const char* other) const { return !(*this == other); }
    // Plain byte-wise lexicographic order of the underlying strings, which lets MString serve as
    // an ordered-container key.
    bool operator<(const MString& other) const { return s_ < other.s_; }

    static std::string formatDouble(double value);

private:
    std::string s_;
};

// Lets a C string sit on the left of +; the C string is wrapped first, so a null one acts as
// empty.
inline MString operator+(const char* a, const MString& b) { return MString(a) + b; }
std::ostream& operator<<(std::ostream& os, const MString& s);

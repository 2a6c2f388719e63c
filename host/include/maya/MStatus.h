/*
 * A host API result: a status code plus optional message text, where only kSuccess counts as
 * success and the text travels alongside the code without affecting comparisons.
 */
#pragma once
// Host stand-in: result status of host API calls.
#include <maya/MString.h>

#include <iosfwd>

class MStatus {
public:
    enum MStatusCode {
        kSuccess = 0,
        kFailure,
        kInsufficientMemory,
        kInvalidParameter,
        kLicenseFailure,
        kUnknownParameter,
        kNotImplemented,
        kNotFound,
        kEndOfFile
    };

    MStatus() : code_(kSuccess) {}
    MStatus(MStatusCode code) : code_(code) {}
    MStatus(MStatusCode code, const MString& text) : code_(code), text_(text) {}

    // Equality looks only at the code, so two statuses with the same code but different text
    // compare equal.
    bool operator==(const MStatus& other) const { return code_ == other.code_; }
    bool operator==(MStatusCode code) const { return code_ == code; }
    bool operator!=(const MStatus& other) const { return code_ != other.code_; }
    bool operator!=(MStatusCode code) const { return code_ != code; }
    // Explicit, so `if (status)` reads as success; every other code, including kNotFound and
    // kEndOfFile, reads false.
    explicit operator bool() const { return code_ == kSuccess; }

    MStatusCode statusCode() const { return code_; }
    MString errorString() const;
    void perror(const char* prefix) const;
    void perror(const MString& prefix) const { perror(prefix.asChar()); }
    void clear() { code_ = kSuccess; text_.clear(); }

private:
    MStatusCode code_;
    MString text_;
};

std::ostream& operator<<(std::ostream& os, const MStatus& status);

// The alias lets callers write MS::kSuccess, as the matrix nodes do.
#define MS MStatus

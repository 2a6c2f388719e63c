/*
 * Turns a status into readable text. A stored message takes priority over the code; otherwise each
 * known code maps to a fixed phrase. Both the stderr printer and the stream operator go through
 * this same text.
 */
#include <maya/MStatus.h>

#include <cstdio>
#include <ostream>

MString MStatus::errorString() const
{
    if (text_.length() > 0) return text_;
    switch (code_) {
    case kSuccess: return "Success";
    case kFailure: return "(kFailure): Unexpected Internal Failure";
    case kInsufficientMemory: return "(kInsufficientMemory): Insufficient Memory";
    case kInvalidParameter: return "(kInvalidParameter): Object is incompatible with this method";
    case kLicenseFailure: return "(kLicenseFailure): License failure";
    case kUnknownParameter: return "(kUnknownParameter): Unknown parameter";
    case kNotImplemented: return "(kNotImplemented): Not implemented";
    case kNotFound: return "(kNotFound): Object not found";
    case kEndOfFile: return "(kEndOfFile): End of file";
    }
    // Reached only for a code outside the cases listed above.
    return "(unknown status)";
}

void MStatus::perror(const char* prefix) const
{
    // A null prefix is printed as an empty string, so the line then begins with ": ".
    std::fprintf(stderr, "%s: %s\n", prefix ? prefix : "", errorString().asChar());
}

std::ostream& operator<<(std::ostream& os, const MStatus& status) { return os << status.errorString(); }

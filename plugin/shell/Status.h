#pragma once
// Status checking shared by the plug-in: a failed host call is reported in one form on
// standard output ("Error: <code>. <text>"), flushed so that it shows at once, and its status
// is handed back to the caller.
#include <maya/MStatus.h>

#include <cstdio>

inline void reportStatusError(const MStatus& status)
{
    std::printf("Error: %d. %s\n", static_cast<int>(status.statusCode()), status.errorString().asChar());
    std::fflush(stdout);
}

// Reports and returns `status` from the enclosing function when it is a failure.
#define TENDRIX_CHECK_STATUS(status)                  \
    do {                                              \
        const MStatus tendrixCheckedStatus = (status); \
        if (!tendrixCheckedStatus) {                  \
            reportStatusError(tendrixCheckedStatus);  \
            return tendrixCheckedStatus;              \
        }                                             \
    } while (false)

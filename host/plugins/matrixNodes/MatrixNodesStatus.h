#pragma once
// The status check every matrixNodes source uses: a failed call ends the function with its
// status.
#include <maya/MStatus.h>

#define MATRIX_NODES_CHECK(call)              \
    do {                                      \
        const MStatus matrixNodesStatus_ = (call); \
        if (!matrixNodesStatus_) return matrixNodesStatus_; \
    } while (0)

#include "WeightNormalization.h"

#include "core/records.h"

#include <cmath>
#include <vector>

int normalizeWeightsKeepingHeld(double* out, const double* in, const std::set<int>& held, int influenceCount,
                                int extraHeld, bool equalSplitFallback)
{
    std::set<int> isHeld(held);
    if (extraHeld >= 0) isHeld.insert(extraHeld);

    double heldSum = 0.0;
    double unheldTotal = 0.0;
    int unheldCount = 0;
    for (int j = 0; j < influenceCount; ++j) {
        if (isHeld.count(j)) {
            heldSum += in[j];
        } else {
            unheldTotal += in[j];
            ++unheldCount;
        }
    }

    if (heldSum > 1.0) return HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR;
    if (unheldTotal != 0.0) {
        const double scale = (1.0 - heldSum) / unheldTotal;
        for (int j = 0; j < influenceCount; ++j) out[j] = isHeld.count(j) ? in[j] : in[j] * scale;
        return TENDRIX_NO_ERROR;
    }
    if (heldSum >= 1.0) {
        for (int j = 0; j < influenceCount; ++j) out[j] = in[j];
        return TENDRIX_NO_ERROR;
    }
    if (equalSplitFallback) {
        // With every influence held there is nothing to share out, and out = in.
        const double share = unheldCount > 0 ? (1.0 - heldSum) / unheldCount : 0.0;
        for (int j = 0; j < influenceCount; ++j) out[j] = isHeld.count(j) ? in[j] : share;
        return TENDRIX_NO_ERROR;
    }
    return NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR;
}

int normalize_unheld_weights(double* out, const double* in, const int* held, int heldCount, int influenceCount,
                             int extraHeld, int equalSplitFallback)
{
    if (influenceCount < 0 || heldCount < 0) return PARAMETER_OUT_OF_RANGE_ERROR;
    if (influenceCount > 0 && (out == nullptr || in == nullptr)) return MISSING_DATA_ERROR;
    if (heldCount > 0 && held == nullptr) return MISSING_DATA_ERROR;
    // A NaN or infinite weight has no normalised form: every output would be NaN.
    for (int j = 0; j < influenceCount; ++j)
        if (!std::isfinite(in[j])) return PARAMETER_OUT_OF_RANGE_ERROR;
    std::set<int> heldSet;
    if (held != nullptr) heldSet.insert(held, held + heldCount);
    return normalizeWeightsKeepingHeld(out, in, heldSet, influenceCount, extraHeld, equalSplitFallback != 0);
}

int normalize_unheld_weights_for_vertices(double* out, const double* in, const int* heldFlags, int rowCount,
                                          int influenceCount, int equalSplitFallback, int* codes)
{
    if (rowCount < 0 || influenceCount < 0) return PARAMETER_OUT_OF_RANGE_ERROR;
    if (rowCount > 0 && codes == nullptr) return MISSING_DATA_ERROR;
    if (rowCount > 0 && influenceCount > 0 && (out == nullptr || in == nullptr)) return MISSING_DATA_ERROR;
    std::vector<int> held;
    for (int r = 0; r < rowCount; ++r) {
        const size_t first = static_cast<size_t>(r) * static_cast<size_t>(influenceCount);
        held.clear();
        if (heldFlags != nullptr)
            for (int j = 0; j < influenceCount; ++j)
                if (heldFlags[first + j] != 0) held.push_back(j);
        codes[r] = normalize_unheld_weights(influenceCount > 0 ? out + first : out,
                                            influenceCount > 0 ? in + first : in, held.data(),
                                            static_cast<int>(held.size()), influenceCount, -1, equalSplitFallback);
    }
    return TENDRIX_NO_ERROR;
}

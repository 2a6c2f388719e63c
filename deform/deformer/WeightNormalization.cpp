#include "WeightNormalization.h"

#include "core/records.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The largest magnitude among the unheld weights: they are summed and divided in units of it,
// so that neither their sum overflows nor the scale of tiny weights does.
double largestUnheld(const double* in, const std::set<int>& isHeld, int influenceCount)
{
    double largest = 0.0;
    for (int j = 0; j < influenceCount; ++j)
        if (!isHeld.count(j)) largest = std::max(largest, std::fabs(in[j]));
    return largest;
}

// Writes result to out only when every value is finite; the code otherwise.
int writeFinite(double* out, const std::vector<double>& result, int refusal)
{
    for (double w : result)
        if (!std::isfinite(w)) return refusal;
    std::copy(result.begin(), result.end(), out);
    return TENDRIX_NO_ERROR;
}

}  // namespace

int normalizeWeightsKeepingHeld(double* out, const double* in, const std::set<int>& held, int influenceCount,
                                int extraHeld, bool equalSplitFallback)
{
    std::set<int> isHeld(held);
    if (extraHeld >= 0) isHeld.insert(extraHeld);

    const double unit = largestUnheld(in, isHeld, influenceCount);
    double heldSum = 0.0;
    double unheldTotal = 0.0;  // in units of `unit`
    int unheldCount = 0;
    for (int j = 0; j < influenceCount; ++j) {
        if (isHeld.count(j)) {
            heldSum += in[j];
        } else {
            if (unit > 0.0) unheldTotal += in[j] / unit;
            ++unheldCount;
        }
    }

    if (heldSum > 1.0) return HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR;
    const double rest = 1.0 - heldSum;
    // Held weights far below 0 leave a rest no finite weights can fill.
    const int refusal = std::isfinite(rest) ? NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR
                                            : HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR;
    std::vector<double> result(in, in + influenceCount);
    if (unheldTotal != 0.0) {
        // One scale for all when it and the plain sum are finite, as weights of ordinary size
        // give; otherwise each weight is divided in units of the largest. Unheld weights that
        // cancel out to almost nothing would scale up past the largest double: refused by
        // writeFinite rather than written as infinities.
        double plainTotal = 0.0;
        for (int j = 0; j < influenceCount; ++j)
            if (!isHeld.count(j)) plainTotal += in[j];
        const double scale = rest / plainTotal;
        const bool plain = std::isfinite(plainTotal) && std::isfinite(scale) && scale != 0.0;
        for (int j = 0; j < influenceCount; ++j)
            if (!isHeld.count(j)) result[j] = plain ? in[j] * scale : in[j] / unit / unheldTotal * rest;
        return writeFinite(out, result, refusal);
    }
    if (heldSum >= 1.0) return writeFinite(out, result, refusal);
    if (equalSplitFallback) {
        // With every influence held there is nothing to share out, and out = in.
        const double share = unheldCount > 0 ? rest / unheldCount : 0.0;
        for (int j = 0; j < influenceCount; ++j)
            if (!isHeld.count(j)) result[j] = share;
        return writeFinite(out, result, refusal);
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

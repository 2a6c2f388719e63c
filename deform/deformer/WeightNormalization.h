#pragma once
// Normalising one vertex's weights around held influences: the held weights stay as they
// are and the unheld ones are rescaled so that the vertex's weights sum to 1.
#include "core/export.h"

#include <set>

// Writes the normalised weights of in to out (which may be in itself) and returns
// TENDRIX_NO_ERROR, or returns HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR when the held
// weights sum to more than 1 and NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR when the
// unheld weights sum to 0 and nothing can take the rest; out is then left untouched.
// extraHeld >= 0 holds one further influence (the one being painted). With
// equalSplitFallback, unheld weights that sum to 0 share the rest equally. Comparisons
// are exact. The unheld weights are summed and scaled in units of the largest of them, so
// that weights near the largest double or among the subnormals normalise like any others;
// what is written is finite and sums to 1 up to rounding. Unheld weights that cancel so
// nearly that their scaled values would not be finite are refused with
// NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR, out untouched.
int normalizeWeightsKeepingHeld(double* out, const double* in, const std::set<int>& held, int influenceCount,
                                int extraHeld, bool equalSplitFallback);

// The same for callers of the C-ABI: the held set is the heldCount entries of held. It also
// refuses, with out untouched, what a foreign caller can pass: PARAMETER_OUT_OF_RANGE_ERROR for
// a negative count or a weight that is NaN or infinite, MISSING_DATA_ERROR for a NULL array.
TENDRIX_EXPORT int normalize_unheld_weights(double* out, const double* in, const int* held, int heldCount,
                                            int influenceCount, int extraHeld, int equalSplitFallback);

// Many vertices in one call: rowCount rows of influenceCount weights, row after row in in and
// out (which may be one array), row r holding influence j when heldFlags[r * influenceCount + j]
// is non-zero (a NULL heldFlags holds nothing). Each row is normalised exactly as
// normalize_unheld_weights does it, extraHeld none, and codes[r] receives its code; a refused
// row is left untouched in out. The call itself returns PARAMETER_OUT_OF_RANGE_ERROR for a
// negative count and MISSING_DATA_ERROR for a NULL array, writing nothing, else
// TENDRIX_NO_ERROR.
TENDRIX_EXPORT int normalize_unheld_weights_for_vertices(double* out, const double* in, const int* heldFlags,
                                                         int rowCount, int influenceCount, int equalSplitFallback,
                                                         int* codes);

/*
 * Checks the normalisation that keeps held influence weights fixed and rescales the unheld ones so
 * a vertex sums to one. It does this through three entry points: the set-based
 * normalizeWeightsKeepingHeld, normalize_unheld_weights, which takes an array of held indices, and
 * normalize_unheld_weights_for_vertices, which runs many rows with held flags per influence. One
 * table of cases drives all three, each run into a separate output buffer and in place. The batch
 * call's results are compared row by row with one-vertex calls.
 */
#include "deform/deformer/WeightNormalization.h"

#include "core/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// Fills output buffers before a call so that any entry the function writes shows up; no expected
// weight equals it.
const double kUntouched = -99.0;

struct Case {
    const char* name;
    std::vector<double> in;
    std::set<int> held;
    // An index held in addition to the set, or -1 for none. In the extra-held case index 2 keeps
    // 0.5, so the 0.5 left is shared by 0.75 and 0.25, each scaled by 0.5/1.0.
    int extraHeld;
    // Whether unheld weights summing to zero get an equal share of what is left instead of an
    // error, as 0.6 split into 0.3 and 0.3.
    bool fallback;
    int code;
    std::vector<double> out;  // empty: out must stay untouched
};

// In the second case index 0 keeps 0.7, leaving 0.3 for unheld weights that sum to 0.5, so each
// 0.25 is scaled by 0.6 to 0.15.
const Case kCases[] = {
    {"scale of one keeps the weights", {0.2, 0.3, 0.5}, {0}, -1, false, TENDRIX_NO_ERROR, {0.2, 0.3, 0.5}},
    {"raised held weight takes from the unheld", {0.7, 0.25, 0.25}, {0}, -1, false, TENDRIX_NO_ERROR, {0.7, 0.15, 0.15}},
    {"held sum above one", {0.6, 0.6, 0.0}, {0, 1}, -1, true, HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR, {}},
    {"held sum a hair above one", {1.0000000001, 0.5}, {0}, -1, true, HELD_INFLUENCES_PREVENT_NORMALIZATION_ERROR, {}},
    {"unheld zero, no fallback", {0.4, 0.0, 0.0}, {0}, -1, false, NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR, {}},
    {"unheld zero, equal split", {0.4, 0.0, 0.0}, {0}, -1, true, TENDRIX_NO_ERROR, {0.4, 0.3, 0.3}},
    {"held exactly one, unheld zero", {1.0, 0.0, 0.0}, {0}, -1, false, TENDRIX_NO_ERROR, {1.0, 0.0, 0.0}},
    {"unheld cancelling to zero are copied", {1.0, 0.5, -0.5}, {0}, -1, false, TENDRIX_NO_ERROR, {1.0, 0.5, -0.5}},
    {"all held, fallback", {0.25, 0.25}, {0, 1}, -1, true, TENDRIX_NO_ERROR, {0.25, 0.25}},
    {"all held, no fallback", {0.25, 0.25}, {0, 1}, -1, false, NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR, {}},
    {"tiny unheld total is rescaled", {0.5, 1e-300}, {0}, -1, false, TENDRIX_NO_ERROR, {0.5, 0.5}},
    {"negative unheld scale like positive", {0.5, 2.0, -1.0}, {0}, -1, false, TENDRIX_NO_ERROR, {0.5, 1.0, -0.5}},
    {"held index outside the range holds nothing", {0.5, 0.25, 0.25}, {7, -2}, -1, false, TENDRIX_NO_ERROR,
     {0.5, 0.25, 0.25}},
    {"extra held influence", {0.75, 0.25, 0.5}, {}, 2, false, TENDRIX_NO_ERROR, {0.375, 0.125, 0.5}},
    {"no influences, fallback", {}, {}, -1, true, TENDRIX_NO_ERROR, {}},
    {"no influences, no fallback", {}, {}, -1, false, NO_UNHELD_INFLUENCES_WITH_NONZERO_WEIGHT_ERROR, {}},
};

void expectResult(const Case& c, int code, const std::vector<double>& out, const char* how)
{
    EXPECT_EQ(code, c.code) << c.name << " (" << how << ")";
    if (c.out.empty() || code != TENDRIX_NO_ERROR) {
        // Refused: out untouched (the sentinels, or the input itself when in and out are one).
        return;
    }
    ASSERT_EQ(out.size(), c.out.size());
    // A tolerance of 1e-15 leaves room only for rounding of the scale factor, not for a different
    // split.
    for (size_t j = 0; j < out.size(); ++j) EXPECT_NEAR(out[j], c.out[j], 1e-15) << c.name << " [" << j << "] " << how;
}

TEST(NormalizeWeightsKeepingHeld, Cases)
{
    for (const Case& c : kCases) {
        std::vector<double> out(c.in.size(), kUntouched);
        const int code = normalizeWeightsKeepingHeld(out.data(), c.in.data(), c.held, static_cast<int>(c.in.size()),
                                                     c.extraHeld, c.fallback);
        expectResult(c, code, out, "separate buffers");
        // A refusal, or a case with nothing to compare, must leave every sentinel in place.
        if (c.out.empty() || code != TENDRIX_NO_ERROR) {
            EXPECT_EQ(out, std::vector<double>(c.in.size(), kUntouched)) << c.name;
        }

        // With one buffer as both input and output the results must match the separate run, and a
        // refusal must leave the input as it was.
        std::vector<double> inPlace = c.in;
        const int inPlaceCode = normalizeWeightsKeepingHeld(inPlace.data(), inPlace.data(), c.held,
                                                            static_cast<int>(c.in.size()), c.extraHeld, c.fallback);
        expectResult(c, inPlaceCode, inPlace, "one buffer");
        if (c.out.empty() || inPlaceCode != TENDRIX_NO_ERROR) {
            EXPECT_EQ(inPlace, c.in) << c.name;
        }
    }
}

TEST(NormalizeWeightsKeepingHeld, LeavesTheCallersHeldSetAlone)
{
    const std::set<int> held{0};
    // The call gets a copy of the held set; equality afterwards shows that the extra held index 2
    // was not added to the caller's set.
    std::set<int> copy = held;
    double w[] = {0.25, 0.25, 0.25};
    EXPECT_EQ(normalizeWeightsKeepingHeld(w, w, copy, 3, 2, false), TENDRIX_NO_ERROR);
    EXPECT_EQ(copy, held);
    // Index 0 and the extra held index 2 keep 0.25 each, so the one unheld 0.25 is scaled to the
    // remaining 0.5.
    EXPECT_EQ(w[1], 0.5);
}

TEST(NormalizeUnheldWeights, BuildsTheHeldSetFromItsArray)
{
    for (const Case& c : kCases) {
        const std::vector<int> held(c.held.begin(), c.held.end());
        // Every held index appears twice, yet the expected results are those of the set-based
        // cases, so duplicates must change nothing.
        std::vector<int> withDuplicates = held;
        withDuplicates.insert(withDuplicates.end(), held.begin(), held.end());
        std::vector<double> out(c.in.size(), kUntouched);
        const int code = normalize_unheld_weights(out.data(), c.in.data(), withDuplicates.data(),
                                                  static_cast<int>(withDuplicates.size()),
                                                  static_cast<int>(c.in.size()), c.extraHeld, c.fallback ? 1 : 0);
        expectResult(c, code, out, "exported");
    }
    // A held count of 0 holds nothing, whatever the array.
    const int held[] = {0};
    double w[] = {0.5, 0.5};
    EXPECT_EQ(normalize_unheld_weights(w, w, held, 0, 2, -1, 0), TENDRIX_NO_ERROR);
    // With nothing held the weights already sum to one and stay as they are, although the array
    // names index 0.
    EXPECT_EQ(w[0], 0.5);
}

TEST(NormalizeUnheldWeightsForVertices, EachRowAsTheOneVertexCallGivesIt)
{
    // The three-influence cases as the rows of one call, with and without the fallback; a
    // non-finite row is refused on its own.
    for (const int fallback : {0, 1}) {
        std::vector<double> in;
        std::vector<int> flags;
        for (const Case& c : kCases) {
            // Only three-influence cases without an extra held index fit the batch call, which
            // takes per-influence flags and no extra index; out-of-range held indices become no
            // flags at all.
            if (c.in.size() != 3 || c.extraHeld >= 0) continue;
            in.insert(in.end(), c.in.begin(), c.in.end());
            for (int j = 0; j < 3; ++j) flags.push_back(c.held.count(j) ? 1 : 0);
        }
        // A row with a NaN weight and nothing held, expected to be refused on its own while the
        // other rows still go through.
        in.insert(in.end(), {0.5, std::nan(""), 0.5});
        flags.insert(flags.end(), {0, 0, 0});
        const int rows = static_cast<int>(in.size() / 3);
        std::vector<double> out(in.size(), kUntouched);
        std::vector<int> codes(rows, -1);
        // The call as a whole succeeds; each row's own result code lands in codes.
        ASSERT_EQ(normalize_unheld_weights_for_vertices(out.data(), in.data(), flags.data(), rows, 3, fallback,
                                                        codes.data()),
                  TENDRIX_NO_ERROR);
        for (int r = 0; r < rows; ++r) {
            std::vector<int> held;
            for (int j = 0; j < 3; ++j)
                if (flags[r * 3 + j]) held.push_back(j);
            // Each row is recomputed by the one-vertex call into sentinels, so a refused row must
            // leave its batch output untouched too.
            double one[3] = {kUntouched, kUntouched, kUntouched};
            EXPECT_EQ(codes[r], normalize_unheld_weights(one, &in[r * 3], held.data(), static_cast<int>(held.size()), 3,
                                                         -1, fallback))
                << "row " << r;
            for (int j = 0; j < 3; ++j) EXPECT_EQ(out[r * 3 + j], one[j]) << "row " << r << " [" << j << "]";
        }
    }
}

TEST(NormalizeUnheldWeightsForVertices, RefusesBadArgumentsWritingNothing)
{
    double w[] = {0.25, 0.25};
    int code = -1;
    // Negative row or influence counts are out of range; a null codes, output or input pointer is
    // missing data.
    EXPECT_EQ(normalize_unheld_weights_for_vertices(w, w, nullptr, -1, 2, 0, &code), PARAMETER_OUT_OF_RANGE_ERROR);
    EXPECT_EQ(normalize_unheld_weights_for_vertices(w, w, nullptr, 1, -2, 0, &code), PARAMETER_OUT_OF_RANGE_ERROR);
    EXPECT_EQ(normalize_unheld_weights_for_vertices(w, w, nullptr, 1, 2, 0, nullptr), MISSING_DATA_ERROR);
    EXPECT_EQ(normalize_unheld_weights_for_vertices(nullptr, w, nullptr, 1, 2, 0, &code), MISSING_DATA_ERROR);
    EXPECT_EQ(normalize_unheld_weights_for_vertices(w, nullptr, nullptr, 1, 2, 0, &code), MISSING_DATA_ERROR);
    // No refused call writes a result code or touches the weights.
    EXPECT_EQ(code, -1);
    EXPECT_EQ(w[0], 0.25);
    // No rows: nothing to do, whatever the arrays.
    EXPECT_EQ(normalize_unheld_weights_for_vertices(nullptr, nullptr, nullptr, 0, 2, 0, nullptr), TENDRIX_NO_ERROR);
}

}  // namespace

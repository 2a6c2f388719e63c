#include "plugin/shell/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Whole numbers below this print every digit; from here on the digits past the 15th or so
// are noise of the binary value (1e30 would print as 1000000000000000019884624838656).
const double kLargestWholeInFull = 1e15;

}  // namespace

MString numberText(double value)
{
    char text[40];
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kLargestWholeInFull) {
        std::snprintf(text, sizeof text, "%.0f", value);
        // -0 reads as 0 to a user.
        return MString(value == 0.0 ? "0" : text);
    }
    // %g with the fewest significant digits that give the value back; 17 always do.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (!std::isfinite(value) || std::strtod(text, nullptr) == value) break;
    }
    return MString(text);
}

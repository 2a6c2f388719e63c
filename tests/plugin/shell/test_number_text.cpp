// Numbers in messages read as a user would type them.
#include "plugin/shell/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(NumberText, WholeNumbersInFullOthersInTheirShortestForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    };
    // Whole values up to 999999999999999 print in full, and negative zero prints as 0. From 1e15
    // on, and for fractions, the shortest text that reads back as the same double is used, with
    // exponents written as e+15 or e-07.
    for (const Case& c : {Case{0.0, "0"}, Case{-0.0, "0"}, Case{1.0, "1"}, Case{-3.0, "-3"}, Case{100.0, "100"},
                          Case{2147483647.0, "2147483647"}, Case{-2147483648.0, "-2147483648"},
                          Case{1e6, "1000000"}, Case{1e9, "1000000000"}, Case{999999999999999.0, "999999999999999"},
                          Case{1e15, "1e+15"}, Case{1e30, "1e+30"}, Case{-1e30, "-1e+30"}, Case{1e308, "1e+308"},
                          Case{0.5, "0.5"}, Case{0.1, "0.1"}, Case{100.5, "100.5"}, Case{1.0 / 3.0, "0.3333333333333333"},
                          Case{0.1 + 0.2, "0.30000000000000004"}, Case{1e-7, "1e-07"}, Case{2.5e-300, "2.5e-300"},
                          Case{123456.789, "123456.789"}, Case{inf, "inf"}, Case{-inf, "-inf"}})
        EXPECT_EQ(std::string(numberText(c.value).asChar()), c.text) << c.text;
    // NaN prints as nan.
    EXPECT_EQ(std::string(numberText(std::nan("")).asChar()), "nan");
}

}  // namespace

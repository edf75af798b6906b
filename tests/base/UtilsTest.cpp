/*
 * Checks a text-to-double reader that keeps at most seven decimals and returns 0 for null or
 * unreadable text.
 */
#include "base/Utils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Utils, AtofKeepsSevenFractionDigitsAndHonoursExponents)
{
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"3.14159265", 3.1415926},
        {"12", 12.0},
        {"-0.123456789", -0.1234567},
        {"1.23456789e5", 123456.789},
        {"1.23456789E+5", 123456.789},
        {"1.5e-3", 0.0015},
        {"1.23456789e-3", 0.0012345},
        {"25e2", 2500.0},
        {"  7.5", 7.5},
        {"1.5e", 1.5},
        {"abc", 0.0},
        {"", 0.0},
        {".5", 0.5},
        // No digits, but the C library's reader still names a number.
        {"inf", HUGE_VAL},
        {"-Infinity", -HUGE_VAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(c.expected, cc::utils::atof(c.text));
    }
    EXPECT_EQ(0.0, cc::utils::atof(nullptr));
    // NaN never equals anything, itself included, so it cannot be a table row.
    EXPECT_TRUE(std::isnan(cc::utils::atof("nan")));
}

// Integers from floating-point numbers of files: values are judged before
// they are converted, including the edges of 32- and 64-bit types where
// the bounds themselves round in double.

#include "math/NumberRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using cc::truncateInRange;
using cc::truncateToInt;

TEST(NumberRange, JudgesBeforeConverting)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        bool fits;
        int64_t expected;
    };
    // Into int64_t over 0 .. 2^24 (a layer side).
    const Case layer[] = {
        {0.0, true, 0},        {2.9, true, 2},          {16777216.0, true, 16777216}, {16777216.5, true, 16777216},
        {16777217.0, false, 0}, {-0.5, true, 0},        {-1.0, false, 0},             {1e30, false, 0},
        {-1e30, false, 0},     {inf, false, 0},         {-inf, false, 0},             {nan, false, 0},
    };
    for (const Case& c : layer) {
        SCOPED_TRACE(c.value);
        int64_t out = -7;
        EXPECT_EQ(truncateInRange<int64_t>(c.value, 0, int64_t(1) << 24, &out), c.fits);
        EXPECT_EQ(out, c.fits ? c.expected : -7);
    }
    // The whole of int64_t: 2^63 and beyond do not fit; the largest double
    // below 2^63 does.
    const double two63 = 9223372036854775808.0;
    int64_t wide = 0;
    EXPECT_FALSE(truncateToInt(two63, &wide));
    EXPECT_FALSE(truncateToInt(-two63 * 2, &wide));
    ASSERT_TRUE(truncateToInt(std::nextafter(two63, 0.0), &wide));
    EXPECT_EQ(wide, int64_t(9223372036854774784));
    // The whole of int: both limits and their fractional neighbours fit.
    const Case narrow[] = {
        {2147483647.0, true, 2147483647},  {2147483647.9, true, 2147483647},  {2147483648.0, false, 0},
        {-2147483648.0, true, -2147483647 - 1}, {-2147483648.9, true, -2147483647 - 1}, {-2147483649.0, false, 0},
        {3e9, false, 0}, {nan, false, 0},
    };
    for (const Case& c : narrow) {
        SCOPED_TRACE(c.value);
        int out = 5;
        EXPECT_EQ(truncateToInt(c.value, &out), c.fits);
        EXPECT_EQ(out, c.fits ? c.expected : 5);
    }
}

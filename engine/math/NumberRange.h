#pragma once
// Integers from numbers read as floating point (sizes, counts, coordinates
// of files). The value is compared in floating point before it is
// converted: converting a NaN, an infinity or a value beyond the integer type
// is undefined, and on x86 gives the type's lowest value, which then passes
// any later "too big" check.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace cc {

// Truncates `value` toward zero into `*out` when the result lies in
// [lo, hi]; false (and `*out` untouched) for NaN, infinities and values
// outside. lo and hi must lie within Int.
template <class Int>
bool truncateInRange(double value, Int lo, Int hi, Int* out)
{
    static_assert(std::is_integral<Int>::value && sizeof(Int) <= 8, "an integer of at most 64 bits");
    // Truncation keeps everything in (lo - 1, hi + 1) within [lo, hi]. For
    // 64-bit limits the sums round to +-2^63, which still excludes every value
    // that does not fit. A NaN fails both comparisons.
    if (!(value > double(lo) - 1.0 && value < double(hi) + 1.0))
        return false;
    *out = Int(value);
    return true;
}

// The same over the whole range of Int.
template <class Int>
bool truncateToInt(double value, Int* out)
{
    return truncateInRange(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max(), out);
}

// Truncates `value` toward zero, saturating at Int's limits; NaN gives 0.
// For values that have a nearest sensible integer (screen rectangles,
// durations, colour channels) where refusing leaves nothing to use.
template <class Int>
Int truncateSaturated(double value)
{
    Int out = 0;
    if (truncateToInt(value, &out))
        return out;
    if (value > 0)
        return std::numeric_limits<Int>::max();
    if (value < 0)
        return std::numeric_limits<Int>::min();
    return 0;
}

} // namespace cc

#pragma once
// Small engine utilities shared by every subsystem.

#include <string>

namespace cc {

// The engine version text.
const char* engineVersion();

namespace utils {

// Wall-clock seconds since the epoch, microsecond resolution.
double gettime();

// Text to double, keeping at most 7 digits after the decimal point (the
// digits beyond are dropped before conversion, not rounded). An exponent is
// honoured: the point is moved first, then the cut applies, so
// "1.23456789e5" gives 123456.789. A null text gives 0.
double atof(const char* text);

} // namespace utils
} // namespace cc

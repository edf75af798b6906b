#pragma once
// The engine log: one printf-style call that every subsystem reports through.
// A line goes to standard output (no prefix, no time stamp) and to every
// installed sink; the director's debug console installs one so that its
// clients can ask for log output.

#include <cstdarg>
#include <cstddef>
#include <functional>

namespace cc {

// Longest text one call writes, in characters; the rest is cut.
constexpr int MAX_LOG_LENGTH = 16380;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logVa(const char* format, va_list args);

// A sink receives each line with its trailing line feed. Sinks run on the
// logging thread, under the log's own lock: they must be quick and must not
// log themselves.
using LogSink = std::function<void(const char* text, size_t length)>;

// Installs a sink and returns its handle (never 0).
int addLogSink(LogSink sink);
void removeLogSink(int handle);

} // namespace cc

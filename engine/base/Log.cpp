#include "base/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace cc {

namespace {

struct Sinks {
    std::mutex mutex;
    std::vector<std::pair<int, LogSink>> list;
    int nextHandle = 1;
};

Sinks& sinks()
{
    // Never destroyed: logging from static destructors stays safe.
    static Sinks* s = new Sinks;
    return *s;
}

} // namespace

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logVa(format, args);
    va_end(args);
}

void logVa(const char* format, va_list args)
{
    // Text, line feed and terminator.
    char buf[MAX_LOG_LENGTH + 2];
    int n = vsnprintf(buf, MAX_LOG_LENGTH + 1, format, args);
    if (n < 0)
        n = 0;
    if (n > MAX_LOG_LENGTH)
        n = MAX_LOG_LENGTH;
    buf[n] = '\n';
    buf[n + 1] = '\0';
    const size_t len = size_t(n) + 1;

    fwrite(buf, 1, len, stdout);
    fflush(stdout);

    // Rather than fetching (and perhaps creating) the director to reach its console,
    // hand the line to the registered sinks; the console registers one.
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& entry : s.list)
        entry.second(buf, len);
}

int addLogSink(LogSink sink)
{
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    int handle = s.nextHandle++;
    s.list.emplace_back(handle, std::move(sink));
    return handle;
}

void removeLogSink(int handle)
{
    // Rather than fetching (and perhaps creating) the director to reach its console,
    // hand the line to the registered sinks; the console registers one.
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.list.begin(); it != s.list.end(); ++it) {
        if (it->first == handle) {
            s.list.erase(it);
            return;
        }
    }
}

} // namespace cc

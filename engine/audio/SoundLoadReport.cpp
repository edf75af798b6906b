/*
 * Logs a sound failure once per name and finds a readable reason for it, looking at the path on
 * disk before falling back on the decoder's text.
 */
#include "audio/SoundLoadReport.h"

#include "base/Log.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace cc {

namespace {
// The most names remembered; past it nothing more is logged.
const size_t kMaxReportedNames = 4096;
} // namespace

void reportSoundFailure(const std::string& name, const std::string& reason)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // At the cap the size test stops the insert, so the set cannot grow further. A known name
        // makes insert return false, even when the new reason differs.
        if (reported.size() >= kMaxReportedNames || !reported.insert(name).second)
            return;
    }
    log("cannot load sound \"%s\": %s", name.c_str(), reason.c_str());
}

std::string soundFileProblem(const std::string& path, const std::string& decoderError)
{
    if (path.empty())
        return "no file name";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "file not found" : strerror(errno);
    // Tested before access and size, since a folder can pass both.
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    if (::access(path.c_str(), R_OK) != 0)
        return std::string("cannot read it: ") + strerror(errno);
    if (st.st_size == 0)
        return "the file is empty";
    return decoderError.empty() ? "not a sound file this engine reads" : "cannot decode it: " + decoderError;
}

} // namespace cc

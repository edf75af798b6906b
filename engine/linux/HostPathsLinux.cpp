#include "platform/HostPaths.h"

#include "base/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cc {
namespace HostPaths {

namespace {

std::mutex s_mutex;
std::string s_bundleRoot; // absolute, ends with "/"; empty until first use
std::string s_dataRoot;   // absolute, ends with "/"; empty means XDG

std::string currentDirectory()
{
    std::string buffer(4096, '\0');
    while (!getcwd(&buffer[0], buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(strlen(buffer.c_str()));
    return buffer;
}

std::string asFolder(const std::string& dir)
{
    std::string path = dir;
    if (path.empty() || path[0] != '/')
        path = currentDirectory() + "/" + path;
    if (path.back() != '/')
        path += '/';
    return path;
}

std::string homeDirectory()
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/tmp";
}

// The XDG variable when it holds an absolute path (relative values are
// ignored, as the base-directory rules say), else home + fallback.
std::string xdgFolder(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    std::string base = (value && value[0] == '/') ? std::string(value) : homeDirectory() + fallback;
    if (base.back() != '/')
        base += '/';
    return base + "corvid/";
}

// mkdir -p (called with s_mutex held); one stat when the folder exists.
void ensureFolder(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
                cc::log("HostPaths: cannot create %s: %s", prefix.c_str(), strerror(errno));
                return;
            }
        }
    }
}

std::string dataFolder(const char* subfolder, const char* variable, const char* fallback)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    std::string path = s_dataRoot.empty() ? xdgFolder(variable, fallback) : s_dataRoot + subfolder;
    ensureFolder(path);
    return path;
}

} // namespace

void setBundleRoot(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_bundleRoot = dir.empty() ? std::string() : asFolder(dir);
}

void setDataRoot(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_dataRoot = dir.empty() ? std::string() : asFolder(dir);
}

std::string bundleDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_bundleRoot.empty())
        s_bundleRoot = asFolder(currentDirectory());
    return s_bundleRoot;
}

std::string documentsDirectory()
{
    return dataFolder("Documents/", "XDG_DATA_HOME", "/.local/share");
}

std::string cachesDirectory()
{
    return dataFolder("Caches/", "XDG_CACHE_HOME", "/.cache");
}

std::string preferencesDirectory()
{
    return dataFolder("Preferences/", "XDG_CONFIG_HOME", "/.config");
}

} // namespace HostPaths
} // namespace cc

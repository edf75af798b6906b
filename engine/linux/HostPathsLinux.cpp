/*
 * Works out the bundle, documents, caches and preferences folders as paths ending in "/". For the
 * last three, a root set with setDataRoot() wins over the XDG variables, which win over folders
 * under the home directory, and the chosen folder is created on the way out. The roots and the
 * game folder are statics guarded by s_mutex; a path already handed out does not follow a later
 * setter call.
 */
#include "platform/HostPaths.h"

#include "base/Log.h"

#include <cerrno>
#include <cstdint>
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
std::string s_gameFolder; // gameFolderName of the game, or empty

std::string currentDirectory()
{
    std::string buffer(4096, '\0');
    // ERANGE means the buffer is too small, so it doubles from 4096 bytes; another error, or
    // failure with more than 1 MiB, gives "/".
    while (!getcwd(&buffer[0], buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    // Cuts at getcwd's terminator, or the padding zeros would stay in the path.
    buffer.resize(strlen(buffer.c_str()));
    return buffer;
}

// Works on the text alone: "data" asked for in /home/u gives "/home/u/data/", and ".." or links
// are left unresolved.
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
    base += "corvid/";
    // Read without locking because dataFolder() already holds s_mutex, which is not recursive. A
    // data root set by the caller bypasses this, so its paths carry no game folder.
    if (!s_gameFolder.empty())
        base += s_gameFolder + "/";
    return base;
}

// Length of the UTF-8 sequence starting at s[i] (1 to 4), or 0 when it is
// not a whole, shortest-form sequence of a character.
size_t utf8Length(const std::string& s, size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xC3 starts two bytes, while a lone
    // continuation byte such as 0x80 gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    uint32_t code = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t >> 6) != 0x2)
            return 0;
        code = (code << 6) | (t & 0x3F);
    }
    // Indexed by length, the least code that needs that many bytes: C0 80 decodes to 0, below
    // 0x80, and is refused. Surrogate halves are refused too.
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

// mkdir -p (called with s_mutex held); one stat when the folder exists.
void ensureFolder(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    // Makes each parent before its child: "/a/b/" tries "/a", "/a/b", then the whole path, where
    // EEXIST is expected.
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

void setGameName(const std::string& name)
{
    // Worked out before locking, as it touches no shared state.
    std::string folder = name.empty() ? std::string() : gameFolderName(name);
    std::lock_guard<std::mutex> lock(s_mutex);
    s_gameFolder = folder;
}

// Yields a single path component. A dot is kept only after another character, so "..a/b" becomes
// "_.a_b". One bad UTF-8 sequence anywhere turns each non-ASCII byte of the name into "_".
std::string gameFolderName(const std::string& name)
{
    const size_t kMaxBytes = 64;
    bool utf8 = true;
    for (size_t i = 0; i < name.size() && utf8;) {
        size_t n = utf8Length(name, i);
        utf8 = n != 0;
        i += n;
    }
    std::string folder;
    for (size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        size_t n = (utf8 && c >= 0x80) ? utf8Length(name, i) : 1;
        // Stops before a character that would pass the limit, so a multi-byte sequence is never
        // split.
        if (folder.size() + n > kMaxBytes)
            break;
        bool keep = (c >= 0x80 && utf8) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || (c == '.' && !folder.empty());
        folder += keep ? name.substr(i, n) : std::string(1, '_');
        i += n;
    }
    return folder.empty() ? "game" : folder;
}

std::string bundleDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // The first call fixes the folder, so a later change of working directory does not move the
    // bundle.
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

/*
 * Implements the test helpers over the C++ library, the shell and the dynamic loader. A test can
 * write inputs into a TempDir, process them with run() and load the results with readFile.
 * LogCapture fills its lines from a sink registered for its lifetime, and one mutex guards them
 * between the sink and the readers.
 */
#include "support/TestSupport.h"

#include "base/Log.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

// LeakSanitizer: fontconfig keeps what it allocates while loading its
// configuration for the life of the process; libsndfile drops the Vorbis
// header state of an Ogg file it fails to open. Neither is our leak.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    // One pattern per line, each matched against the module, file and function names in a leak's
    // stack.
    return "leak:libfontconfig.so\nleak:vorbis_info_init\n";
}

namespace corvid::test {

std::string fixture(const std::string& relative)
{
    return std::string(CORVID_SOURCE_DIR) + "/tests/fixtures/" + relative;
}

std::string shellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open also leaves the stream failed, so a missing folder throws here too.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int run(const std::string& command)
{
    int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: a command ending with exit 3 gives 3,
    // a shell killed by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvid-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern must be writable and afterwards holds the real
    // folder name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the process.
    std::filesystem::remove_all(_path, ec);
}

LogCapture::LogCapture()
{
    // The sink holds this, so the object must stay at its address until the destructor removes the
    // sink.
    _handle = cc::addLogSink([this](const char* text, size_t length) {
        std::string line(text, length);
        // Drops one trailing newline at most: "a\n" is stored as "a".
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.push_back(std::move(line));
    });
}

LogCapture::~LogCapture() { cc::removeLogSink(_handle); }

std::vector<std::string> LogCapture::lines() const
{
    // The copy is made under the lock, so later log lines don't change what the caller got.
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
}

bool LogCapture::contains(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (const auto& l : _lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.clear();
}

void keepGraphicsDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            // Zero continues the walk; any other value would stop it at the current library.
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD only finds a library already loaded; RTLD_NODELETE then keeps
    // it mapped for good. The handle's reference is deliberately never closed.
    for (const std::string& path : drivers)
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace corvid::test

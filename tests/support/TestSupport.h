#pragma once
// Shared helpers for the test executables: temporary folders, fixture paths,
// whole-file I/O, running the real tools that make test inputs, and capture
// of the engine log.

#include <mutex>
#include <string>
#include <vector>

namespace corvid::test {

// Absolute path of a file under tests/fixtures.
std::string fixture(const std::string& relative);

// Whole-file helpers; readFile returns an empty string when the file is missing.
std::string readFile(const std::string& path);
// The text in single quotes for a POSIX shell, its own quotes escaped.
std::string shellQuote(const std::string& text);
void writeFile(const std::string& path, const std::string& bytes);

// Runs a shell command (used to make inputs with zip, gzip and friends);
// returns its exit status.
int run(const std::string& command);

// A fresh folder under the system temporary folder, removed with its contents
// when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    // Path of a file inside the folder.
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Keeps every graphics driver loaded so far (the GL drivers under a "dri"
// folder) in memory until the process ends, even after the window system
// lets it go. The leak checker runs at exit: blocks the driver still holds in
// its globals would look leaked once the driver is unmapped, reported from an
// unknown module.
void keepGraphicsDriversLoaded();

// Collects every engine log line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // True when some line contains the text.
    bool contains(const std::string& text) const;
    void clear();

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    int _handle = 0;
};

} // namespace corvid::test

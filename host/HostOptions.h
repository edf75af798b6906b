#pragma once
// The command line of the corvid program: which bundle and data folders to
// use, headless or windowed, the view size, a frame limit, a fixed frame
// time, a screenshot of the last frame and a scripted input file.

#include <string>

namespace cc {

struct HostOptions {
    enum class Backend {
        AUTO, // a window when a display is present, else headless
        HEADLESS,
        WINDOW,
    };

    std::string resDir;  // --res: the bundle folder; "" keeps the default
    std::string dataDir; // --data: the data root; "" keeps the game's own XDG folders
    Backend backend = Backend::AUTO;
    // --size in points; 0 x 0 takes the size from config.json.
    int width = 0;
    int height = 0;
    unsigned int frames = 0;   // --frames; 0 runs until closed
    double fixedDelta = 0;     // --fixed-dt in seconds; 0 follows the clock
    std::string screenshot;    // --screenshot: a .png file
    std::string inputFile;     // --input: a script of timed input
    std::string platformScript; // --platform-script: what the phone-service stand-ins answer
    bool help = false;         // --help

    // The most points on either side of the view.
    static constexpr int MAX_SIDE = 16384;
    // The longest fixed frame time accepted, in seconds.
    static constexpr double MAX_FIXED_DELTA = 10.0;

    // Parses argv[1..argc-1]. "--flag VALUE" and "--flag=VALUE" are both
    // accepted. False with a one-line message in `error` for an unknown
    // flag, a missing or malformed value, a flag given twice, both
    // --headless and --window, or a stray argument.
    static bool parse(int argc, const char* const argv[], HostOptions& out, std::string& error);
    // The --help text.
    static std::string usage(const std::string& program);
};

} // namespace cc

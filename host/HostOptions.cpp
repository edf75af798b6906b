/*
 * Turns the program's command line into a checked set of options and builds the help text. One
 * pass over the arguments splits each into a flag and its value, rejects what is unknown, repeated
 * or incomplete, then stores the value, going through small helpers where numbers, sizes, seconds
 * or the image name need checking. Results gather in a local object and reach the caller only when
 * every argument has passed; otherwise a one-line message comes back. Files and folders are not
 * touched here, so a path that cannot be used shows up later, during launch.
 */
#include "host/HostOptions.h"

#include "app/ViewLimits.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

namespace cc {

// The view's bounds are config.json's too.
static_assert(HostOptions::MAX_SIDE == MAX_VIEW_SIDE, "the command line and config.json bound the view alike");

namespace {

// A whole decimal number without sign, within [min, max].
bool parseCount(const std::string& text, unsigned long min, unsigned long max, unsigned long& value)
{
    // Ten digits give at most 9999999999, which a 64-bit unsigned long holds, so the sum below
    // cannot wrap there before the range check. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long v = 0;
    for (char c : text) {
        // Signs, spaces and points all fail here, so "+5" and "5 " are refused.
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v < min || v > max)
        return false;
    // Written only on success; a refused text leaves the caller's value as it was.
    value = v;
    return true;
}

// "WxH" (or "WXH") with two whole numbers of points.
bool parseSize(const std::string& text, int& width, int& height)
{
    // The split is at the first x: "960x640" gives 960 and 640, while "960x640x2" leaves "640x2"
    // for the height, which parseCount refuses. A missing side is an empty text and fails too.
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    unsigned long w = 0, h = 0;
    if (!parseCount(text.substr(0, x), MIN_VIEW_SIDE, MAX_VIEW_SIDE, w) ||
        !parseCount(text.substr(x + 1), MIN_VIEW_SIDE, MAX_VIEW_SIDE, h))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

bool parseSeconds(const std::string& text, double& seconds)
{
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod reports overflow and underflow only through errno and never clears it, so an older
    // error would otherwise reject a good number.
    errno = 0;
    double v = strtod(begin, &end);
    // The end pointer must reach the end of the text: "0.5s" stops at the s and fails. The words
    // "inf" and "nan" are valid to strtod, so the finite check has to turn them away.
    if (errno != 0 || end != begin + text.size() || !std::isfinite(v))
        return false;
    if (!(v > 0) || v > HostOptions::MAX_FIXED_DELTA)
        return false;
    seconds = v;
    return true;
}

bool endsWithPng(const std::string& path)
{
    // Five characters are the least that leave a name before ".png"; this also keeps the index
    // size - 5 below in range.
    if (path.size() < 5)
        return false;
    std::string tail = path.substr(path.size() - 4);
    // The cast matters because tolower is undefined for negative char values, which bytes of
    // non-ASCII names can be.
    for (char& c : tail)
        c = char(tolower(static_cast<unsigned char>(c)));
    // "shots/a.PNG" passes; "shots/.png" has a slash before the ending, so no name, and is
    // refused.
    return tail == ".png" && path[path.size() - 5] != '/';
}

} // namespace

bool HostOptions::parse(int argc, const char* const argv[], HostOptions& out, std::string& error)
{
    // A flag must be in one of these two sets and also have a branch in the chain below. One
    // listed here without a branch would be accepted and ignored.
    static const std::set<std::string> withValue = {
        "--res", "--data", "--size", "--frames", "--fixed-dt", "--screenshot", "--input",
        "--platform-script",
    };
    static const std::set<std::string> withoutValue = {"--headless", "--window", "--help"};

    HostOptions options;
    std::set<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        if (arg.compare(0, 2, "--") == 0) {
            // Only the first equals sign splits, so "--res=a=b" gives the value "a=b".
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        }
        // Folded into the long name before the lookups, so "-h --help" counts as a repeated flag.
        if (name == "-h")
            name = "--help";

        if (withoutValue.count(name)) {
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
        } else if (withValue.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= argc || !argv[i + 1]) {
                    error = name + " needs a value";
                    return false;
                }
                // Advancing i consumes the value, so the loop does not read it as a flag. The next
                // argument is taken whatever it looks like: "--res --window" names a folder
                // "--window".
                value = argv[++i];
            }
            if (value.empty()) {
                error = name + " needs a value";
                return false;
            }
        } else if (arg.compare(0, 1, "-") == 0) {
            error = "unknown option '" + arg + "'";
            return false;
        } else {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
        // Checked on the name alone, so "--size 10x10 --size=20x20" is a repeat in either
        // spelling.
        if (!seen.insert(name).second) {
            error = name + " is given twice";
            return false;
        }

        // Parsing goes on after this, so a bad argument later on still wins over the help text.
        if (name == "--help") {
            options.help = true;
        } else if (name == "--headless" || name == "--window") {
            Backend backend = name == "--headless" ? Backend::HEADLESS : Backend::WINDOW;
            if (options.backend != Backend::AUTO && options.backend != backend) {
                error = "--headless and --window exclude each other";
                return false;
            }
            options.backend = backend;
        } else if (name == "--res") {
            options.resDir = value;
        } else if (name == "--data") {
            options.dataDir = value;
        } else if (name == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                error = "--size wants WIDTHxHEIGHT in points, each from " + std::to_string(MIN_VIEW_SIDE) + " to " +
                        std::to_string(MAX_VIEW_SIDE) + ", not '" + value + "'";
                return false;
            }
        } else if (name == "--frames") {
            unsigned long frames = 0;
            // The upper bound of 1000000000 fits a 32-bit unsigned, which keeps the cast below
            // exact. Zero is refused because the field's 0 stands for no limit.
            if (!parseCount(value, 1, 1000000000UL, frames)) {
                error = "--frames wants a whole number of frames from 1, not '" + value + "'";
                return false;
            }
            options.frames = unsigned(frames);
        } else if (name == "--fixed-dt") {
            if (!parseSeconds(value, options.fixedDelta)) {
                error = "--fixed-dt wants seconds above 0 and at most 10, not '" + value + "'";
                return false;
            }
        } else if (name == "--screenshot") {
            if (!endsWithPng(value)) {
                error = "--screenshot wants a file name ending in .png, not '" + value + "'";
                return false;
            }
            options.screenshot = value;
        } else if (name == "--input") {
            options.inputFile = value;
        } else if (name == "--platform-script") {
            options.platformScript = value;
        }
    }
    out = options;
    return true;
}

std::string HostOptions::usage(const std::string& program)
{
    // The flags, defaults and exit statuses are repeated here by hand, so a change to parse or to
    // AppController's statuses needs one here too.
    return "Usage: " + program + " [OPTIONS]\n"
        "Runs the game in the bundle folder (res/game.zip and its assets).\n"
        "\n"
        "Options:\n"
        "  --res DIR          the bundle folder: res/game.zip, or else a loose main.lua,\n"
        "                     with the assets and config.json; nothing is looked up\n"
        "                     elsewhere (default: the current folder)\n"
        "  --data DIR         keep Documents, Caches and Preferences under DIR\n"
        "                     (default: folders of the game's own, corvid/NAME/ in the\n"
        "                     XDG data, cache and config folders, NAME from config.json's\n"
        "                     init_cfg name or else the bundle folder's name)\n"
        "  --headless         draw off screen, without a window\n"
        "  --window           draw in a window (needs a display)\n"
        "                     (default: a window when $DISPLAY or $WAYLAND_DISPLAY is set)\n"
        "  --size WxH         the view in points (default: config.json's init_cfg size,\n"
        "                     960x640, turned upright when the game is portrait)\n"
        "  --frames N         run N frames, then end cleanly (default: until closed)\n"
        "  --fixed-dt SECONDS every frame advances the game clock by exactly SECONDS\n"
        "                     and frames run back to back (default: the real clock)\n"
        "  --screenshot FILE  write the last frame drawn to FILE as PNG\n"
        "  --input FILE       play a script of timed touches, text, keys, accelerometer\n"
        "                     samples, focus and iconify changes (one per line:\n"
        "                     FRAME down|move|up|cancel ID X Y ..., FRAME text TEXT,\n"
        "                     FRAME key backspace|enter|dpad-left|dpad-right|dpad-up|\n"
        "                     dpad-down, FRAME accel X Y Z [TIME],\n"
        "                     FRAME focus on|off, FRAME iconify on|off,\n"
        "                     FRAME keyboard show HEIGHT, FRAME keyboard hide)\n"
        "  --platform-script FILE\n"
        "                     a JSON file of what the phone's services answer: store\n"
        "                     catalogue and payments, alert clicks, reachability,\n"
        "                     device name, analytics configuration\n"
        "  -h, --help         show this text and exit\n"
        "\n"
        "SIGINT or SIGTERM ends the run cleanly after the current frame; a second one\n"
        "ends it at once (status 128 + the signal's number).\n"
        "\n"
        "Exit status: 0 on a clean end, 1 when the game cannot start or the screenshot\n"
        "cannot be written, 2 for bad options.\n";
}

} // namespace cc

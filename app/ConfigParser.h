#pragma once
// The application shell's runtime configuration: window size and view name
// for a GL view the shell creates itself, the orientation, the entry script,
// the debug ports and a list of named screen sizes. Built-in defaults,
// overridden on first use from "config.json" (looked for in the writable
// folder first, then along the search paths). Main thread only.

#include "math/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace cc {

struct SimulatorScreenSize {
    std::string title;
    int width = 0;
    int height = 0;

    SimulatorScreenSize(const std::string& title_, int width_, int height_)
        : title(title_)
        , width(width_)
        , height(height_)
    {
    }
};

class ConfigParser {
public:
    static const int DEFAULT_CONSOLE_PORT = 6010;
    static const int DEFAULT_UPLOAD_PORT = 6020;

    // The instance; the first call creates it and reads "config.json".
    static ConfigParser* getInstance();
    // Deletes the instance; a later getInstance reads the file again.
    static void purge();

    // Reads "config.json" over the current values. No file or empty text
    // keeps them silently; malformed JSON and members of the wrong type are
    // logged and keep them. The view's width and height are taken together:
    // both whole numbers within the view's bounds (app/ViewLimits.h, the
    // bounds of --size), else neither, with a line naming the side.
    void readConfig();

    // The "init_cfg"/"name" string of the configuration file at `path` (the
    // bundle's config.json), read without the search paths; "" when the
    // file, the member or its text is missing, or the JSON is malformed.
    // The host names the game's data folders after it.
    static std::string readInitName(const std::string& path);

    bool isLandscape() const { return _isLandscape; }
    Size getInitViewSize() const { return _initViewSize; }
    std::string getInitViewName() const { return _viewName; }
    std::string getEntryFile() const { return _entryfile; }
    bool isWindowTop() const { return _isWindowTop; }
    int getConsolePort() const { return _consolePort; }
    int getUploadPort() const { return _uploadPort; }
    int getScreenSizeCount() const { return int(_screenSizeArray.size()); }
    // The screen size at the index; null outside the list.
    const SimulatorScreenSize* getScreenSize(int index) const;

    ~ConfigParser();
    ConfigParser(const ConfigParser&) = delete;
    ConfigParser& operator=(const ConfigParser&) = delete;

private:
    ConfigParser();

    struct Document;

    std::vector<SimulatorScreenSize> _screenSizeArray;
    Size _initViewSize;
    std::string _viewName;
    std::string _entryfile;
    bool _isLandscape = true;
    bool _isWindowTop = false;
    int _consolePort = DEFAULT_CONSOLE_PORT;
    int _uploadPort = DEFAULT_UPLOAD_PORT;
    // The whole parsed file, kept after reading.
    std::unique_ptr<Document> _docRootjson;
};

} // namespace cc

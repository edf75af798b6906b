/*
 * Reads config.json the first time the shared instance is asked for and keeps the launch settings:
 * view size and name, orientation, entry file, two ports and a list of simulator screen sizes. The
 * constructor puts defaults in place before readConfig runs, so an early return or a refused
 * member leaves a usable value behind. Problems are logged and never stop the launch. Values are
 * type-tested before they are read, because rapidjson's getters assert on a value of another type.
 * readInitName stands apart: it takes only the view name from a file at a given path and touches
 * neither the shared instance nor the search paths.
 */
#include "app/ConfigParser.h"

#include "app/ViewLimits.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

#include "base/RapidJson.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>

namespace cc {

// Wraps the rapidjson document, so that its type is named in this file only.
struct ConfigParser::Document {
    rapidjson::Document json;
};

namespace {

// Owned here: created by getInstance, deleted by purge.
ConfigParser* s_sharedConfigParser = nullptr;

const char* CONFIG_FILE = "config.json";

// Only reports. The caller must leave the field unassigned, or the message would be untrue.
void logWrongType(const char* member, const char* expected)
{
    log("%s: \"%s\" is not %s, keeping the default", CONFIG_FILE, member, expected);
}

// The UTF-8 byte-order mark some editors put at the start of a file; it is
// no JSON, so the text is parsed from after it.
const char* skipByteOrderMark(const std::string& text)
{
    // The result points into the text, which must outlive it. A text shorter than three bytes
    // compares unequal and is returned from its start.
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.c_str() + 3 : text.c_str();
}

// The parser's message without its closing full stop, for a line that goes on.
std::string withoutFullStop(const char* message)
{
    std::string text = message ? message : "";
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// What is wrong with the two sides of the view, "" when both are whole
// numbers of points within the view's bounds (the bounds of --size too: a
// surface of 0 points or beyond them cannot be made).
std::string sidesProblem(const rapidjson::Value& width, const rapidjson::Value& height)
{
    // The 64-bit test lets a huge number such as 5000000000 be reported as out of bounds with its
    // value, not as a wrong type. A negative number or 960.0 is no unsigned integer and is
    // refused.
    const bool wholeWidth = width.IsUint64();
    const bool wholeHeight = height.IsUint64();
    if (!wholeWidth && !wholeHeight)
        return "\"init_cfg/width\" and \"init_cfg/height\" are not unsigned integers";
    auto inBounds = [](const rapidjson::Value& side) {
        return side.GetUint64() >= uint64_t(MIN_VIEW_SIDE) && side.GetUint64() <= uint64_t(MAX_VIEW_SIDE);
    };
    // The type is tested first: inBounds reads the number and may only run on a whole one.
    const bool badWidth = !wholeWidth || !inBounds(width);
    const bool badHeight = !wholeHeight || !inBounds(height);
    if (!badWidth && !badHeight)
        return std::string();
    const std::string bounds = ", outside " + std::to_string(MIN_VIEW_SIDE) + " to " + std::to_string(MAX_VIEW_SIDE);
    if (wholeWidth && wholeHeight && badWidth && badHeight)
        return "\"init_cfg/width\" is " + std::to_string(width.GetUint64()) + " and \"init_cfg/height\" is " +
               std::to_string(height.GetUint64()) + bounds;
    // Called for a bad side only, so a whole number here is one out of bounds. It serves the cases
    // where one side is bad or the two are bad in different ways, for example a width beyond the
    // bounds beside a height given as a string.
    auto clause = [&](const char* member, const rapidjson::Value& side) {
        return "\"init_cfg/" + std::string(member) + "\" is " +
               (side.IsUint64() ? std::to_string(side.GetUint64()) + bounds : std::string("not an unsigned integer"));
    };
    if (badWidth && badHeight)
        return clause("width", width) + " and " + clause("height", height);
    return badWidth ? clause("width", width) : clause("height", height);
}

} // namespace

ConfigParser* ConfigParser::getInstance()
{
    // The pointer is set before readConfig runs, so a nested call during the read gets this same
    // object and does not start a second read.
    if (!s_sharedConfigParser) {
        s_sharedConfigParser = new ConfigParser();
        s_sharedConfigParser->readConfig();
    }
    return s_sharedConfigParser;
}

void ConfigParser::purge()
{
    // Does nothing when there is no instance. Pointers obtained from getInstance or getScreenSize
    // are invalid afterwards, and the next getInstance reads the file again.
    delete s_sharedConfigParser;
    s_sharedConfigParser = nullptr;
}

ConfigParser::ConfigParser()
    : _initViewSize(960.0f, 640.0f)
    , _viewName("TRUMO")
    , _entryfile("src/main.lua")
    , _docRootjson(new Document())
{
}

ConfigParser::~ConfigParser() = default;

// Gives "" when the file cannot be opened, does not parse, or has no string at init_cfg/name. A
// name that is itself empty looks the same to the caller.
std::string ConfigParser::readInitName(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    rapidjson::Document json;
    // Kept in a named variable because the parser reads through a pointer into it.
    const std::string content = text.str();
    json.Parse<rapidjson::kParseIterativeFlag>(skipByteOrderMark(content));
    if (json.HasParseError() || !json.IsObject())
        return std::string();
    auto init = json.FindMember("init_cfg");
    if (init == json.MemberEnd() || !init->value.IsObject())
        return std::string();
    auto name = init->value.FindMember("name");
    if (name == init->value.MemberEnd() || !name->value.IsString())
        return std::string();
    // The length is passed along, so a name containing a zero character is not cut short.
    return std::string(name->value.GetString(), name->value.GetStringLength());
}

// Null for an index outside the list, so a caller can count up from 0 until it gets null. The
// pointer leads into the instance's own array.
const SimulatorScreenSize* ConfigParser::getScreenSize(int index) const
{
    if (index < 0 || size_t(index) >= _screenSizeArray.size())
        return nullptr;
    return &_screenSizeArray[size_t(index)];
}

void ConfigParser::readConfig()
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils)
        return;

    // The writable folder is searched first, for this one lookup only.
    std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
    std::vector<std::string> withWritable = searchPaths;
    withWritable.insert(withWritable.begin(), fileUtils->getWritablePath());
    fileUtils->setSearchPaths(withWritable);
    std::string fullPath = fileUtils->fullPathForFilename(CONFIG_FILE);
    std::string text = fileUtils->getStringFromFile(fullPath);
    // Put back before the first return that follows, so no outcome of the read leaves the writable
    // folder in the list.
    fileUtils->setSearchPaths(searchPaths);

    // An empty file, or one holding only a byte-order mark, keeps the
    // defaults silently.
    const char* start = skipByteOrderMark(text);
    // 0 or 3. A file of nothing but spaces or newlines is not caught here and is reported as a
    // parse error.
    const size_t skipped = size_t(start - text.c_str());
    if (skipped == text.size())
        return;

    rapidjson::Document& json = _docRootjson->json;
    // Iterative parsing: a deeply nested file cannot exhaust the stack.
    json.Parse<rapidjson::kParseIterativeFlag>(start);
    if (json.HasParseError()) {
        log("read json file %s failed because of %s", fullPath.c_str(), rapidjson::GetParseError_En(json.GetParseError()));
        // Where the error is, in the terms of a text editor: line and column
        // (in characters) from 1, a byte-order mark not counted.
        const size_t offset = std::min(json.GetErrorOffset(), text.size() - skipped);
        size_t line = 1;
        size_t column = 1;
        for (size_t i = 0; i < offset; ++i) {
            if (start[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(start[i]) & 0xC0) != 0x80) {
                // UTF-8 continuation bytes (binary 10xxxxxx) are passed over: "é" is C3 A9, and
                // only C3 advances the column.
                ++column;
            }
        }
        log("%s: line %zu, column %zu: %s; the game runs with the default settings (a %g x %g view, %s)",
            fullPath.c_str(), line, column, withoutFullStop(rapidjson::GetParseError_En(json.GetParseError())).c_str(),
            double(_initViewSize.width), double(_initViewSize.height), _isLandscape ? "landscape" : "portrait");
        return;
    }
    // Text such as [] or 12 is valid JSON but has no members, and FindMember may only be called on
    // an object.
    if (!json.IsObject()) {
        log("%s: the root is not an object; the game runs with the default settings (a %g x %g view, %s)",
            fullPath.c_str(), double(_initViewSize.width), double(_initViewSize.height),
            _isLandscape ? "landscape" : "portrait");
        return;
    }

    auto initMember = json.FindMember("init_cfg");
    // A missing init_cfg is silent and a wrongly typed one is logged; either way the screen sizes
    // further down are still read.
    if (initMember != json.MemberEnd()) {
        const rapidjson::Value& init = initMember->value;
        if (!init.IsObject()) {
            logWrongType("init_cfg", "an object");
        } else {
            auto width = init.FindMember("width");
            auto height = init.FindMember("height");
            const bool hasWidth = width != init.MemberEnd();
            const bool hasHeight = height != init.MemberEnd();
            // The two sides are taken together: when one is missing or bad,
            // neither is used, and the line says so.
            if (hasWidth != hasHeight) {
                log("%s: \"init_cfg/%s\" is given without \"init_cfg/%s\", so width and height both keep the default "
                    "(%g x %g)",
                    CONFIG_FILE, hasWidth ? "width" : "height", hasWidth ? "height" : "width", double(_initViewSize.width),
                    double(_initViewSize.height));
            } else if (hasWidth) {
                // Sizes are type-tested before they are read, where an
                // unchecked read of a value of another type would stop the
                // process.
                const std::string problem = sidesProblem(width->value, height->value);
                if (!problem.empty()) {
                    log("%s: %s, so width and height both keep the default (%g x %g)", CONFIG_FILE, problem.c_str(),
                        double(_initViewSize.width), double(_initViewSize.height));
                } else {
                    // An empty problem text means both sides are whole numbers within the bounds.
                    float w = float(width->value.GetUint());
                    float h = float(height->value.GetUint());
                    // The stored width is never the smaller side.
                    if (h > w)
                        std::swap(w, h);
                    // A file that gives 640 by 960 is stored as 960 by 640. The swap does not
                    // touch _isLandscape, which comes from its own member.
                    _initViewSize = Size(w, h);
                }
            }

            // From here on the members are independent: a missing one keeps its default silently,
            // a wrongly typed one is logged, and the rest are still read.
            auto name = init.FindMember("name");
            if (name != init.MemberEnd()) {
                if (name->value.IsString())
                    _viewName = name->value.GetString();
                else
                    logWrongType("init_cfg/name", "a string");
            }
            auto landscape = init.FindMember("isLandscape");
            if (landscape != init.MemberEnd()) {
                if (landscape->value.IsBool())
                    _isLandscape = landscape->value.GetBool();
                else
                    logWrongType("init_cfg/isLandscape", "a boolean");
            }
            auto entry = init.FindMember("entry");
            if (entry != init.MemberEnd()) {
                if (entry->value.IsString())
                    _entryfile = entry->value.GetString();
                else
                    logWrongType("init_cfg/entry", "a string");
            }
            auto consolePort = init.FindMember("consolePort");
            if (consolePort != init.MemberEnd()) {
                if (consolePort->value.IsInt()) {
                    int port = consolePort->value.GetInt();
                    // 0 or a negative number selects the default port without a log line.
                    _consolePort = port < 1 ? DEFAULT_CONSOLE_PORT : port;
                } else {
                    logWrongType("init_cfg/consolePort", "an integer");
                }
            }
            auto uploadPort = init.FindMember("uploadPort");
            if (uploadPort != init.MemberEnd()) {
                if (uploadPort->value.IsInt()) {
                    int port = uploadPort->value.GetInt();
                    // Same rule as the console port, with its own default.
                    _uploadPort = port < 1 ? DEFAULT_UPLOAD_PORT : port;
                } else {
                    logWrongType("init_cfg/uploadPort", "an integer");
                }
            }
            auto windowTop = init.FindMember("isWindowTop");
            if (windowTop != init.MemberEnd()) {
                if (windowTop->value.IsBool())
                    _isWindowTop = windowTop->value.GetBool();
                else
                    logWrongType("init_cfg/isWindowTop", "a boolean");
            }
        }
    }

    auto sizesMember = json.FindMember("simulator_screen_size");
    if (sizesMember != json.MemberEnd()) {
        const rapidjson::Value& sizes = sizesMember->value;
        if (!sizes.IsArray()) {
            logWrongType("simulator_screen_size", "an array");
        } else {
            // Skipped entries leave no gap: if the second of three is bad, getScreenSize(1)
            // returns the third. The index in the log line is the position in the file.
            for (rapidjson::SizeType i = 0; i < sizes.Size(); ++i) {
                const rapidjson::Value& entry = sizes[i];
                // An entry lacking one of the three keys is passed over silently; one with a wrong
                // type is logged below. The keys must be known to exist before operator[] is used
                // on them.
                if (!entry.IsObject() || !entry.HasMember("title") || !entry.HasMember("width")
                    || !entry.HasMember("height"))
                    continue;
                const rapidjson::Value& title = entry["title"];
                const rapidjson::Value& width = entry["width"];
                const rapidjson::Value& height = entry["height"];
                if (!title.IsString() || !width.IsInt() || !height.IsInt()) {
                    log("%s: \"simulator_screen_size\" entry %u is not {title: string, width: integer, height: "
                        "integer}, skipped",
                        CONFIG_FILE, unsigned(i));
                    continue;
                }
                _screenSizeArray.emplace_back(title.GetString(), width.GetInt(), height.GetInt());
            }
        }
    }
}

} // namespace cc

// Runtime configuration: defaults, "config.json" members and their types,
// malformed files, and where the file is looked for.

#include "app/ConfigParser.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cc::ConfigParser;
using cc::FileUtils;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Checks how ConfigParser turns config.json into settings: a test writes the file into a temporary
// bundle folder, lets the singleton load it and compares the getters with an Expected. A fresh
// Expected holds the built-in defaults, so a case changes only the members its file is meant to
// change. The file is read when the instance is first asked for, so a test that rewrites it has to
// call purge() before the next getInstance(). A LogCapture has to exist before that load to hold
// the lines it logs.
struct Expected {
    float width = 960;
    float height = 640;
    std::string name = "TRUMO";
    std::string entry = "src/main.lua";
    bool landscape = true;
    bool windowTop = false;
    int consolePort = 6010;
    int uploadPort = 6020;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own pair of
// temporary folders and no config.json in them.
class ConfigParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The roots are set before the old singletons are dropped and FileUtils is made again, so
        // the new instances start with the temporary folders in place rather than with what an
        // earlier test left.
        cc::HostPaths::setBundleRoot(bundle.path());
        cc::HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        ConfigParser::purge();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use
        // FileUtils without checking it for null.
        ASSERT_NE(nullptr, FileUtils::getInstance());
    }
    void TearDown() override
    {
        // Both singletons go while the temporary roots are still set, and the roots are cleared
        // last, so neither instance carries this test's folders into the next one.
        ConfigParser::purge();
        FileUtils::destroyInstance();
        cc::HostPaths::setBundleRoot("");
        cc::HostPaths::setDataRoot("");
    }

    // Only writes the file. An instance that is already loaded keeps its old values until purge()
    // is called.
    void writeBundleConfig(const std::string& json) { writeFile(bundle.file("config.json"), json); }
    // The name is appended directly, so this relies on getWritablePath() ending in a slash.
    std::string writableConfigPath() const { return FileUtils::getInstance()->getWritablePath() + "config.json"; }

    // Calling this is what loads the file when no instance exists yet, so the file must be
    // written, and any LogCapture created, beforehand. The ASSERT leaves only this helper, not the
    // calling test; the EXPECT lines go on after a mismatch, so one run shows every wrong value.
    static void expectValues(const Expected& e)
    {
        ConfigParser* config = ConfigParser::getInstance();
        ASSERT_NE(nullptr, config);
        // Exact comparison of floats is sound here because the sides are whole numbers of at most
        // 16384, which a float holds without rounding.
        EXPECT_EQ(e.width, config->getInitViewSize().width);
        EXPECT_EQ(e.height, config->getInitViewSize().height);
        EXPECT_EQ(e.name, config->getInitViewName());
        EXPECT_EQ(e.entry, config->getEntryFile());
        EXPECT_EQ(e.landscape, config->isLandscape());
        EXPECT_EQ(e.windowTop, config->isWindowTop());
        EXPECT_EQ(e.consolePort, config->getConsolePort());
        EXPECT_EQ(e.uploadPort, config->getUploadPort());
    }

    // As members, the folders exist before SetUp runs and are destroyed only after TearDown has
    // finished.
    TempDir bundle;
    TempDir data;
};

TEST_F(ConfigParserTest, WithoutAFileTheDefaultsApplySilently)
{
    LogCapture log;
    expectValues(Expected());
    // Screen sizes have no built-in entries: without a file the list is empty.
    EXPECT_EQ(0, ConfigParser::getInstance()->getScreenSizeCount());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ConfigParserTest, MembersOverrideDefaultsAndMissingKeysKeepThem)
{
    struct Case {
        const char* json;
        Expected expected;
    };
    // Builds an expectation from the defaults plus one change, so that each case names only what
    // differs from them.
    auto with = [](auto change) {
        Expected e;
        change(e);
        return e;
    };
    const std::vector<Case> cases = {
        {"{}", Expected()},
        {R"({"other": 1})", Expected()},
        {R"({"init_cfg": {}})", Expected()},
        // The larger side is the width.
        {R"({"init_cfg": {"width": 640, "height": 960}})", Expected()},
        {R"({"init_cfg": {"width": 480, "height": 800}})", with([](Expected& e) {
             // The file gives 480 x 800 and the view becomes 800 x 480: the sides are swapped, not
             // rejected, and isLandscape stays at its default.
             e.width = 800;
             e.height = 480;
         })},
        // The bounds of a side are accepted.
        {R"({"init_cfg": {"width": 1, "height": 16384}})", with([](Expected& e) {
             e.width = 16384;
             e.height = 1;
         })},
        // Ports below 1 mean the default.
        {R"({"init_cfg": {"consolePort": 0, "uploadPort": -5}})", Expected()},
        {R"({"init_cfg": {"consolePort": -5, "uploadPort": 0}})", Expected()},
        {R"({"init_cfg": {"name": "", "entry": ""}})", with([](Expected& e) {
             // An empty string is present and of the right type, so it replaces the default. This
             // differs from a port of 0, which falls back to 6010 or 6020.
             e.name = "";
             e.entry = "";
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        writeBundleConfig(c.json);
        // Without this the loop would go on checking the instance loaded for the previous case.
        ConfigParser::purge();
        LogCapture log;
        expectValues(c.expected);
        // Silence is part of the contract for all these cases, including the swapped sides and the
        // ports below 1.
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(ConfigParserTest, ValuesOfTheWrongTypeKeepTheDefaultWithALogLine)
{
    struct Case {
        const char* json;
        // A fragment looked for within the log, so the cases do not fix the rest of the line.
        const char* logged;
    };
    // Each case has to leave all the defaults in place. A good side does not survive a bad one:
    // 1024 with a height of -768 still gives 960 x 640. The port 4294967295 is a whole number but
    // too large for a signed 32-bit int, so it is reported as not being an integer.
    const std::vector<Case> cases = {
        {R"({"init_cfg": {"isLandscape": "false"}})", "\"init_cfg/isLandscape\" is not a boolean"},
        {R"({"init_cfg": {"isWindowTop": 1}})", "\"init_cfg/isWindowTop\" is not a boolean"},
        {R"({"init_cfg": {"name": 5}})", "\"init_cfg/name\" is not a string"},
        {R"({"init_cfg": {"entry": null}})", "\"init_cfg/entry\" is not a string"},
        {R"({"init_cfg": {"width": "1024", "height": 768}})", "\"init_cfg/width\" is not an unsigned integer"},
        {R"({"init_cfg": {"width": 1024, "height": -768}})", "\"init_cfg/height\" is not an unsigned integer"},
        {R"({"init_cfg": {"width": 1024.5, "height": 768}})", "\"init_cfg/width\" is not an unsigned integer"},
        {R"({"init_cfg": {"consolePort": "7000"}})", "\"init_cfg/consolePort\" is not an integer"},
        {R"({"init_cfg": {"uploadPort": 7000.5}})", "\"init_cfg/uploadPort\" is not an integer"},
        {R"({"init_cfg": {"consolePort": 4294967295}})", "\"init_cfg/consolePort\" is not an integer"},
        {R"({"init_cfg": [1, 2]})", "\"init_cfg\" is not an object"},
        {R"({"init_cfg": "x", "simulator_screen_size": {}})", "\"simulator_screen_size\" is not an array"},
        {R"([1, 2, 3])", "the root is not an object"},
        {R"(42)", "the root is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        writeBundleConfig(c.json);
        ConfigParser::purge();
        LogCapture log;
        expectValues(Expected());
        EXPECT_TRUE(log.contains(c.logged));
    }

    // One bad member does not hold back the good ones beside it.
    writeBundleConfig(R"({"init_cfg": {"isLandscape": "no", "name": "Kept", "consolePort": true}})");
    ConfigParser::purge();
    LogCapture log;
    // Only the name is taken from the file; landscape stays true and the console port stays 6010.
    Expected e;
    e.name = "Kept";
    expectValues(e);
    // Both bad members must be reported, which shows that reading does not stop at the first one.
    EXPECT_TRUE(log.contains("\"init_cfg/isLandscape\""));
    EXPECT_TRUE(log.contains("\"init_cfg/consolePort\""));
}

TEST_F(ConfigParserTest, AFullFileSetsEveryValue)
{
    writeBundleConfig(readFile(fixture("config/config.json")));
    Expected e;
    e.width = 1334;
    e.height = 750;
    e.name = "Puzzle Garden";
    e.entry = "src/app/main.lua";
    // The view is still 1334 wide and 750 high although landscape is false: the flag does not turn
    // the sides round.
    e.landscape = false;
    e.windowTop = true;
    e.consolePort = 6050;
    e.uploadPort = 6060;
    expectValues(e);
    ConfigParser* config = ConfigParser::getInstance();
    // Fatal, because the lines below dereference entries 1 and 2, and getScreenSize() returns null
    // for an index past the end.
    ASSERT_EQ(3, config->getScreenSizeCount());
    EXPECT_EQ("Phone (960x640)", config->getScreenSize(1)->title);
    EXPECT_EQ(1024, config->getScreenSize(2)->width);
    EXPECT_EQ(768, config->getScreenSize(2)->height);
}

TEST_F(ConfigParserTest, ScreenSizesKeepWellFormedEntriesInOrder)
{
    writeBundleConfig(R"({"simulator_screen_size": [
        {"title": "Phone", "width": 640, "height": 960},
        {"title": "no height", "width": 1},
        7,
        {"title": 3, "width": 1, "height": 2},
        {"title": "Tablet", "width": 2048, "height": 1536}
    ]})");
    LogCapture log;
    ConfigParser* config = ConfigParser::getInstance();
    // Of the five entries only the first and last are complete and well typed, so they move
    // together and become indexes 0 and 1.
    ASSERT_EQ(2, config->getScreenSizeCount());
    EXPECT_EQ("Phone", config->getScreenSize(0)->title);
    // Unlike the initial view, a listed screen keeps its sides as written: 640 x 960 is not turned
    // into 960 x 640.
    EXPECT_EQ(640, config->getScreenSize(0)->width);
    EXPECT_EQ(960, config->getScreenSize(0)->height);
    EXPECT_EQ("Tablet", config->getScreenSize(1)->title);
    EXPECT_EQ(2048, config->getScreenSize(1)->width);
    EXPECT_EQ(1536, config->getScreenSize(1)->height);
    // Valid indexes run from 0 to the count less one, so both 2 and -1 give null.
    EXPECT_EQ(nullptr, config->getScreenSize(2));
    EXPECT_EQ(nullptr, config->getScreenSize(-1));
    // The entry with a title of the wrong type is reported; incomplete
    // entries are skipped quietly.
    EXPECT_TRUE(log.contains("entry 3"));
    // Log lines number entries by their position in the file, from 0: entry 1 is the one without a
    // height, entry 3 the one whose title is a number.
    EXPECT_FALSE(log.contains("entry 1"));
}

TEST_F(ConfigParserTest, MalformedFilesAreLoggedAndKeepTheDefaults)
{
    // The second text holds a complete object with isLandscape false before the stray word, yet
    // landscape must stay true: nothing read ahead of a syntax error is kept.
    const std::vector<std::string> texts = {
        R"({"init_cfg": {"width": 1024, "height": 768,)",
        R"({"init_cfg": {"isLandscape": false}} trailing)",
        "{'init_cfg': {}}",
        "\xEF\xBB\xBF{}\x01",
        // Nesting far deeper than any call stack would allow, left open.
        std::string(200000, '['),
    };
    for (const std::string& text : texts) {
        // Cut short because the last text is 200000 characters long.
        SCOPED_TRACE(text.substr(0, 40));
        writeBundleConfig(text);
        ConfigParser::purge();
        LogCapture log;
        expectValues(Expected());
        // Stops before the reason, which differs from text to text.
        const std::string expected = "read json file " + bundle.path() + "/config.json failed because of ";
        EXPECT_TRUE(log.contains(expected)) << (log.lines().empty() ? "" : log.lines().front());
    }

    // Deep but well-formed nesting parses without recursion; its root is no
    // object.
    writeBundleConfig(std::string(200000, '[') + std::string(200000, ']'));
    ConfigParser::purge();
    LogCapture log;
    expectValues(Expected());
    // This file is valid JSON, so the complaint is about the type of its root, not about parsing.
    EXPECT_TRUE(log.contains("the root is not an object; the game runs with the default settings (a 960 x 640 view, "
                             "landscape)"));
}

TEST_F(ConfigParserTest, AMalformedFileIsLoggedWithWhereTheErrorIsAndThatTheDefaultsAreUsed)
{
    // Lines and columns count from 1 and point at the first character that does not fit. In the
    // second case the two closing braces are columns 35 and 36 and the space is 37, so "trailing"
    // starts at 38. Only one leading byte-order mark is skipped; a second one is an invalid value
    // at column 1.
    const struct {
        std::string text;
        const char* where;
    } cases[] = {
        // A trailing comma: the member name is missing on line 3.
        {"{\n  \"init_cfg\": {\"width\": 640,\n  }\n}\n", "line 3, column 3: Missing a name for object member"},
        {R"({"init_cfg": {"isLandscape": false}} trailing)",
         "line 1, column 38: The document root must not be followed by other values"},
        // Columns count characters: the two-byte letters count once each (the
        // byte offset would give 17).
        {"{\"name\": \"\xC3\xA9\xC3\xA9\" x}", "line 1, column 15: Missing a comma or '}' after an object member"},
        {"{\n\n", "line 3, column 1: Missing a name for object member"},
        {"{]", "line 1, column 2: Missing a name for object member"},
        // A byte-order mark is read past and not counted as a column.
        {"\xEF\xBB\xBF{\"a\": x}", "line 1, column 7: Invalid value"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "line 1, column 1: Invalid value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeBundleConfig(c.text);
        ConfigParser::purge();
        LogCapture log;
        expectValues(Expected());
        // The first line stays as it was; the second says where and what
        // follows.
        EXPECT_TRUE(log.contains("read json file " + bundle.path() + "/config.json failed because of "));
        // The whole message is put together here, so the file's path, the position and the
        // settings that apply are all checked in one line.
        const std::string expected = bundle.path() + "/config.json: " + c.where +
                                     "; the game runs with the default settings (a 960 x 640 view, landscape)";
        EXPECT_TRUE(log.contains(expected)) << expected << "\n" << (log.lines().empty() ? "" : log.lines().back());
        // One sentence end: the parser's full stop is not left before the semicolon.
        EXPECT_FALSE(log.contains(".;")) << log.lines().back();
    }
}

TEST_F(ConfigParserTest, AFileBeginningWithAByteOrderMarkIsReadPastTheMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    writeBundleConfig(bom + R"({"init_cfg": {"name": "Marked", "width": 640, "height": 960, "isLandscape": false}})");
    LogCapture log;
    // Width and height are left alone because the file's 640 x 960 is reordered to 960 x 640,
    // which equals the default, even with isLandscape false.
    Expected e;
    e.name = "Marked";
    e.landscape = false;
    expectValues(e);
    // The streamed front() is evaluated only when the expectation fails, and then there is at
    // least one line.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    // The data folders are named from the same file.
    EXPECT_EQ("Marked", ConfigParser::readInitName(bundle.file("config.json")));
    // A mark alone is an empty file: the defaults, silently.
    writeBundleConfig(bom);
    ConfigParser::purge();
    LogCapture markOnly;
    expectValues(Expected());
    EXPECT_TRUE(markOnly.lines().empty()) << markOnly.lines().front();
    // Without a name in the file readInitName() gives an empty string, not the default name that
    // getInitViewName() returns.
    EXPECT_EQ("", ConfigParser::readInitName(bundle.file("config.json")));
}

TEST_F(ConfigParserTest, ASideThatIsMissingNotWholeOrOutOfBoundsSendsBothSidesBackToTheDefault)
{
    // Here the logged text is the complete line. A missing side is reported ahead of a bad value:
    // a lone height of 0 is "given without" a width, not out of bounds. When both sides are wrong,
    // one line covers both, even if one has the wrong type and the other is out of range.
    const struct {
        const char* json;
        const char* logged;
    } cases[] = {
        {R"({"init_cfg": {"width": 1024.5, "height": 768}})",
         "config.json: \"init_cfg/width\" is not an unsigned integer, so width and height both keep the default "
         "(960 x 640)"},
        {R"({"init_cfg": {"width": 1024, "height": "768"}})",
         "config.json: \"init_cfg/height\" is not an unsigned integer, so width and height both keep the default "
         "(960 x 640)"},
        {R"({"init_cfg": {"width": -1, "height": null}})",
         "config.json: \"init_cfg/width\" and \"init_cfg/height\" are not unsigned integers, so width and height "
         "both keep the default (960 x 640)"},
        // Sides no surface can have: the bounds of --size.
        {R"({"init_cfg": {"width": 800, "height": 0}})",
         "config.json: \"init_cfg/height\" is 0, outside 1 to 16384, so width and height both keep the default "
         "(960 x 640)"},
        {R"({"init_cfg": {"width": 16385, "height": 600}})",
         "config.json: \"init_cfg/width\" is 16385, outside 1 to 16384, so width and height both keep the default "
         "(960 x 640)"},
        {R"({"init_cfg": {"width": 0, "height": 4294967296}})",
         "config.json: \"init_cfg/width\" is 0 and \"init_cfg/height\" is 4294967296, outside 1 to 16384, so width "
         "and height both keep the default (960 x 640)"},
        {R"({"init_cfg": {"width": true, "height": 20000}})",
         "config.json: \"init_cfg/width\" is not an unsigned integer and \"init_cfg/height\" is 20000, outside 1 to "
         "16384, so width and height both keep the default (960 x 640)"},
        // One side alone.
        {R"({"init_cfg": {"width": 320}})",
         "config.json: \"init_cfg/width\" is given without \"init_cfg/height\", so width and height both keep the "
         "default (960 x 640)"},
        {R"({"init_cfg": {"height": 0}})",
         "config.json: \"init_cfg/height\" is given without \"init_cfg/width\", so width and height both keep the "
         "default (960 x 640)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        writeBundleConfig(c.json);
        ConfigParser::purge();
        LogCapture log;
        expectValues(Expected());
        // Comparing the whole list demands exactly one line, so a separate message for the second
        // side would fail the test.
        EXPECT_EQ(std::vector<std::string>{c.logged}, log.lines());
    }
}

TEST_F(ConfigParserTest, TheWritableFolderWinsAndSearchPathsAreRestored)
{
    FileUtils* fu = FileUtils::getInstance();
    // An added path makes the list differ from the initial one, so a load that merely reset the
    // search paths would be noticed.
    fu->addSearchPath(bundle.path() + "/extra");
    const std::vector<std::string> before = fu->getSearchPaths();

    writeBundleConfig(R"({"init_cfg": {"name": "Bundle", "consolePort": 7100}})");
    // Both files must be in place before getInstance() below, which reads the configuration.
    writeFile(writableConfigPath(), R"({"init_cfg": {"name": "Writable"}})");
    ConfigParser* config = ConfigParser::getInstance();
    EXPECT_EQ("Writable", config->getInitViewName());
    // Nothing is merged from the bundle's file.
    EXPECT_EQ(6010, config->getConsolePort());
    // Compares contents and order with the copy taken before the load.
    EXPECT_EQ(before, fu->getSearchPaths());
    // The search paths resolve as before: the writable folder is not searched.
    EXPECT_EQ(bundle.path() + "/config.json", fu->fullPathForFilename("config.json"));
}

TEST_F(ConfigParserTest, TheFileIsReadOnceUntilPurged)
{
    // The first getInstance() reads false. The rewritten file has no effect on the second call,
    // and only the load after purge() sees true.
    writeBundleConfig(R"({"init_cfg": {"isLandscape": false}})");
    EXPECT_FALSE(ConfigParser::getInstance()->isLandscape());
    writeBundleConfig(R"({"init_cfg": {"isLandscape": true}})");
    EXPECT_FALSE(ConfigParser::getInstance()->isLandscape());
    ConfigParser::purge();
    EXPECT_TRUE(ConfigParser::getInstance()->isLandscape());
}

} // namespace

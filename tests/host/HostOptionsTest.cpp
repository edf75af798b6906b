// The corvid program's command line: every flag in both spellings, and the
// refusals with their messages.

#include "host/HostOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cc::HostOptions;

namespace {

// Feeds argument lists to HostOptions::parse inside the test process and compares its result, the
// options it fills in and the error text. The parse helper builds an argv of pointers into the
// caller's strings, which outlive the call. Accepted command lines come first, with the defaults,
// both spellings and the range edges; then a table of refusals, where a preset frame count shows
// that a failed parse leaves it alone.
bool parse(const std::vector<std::string>& args, HostOptions& options, std::string& error)
{
    // Slot 0 is the program name, as in main. A bare word after it would be refused as an
    // unexpected argument, so parse has to start at slot 1.
    std::vector<const char*> argv = {"corvid"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // The count includes the program name. Unlike main's argv, the array has no null pointer at
    // its end, so parse must stop at the count.
    return HostOptions::parse(int(argv.size()), argv.data(), options, error);
}

TEST(HostOptions, NoFlagsKeepEveryDefault)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(parse({}, options, error)) << error;
    EXPECT_EQ(options.backend, HostOptions::Backend::AUTO);
    // The flags refuse zero (0x480, --frames 0, --fixed-dt 0), so a zero in these fields can only
    // mean that the flag was not given.
    EXPECT_EQ(options.width, 0);
    EXPECT_EQ(options.height, 0);
    EXPECT_EQ(options.frames, 0u);
    EXPECT_EQ(options.fixedDelta, 0.0);
    EXPECT_TRUE(options.resDir.empty());
    EXPECT_TRUE(options.dataDir.empty());
    EXPECT_TRUE(options.screenshot.empty());
    EXPECT_TRUE(options.inputFile.empty());
    EXPECT_FALSE(options.help);
}

TEST(HostOptions, EveryFlagWithSeparateAndInlineValues)
{
    for (bool inlineForm : {false, true}) {
        SCOPED_TRACE(inlineForm ? "--flag=VALUE" : "--flag VALUE");
        // The values test more than the plain case: "game dir" must survive its space in one
        // piece, and "Shot.PNG" passes the check for a .png ending in capitals.
        std::vector<std::pair<std::string, std::string>> flags = {
            {"--res", "game dir"}, {"--data", "/tmp/d"}, {"--size", "320x200"}, {"--frames", "120"},
            {"--fixed-dt", "0.016"}, {"--screenshot", "out/Shot.PNG"}, {"--input", "in.txt"},
        };
        // Kept out of the table of pairs because it takes no value in either spelling.
        std::vector<std::string> args = {"--headless"};
        for (const auto& f : flags) {
            if (inlineForm) {
                // One argument, such as --size=320x200; the other branch passes the same flag as
                // two.
                args.push_back(f.first + "=" + f.second);
            } else {
                args.push_back(f.first);
                args.push_back(f.second);
            }
        }
        HostOptions options;
        std::string error;
        ASSERT_TRUE(parse(args, options, error)) << error;
        EXPECT_EQ(options.backend, HostOptions::Backend::HEADLESS);
        EXPECT_EQ(options.resDir, "game dir");
        EXPECT_EQ(options.dataDir, "/tmp/d");
        EXPECT_EQ(options.width, 320);
        EXPECT_EQ(options.height, 200);
        EXPECT_EQ(options.frames, 120u);
        EXPECT_DOUBLE_EQ(options.fixedDelta, 0.016);
        EXPECT_EQ(options.screenshot, "out/Shot.PNG");
        EXPECT_EQ(options.inputFile, "in.txt");
    }

    HostOptions options;
    std::string error;
    // Asking for help is a successful parse that only sets a flag, and it can stand beside other
    // flags.
    ASSERT_TRUE(parse({"--window", "--help"}, options, error)) << error;
    EXPECT_EQ(options.backend, HostOptions::Backend::WINDOW);
    EXPECT_TRUE(options.help);
    ASSERT_TRUE(parse({"-h"}, options, error)) << error;
    EXPECT_TRUE(options.help);
    // The edges of the accepted ranges.
    ASSERT_TRUE(parse({"--size", "1X16384", "--frames", "1", "--fixed-dt", "10"}, options, error)) << error;
    // A capital X separates the sides as well as a small one. 1 and 16384 are accepted, while the
    // refusals below include 0 and 16385.
    EXPECT_EQ(options.width, 1);
    EXPECT_EQ(options.height, 16384);
    EXPECT_EQ(options.frames, 1u);
    EXPECT_EQ(options.fixedDelta, 10.0);
}

TEST(HostOptions, BadFlagsAreRefusedWithAMessageAndChangeNothing)
{
    // Each row is a whole command line and a fragment its error must contain. An empty inline
    // value (--res=) counts as missing, dir/.png has the ending but no name before it, and
    // 99999999999 does not fit in 32 bits.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--res="}, "--res needs a value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--frames", "0"}, "--frames wants a whole number"},
        {{"--frames", "-3"}, "--frames wants a whole number"},
        {{"--frames", "12x"}, "--frames wants a whole number"},
        {{"--frames", "99999999999"}, "--frames wants a whole number"},
        {{"--size", "640"}, "--size wants WIDTHxHEIGHT"},
        {{"--size", "0x480"}, "--size wants WIDTHxHEIGHT"},
        {{"--size", "640x"}, "--size wants WIDTHxHEIGHT"},
        {{"--size", "640x-480"}, "--size wants WIDTHxHEIGHT"},
        {{"--size", "16385x10"}, "--size wants WIDTHxHEIGHT"},
        {{"--fixed-dt", "0"}, "--fixed-dt wants seconds"},
        {{"--fixed-dt", "-0.016"}, "--fixed-dt wants seconds"},
        {{"--fixed-dt", "nan"}, "--fixed-dt wants seconds"},
        {{"--fixed-dt", "inf"}, "--fixed-dt wants seconds"},
        {{"--fixed-dt", "0.016s"}, "--fixed-dt wants seconds"},
        {{"--fixed-dt", "11"}, "--fixed-dt wants seconds"},
        {{"--screenshot", "shot.jpg"}, "--screenshot wants a file name ending in .png"},
        {{"--screenshot", "dir/.png"}, "--screenshot wants a file name ending in .png"},
        {{"--headless", "--window"}, "--headless and --window exclude each other"},
        {{"--frames", "5", "--frames", "6"}, "--frames is given twice"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        HostOptions options;
        // 77 is neither the default 0 nor a count used in the table. For --frames 5 --frames 6,
        // storing the first value before noticing the second would leave 5 here.
        options.frames = 77;
        std::string error;
        EXPECT_FALSE(parse(c.args, options, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(options.frames, 77u);
    }
}

} // namespace

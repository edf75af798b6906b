// The corvid program given a config.json whose view side no surface can
// have: the run goes on at the default size, and the log names config.json
// and the side.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#ifndef CORVID_BINARY
#error "CORVID_BINARY must name the built corvid program"
#endif

using corvid::test::readFile;
using corvid::test::shellQuote;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// The width and height of a PNG file, from its header chunk; 0 x 0 when the
// file is no PNG.
void pngSize(const std::string& bytes, uint32_t& width, uint32_t& height)
{
    width = height = 0;
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return;
    auto big = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    width = big(16);
    height = big(20);
}

} // namespace

TEST(ConfigSizeProgram, ASideOutOfBoundsRunsAtTheDefaultSizeAndIsLogged)
{
    const struct {
        const char* json;
        const char* logged;
    } cases[] = {
        {R"({"init_cfg": {"width": 800, "height": 0}})",
         "config.json: \"init_cfg/height\" is 0, outside 1 to 16384, so width and height both keep the default (960 x 640)"},
        {R"({"init_cfg": {"width": 20000, "height": 600}})",
         "config.json: \"init_cfg/width\" is 20000, outside 1 to 16384, so width and height both keep the default (960 x "
         "640)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        TempDir res, data;
        writeFile(res.file("main.lua"), "-- a game that shows no scene of its own\n");
        writeFile(res.file("config.json"), c.json);
        const std::string shot = data.file("shot.png");
        const int status = corvid::test::run(
            "cd " + shellQuote(data.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuote(CORVID_BINARY) +
            " --headless --frames 2 --fixed-dt 0.016 --screenshot " + shellQuote(shot) + " --res " + shellQuote(res.path()) +
            " --data " + shellQuote(data.path()) + " >" + shellQuote(data.file("log")) + " 2>&1 </dev/null");
        const std::string log = readFile(data.file("log"));
        ASSERT_EQ(0, status) << log;
        EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
        uint32_t width = 0, height = 0;
        pngSize(readFile(shot), width, height);
        EXPECT_EQ(960u, width);
        EXPECT_EQ(640u, height);
    }
}

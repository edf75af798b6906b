// The demo game in res/, played headless by the built program with scripted
// touches: a tap leaves the title scene, a touch sends the hero across the
// play scene, and the last frame shows the play scene with the hero where
// the finger was, under the score label.

#include "platform/Image.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifndef CORVID_BINARY
#error "CORVID_BINARY must name the built corvid program"
#endif

namespace {

struct DemoShot {
    cc::Image* image = nullptr;
    ~DemoShot()
    {
        if (image)
            image->release();
    }
    // r, g, b of the pixel at x from the left, y from the top.
    void rgb(int x, int y, int out[3]) const
    {
        int channels = image->hasAlpha() ? 4 : 3;
        const unsigned char* p = image->getData() + (size_t(y) * size_t(image->getWidth()) + size_t(x)) * size_t(channels);
        for (int i = 0; i < 3; ++i)
            out[i] = p[i];
    }
    bool near(int x, int y, int r, int g, int b, int tolerance = 8) const
    {
        int c[3];
        rgb(x, y, c);
        return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
    }
    // Pixels of the box [x0, x1) x [y0, y1) near the colour.
    int count(int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += near(x, y, r, g, b, tolerance) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(DemoGame, HeadlessRunWithTouchesEndsInThePlaySceneWithTheHeroMoved)
{
    corvid::test::TempDir dir;
    // View coordinates of a 480 x 320 view (y down): a tap on the title,
    // then a touch at (400, 100) held for a third of a second.
    corvid::test::writeFile(dir.file("input.txt"), "20 down 1 240 160\n22 up 1 240 160\n"
                                                   "40 down 1 400 100\n44 move 1 400 100\n60 up 1 400 100\n");
    std::string root = corvid::test::fixture("../..");
    std::string shot = dir.file("demo.png");
    // The software rasteriser runs its own threads: the program ends its
    // GL display before exiting, so that they are gone before the leak
    // checker of sanitizer builds looks at the process.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(CORVID_BINARY) +
        "' --headless --size 480x320 --frames 150 --fixed-dt 0.016 --res '" + root + "' --data '" + dir.path() +
        "' --input '" + dir.file("input.txt") + "' --screenshot '" + shot + "' >'" + dir.file("out") + "' 2>&1";
    ASSERT_EQ(corvid::test::run(command), 0) << corvid::test::readFile(dir.file("out"));
    std::string out = corvid::test::readFile(dir.file("out"));
    EXPECT_EQ(out.find("LUA ERROR"), std::string::npos) << out;

    DemoShot p;
    p.image = new cc::Image();
    ASSERT_TRUE(p.image->initWithImageFile(shot));
    ASSERT_EQ(p.image->getWidth(), 480);
    ASSERT_EQ(p.image->getHeight(), 320);
    // The play scene: light sky at the top right, green ground at the bottom.
    EXPECT_TRUE(p.near(470, 2, 200, 230, 255, 6)) << "sky";
    EXPECT_TRUE(p.near(240, 315, 70, 160, 60, 2)) << "ground";
    // The hero (orange) where the finger was, and no longer where it began.
    EXPECT_TRUE(p.near(390, 100, 255, 140, 26, 12)) << "hero at the touch";
    EXPECT_FALSE(p.near(110, 160, 255, 140, 26, 40)) << "hero left its start";
    // The score label's white text in the top-left corner, none in the sky
    // beside it (the Lua test game demo checks its text).
    EXPECT_GT(p.count(0, 0, 120, 30, 255, 255, 255, 10), 40) << "score label";
    EXPECT_EQ(p.count(300, 0, 420, 30, 255, 255, 255, 10), 0) << "sky beside the score label";
}

#pragma once
// The stage of the control tests: a headless view (points = pixels) driving
// the director on a clock the test steps, a running scene, touches injected
// through the host's input path, and the drawn frame read back; the inputs
// are made by tests/fixtures/ui/control_images.py.

#include "support/DirectorClockSupport.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "linux/GLViewImpl.h"
#include "linux/InputInjector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvid::test {

class ControlStage {
public:
    // Powers of two: touches convert to scene points exactly.
    static constexpr int kW = 512;
    static constexpr int kH = 256;

    // False when no view could be made.
    bool open()
    {
        cc::GLView::resetTouchSlots();
        // Eight bits a channel, so that read-back colours are exact.
        previousAttrs = cc::GLView::getGLContextAttrs();
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
        cc::GLView::setGLContextAttrs(attrs);
        view = cc::GLViewImpl::createHeadless("controls", cc::Rect(0, 0, kW, kH));
        if (!view)
            return false;
        director = cc::Director::getInstance();
        director->setClock(readingClock(clock.micros));
        director->setOpenGLView(view);
        director->setProjection(cc::Director::Projection::_2D);
        scene = cc::Scene::create();
        director->runWithScene(scene);
        frame(); // no delta: skipped
        frame();
        input = std::make_unique<cc::InputInjector>(view->getHostView());
        return scene->isRunning();
    }
    void close()
    {
        input.reset();
        cc::GLView::resetTouchSlots();
        cc::SpriteFrameCache::destroyInstance();
        cc::Director::destroyInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::GLView::setGLContextAttrs(previousAttrs);
    }

    void frame()
    {
        clock.advance(1.0 / 60);
        director->mainLoop();
    }

    // Touches at scene points (y up); the host takes them y down.
    void down(float x, float y) { input->touchesBegan({{1, x, kH - y}}); }
    void move(float x, float y) { input->touchesMoved({{1, x, kH - y}}); }
    void up(float x, float y) { input->touchesEnded({{1, x, kH - y}}); }
    void cancel(float x, float y) { input->touchesCancelled({{1, x, kH - y}}); }

    // A frame drawn and read back: RGBA, top row first.
    std::string picture()
    {
        frame();
        const std::vector<uint8_t> px = view->getHostView()->readPixels();
        std::string top(px.size(), '\0');
        const size_t row = size_t(kW) * 4;
        for (size_t y = 0; y < size_t(kH) && (y + 1) * row <= px.size(); ++y)
            std::memcpy(&top[y * row], &px[(size_t(kH) - 1 - y) * row], row);
        return top;
    }

    cc::GLViewImpl* view = nullptr;
    cc::Director* director = nullptr;
    cc::Scene* scene = nullptr;
    ManualClock clock;
    std::unique_ptr<cc::InputInjector> input;
    cc::GLContextAttrs previousAttrs = {};
};

// Runs tests/fixtures/ui/control_images.py with the arguments.
inline int controlImages(const std::string& args)
{
    return run("/usr/bin/python3 " + fixture("ui/control_images.py") + " " + args);
}

// A suite on the stage: the control images made once for the suite, the
// stage opened around each test.
class ControlStageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        inputs = new TempDir();
        ASSERT_EQ(controlImages("images " + inputs->path()), 0);
    }
    static void TearDownTestSuite()
    {
        delete inputs;
        inputs = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(stage.open()); }
    void TearDown() override { stage.close(); }

    static std::string input(const std::string& name) { return inputs->file(name); }

    inline static TempDir* inputs = nullptr;
    ControlStage stage;
};

// ImageMagick's picture of `image` cut to (cx, cy, cw, ch) (y down),
// mirrored left to right when asked, over a black stage with its top-left
// corner at (x, y) from the stage's top-left: RGBA, top row first.
inline std::string croppedOnStage(const std::string& image, int cx, int cy, int cw, int ch, bool flop, int x, int y)
{
    TempDir out;
    char args[512];
    std::snprintf(args, sizeof args, "crop %s %s %d %d %d %d %d %d %d %d %d", out.file("e.rgba").c_str(),
                  image.c_str(), cx, cy, cw, ch, flop ? 1 : 0, x, y, ControlStage::kW, ControlStage::kH);
    EXPECT_EQ(controlImages(args), 0) << args;
    return readFile(out.file("e.rgba"));
}

// Pixel-for-pixel comparison naming the first differing pixel.
inline ::testing::AssertionResult sameStagePicture(const std::string& got, const std::string& want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size();
    for (size_t i = 0; i < got.size(); i += 4) {
        if (std::memcmp(&got[i], &want[i], 4) != 0) {
            const size_t p = i / 4;
            char buf[112];
            std::snprintf(buf, sizeof buf, "(%zu, %zu) from the top left: got %02x%02x%02x%02x, want %02x%02x%02x%02x",
                          p % ControlStage::kW, p / ControlStage::kW, uint8_t(got[i]), uint8_t(got[i + 1]),
                          uint8_t(got[i + 2]), uint8_t(got[i + 3]), uint8_t(want[i]), uint8_t(want[i + 1]),
                          uint8_t(want[i + 2]), uint8_t(want[i + 3]));
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

// The colour at (x, y) from the top left of a picture.
inline uint32_t stagePixel(const std::string& picture, int x, int y)
{
    const size_t i = (size_t(y) * ControlStage::kW + size_t(x)) * 4;
    return (uint32_t(uint8_t(picture[i])) << 24) | (uint32_t(uint8_t(picture[i + 1])) << 16) |
           (uint32_t(uint8_t(picture[i + 2])) << 8) | uint8_t(picture[i + 3]);
}

} // namespace corvid::test

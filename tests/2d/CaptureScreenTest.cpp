// Screen capture at the end of a drawn frame, through a real headless view.
#include "2d/Scene.h"
#include "2d/SceneUtils.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "linux/GLViewImpl.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"
#include "support/DirectorClockSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Each test runs on a headless 32 x 16 view with its own director, a stepping clock and a
// temporary data root. The tests share one order of calls: captureScreen() queues a request with
// its callback, a later mainLoop() draws a frame and runs the callback, and only then are the
// results checked.
class CaptureScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dropped before the data root changes, so that the next getInstance() builds its paths
        // from this test's directory and not from an earlier one.
        FileUtils::destroyInstance();
        HostPaths::setDataRoot(dir.path());
        view = GLViewImpl::createHeadless("capture", Rect(0, 0, 32, 16));
        ASSERT_NE(nullptr, view);
        director = Director::getInstance();
        director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
        director->setOpenGLView(view);
        // Green is the colour the pixel checks expect. The call comes after the view is made,
        // because it sets state in the current GL context.
        glClearColor(0, 1, 0, 1);
        director->runWithScene(Scene::create());
        // Spending that tick here means the first mainLoop() in a test body draws a frame and can
        // answer requests.
        director->mainLoop(); // the first tick is skipped
    }
    void TearDown() override
    {
        Director::destroyInstance();
        // Releases what the test left autoreleased, so nothing carries over into the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
    }

    // Destroyed with the fixture, after TearDown(), so saved captures can be read during the whole
    // test body.
    corvid::test::TempDir dir;
    GLViewImpl* view = nullptr;
    Director* director = nullptr;
};

} // namespace

TEST_F(CaptureScreenTest, EveryRequestBeforeAFrameGetsItsOwnCapture)
{
    std::vector<std::pair<bool, std::string>> results;
    // Holds `results` by reference, so the vector has to outlive the frame that runs the
    // callbacks.
    auto record = [&](bool ok, const std::string& path) { results.emplace_back(ok, path); };
    // A bare name is resolved against the writable path, as the path check below shows.
    utils::captureScreen(record, "first.png");
    utils::captureScreen(record, dir.file("second.png")); // absolute: used as it is
    // Both requests are queued by now, so this single frame has to answer both, in the order they
    // were made.
    director->mainLoop();

    ASSERT_EQ(2u, results.size());
    EXPECT_TRUE(results[0].first);
    EXPECT_TRUE(results[1].first);
    EXPECT_EQ(FileUtils::getInstance()->getWritablePath() + "first.png", results[0].second);
    EXPECT_EQ(dir.file("second.png"), results[1].second);

    for (const auto& r : results) {
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(r.second)) << r.second;
        EXPECT_EQ(32, image->getWidth());
        EXPECT_EQ(16, image->getHeight());
        // Saved without alpha: three bytes per pixel, the clear colour.
        ASSERT_EQ(32 * 16 * 3, image->getDataLen());
        // The length check stands for 32 * 16 * 3 = 1536 bytes. Bytes 0 to 2 are the first pixel,
        // and the clear colour (0, 1, 0) is stored as 0, 255, 0.
        EXPECT_EQ(0, image->getData()[0]);
        EXPECT_EQ(255, image->getData()[1]);
        EXPECT_EQ(0, image->getData()[2]);
        image->release();
    }

    // Served requests do not run again.
    director->mainLoop();
    EXPECT_EQ(2u, results.size());
}

TEST_F(CaptureScreenTest, AnUnwritablePathReportsFailure)
{
    bool called = false;
    // Starts as true, so the final check passes only if the callback really wrote false; `called`
    // tells a missing answer from a failed one.
    bool ok = true;
    utils::captureScreen([&](bool succeeded, const std::string&) {
        called = true;
        ok = succeeded;
    },
        "/nonexistent-folder/shot.png");
    director->mainLoop();
    EXPECT_TRUE(called);
    EXPECT_FALSE(ok);
}

namespace {

// The colour of the top-left pixel of a saved capture (three bytes a pixel).
std::vector<int> firstPixel(const std::string& path)
{
    Image* image = new Image();
    std::vector<int> rgb;
    // A file that fails to load, or holds under three bytes, gives an empty vector, which makes
    // the caller's comparison fail without reading past the data.
    if (image->initWithImageFile(path) && image->getDataLen() >= 3)
        rgb = {image->getData()[0], image->getData()[1], image->getData()[2]};
    image->release();
    return rgb;
}

} // namespace

TEST_F(CaptureScreenTest, ARequestFromInsideACallbackCapturesTheNextFrameOnce)
{
    // Each callback asks for the next capture and changes the clear colour,
    // so each capture shows the frame after the one before it.
    struct Answer {
        std::string name;
        bool ok;
        // Read inside the callback, so it tells which frame answered the request.
        unsigned frame;
        std::string path;
    };
    std::vector<Answer> answers;
    // Declared before it is assigned, because the lambda calls itself through this variable; it
    // must stay alive while frames are running.
    std::function<void(const std::string&, const std::string&, float)> request;
    request = [&](const std::string& name, const std::string& next, float red) {
        // `name`, `next` and `red` are copied because the callback runs after request() has
        // returned; the rest are locals of the test and are held by reference.
        utils::captureScreen([&, name, next, red](bool ok, const std::string& path) {
            answers.push_back({name, ok, director->getTotalFrames(), path});
            // Takes effect in the next frame: a is captured in green and sets red, b is captured
            // in red and sets green, c is captured in green and stops the chain with its empty
            // `next`.
            glClearColor(red, 1 - red, 0, 1);
            if (!next.empty())
                request(next, next == "b" ? "c" : "", red == 1 ? 0 : 1);
        },
            name + ".png");
    };
    request("a", "b", 1);
    // Three frames are enough for the three answers; the two extra ones would show a repeated
    // answer.
    for (int i = 0; i < 5; ++i)
        director->mainLoop();

    ASSERT_EQ(3u, answers.size());
    const std::vector<std::vector<int>> colours = {{0, 255, 0}, {255, 0, 0}, {0, 255, 0}};
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(answers[i].name);
        EXPECT_EQ(std::string(1, char('a' + i)), answers[i].name);
        EXPECT_TRUE(answers[i].ok);
        // The frame numbers must be consecutive: a request made in a callback waits for the next
        // frame, neither served in the same one nor delayed.
        EXPECT_EQ(answers[0].frame + i, answers[i].frame);
        EXPECT_EQ(colours[i], firstPixel(answers[i].path));
    }
}

TEST_F(CaptureScreenTest, RequestsOpenWhenTheDirectorEndsAreDroppedUnanswered)
{
    // One request queued for a frame that never comes, and one made inside
    // a callback of the last frame drawn.
    auto token = std::make_shared<int>(0);
    // The callbacks hold copies of `token`, so this expires only when the last of them is
    // destroyed.
    std::weak_ptr<int> watch = token;
    int lateCalls = 0;
    utils::captureScreen([&, token](bool, const std::string&) {
        utils::captureScreen([&lateCalls, token](bool, const std::string&) { ++lateCalls; }, "late.png");
    },
        "first.png");
    // Answers the first request, whose callback queues late.png, so with never.png below two
    // requests are pending when the director ends.
    director->mainLoop();
    utils::captureScreen([&lateCalls, token](bool, const std::string&) { ++lateCalls; }, "never.png");
    // Gives up the test's own reference, leaving the queued callbacks as the only possible owners.
    token.reset();
    director->end();
    director->mainLoop(); // the director is purged here

    EXPECT_EQ(0, lateCalls);
    EXPECT_TRUE(watch.expired()) << "a dropped request still holds its callback";

    // A new director answers its own request only.
    view = GLViewImpl::createHeadless("capture", Rect(0, 0, 32, 16));
    ASSERT_NE(nullptr, view);
    // The earlier instance was purged, so the steps of SetUp() are repeated for the new one,
    // including the skipped first tick.
    director = Director::getInstance();
    director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
    director->setOpenGLView(view);
    director->runWithScene(Scene::create());
    director->mainLoop();
    int calls = 0;
    utils::captureScreen([&](bool ok, const std::string&) {
        ++calls;
        EXPECT_TRUE(ok);
    },
        "again.png");
    director->mainLoop();
    // A second frame shows that the request, once answered, is not answered again.
    director->mainLoop();
    EXPECT_EQ(1, calls);
    EXPECT_EQ(0, lateCalls);
}

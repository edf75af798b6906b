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

#include <string>
#include <vector>

using namespace cc;

namespace {

class CaptureScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::destroyInstance();
        HostPaths::setDataRoot(dir.path());
        view = GLViewImpl::createHeadless("capture", Rect(0, 0, 32, 16));
        ASSERT_NE(nullptr, view);
        director = Director::getInstance();
        director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
        director->setOpenGLView(view);
        glClearColor(0, 1, 0, 1);
        director->runWithScene(Scene::create());
        director->mainLoop(); // the first tick is skipped
    }
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
    }

    corvid::test::TempDir dir;
    GLViewImpl* view = nullptr;
    Director* director = nullptr;
};

} // namespace

TEST_F(CaptureScreenTest, EveryRequestBeforeAFrameGetsItsOwnCapture)
{
    std::vector<std::pair<bool, std::string>> results;
    auto record = [&](bool ok, const std::string& path) { results.emplace_back(ok, path); };
    utils::captureScreen(record, "first.png");
    utils::captureScreen(record, dir.file("second.png")); // absolute: used as it is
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

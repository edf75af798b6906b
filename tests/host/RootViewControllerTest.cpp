// The root view controller: orientations allowed by the configuration's
// landscape flag, the view's shape that follows them, and the rotation
// report to the application (only with a GL view in place).

#include "app/ConfigParser.h"
#include "host/RootViewController.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "linux/DirectorCaller.h"
#include "linux/GLViewImpl.h"
#include "platform/HostPaths.h"
#include "linux/HostView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace cc;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Checks RootViewController against a real config.json in a temporary bundle and, for rotation, a
// headless view. The fixture points the process-wide path roots at its own folders and drops the
// cached singletons around each test, so one test's configuration does not reach the next.
// SizeRecorder is an Application that notes the sizes reported to it; the rotation test only
// constructs it and never hands it to the controller.
class SizeRecorder : public Application {
public:
    // One entry per call, in call order, so a repeated report would show as well as a missing one.
    std::vector<std::pair<int, int>> sizes;
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void onScreenSizeChanged(int width, int height) override { sizes.emplace_back(width, height); }
};

class RootViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The roots are set before the old FileUtils and configuration are dropped, so whatever is
        // created next starts from these folders.
        HostPaths::setBundleRoot(bundle.path());
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        ConfigParser::purge();
    }
    void TearDown() override
    {
        // The test body's locals are already destroyed here, but the temporary folders still
        // exist. Clearing the pool drops autoreleased objects, such as the headless view, that
        // would otherwise live on into later tests.
        DirectorCaller::destroy();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ConfigParser::purge();
        FileUtils::destroyInstance();
        HostPaths::setBundleRoot("");
        HostPaths::setDataRoot("");
    }
    void configure(bool landscape)
    {
        // Drops the parsed configuration so that the next read takes the file written below. One
        // test calls this twice with opposite flags.
        ConfigParser::purge();
        writeFile(bundle.file("config.json"), landscape ? R"({"init_cfg": {"isLandscape": true}})" : R"({"init_cfg": {"isLandscape": false}})");
    }

    TempDir bundle;
    TempDir data;
};

TEST_F(RootViewControllerTest, OrientationsFollowTheLandscapeFlag)
{
    // Built before any configuration is written and kept for both flags, so its answers must
    // follow the current configuration, not one remembered from construction.
    RootViewController controller;
    for (bool landscape : {true, false}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        configure(landscape);
        // Portrait, portrait upside down, landscape right, landscape left.
        for (int orientation = 1; orientation <= 4; ++orientation)
            EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(orientation), landscape == (orientation >= 3)) << orientation;
        // 0 and 5 lie just outside the orientations 1 to 4 and are refused under both flags.
        EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(0));
        EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(5));
        // A mask with bit 1 << orientation set: 24 is 8 + 16, for orientations 3 and 4, and 2 is
        // orientation 1 alone.
        EXPECT_EQ(controller.supportedInterfaceOrientations(), landscape ? 24u : 2u);
        EXPECT_EQ(controller.shouldAutorotate(), landscape);
        EXPECT_TRUE(controller.prefersStatusBarHidden());
        // The view's shape: the longer side across only in landscape.
        for (Size given : {Size(300, 200), Size(200, 300)}) {
            // Both inputs must give the same result: in portrait, 300 x 200 is turned to 200 x 300
            // and 200 x 300 stays as it is.
            Size oriented = controller.orientedSize(given);
            EXPECT_EQ(oriented.width, landscape ? 300 : 200);
            EXPECT_EQ(oriented.height, landscape ? 200 : 300);
        }
    }
}

TEST_F(RootViewControllerTest, RotationReportsThePixelSizeOnlyWithAGLView)
{
    SizeRecorder app;
    RootViewController controller;
    // The director exists but has no GL view yet, so the rotation that follows must report
    // nothing.
    Director::getInstance();
    controller.didRotateFromInterfaceOrientation(RootViewController::ORIENTATION_PORTRAIT);
    EXPECT_TRUE(app.sizes.empty());

    HostView::Config config;
    config.frame = Rect(0, 0, 30, 20);
    config.backend = HostView::Backend::HEADLESS;
    config.pixelFormat = HostView::FORMAT_RGBA8;
    // A scale other than 1 tells points from pixels: 30 x 20 points become the 60 x 40 expected
    // below.
    config.contentScaleFactor = 2.0f;
    HostView* view = HostView::create(config);
    ASSERT_NE(view, nullptr);
    controller.setView(view);
    EXPECT_EQ(view->getReferenceCount(), 2u); // autoreleased, and the controller's
    Director::getInstance()->setOpenGLView(GLViewImpl::createWithEAGLView(view));
    controller.didRotateFromInterfaceOrientation(RootViewController::ORIENTATION_PORTRAIT);
    // In pixels: points times the scale factor.
    EXPECT_EQ(app.sizes, (std::vector<std::pair<int, int>>{{60, 40}}));
    // Gives up the controller's reference to the view; the autoreleased one goes when TearDown
    // clears the pool.
    controller.setView(nullptr);
}

} // namespace

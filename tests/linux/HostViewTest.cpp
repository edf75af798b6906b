// The host view: a headless ES 2.0 surface that renders and reads back, its
// framebuffer set-up, touches scaled to pixels and clamped per event, text
// input to the IME dispatcher, keyboard state, life-cycle mapping, scripted
// input, and a real GLFW window under Xvfb driven by xdotool.
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventAcceleration.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "base/IMEDelegate.h"
#include "base/IMEDispatcher.h"
#include "base/Touch.h"
#include "platform/Application.h"
#include "linux/DirectorCaller.h"
#include "linux/ES2Renderer.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "linux/InputInjector.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace cc;
using corvid::test::LogCapture;

namespace {

// Builds the configuration the headless tests start from. The frame is in points and the surface
// is that size times the scale, so 32 x 24 at scale 2 gives 64 x 48 pixels. A test that needs
// another format changes the returned copy before it calls HostView::create.
HostView::Config headlessConfig(float w, float h, float scale = 1.0f)
{
    HostView::Config config;
    config.frame = Rect(0, 0, w, h);
    config.backend = HostView::Backend::HEADLESS;
    config.pixelFormat = HostView::FORMAT_RGBA8;
    config.depthFormat = HostView::FORMAT_DEPTH24_STENCIL8;
    config.contentScaleFactor = scale;
    return config;
}

// Packs one RGBA8 pixel with red in the highest byte, to compare with corvid::test::rgba. In a
// 64-pixel-wide image (32, 24) starts at byte (24 * 64 + 32) * 4 = 6272. There is no bounds check,
// so callers first assert the size of the buffer.
uint32_t pixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return (uint32_t(pixels[i]) << 24) | (uint32_t(pixels[i + 1]) << 16) | (uint32_t(pixels[i + 2]) << 8) | pixels[i + 3];
}

// Exact comparison of two rectangles, printed when they differ.
testing::AssertionResult sameRect(const Rect& a, const Rect& b)
{
    // The floats are compared with == and no tolerance, so the expected rectangles in these tests
    // are values that the conversions reach exactly.
    if (a.origin == b.origin && a.size.width == b.size.width && a.size.height == b.size.height)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", " << a.size.height
                                       << ") != (" << b.origin.x << ", " << b.origin.y << ", " << b.size.width << ", " << b.size.height << ")";
}

// Asks about the framebuffer bound at the moment, so the caller binds the one it means first.
GLint attachmentName(GLenum attachment)
{
    // The zero start matters: when nothing is attached GL either answers 0 or raises an error and
    // leaves the variable alone, and both then read as "no attachment".
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
}

// The threads of this process.
size_t threadCount()
{
    // Linux lists one directory per live thread under /proc/self/task, so counting the entries
    // counts the threads, including those a GL driver started itself.
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// One touch callback as the listener saw it. ids and points run in parallel: points[i] is where
// the touch with ids[i] was.
struct HostReceived {
    EventTouch::EventCode code;
    std::vector<int> ids;
    std::vector<Vec2> points;
};

// Each test starts with free touch slots and an enabled dispatcher, and ends by tearing down the
// shared singletons. Views made by the create functions are autoreleased, so a test need not
// release them unless it retained them itself.
class HostViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slots are shared by the whole process, not kept per view. Without the reset a touch
        // left open by one test would hold its slot, and the tests that expect ids counted from 0
        // would fail.
        GLView::resetTouchSlots();
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
    }
    void TearDown() override
    {
        GLView::resetTouchSlots();
        // The link goes before the director it ticks. The pool is drained last, which drops the
        // references to the views a test created and to other autoreleased objects.
        DirectorCaller::destroy();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Call this before injecting touches. The listener captures the fixture and is not removed by
    // hand; it goes with the director's dispatcher in TearDown, while the fixture still exists.
    void listenToTouches()
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // One recorder serves the four callbacks, and the event code stored with each record tells
        // them apart.
        auto record = [this](const std::vector<Touch*>& touches, Event* event) {
            HostReceived r;
            r.code = static_cast<EventTouch*>(event)->getEventCode();
            for (Touch* t : touches) {
                r.ids.push_back(t->getID());
                // This is the position in design units with y running down from the top, after the
                // view has scaled the pixels and taken off the viewport origin.
                r.points.push_back(t->getLocationInView());
            }
            received.push_back(r);
        };
        listener->onTouchesBegan = record;
        listener->onTouchesMoved = record;
        listener->onTouchesEnded = record;
        listener->onTouchesCancelled = record;
        // A fixed-priority listener needs no node in a running scene. The priority must not be 0,
        // which the dispatcher reserves for listeners ordered by the scene graph.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    std::vector<HostReceived> received;
};

// ---- surface ----

TEST_F(HostViewFixture, HeadlessSurfaceRendersAndReadsBack)
{
    // 32 x 24 points at 2 pixels per point.
    HostView* view = HostView::create(headlessConfig(32, 24, 2.0f));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getBackend(), HostView::Backend::HEADLESS);
    // The width and height are in pixels: 32 * 2 = 64 and 24 * 2 = 48.
    EXPECT_EQ(view->getWidth(), 64);
    EXPECT_EQ(view->getHeight(), 48);
    EXPECT_FLOAT_EQ(view->getSurfaceSize().width, 64);
    EXPECT_FLOAT_EQ(view->getSurfaceSize().height, 48);
    ASSERT_TRUE(view->makeCurrent());

    // RGBA8 colour, 24-bit depth, 8-bit stencil on the default framebuffer.
    GLint bits[6];
    // These queries describe the framebuffer that is bound now, which is why the view has to be
    // made current first.
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[4]);
    glGetIntegerv(GL_STENCIL_BITS, &bits[5]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_EQ(bits[4], 24);
    EXPECT_EQ(bits[5], 8);

    glViewport(0, 0, 64, 48);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // A second colour in the top-right quarter only.
    glEnable(GL_SCISSOR_TEST);
    // The scissor box is measured from the bottom-left corner, so it covers x 32 to 63 and y 24 to
    // 47, the upper right of the 64 x 48 surface.
    glScissor(32, 24, 32, 24);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    view->swapBuffers();

    // The pixels are read after the swap, so this also requires the headless surface to keep its
    // picture across swapBuffers.
    std::vector<uint8_t> pixels = view->readPixels();
    ASSERT_EQ(pixels.size(), size_t(64 * 48 * 4));
    // A clear value of 0.5 is 127.5 of 255 and is stored as 128.
    EXPECT_EQ(pixelAt(pixels, 64, 0, 0), corvid::test::rgba(255, 128, 0));
    // (31, 23) is the last pixel outside the scissor box and (32, 24) the first inside it. The
    // pair fixes the exact edge and shows that row 0 of the buffer is the bottom row.
    EXPECT_EQ(pixelAt(pixels, 64, 31, 23), corvid::test::rgba(255, 128, 0));
    EXPECT_EQ(pixelAt(pixels, 64, 32, 24), corvid::test::rgba(0, 0, 255));
    EXPECT_EQ(pixelAt(pixels, 64, 63, 47), corvid::test::rgba(0, 0, 255));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The headless EGL display is shared by the views and may end only when none is left. The test
// walks through the whole cycle: refused while a view lives, ended after the last release, then
// started again by the next create.
TEST_F(HostViewFixture, HeadlessDisplayEndsOnlyWithItsLastView)
{
    HostView* view = HostView::create(headlessConfig(8, 8));
    ASSERT_NE(view, nullptr);
    // Retaining and then draining the pool leaves the test with the only reference, so the release
    // below really destroys the view. With the pool's reference still there the display could not
    // end.
    view->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // A live view keeps the display.
    EXPECT_FALSE(ES2Renderer::terminateHeadlessDisplay());
    // The handle is fetched while the view's context is current and kept, because after the
    // display ends there is no current display left to ask for.
    const EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_NE(display, EGL_NO_DISPLAY);
    EXPECT_NE(eglQueryString(display, EGL_VENDOR), nullptr);
    view->release();

    // The last one gone, the display ends with this thread's EGL state,
    // and the driver's threads end with it.
    const size_t threadsBefore = threadCount();
    EXPECT_TRUE(ES2Renderer::terminateHeadlessDisplay());
    EXPECT_LT(threadCount(), threadsBefore);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // Querying a display that has been terminated returns null and sets EGL_NOT_INITIALIZED. The
    // error check must follow directly, since eglGetError reports on the latest EGL call only.
    EXPECT_EQ(eglQueryString(display, EGL_VENDOR), nullptr);
    EXPECT_EQ(eglGetError(), EGL_NOT_INITIALIZED);

    // A new view starts it again and draws.
    HostView* again = HostView::create(headlessConfig(8, 8));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->makeCurrent());
    glViewport(0, 0, 8, 8);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    again->swapBuffers();
    std::vector<uint8_t> pixels = again->readPixels();
    ASSERT_EQ(pixels.size(), size_t(8 * 8 * 4));
    EXPECT_EQ(pixelAt(pixels, 8, 4, 4), corvid::test::rgba(0, 255, 0));
}

// Checks which renderbuffers hang on the default framebuffer for each depth format, and that a new
// layout keeps the depth buffer's name.
TEST_F(HostViewFixture, DepthBufferFollowsTheDepthFormat)
{
    struct Case {
        const char* name;
        unsigned int depthFormat;
        bool depth;
        bool stencil;
    };
    const Case cases[] = {
        {"none", 0, false, false},
        {"depth24", HostView::FORMAT_DEPTH24, true, false},
        {"depth24_stencil8", HostView::FORMAT_DEPTH24_STENCIL8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostView::Config config = headlessConfig(16, 16);
        config.depthFormat = c.depthFormat;
        HostView* view = HostView::create(config);
        ASSERT_NE(view, nullptr);
        ES2Renderer* renderer = view->getRenderer();
        EXPECT_EQ(renderer->getDepthBuffer() != 0, c.depth);
        // attachmentName and the completeness check below look at the bound framebuffer, so the
        // default one is bound explicitly.
        glBindFramebuffer(GL_FRAMEBUFFER, renderer->getDefaultFramebuffer());
        EXPECT_EQ(attachmentName(GL_COLOR_ATTACHMENT0), GLint(renderer->getColorRenderbuffer()));
        EXPECT_EQ(attachmentName(GL_DEPTH_ATTACHMENT), c.depth ? GLint(renderer->getDepthBuffer()) : 0);
        // With the packed format a single renderbuffer is attached at both the depth and the
        // stencil point, so the same name is expected twice.
        EXPECT_EQ(attachmentName(GL_STENCIL_ATTACHMENT), c.stencil ? GLint(renderer->getDepthBuffer()) : 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        // A new layout re-stores the same depth buffer at the new size.
        GLuint depthBefore = renderer->getDepthBuffer();
        // Changing the scale only marks the view as needing layout; layoutIfNeeded then resizes
        // the storage, here from 16 to 16 * 2 = 32 pixels.
        view->setContentScaleFactor(2.0f);
        view->layoutIfNeeded();
        EXPECT_EQ(renderer->getDepthBuffer(), depthBefore);
        EXPECT_EQ(renderer->getBackingWidth(), 32);
    }
}

// LeakSanitizer's exit-time check crashes its own tracer while Mesa's
// multisampling worker threads run; this process is checked for leaks before
// they start instead.
extern "C" __attribute__((weak)) void __lsan_do_leak_check();

TEST_F(HostViewFixture, MultisampledFramebufferIsResolvedOnSwap)
{
    // The symbol is declared weak, so its address is null in a build without the sanitizer, and
    // the call has to be guarded.
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
    HostView::Config config = headlessConfig(16, 16);
    config.multiSampling = true;
    config.numberOfSamples = 1000; // more than any GL offers
    HostView* view = HostView::create(config);
    ASSERT_NE(view, nullptr);
    ES2Renderer* renderer = view->getRenderer();
    if (!renderer->isMultiSampling())
        GTEST_SKIP() << "this GL cannot render multisampled framebuffers";
    GLint maxSamples = 0;
    glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &maxSamples);
    // The request for 1000 samples is cut down to the largest count this GL reports.
    EXPECT_EQ(renderer->getSamplesToUse(), unsigned(maxSamples));

    // Two layouts leave exactly one multisampled colour buffer alive.
    GLuint first = renderer->getMsaaColorbuffer();
    view->setContentScaleFactor(2.0f);
    view->layoutIfNeeded();
    GLuint second = renderer->getMsaaColorbuffer();
    EXPECT_NE(second, 0u);
    // GL may hand out a deleted name again, so equal names are fine. If the names differ, the
    // first buffer must be gone, or each layout would leak one.
    EXPECT_TRUE(first == second || !glIsRenderbuffer(first));
    EXPECT_TRUE(glIsRenderbuffer(second));

    // Drawing goes to the multisampled framebuffer and reaches the default
    // one on swap.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // A layout has to leave the multisampled framebuffer bound, because the drawing that follows
    // does not bind one itself.
    EXPECT_EQ(GLuint(bound), renderer->getMsaaFramebuffer());
    glViewport(0, 0, 32, 32);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    std::vector<uint8_t> pixels = view->readPixels();
    ASSERT_EQ(pixels.size(), size_t(32 * 32 * 4));
    EXPECT_EQ(pixelAt(pixels, 32, 5, 5), corvid::test::rgba(0, 255, 0));
    // After the resolve and the readback the multisampled framebuffer must be bound again, or the
    // next frame would be drawn straight into the default one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), renderer->getMsaaFramebuffer());
}

TEST_F(HostViewFixture, PendingGLErrorIsPrintedWithTheSetUpStep)
{
    HostView* view = HostView::create(headlessConfig(16, 16));
    ASSERT_NE(view, nullptr);
    // GL keeps an error until somebody reads it, so this one is still pending when the layout
    // below checks.
    glEnable(0x1234); // GL_INVALID_ENUM
    // The message goes to standard output and not to the log, so it is captured there. The capture
    // starts before the layout that prints it.
    testing::internal::CaptureStdout();
    view->setContentScaleFactor(2.0f);
    view->layoutIfNeeded();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("OpenGL error 0x0500 in resizeFromLayer "), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    // Reporting the error also reads it, which clears it; later checks do not see it again.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A width that is zero, negative or too large makes create return null and log a message, so
// callers must test the result before using it.
TEST_F(HostViewFixture, BadFramesAreRefused)
{
    LogCapture log;
    EXPECT_EQ(HostView::create(headlessConfig(0, 10)), nullptr);
    EXPECT_EQ(HostView::create(headlessConfig(-5, 10)), nullptr);
    EXPECT_EQ(HostView::create(headlessConfig(100000, 10)), nullptr);
    EXPECT_TRUE(log.contains("HostView"));
}

TEST_F(HostViewFixture, ConvertAttrsPicksRGBA8AndPackedDepthStencil)
{
    // The attributes are static and shared by later views, so the test keeps them here and puts
    // them back at its end.
    GLContextAttrs saved = GLView::getGLContextAttrs();
    unsigned int pixel = GLViewImpl::getPixelFormat();
    unsigned int depth = GLViewImpl::getDepthFormat();

    // Other combinations change nothing.
    GLContextAttrs other = {8, 8, 8, 0, 24, 0};
    GLView::setGLContextAttrs(other);
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getPixelFormat(), pixel);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), depth);

    // The values are the bits of red, green, blue, alpha, depth and stencil. This set is
    // converted; the one above, without alpha and stencil, leaves both formats as they were.
    GLContextAttrs app = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(app);
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getPixelFormat(), HostView::FORMAT_RGBA8);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), HostView::FORMAT_DEPTH24_STENCIL8);

    // No format is passed here. The view takes the formats that convertAttrs has just set, which
    // the checks on the host confirm.
    GLViewImpl* glView = GLViewImpl::createHeadless("view", Rect(0, 0, 20, 10));
    ASSERT_NE(glView, nullptr);
    auto* host = static_cast<HostView*>(glView->getEAGLView());
    EXPECT_EQ(host->getPixelFormat(), HostView::FORMAT_RGBA8);
    EXPECT_EQ(host->getDepthFormat(), HostView::FORMAT_DEPTH24_STENCIL8);
    GLView::setGLContextAttrs(saved);
}

// ---- GL view wrapper ----

TEST_F(HostViewFixture, GLViewImplWrapsTheHostView)
{
    HostView* host = HostView::create(headlessConfig(320, 480, 2.0f));
    ASSERT_NE(host, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(host);
    ASSERT_NE(glView, nullptr);
    EXPECT_EQ(glView->getEAGLView(), host);
    EXPECT_EQ(host->getGLView(), glView);
    EXPECT_TRUE(glView->isOpenGLReady());
    // The frame size is in pixels, 320 * 2 by 480 * 2, and until a design resolution is set the
    // design size equals it.
    EXPECT_TRUE(glView->getFrameSize().equals(Size(640, 960)));
    EXPECT_TRUE(glView->getDesignResolutionSize().equals(Size(640, 960)));
    EXPECT_FLOAT_EQ(glView->getContentScaleFactor(), 2.0f);
    EXPECT_TRUE(glView->isRetinaDisplay());
    EXPECT_FALSE(glView->windowShouldClose());

    // The new factor sets both scales at once, while the surface keeps its size until the next
    // layout, so the host only reports that it needs one.
    EXPECT_TRUE(glView->setContentScaleFactor(1.5f));
    EXPECT_FLOAT_EQ(glView->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(glView->getScaleY(), 1.5f);
    EXPECT_TRUE(host->needsLayout());

    // end() detaches the surface and releases the view; keep one reference
    // to look at it afterwards.
    host->retain();
    // The view now has two references, the pool's and this one. end() gives one back, which leaves
    // the count of 1 checked below. Calling end() without this retain would use up the pool's
    // reference.
    glView->retain(); // stands for the director's reference
    glView->end();
    EXPECT_EQ(glView->getReferenceCount(), 1u); // the autorelease pool's
    EXPECT_EQ(host->getRenderer(), nullptr);
    // Draining the pool destroys the wrapper. The host, kept alive by the test, must have cleared
    // its pointer to it, or that pointer would dangle.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(host->getGLView(), nullptr);
    host->release();
}

// ---- touches ----

TEST_F(HostViewFixture, TouchInPointsArrivesAsDesignPoint)
{
    listenToTouches();
    // 320 x 480 points at scale 2: 640 x 960 pixels.
    HostView* host = HostView::create(headlessConfig(320, 480, 2.0f));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getWidth(), 640);
    EXPECT_EQ(host->getHeight(), 960);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(host);
    ASSERT_NE(glView, nullptr);

    // Design = frame: a touch at (10.25, 20.5) points is (20.5, 41) pixels.
    glView->setDesignResolutionSize(640, 960, ResolutionPolicy::EXACT_FIT);
    InputInjector input(host);
    // The first value is the platform's own touch id and may be any number; the view maps it to a
    // slot. The same id must be used again to move or end the touch.
    input.touchesBegan({{42, 10.25f, 20.5f}});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code, EventTouch::EventCode::BEGAN);
    EXPECT_EQ(received[0].points[0], Vec2(20.5f, 41.0f));
    input.touchesEnded({{42, 10.25f, 20.5f}});

    // SHOW_ALL of 320 x 320 design units: scale 2, viewport origin
    // (0, (960 - 640) / 2 = 160). The point (100, 130) is pixel (200, 260),
    // design (200 / 2, (260 - 160) / 2) = (100, 50).
    glView->setDesignResolutionSize(320, 320, ResolutionPolicy::SHOW_ALL);
    input.touchesBegan({{7, 100, 130}});
    input.touchesMoved({{7, 110, 150}});
    input.touchesCancelled({{7, 110, 150}});
    // Two records come from the first touch and three from the second, so the second BEGAN is
    // received[2].
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[2].points[0], Vec2(100, 50));
    EXPECT_EQ(received[3].code, EventTouch::EventCode::MOVED);
    // The point (110, 150) is pixel (220, 300), and (220 / 2, (300 - 160) / 2) = (110, 70) in
    // design units.
    EXPECT_EQ(received[3].points[0], Vec2(110, 70));
    EXPECT_EQ(received[4].code, EventTouch::EventCode::CANCELLED);
}

// A view tracks at most ten touches. When one event brings more, the first ten are kept in their
// order and the rest are ignored for their whole life.
TEST_F(HostViewFixture, MoreThanTenTouchesInOneEventAreClamped)
{
    listenToTouches();
    HostView* host = HostView::create(headlessConfig(100, 100));
    ASSERT_NE(host, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(host);
    ASSERT_NE(glView, nullptr);
    InputInjector input(host);

    InputInjector::Touches twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back({intptr_t(1000 + i), float(i), float(i)});
    input.touchesBegan(twelve);
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].ids.size(), 10u);
    EXPECT_EQ(received[0].points[9], Vec2(9, 9));
    EXPECT_EQ(glView->getAllTouches().size(), 10u);

    // The two dropped fingers were never tracked.
    input.touchesMoved({twelve[10], twelve[11]});
    // No event is sent when none of the moved ids is tracked, so the count stays at 1.
    EXPECT_EQ(received.size(), 1u);
    input.touchesEnded(twelve);
    ASSERT_EQ(received.size(), 2u);
    // Ending the twelve touches reports the ten tracked ones and frees their slots; the two
    // unknown ids are skipped.
    EXPECT_EQ(received[1].ids.size(), 10u);
    EXPECT_TRUE(glView->getAllTouches().empty());
}

// ---- text input ----

class TextField : public IMEDelegate {
public:
    std::string text;
    int deletes = 0;
    // The notifications in the order they came, which lets the tests check that each "will" comes
    // before its "did".
    std::vector<std::string> notes;
    // Filled by keyboardDidShow only, so a will-show on its own leaves the old value in place.
    IMEKeyboardNotificationInfo lastShow{};

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // The length is passed on because the bytes are a counted run and need not end with a zero.
    void insertText(const char* bytes, size_t len) override { text.append(bytes, len); }
    void deleteBackward() override
    {
        ++deletes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. They are dropped first and then
        // the lead byte, so E4 B8 96 goes as one character. The empty checks make a backspace in
        // an empty text harmless.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty())
            text.pop_back();
    }
    const std::string& getContentText() override { return text; }
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { notes.push_back("willShow"); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override
    {
        notes.push_back("didShow");
        lastShow = info;
    }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { notes.push_back("willHide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { notes.push_back("didHide"); }
};

TEST_F(HostViewFixture, TypedTextReachesTheAttachedDelegateAsUtf8)
{
    HostView* host = HostView::create(headlessConfig(100, 100));
    ASSERT_NE(host, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(host);
    ASSERT_NE(glView, nullptr);
    TextField field;
    // Being attached is not enough to receive typing: the keyboard must be open as well, as the
    // next steps show.
    ASSERT_TRUE(field.attachWithIME());
    InputInjector input(host);

    // The keyboard is closed: typing goes nowhere.
    input.typeText("x");
    input.pressKey(HostView::Key::BACKSPACE);
    EXPECT_EQ(field.text, "");
    EXPECT_EQ(field.deletes, 0);

    // Opening the keyboard makes the host the first responder and posts the show notifications.
    // From here on typed text reaches the delegate.
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(host->isFirstResponder());
    EXPECT_TRUE(host->isKeyboardShown());
    EXPECT_EQ(field.notes, (std::vector<std::string>{"willShow", "didShow"}));

    EXPECT_TRUE(input.typeText("h\xC3\xA9llo \xE4\xB8\x96\xF0\x9F\x98\x80")); // "héllo 世😀"
    EXPECT_EQ(field.text, "h\xC3\xA9llo \xE4\xB8\x96\xF0\x9F\x98\x80");
    // Backspace deletes backward, one character at a time.
    input.pressKey(HostView::Key::BACKSPACE);
    input.pressKey(HostView::Key::BACKSPACE);
    EXPECT_EQ(field.text, "h\xC3\xA9llo ");
    // Two calls removed seven bytes, four for the emoji and three for the character before it, so
    // each backspace is passed on once per character and not per byte.
    EXPECT_EQ(field.deletes, 2);
    // Enter arrives as an inserted newline, not as a separate kind of event.
    input.pressKey(HostView::Key::ENTER);
    EXPECT_EQ(field.text, "h\xC3\xA9llo \n");

    // Invalid UTF-8 types nothing.
    EXPECT_FALSE(input.typeText("a\xC3"));
    // The valid "a" in front of the broken byte is not typed either: the string is checked as a
    // whole before anything is sent.
    EXPECT_EQ(field.text, "h\xC3\xA9llo \n");

    // Composed text waits for the input method to commit it.
    host->setMarkedText("\xE3\x81\xAB");
    // Marked text stays in the host while it is being composed. unmarkText hands it to the
    // delegate once, so a second call adds nothing.
    EXPECT_EQ(field.text, "h\xC3\xA9llo \n");
    host->unmarkText();
    EXPECT_EQ(field.text, "h\xC3\xA9llo \n\xE3\x81\xAB");
    host->unmarkText(); // nothing left to commit
    EXPECT_EQ(field.text, "h\xC3\xA9llo \n\xE3\x81\xAB");

    glView->setIMEKeyboardState(false);
    EXPECT_FALSE(host->isKeyboardShown());
    EXPECT_EQ(field.notes.back(), "didHide");
    input.typeText("z");
    EXPECT_EQ(field.text, "h\xC3\xA9llo \n\xE3\x81\xAB");
    field.detachWithIME();
}

TEST_F(HostViewFixture, KeyboardFramesAreConvertedToDesignUnits)
{
    // 320 x 480 points at scale 2, design 320 x 480: 2 pixels per unit.
    HostView* host = HostView::create(headlessConfig(320, 480, 2.0f));
    ASSERT_NE(host, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(host);
    ASSERT_NE(glView, nullptr);
    glView->setDesignResolutionSize(320, 480, ResolutionPolicy::SHOW_ALL);
    // This field is never attached. Keyboard notifications reach it all the same, unlike typed
    // text, which needs attachWithIME.
    TextField field;

    // A 216-point keyboard at the bottom: y from the bottom is
    // 480 - 264 - 216 = 0; points x 2 / 2 back to design units.
    Rect keyboard(0, 264, 320, 216);
    // The two rectangles are the start and end frames in points with y running down from the top;
    // the delegate gets them with y measured from the bottom.
    host->onKeyboardNotification(HostView::KeyboardNotification::DID_SHOW, keyboard, keyboard, 0.25);
    EXPECT_TRUE(sameRect(field.lastShow.end, Rect(0, 0, 320, 216)));
    EXPECT_FLOAT_EQ(field.lastShow.duration, 0.25f);
    EXPECT_TRUE(host->isKeyboardShown());
    // The caret sits a small font height above the keyboard: 480 - (216 + 12).
    EXPECT_TRUE(sameRect(host->getCaretRect(), Rect(0, 252, 320, 0)));

    // A touch while the keyboard is up first resigns a native text field
    // that holds it.
    struct Field : HostView::NativeTextField {
        bool first = true;
        bool isFirstResponder() const override { return first; }
        void resignFirstResponder() override { first = false; }
    } native;
    // The host is given the address of a local object, so it has to be removed again before the
    // object goes out of scope.
    host->addSubview(&native);
    InputInjector input(host);
    // This Field does not override getFrame, and a touch at (5, 5) makes it resign. The test on
    // touches inside the editing field gives one a real frame.
    input.touchesBegan({{1, 5, 5}});
    EXPECT_FALSE(native.first);
    input.touchesEnded({{1, 5, 5}});
    host->removeSubview(&native);

    // Another edit box posts the kept will-show notification again.
    field.notes.clear();
    host->doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(field.notes.empty()); // no will-show was ever kept
    host->onKeyboardNotification(HostView::KeyboardNotification::WILL_SHOW, keyboard, keyboard, 0.25);
    host->doAnimationWhenAnotherEditBeClicked();
    // The first note comes from the notification itself and the second from posting the kept one
    // again.
    EXPECT_EQ(field.notes, (std::vector<std::string>{"willShow", "willShow"}));

    host->onKeyboardNotification(HostView::KeyboardNotification::DID_HIDE, keyboard, keyboard, 0.25);
    EXPECT_FALSE(host->isKeyboardShown());
    EXPECT_TRUE(sameRect(host->getCaretRect(), Rect::ZERO));
}

// The keyboard's height can come from a script or from a direct call, and it decides the frames
// that delegates receive. Without one the keyboard has no height.
TEST_F(HostViewFixture, ScriptedKeyboardPostsFramesOfItsHeight)
{
    // 320 x 480 points at scale 2, design 320 x 480: points are design units.
    HostView* host = HostView::create(headlessConfig(320, 480, 2.0f));
    ASSERT_NE(host, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(host);
    ASSERT_NE(glView, nullptr);
    glView->setDesignResolutionSize(320, 480, ResolutionPolicy::SHOW_ALL);
    TextField field;
    InputInjector input(host);

    // The text input's own keyboard is zero-high.
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(sameRect(field.lastShow.end, Rect(0, 0, 320, 0)));

    ASSERT_TRUE(input.loadScript("1 keyboard show 216\n2 keyboard hide\n"));
    field.notes.clear();
    input.playFrame(1);
    EXPECT_EQ(field.notes, (std::vector<std::string>{"willShow", "didShow"}));
    // The show animation starts with the keyboard wholly below the screen, its bottom 216 units
    // under the edge, and ends with it resting at y 0.
    EXPECT_TRUE(sameRect(field.lastShow.begin, Rect(0, -216, 320, 216)));
    EXPECT_TRUE(sameRect(field.lastShow.end, Rect(0, 0, 320, 216)));
    EXPECT_FLOAT_EQ(host->getKeyboardHeight(), 216);
    input.playFrame(2);
    EXPECT_EQ(field.notes, (std::vector<std::string>{"willShow", "didShow", "willHide", "didHide"}));
    EXPECT_FALSE(host->isKeyboardShown());
    // Hiding also forgets the height, so a later keyboard does not inherit the 216.
    EXPECT_FLOAT_EQ(host->getKeyboardHeight(), 0);

    // A height shown before the text input opens is the input's keyboard.
    glView->setIMEKeyboardState(false);
    // The height is set while the text input is closed. Opening the input then takes 100 as its
    // keyboard's height instead of 0.
    input.keyboard(true, 100);
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(sameRect(field.lastShow.end, Rect(0, 0, 320, 100)));
    glView->setIMEKeyboardState(false);
}

TEST_F(HostViewFixture, TouchesInsideTheEditingFieldKeepIt)
{
    HostView* host = HostView::create(headlessConfig(320, 480));
    ASSERT_NE(host, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(host);
    ASSERT_NE(glView, nullptr);
    struct Field : HostView::NativeTextField {
        bool first = true;
        bool isFirstResponder() const override { return first; }
        void resignFirstResponder() override { first = false; }
        // The frame spans x 10 to 110 and y 10 to 40, with the edges counted as inside: (110, 40)
        // keeps the field, while (111, 25) and (60, 9) are one point outside and make it resign.
        Rect getFrame() const override { return Rect(10, 10, 100, 30); }
    } native;
    host->addSubview(&native);
    glView->setIMEKeyboardState(true);
    InputInjector input(host);
    const struct {
        float x, y;
        bool keeps;
    } touches[] = {{10, 10, true}, {60, 25, true}, {110, 40, true}, {111, 25, false}, {60, 9, false}};
    for (const auto& t : touches) {
        SCOPED_TRACE(std::to_string(t.x) + "," + std::to_string(t.y));
        // The field may have resigned in the case before, so each case starts with it as first
        // responder again.
        native.first = true;
        input.touchesBegan({{1, t.x, t.y}});
        // Ending the touch frees id 1, so the next case can begin a new touch with the same id.
        input.touchesEnded({{1, t.x, t.y}});
        EXPECT_EQ(native.first, t.keeps);
    }
    host->removeSubview(&native);
    glView->setIMEKeyboardState(false);
}

// ---- life cycle ----

using Life = HostView::LifecycleEvent;

TEST_F(HostViewFixture, FocusAndIconifyMapToTheLifeCycle)
{
    HostView* host = HostView::create(headlessConfig(10, 10));
    ASSERT_NE(host, nullptr);
    std::vector<Life> events;
    // The handler records the raw events in order. What happens without a handler is checked in
    // the next test.
    host->setLifecycleHandler([&](Life e) { events.push_back(e); });
    InputInjector input(host);

    // The steps build on one another: each starts in the state the last one left, so they cannot
    // be reordered or run alone. A step that changes nothing expects an empty list.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<Life> expected;
    };
    const Step steps[] = {
        {"focus lost", [&] { input.focus(false); }, {Life::WILL_RESIGN_ACTIVE}},
        {"focus lost again", [&] { input.focus(false); }, {}},
        {"focus back", [&] { input.focus(true); }, {Life::DID_BECOME_ACTIVE}},
        // Iconified while active: resign first, then the background.
        {"iconified", [&] { input.iconify(true); }, {Life::WILL_RESIGN_ACTIVE, Life::DID_ENTER_BACKGROUND}},
        {"focus lost while iconified", [&] { input.focus(false); }, {}},
        // Restored without focus: foreground only; focus then activates.
        {"restored", [&] { input.iconify(false); }, {Life::WILL_ENTER_FOREGROUND}},
        {"focus after restore", [&] { input.focus(true); }, {Life::DID_BECOME_ACTIVE}},
        // Focus arriving before the restore: foreground, then active.
        {"iconified again", [&] { input.iconify(true); }, {Life::WILL_RESIGN_ACTIVE, Life::DID_ENTER_BACKGROUND}},
        {"focus first", [&] { input.focus(true); }, {Life::WILL_ENTER_FOREGROUND, Life::DID_BECOME_ACTIVE}},
        {"late restore", [&] { input.iconify(false); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared before each step, so the expected list holds just what that step caused.
        events.clear();
        step.act();
        EXPECT_EQ(events, step.expected);
    }
}

class LifeApp : public Application {
public:
    std::vector<std::string> calls;
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
};

// Without a handler the view pauses and resumes the director itself and tells the application
// about the background and foreground only.
TEST_F(HostViewFixture, DefaultLifeCyclePausesTheDirectorAndCallsTheApplication)
{
    LifeApp app;
    HostView* host = HostView::create(headlessConfig(10, 10));
    ASSERT_NE(host, nullptr);
    InputInjector input(host);
    Director* director = Director::getInstance();

    input.focus(false);
    EXPECT_TRUE(director->isPaused());
    input.focus(true);
    EXPECT_FALSE(director->isPaused());
    input.iconify(true);
    EXPECT_TRUE(director->isPaused());
    // The loss and return of focus above paused and resumed the director without reaching the
    // application, so this is the first call it has seen.
    EXPECT_EQ(app.calls, std::vector<std::string>{"background"});
    input.iconify(false);
    // The window is restored without getting the focus back, and that alone is enough to resume
    // the director.
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
    // The director is destroyed here while the local application object still exists; the
    // fixture's own TearDown runs after it has gone.
    Director::destroyInstance();
}

// ---- scripted input ----

TEST_F(HostViewFixture, InputScriptPlaysBackFrameByFrame)
{
    listenToTouches();
    HostView* host = HostView::create(headlessConfig(100, 100));
    ASSERT_NE(host, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(host);
    ASSERT_NE(glView, nullptr);
    TextField field;
    ASSERT_TRUE(field.attachWithIME());
    // Both the attachment and the open keyboard are needed, or the script's text and key commands
    // would have no effect on the field.
    glView->setIMEKeyboardState(true);

    std::vector<Acceleration> samples;
    auto* accel = EventListenerAcceleration::create([&](Acceleration* a, Event*) { samples.push_back(*a); });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(accel, 1);

    InputInjector input(host);
    ASSERT_TRUE(input.loadScript(
        "# two fingers\n"
        "2 move 1 12 22 2 32 42\n" // listed before its frame's predecessor: sorted by frame
        "1 down 1 10 20 2 30 40\n"
        "3 up 1 12 22\n"
        "3 cancel 2 32 42\n"
        "\n"
        "4 text ab c\n"
        "4 key backspace\n"
        "5 accel 0.5 -1 0.25 12.5\r\n"));
    // The comment line and the blank line are not counted: down, move, up, cancel, text, key and
    // accel make seven. The carriage return at the end of the last line is accepted.
    EXPECT_EQ(input.pendingCommands(), 7u);

    input.playFrame(0);
    EXPECT_TRUE(received.empty());
    input.playFrame(1);
    ASSERT_EQ(received.size(), 1u);
    // The script's ids 1 and 2 are mapped to slots 0 and 1 like any platform touch id.
    EXPECT_EQ(received[0].ids, (std::vector<int>{0, 1}));
    EXPECT_EQ(received[0].points[1], Vec2(30, 40));
    // Playing a frame runs every waiting command up to and including it, so a skipped frame loses
    // nothing. Commands of the same frame keep the order of the script.
    input.playFrame(3); // frames 2 and 3
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1].code, EventTouch::EventCode::MOVED);
    EXPECT_EQ(received[2].code, EventTouch::EventCode::ENDED);
    EXPECT_EQ(received[3].code, EventTouch::EventCode::CANCELLED);
    input.playFrame(4);
    // The text argument keeps its inner space. "ab c" is typed first and the backspace then
    // removes the "c".
    EXPECT_EQ(field.text, "ab ");
    EXPECT_FALSE(input.isFinished());
    // The last command is due at frame 5, so it was still waiting after frame 4 and is run by this
    // later frame.
    input.playFrame(10);
    EXPECT_TRUE(input.isFinished());
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_DOUBLE_EQ(samples[0].x, 0.5);
    EXPECT_DOUBLE_EQ(samples[0].y, -1);
    EXPECT_DOUBLE_EQ(samples[0].z, 0.25);
    EXPECT_DOUBLE_EQ(samples[0].timestamp, 12.5);

    // An installed sink takes the samples instead.
    std::vector<double> sunk;
    InputInjector::setAccelerometerSink([&](double x, double, double, double) { sunk.push_back(x); });
    input.acceleration(0.75, 0, 0, 0);
    // The sink is static and its function refers to a local vector, so it must be taken out before
    // the test returns.
    InputInjector::setAccelerometerSink(nullptr);
    EXPECT_EQ(sunk, std::vector<double>{0.75});
    EXPECT_EQ(samples.size(), 1u);
    field.detachWithIME();
}

// One key command in a script sends a press and then a release, and the listener needs no scene
// and no open keyboard to hear them.
TEST_F(HostViewFixture, DPadKeysReachTheKeyboardListenersAsPressAndRelease)
{
    HostView* host = HostView::create(headlessConfig(10, 10));
    ASSERT_NE(host, nullptr);
    std::vector<std::pair<int, bool>> keys;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) { keys.emplace_back(int(code), true); };
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) { keys.emplace_back(int(code), false); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // No keyboard focus is needed: the D-pad is not text entry.
    InputInjector input(host);
    ASSERT_TRUE(input.loadScript("1 key dpad-left\n2 key dpad-right\n2 key dpad-up\n3 key dpad-down\n"));
    input.playFrame(3);
    // The codes are compared as plain numbers: 159 to 162 stand for left, right, up and down in
    // the order the script uses them.
    EXPECT_EQ(keys, (std::vector<std::pair<int, bool>>{
                        {159, true}, {159, false}, {160, true}, {160, false}, {161, true}, {161, false}, {162, true},
                        {162, false}}));
    // The callbacks refer to the local keys vector, so the listener is removed before that goes
    // out of scope.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    EXPECT_FALSE(input.loadScript("1 key dpad-centre\n"));
}

// A script is loaded completely or not at all. One bad line rejects it, the log names the line,
// and the commands loaded earlier stay in place.
TEST_F(HostViewFixture, MalformedInputScriptsAreRefusedWhole)
{
    HostView* host = HostView::create(headlessConfig(10, 10));
    ASSERT_NE(host, nullptr);
    InputInjector input(host);
    ASSERT_TRUE(input.loadScript("1 focus off\n"));
    // The cases cover a bad frame number, missing or extra arguments, values that are not finite
    // or out of range, unknown commands and names, and invalid UTF-8.
    const char* bad[] = {
        "x down 1 2 3",
        "-1 down 1 2 3",
        "1 down 1 2",
        "1 down 1 2 3 4",
        "1 down one 2 3",
        "1 move 1 nan 3",
        "1 jump 1 2 3",
        "1 key tab",
        "1 accel 1 2",
        "1 accel 1 2 3 4 5",
        "1 focus maybe",
        "1 text \xC3",
        "1 keyboard",
        "1 keyboard show",
        "1 keyboard show -5",
        "1 keyboard show 1e9",
        "1 keyboard hide 3",
        "1 keyboard open 5",
        "99999999999 up 1 2 3",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        LogCapture log;
        std::string script = std::string("0 iconify on\n") + line + "\n";
        EXPECT_FALSE(input.loadScript(script));
        EXPECT_TRUE(log.contains("line 2")) << (log.lines().empty() ? "" : log.lines()[0]);
    }
    // The script loaded before is still there, untouched.
    EXPECT_EQ(input.pendingCommands(), 1u);

    // A malformed command's line gives its form; an unknown one lists the
    // commands.
    const struct {
        const char* line;
        const char* logged;
    } told[] = {
        {"1 keyboard show", "line 1: bad arguments for \"keyboard\"; the form is FRAME keyboard show HEIGHT (points, 0 "
                            "to 100000) or FRAME keyboard hide"},
        {"1 keyboard show -5", "the form is FRAME keyboard show HEIGHT"},
        {"1 keyboard", "the form is FRAME keyboard show HEIGHT"},
        {"1 down 1 2", "line 1: bad arguments for \"down\"; the form is FRAME down ID X Y [ID X Y ...]"},
        {"1 accel 1 2", "line 1: bad arguments for \"accel\"; the form is FRAME accel X Y Z [TIME]"},
        {"1 focus maybe", "line 1: bad arguments for \"focus\"; the form is FRAME focus on|off"},
        {"1 bogus", "line 1: unknown command \"bogus\"; the commands are down, move, up, cancel, text, key, accel, "
                    "focus, iconify and keyboard"},
        {"1", "line 1: no command after the frame; the commands are down, move, up, cancel, text, key, accel, focus, "
              "iconify and keyboard"},
    };
    for (const auto& t : told) {
        SCOPED_TRACE(t.line);
        // A new capture for each case keeps an earlier message from satisfying this check.
        LogCapture log;
        EXPECT_FALSE(input.loadScript(t.line));
        EXPECT_TRUE(log.contains(t.logged)) << (log.lines().empty() ? "" : log.lines()[0]);
    }
    corvid::test::TempDir dir;
    EXPECT_FALSE(input.loadScriptFile(dir.file("missing.txt")));
    corvid::test::writeFile(dir.file("input.txt"), "0 focus on\n1 focus off\n");
    EXPECT_TRUE(input.loadScriptFile(dir.file("input.txt")));
    // A successful load replaces the waiting commands: the one from before is gone, leaving 2 and
    // not 3.
    EXPECT_EQ(input.pendingCommands(), 2u);
}

// ---- a real window ----

bool onPath(const char* program)
{
    // The shell's own lookup exits with 0 when the program is found; its output is thrown away.
    return corvid::test::run(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

// An Xvfb server on a display number it picks itself (-displayfd), stopped
// when the object dies.
class Xvfb {
public:
    // Returns once the server has written its display number, or with an empty display if the
    // pipe, the fork or the server failed. Callers check display() before using it.
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            // The child inherits the write end across exec, so passing its number as text is
            // enough for the server to write to it.
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", (char*)nullptr);
            // Reached only when exec fails. _exit skips the exit handlers and the buffered output
            // copied from the test process, which a normal exit would run and print a second time.
            _exit(127);
        }
        // The parent must close its copy of the write end, or the read loop would never see the
        // end of the pipe when the server dies without answering.
        close(fds[1]);
        std::string number;
        char c;
        // Blocks until a newline or the end of the pipe. An answer of "99" and a newline becomes
        // the display ":99".
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            _display = ":" + number;
    }
    ~Xvfb()
    {
        // The check matters: the pid is -1 when nothing was started, and kill(-1) would signal
        // every process the user may signal. The wait collects the child so that it does not stay
        // behind as a zombie.
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return _display; }

private:
    pid_t _pid = -1;
    std::string _display;
};

TEST_F(HostViewFixture, WindowUnderXvfbTurnsMousePressMoveReleaseIntoTouches)
{
#ifndef CORVID_HAVE_GLFW
    GTEST_SKIP() << "built without GLFW: no windows";
#else
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
    // A machine without Xvfb skips the test, but one that has Xvfb and lacks xdotool fails it.
    ASSERT_TRUE(onPath("xdotool")) << "xdotool is needed to drive the window (apt-get install xdotool)";
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    const char* oldDisplay = getenv("DISPLAY");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards
    // oldDisplay is only tested for null, to tell an unset variable from an empty one.
    std::string savedDisplay = oldDisplay ? oldDisplay : "";
    // Must come before the window is created, since GLFW connects to the display named in the
    // environment.
    setenv("DISPLAY", server.display().c_str(), 1);

    listenToTouches();
    GLViewImpl* glView = GLViewImpl::createWindowed("window test", Rect(0, 0, 200, 150));
    ASSERT_NE(glView, nullptr);
    auto* host = static_cast<HostView*>(glView->getEAGLView());
    EXPECT_EQ(host->getBackend(), HostView::Backend::WINDOW);
    ASSERT_NE(host->getWindow(), nullptr);
    EXPECT_EQ(host->getWidth(), 200);
    EXPECT_EQ(host->getHeight(), 150);
    // Design size and window size are equal, so the mouse positions below arrive unchanged.
    glView->setDesignResolutionSize(200, 150, ResolutionPolicy::EXACT_FIT);

    // The window's surface renders too.
    ASSERT_TRUE(host->makeCurrent());
    glViewport(0, 0, 200, 150);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> pixels = host->readPixels();
    ASSERT_EQ(pixels.size(), size_t(200 * 150 * 4));
    EXPECT_EQ(pixelAt(pixels, 200, 100, 75), corvid::test::rgba(255, 0, 0));
    glView->swapBuffers();

    // xdotool waits until a window with exactly this title exists, and %1 names the first one
    // found, so the positions are relative to that window. --sync on the moves waits until the
    // pointer has arrived, which keeps press, move and release in order.
    std::string command = "DISPLAY=" + server.display() +
        " xdotool search --sync --name '^window test$' mousemove --window %1 --sync 20 30"
        " mousedown 1 mousemove --window %1 --sync 60 70 mouseup 1";
    ASSERT_EQ(corvid::test::run(command), 0) << command;

    // The server has the events; the view takes them when it polls.
    for (int i = 0; i < 500 && (received.empty() || received.back().code != EventTouch::EventCode::ENDED); ++i) {
        glView->pollEvents();
        // Ten milliseconds between at most 500 polls gives the events about five seconds to
        // arrive; the loop ends early once the release is seen.
        usleep(10000);
    }
    // The pointer's path may be delivered as more than one move, so at least three records are
    // expected, and the release is looked up from the back.
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received.front().code, EventTouch::EventCode::BEGAN);
    EXPECT_EQ(received.front().points[0], Vec2(20, 30));
    EXPECT_EQ(received[1].code, EventTouch::EventCode::MOVED);
    EXPECT_EQ(received.back().code, EventTouch::EventCode::ENDED);
    EXPECT_EQ(received.back().points[0], Vec2(60, 70));
    for (const HostReceived& r : received)
        EXPECT_EQ(r.ids, std::vector<int>{0});

    // end() releases the view once, as for the director's reference.
    glView->retain();
    glView->end();
    if (oldDisplay)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
#endif
}

} // namespace

// The GL view: design-resolution policies (scales, viewport, visible area),
// viewport and scissor in design units, and the touch slots that turn pixel
// touches into touch events in design units.
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "platform/GLView.h"
#include "support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using namespace cc;

namespace {

// The smallest concrete view: the platform operations do nothing.
class PlainGLView : public GLView {
public:
    // autorelease() hands the view to the current pool, so a test doesn't release it. The pointer
    // stays valid until TearDown() clears that pool.
    static PlainGLView* create(float width, float height)
    {
        auto* view = new PlainGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

class GLViewFixture : public ::testing::Test {
protected:
    // The touch slots and the director are shared by the whole process, so they are reset between
    // tests. Clearing the pool then releases the views made by create().
    void TearDown() override
    {
        GLView::resetTouchSlots();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// ---- design resolution ----

struct PolicyCase {
    const char* name;
    float frameW, frameH, designW, designH;
    ResolutionPolicy policy;
    // Hand-computed results.
    float scaleX, scaleY;
    // The viewport is in pixels relative to the frame. Its origin is negative where the scaled
    // design overflows the frame, as with -128 for no_border_tablet.
    float vpX, vpY, vpW, vpH;
    // This is the design size after the policy has been applied. It differs from the requested one
    // only for FIXED_HEIGHT, which changes the width, and FIXED_WIDTH, which changes the height.
    float resultDesignW, resultDesignH;
    // The visible area is in design units, and the size comes before the origin here, the reverse
    // of the viewport fields above.
    float visibleW, visibleH, visibleX, visibleY;
};

// Frame 2048 x 1536 with design 960 x 640: 2048 / 960 = 2.1333333 and
// 1536 / 640 = 2.4. Frame 1136 x 640 with design 480 x 320: 1136 / 480 =
// 2.3666667 and 640 / 320 = 2.
const PolicyCase kPolicyCases[] = {
    {"exact_fit_tablet", 2048, 1536, 960, 640, ResolutionPolicy::EXACT_FIT,
        2.1333333f, 2.4f, 0, 0, 2048, 1536, 960, 640, 960, 640, 0, 0},
    // Larger scale 2.4: 960 x 2.4 = 2304 overflows by 256, origin -128; the
    // frame shows 2048 / 2.4 = 853.3333 design units, starting at
    // (960 - 853.3333) / 2 = 53.333333.
    {"no_border_tablet", 2048, 1536, 960, 640, ResolutionPolicy::NO_BORDER,
        2.4f, 2.4f, -128, 0, 2304, 1536, 960, 640, 853.33333f, 640, 53.333333f, 0},
    // Smaller scale 2.1333333: 640 x 2.1333333 = 1365.3333 high, centred at
    // (1536 - 1365.3333) / 2 = 85.333333.
    {"show_all_tablet", 2048, 1536, 960, 640, ResolutionPolicy::SHOW_ALL,
        2.1333333f, 2.1333333f, 0, 85.333333f, 2048, 1365.3333f, 960, 640, 960, 640, 0, 0},
    // Width follows the frame: ceil(2048 / 2.4) = ceil(853.333) = 854 units,
    // 854 x 2.4 = 2049.6 pixels, origin (2048 - 2049.6) / 2 = -0.8.
    {"fixed_height_tablet", 2048, 1536, 960, 640, ResolutionPolicy::FIXED_HEIGHT,
        2.4f, 2.4f, -0.8f, 0, 2049.6f, 1536, 854, 640, 854, 640, 0, 0},
    // Height follows the frame: 1536 / 2.1333333 = 720 units.
    {"fixed_width_tablet", 2048, 1536, 960, 640, ResolutionPolicy::FIXED_WIDTH,
        2.1333333f, 2.1333333f, 0, 0, 2048, 1536, 960, 720, 960, 720, 0, 0},

    {"exact_fit_phone", 1136, 640, 480, 320, ResolutionPolicy::EXACT_FIT,
        2.3666667f, 2.0f, 0, 0, 1136, 640, 480, 320, 480, 320, 0, 0},
    // 320 x 2.3666667 = 757.33333 high: origin (640 - 757.33333) / 2 =
    // -58.666667; visible height 640 / 2.3666667 = 270.42254 from
    // (320 - 270.42254) / 2 = 24.788732.
    {"no_border_phone", 1136, 640, 480, 320, ResolutionPolicy::NO_BORDER,
        2.3666667f, 2.3666667f, 0, -58.666667f, 1136, 757.33333f, 480, 320, 480, 270.42254f, 0, 24.788732f},
    // 480 x 2 = 960 wide: origin (1136 - 960) / 2 = 88.
    {"show_all_phone", 1136, 640, 480, 320, ResolutionPolicy::SHOW_ALL,
        2.0f, 2.0f, 88, 0, 960, 640, 480, 320, 480, 320, 0, 0},
    // ceil(1136 / 2) = 568 units wide, filling the frame.
    {"fixed_height_phone", 1136, 640, 480, 320, ResolutionPolicy::FIXED_HEIGHT,
        2.0f, 2.0f, 0, 0, 1136, 640, 568, 320, 568, 320, 0, 0},
    // ceil(640 / 2.3666667) = ceil(270.42) = 271 units high: 271 x 2.3666667 =
    // 641.36667 pixels, origin -0.6833333.
    {"fixed_width_phone", 1136, 640, 480, 320, ResolutionPolicy::FIXED_WIDTH,
        2.3666667f, 2.3666667f, 0, -0.6833333f, 1136, 641.36667f, 480, 271, 480, 271, 0, 0},
};

TEST_F(GLViewFixture, PoliciesGiveTheExpectedScalesViewportAndVisibleArea)
{
    // Viewport values reach about 2300, where neighbouring floats lie roughly 0.00024 apart, so
    // this tolerance allows a few rounding steps. The scales are near 2 and can be held to 1e-5.
    const float eps = 1e-3f;
    for (const PolicyCase& c : kPolicyCases) {
        SCOPED_TRACE(c.name);
        PlainGLView* view = PlainGLView::create(c.frameW, c.frameH);
        view->setDesignResolutionSize(c.designW, c.designH, c.policy);

        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-5f);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-5f);
        const Rect& vp = view->getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.vpX, eps);
        EXPECT_NEAR(vp.origin.y, c.vpY, eps);
        EXPECT_NEAR(vp.size.width, c.vpW, eps);
        EXPECT_NEAR(vp.size.height, c.vpH, eps);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.resultDesignW);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.resultDesignH);

        // The visible area is the part of the design that the frame shows. Only the NO_BORDER rows
        // make it smaller than the design size and move its origin away from zero.
        Rect visible = view->getVisibleRect();
        EXPECT_NEAR(visible.size.width, c.visibleW, eps);
        EXPECT_NEAR(visible.size.height, c.visibleH, eps);
        EXPECT_NEAR(visible.origin.x, c.visibleX, eps);
        EXPECT_NEAR(visible.origin.y, c.visibleY, eps);

        // The director lays out in the (possibly adjusted) design size.
        EXPECT_FLOAT_EQ(Director::getInstance()->getWinSize().width, c.resultDesignW);
        EXPECT_FLOAT_EQ(Director::getInstance()->getWinSize().height, c.resultDesignH);
    }
}

TEST_F(GLViewFixture, DesignSizeWaitsForAFrameAndIgnoresZero)
{
    // With a frame of 0 x 0 a scale can't be computed, so it has to stay at 1 and the viewport at
    // zero size.
    PlainGLView* view = PlainGLView::create(0, 0);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    // Stored, but nothing to scale against yet.
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 960);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(view->getViewPortRect().size.width, 0);

    view->setFrameSize(1920, 1280); // also resets the design size
    // The design size has to be given again after a change of frame, because setFrameSize()
    // replaced it. Now 1920 / 960 and 1280 / 640 both give 2.
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view->getScaleX(), 2.0f);

    // A zero side changes nothing, not even the policy.
    view->setDesignResolutionSize(0, 100, ResolutionPolicy::EXACT_FIT);
    view->setDesignResolutionSize(100, 0, ResolutionPolicy::EXACT_FIT);
    // The rejected calls asked for EXACT_FIT, so finding SHOW_ALL shows that the size is checked
    // before the policy is stored.
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 960);
    EXPECT_FLOAT_EQ(view->getScaleX(), 2.0f);
}

// ---- viewport and scissor ----

TEST_F(GLViewFixture, ViewportAndScissorInDesignUnits)
{
    // The checks read the state back from OpenGL, which needs a current context. Its 64 x 64
    // surface may be smaller than the view, because viewport and scissor values are not cut to the
    // surface.
    corvid::test::GLTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok());

    // SHOW_ALL on 1136 x 640 with 480 x 320: scale 2, origin (88, 0).
    PlainGLView* view = PlainGLView::create(1136, 640);
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);

    // The whole design area must give the whole viewport: origin 0 x 2 + 88 = 88 and size 480 x 2
    // = 960 by 320 x 2 = 640.
    view->setViewPortInPoints(0, 0, 480, 320);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 88);
    EXPECT_EQ(vp[1], 0);
    EXPECT_EQ(vp[2], 960);
    EXPECT_EQ(vp[3], 640);

    // 10.3 x 2 + 88 = 108.6 and 20.7 x 2 = 41.4 truncate to 108 and 41.
    view->setScissorInPoints(10.3f, 20.7f, 100.25f, 50.75f);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 108);
    EXPECT_EQ(box[1], 41);
    // Sizes are scaled without the viewport origin and truncated as well: 100.25 x 2 = 200.5 gives
    // 200, and 50.75 x 2 = 101.5 gives 101.
    EXPECT_EQ(box[2], 200);
    EXPECT_EQ(box[3], 101);
    // The rectangle is computed back from the whole-pixel box, so it is not quite the one passed
    // in: (108 - 88) / 2 = 10 instead of 10.3, and 41 / 2 = 20.5 instead of 20.7.
    Rect back = view->getScissorRect();
    EXPECT_FLOAT_EQ(back.origin.x, 10.0f);
    EXPECT_FLOAT_EQ(back.origin.y, 20.5f);
    EXPECT_FLOAT_EQ(back.size.width, 100.0f);
    EXPECT_FLOAT_EQ(back.size.height, 50.5f);

    // Setting the box does not turn the scissor test on. That is separate state, which the view
    // reads from OpenGL, as the direct glEnable() call shows.
    EXPECT_FALSE(view->isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
}

// ---- touches ----

struct Received {
    EventTouch::EventCode code;
    std::vector<int> ids;
    // Locations are copied when the event arrives, because the same Touch object is moved on by
    // later phases and would show only the newest position.
    std::vector<Vec2> points;
    // These pointers are not retained. They may be compared, but a touch may be used after its end
    // only if the test has retained it.
    std::vector<Touch*> touches;
};

class TouchFixture : public GLViewFixture {
protected:
    void SetUp() override
    {
        // Slots are static and not tied to a view, and the tests expect numbering from 0, so each
        // one starts with all slots free.
        GLView::resetTouchSlots();
        Director* director = Director::getInstance();
        // The dispatcher delivers events only while it is enabled, so without this line the
        // listener would record nothing.
        director->getEventDispatcher()->setEnabled(true);
        auto* listener = EventListenerTouchAllAtOnce::create();
        // One recorder serves all four phases and tells them apart by the event code. The cast is
        // valid because a touch listener is handed touch events.
        auto record = [this](const std::vector<Touch*>& touches, Event* event) {
            Received r;
            r.code = static_cast<EventTouch*>(event)->getEventCode();
            for (Touch* t : touches) {
                r.ids.push_back(t->getID());
                r.points.push_back(t->getLocationInView());
                r.touches.push_back(t);
            }
            received.push_back(r);
        };
        listener->onTouchesBegan = record;
        listener->onTouchesMoved = record;
        listener->onTouchesEnded = record;
        listener->onTouchesCancelled = record;
        // A fixed priority needs no node or running scene. It must not be 0, the value reserved
        // for listeners that follow the scene graph.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    // All fingers of one call share the same position, which is enough for tests about identifiers
    // and slots. The ids are taken by value so that data() gives the writable pointer the view
    // asks for.
    void begin(std::vector<intptr_t> ids, float x = 0, float y = 0)
    {
        std::vector<float> xs(ids.size(), x), ys(ids.size(), y);
        view->handleTouchesBegin(int(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void move(std::vector<intptr_t> ids, float x = 0, float y = 0)
    {
        std::vector<float> xs(ids.size(), x), ys(ids.size(), y);
        view->handleTouchesMove(int(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void end(std::vector<intptr_t> ids, float x = 0, float y = 0)
    {
        std::vector<float> xs(ids.size(), x), ys(ids.size(), y);
        view->handleTouchesEnd(int(ids.size()), ids.data(), xs.data(), ys.data());
    }

    // Each test creates the view with the frame it needs. It has to do so before calling begin(),
    // move() or end(), which use the pointer unchecked.
    PlainGLView* view = nullptr;
    std::vector<Received> received;
};

TEST_F(TouchFixture, PixelTouchArrivesInDesignUnitsThroughTheDispatcher)
{
    struct Case {
        const char* name;
        ResolutionPolicy policy;
        float px, py;
        float designX, designY;
    };
    // Frame 1136 x 640, design 480 x 320.
    const Case cases[] = {
        // Scale 2, viewport origin (88, 0): ((288 - 88) / 2, 100 / 2).
        {"show_all", ResolutionPolicy::SHOW_ALL, 288, 100, 100, 50},
        // Scale 2.3666667, origin (0, -58.666667): (118.33333 / 2.3666667,
        // (0 + 58.666667) / 2.3666667).
        {"no_border", ResolutionPolicy::NO_BORDER, 118.33333f, 0, 50, 24.788732f},
        // Scales 2.3666667 and 2: (236.66667 / 2.3666667, 300 / 2).
        {"exact_fit", ResolutionPolicy::EXACT_FIT, 236.66667f, 300, 100, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        view = PlainGLView::create(1136, 640);
        view->setDesignResolutionSize(480, 320, c.policy);

        // The platform's identifier can be any number. The event carries the slot number instead,
        // which is why 0 is expected below.
        intptr_t id = 0x1234;
        float x = c.px, y = c.py;
        view->handleTouchesBegin(1, &id, &x, &y);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].code, EventTouch::EventCode::BEGAN);
        ASSERT_EQ(received[0].ids, std::vector<int>{0});
        EXPECT_NEAR(received[0].points[0].x, c.designX, 1e-3f);
        EXPECT_NEAR(received[0].points[0].y, c.designY, 1e-3f);
        // Ending the touch frees slot 0. Slots are shared between views, so without this the next
        // case would find the same finger still down and get no begin event.
        end({id}, c.px, c.py);
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[1].code, EventTouch::EventCode::ENDED);
    }
}

TEST_F(TouchFixture, OneTouchObjectFollowsTheWholeGesture)
{
    view = PlainGLView::create(200, 100);
    view->setDesignResolutionSize(100, 50, ResolutionPolicy::EXACT_FIT); // scale 2

    // At scale 2 the pixel positions (20, 40), (30, 50) and (40, 60) become (10, 20), (15, 25) and
    // (20, 30). Halves of these numbers are exact in float, so the checks below can use plain
    // equality.
    begin({7}, 20, 40);
    move({7}, 30, 50);
    move({99}, 1, 1); // unknown identifier: no event
    ASSERT_EQ(view->getAllTouches().size(), 1u);
    // The object has to be fetched while the finger is down, since the list is empty once the
    // touch has ended.
    Touch* touch = view->getAllTouches()[0];
    touch->retain(); // kept past the end, as a listener that keeps it must
    end({7}, 40, 60);

    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].code, EventTouch::EventCode::MOVED);
    EXPECT_EQ(received[0].touches[0], touch);
    EXPECT_EQ(received[1].touches[0], touch);
    EXPECT_EQ(received[2].touches[0], touch);
    EXPECT_EQ(touch->getStartLocationInView(), Vec2(10, 20));
    // The end phase shifts the position of the move into the previous location and then stores its
    // own, while the start location keeps the value from the begin.
    EXPECT_EQ(touch->getPreviousLocationInView(), Vec2(15, 25));
    EXPECT_EQ(touch->getLocationInView(), Vec2(20, 30));
    // The slot released its reference; ours is the last.
    EXPECT_EQ(touch->getReferenceCount(), 1u);
    EXPECT_TRUE(view->getAllTouches().empty());
    // This balances the retain() above. It drops the last reference, so the touch must not be used
    // afterwards.
    touch->release();
}

TEST_F(TouchFixture, SixteenthFingerIsIgnoredForItsWholeGesture)
{
    view = PlainGLView::create(100, 100);
    view->setDesignResolutionSize(100, 100, ResolutionPolicy::EXACT_FIT);

    // Identifiers 100 to 114 take the slots 0 to 14 in order, so finger 105 is later found in slot
    // 5.
    std::vector<intptr_t> fingers;
    for (intptr_t i = 0; i < 15; ++i)
        fingers.push_back(100 + i);
    // Fifteen fingers in one call give one event that carries all of them, not fifteen events.
    begin(fingers);
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].ids.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(received[0].ids[size_t(i)], i);

    // The 16th finger: no slot, no event, in any phase.
    begin({200});
    move({200});
    EXPECT_EQ(received.size(), 1u);

    // A slot frees up; the ignored finger's later phases are still skipped.
    end({105});
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].ids, std::vector<int>{5});
    // Slot 5 is free by now, but only a begin takes a slot. A move or an end whose identifier
    // holds none is dropped.
    move({200});
    end({200});
    EXPECT_EQ(received.size(), 2u);

    // A repeated begin of a finger already down changes nothing.
    begin({101});
    EXPECT_EQ(received.size(), 2u);

    // A new finger takes the freed slot.
    begin({300});
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].ids, std::vector<int>{5});
}

TEST_F(TouchFixture, EndOfTwoFingersIsOneEventAndSlotsAreReusedLowestFirst)
{
    view = PlainGLView::create(100, 100);
    view->setDesignResolutionSize(100, 100, ResolutionPolicy::EXACT_FIT);
    // Fingers 1, 2 and 3 get the slots 0, 1 and 2. Ending 1 and 3 leaves finger 2 in slot 1, so a
    // finger that stays down keeps its number.
    begin({1, 2, 3});
    end({1, 3});
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].code, EventTouch::EventCode::ENDED);
    EXPECT_EQ(received[1].ids, (std::vector<int>{0, 2}));
    ASSERT_EQ(view->getAllTouches().size(), 1u);
    EXPECT_EQ(view->getAllTouches()[0]->getID(), 1);

    begin({4, 5});
    // Finger 4 takes slot 0, the lowest free one, and finger 5 skips the busy slot 1 and takes
    // slot 2.
    EXPECT_EQ(received[2].ids, (std::vector<int>{0, 2}));

    // Cancel takes the same path with its own code.
    std::vector<intptr_t> all = {2, 4, 5};
    std::vector<float> zeros(3, 0);
    // One array of zeros serves as both x and y, since positions don't matter for this check.
    view->handleTouchesCancel(3, all.data(), zeros.data(), zeros.data());
    EXPECT_EQ(received.back().code, EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(received.back().ids.size(), 3u);
    EXPECT_TRUE(view->getAllTouches().empty());
}

TEST_F(TouchFixture, NullOrEmptyArraysAreIgnored)
{
    view = PlainGLView::create(100, 100);
    intptr_t id = 1;
    float x = 0;
    // The calls cover a zero count, a negative count, missing identifiers and missing x values.
    view->handleTouchesBegin(0, &id, &x, &x);
    view->handleTouchesBegin(-3, &id, &x, &x);
    view->handleTouchesBegin(1, nullptr, &x, &x);
    view->handleTouchesEnd(1, &id, nullptr, &x);
    EXPECT_TRUE(received.empty());
    // No slot may have been taken either. A finger stored without an event would block its own
    // later begin.
    EXPECT_TRUE(view->getAllTouches().empty());
}

// ---- helpers ----

TEST(GLViewHelpers, NextPowerOfTwo)
{
    const struct {
        int x;
        // The results are unsigned because the largest, 2 to the power 31, does not fit an int.
        // Zero and negative input give 0, an exact power stays as it is, and anything between is
        // rounded up: 1025 gives 2048.
        unsigned int expected;
    } cases[] = {
        {0, 0}, {-5, 0}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048},
        {(1 << 30) + 1, 1u << 31}, {INT_MAX, 1u << 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextPowerOfTwo(c.x), c.expected) << c.x;
}

TEST(GLViewHelpers, ContextAttributesStartAt565Depth16AndAreReplaced)
{
    // The attributes are static, so this check of the defaults holds only if no earlier code has
    // replaced them. The copy is also what restores them at the end.
    GLContextAttrs initial = GLView::getGLContextAttrs();
    EXPECT_EQ(initial.redBits, 5);
    EXPECT_EQ(initial.greenBits, 6);
    EXPECT_EQ(initial.blueBits, 5);
    EXPECT_EQ(initial.alphaBits, 0);
    EXPECT_EQ(initial.depthBits, 16);
    EXPECT_EQ(initial.stencilBits, 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
    EXPECT_EQ(GLView::getGLContextAttrs().stencilBits, 8);
    GLView::setGLContextAttrs(initial);
}

} // namespace

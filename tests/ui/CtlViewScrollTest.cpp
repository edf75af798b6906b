// The layer-based scroll view on a running scene, touches injected through
// the host's input path and the director stepped frame by frame: drags and
// coasts against a float32 model of the view's rules
// (tests/fixtures/ui/extension/views/coast_model.py), the drag threshold in
// inches of the screen's DPI, pinches, the scissor box inside a clipping
// parent, and the delegate or a draw command dropping the view.

#include "ControlStage.h"

#include "2d/drawnodes/ClippingRectangleNode.h"
#include "2d/Layer.h"
#include "platform/Device.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "ui/extension/ScrollView.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using cc::Size;
using cc::Vec2;
using ViewScroll = cc::extension::ScrollView;
using cc::extension::ScrollViewDelegate;
using corvid::test::ControlStage;

namespace {

// Holds the stage shared by the tests below. The DPI is pinned because the drag threshold is
// measured in inches: at 163 it is 0.04375 * 163, about 7.13 points, whatever screen the machine
// has.
class ViewScrollStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::Device::setFallbackDPI(163);
        // A fatal failure here makes gtest skip the test body, so no test runs on a stage that did
        // not open. TearDown still runs after it.
        ASSERT_TRUE(stage.open());
    }
    void TearDown() override
    {
        stage.close();
        // The DPI is static state that outlives the fixture, and some tests raise it to 326, so it
        // is reset here rather than left for whichever test runs next.
        cc::Device::setFallbackDPI(0);
    }

    // A view at the scene's origin (scene points are its node points).
    ViewScroll* addView(Size view, Size inner, ViewScroll::Direction direction)
    {
        // The caller gets a borrowed pointer: create() hands out an autoreleased view and the
        // scene takes the lasting reference. After removeFromParent() the pointer must not be used
        // unless it was retained first.
        ViewScroll* v = ViewScroll::create(view, nullptr);
        v->setDirection(direction);
        v->setContentSize(inner);
        stage.scene->addChild(v);
        return v;
    }

    ControlStage stage;
};

// Writes a float so that equal text means equal value. Nine significant digits tell any two
// float32 values apart, and adding 0.0 turns -0 into 0, so a negative zero from the view cannot
// differ from a plain zero in the model.
std::string viewNum(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v) + 0.0);
    return buf;
}

// Counts the view's reports and can run a hook on a scroll. The view is handed a plain pointer to
// it, so a test either clears the delegate or lets the view die before the recorder goes out of
// scope.
class ViewRecorder : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ViewScroll* v) override
    {
        ++scrolls;
        // The hook may drop the last reference to v, so the count is taken first and nothing here
        // touches v afterwards.
        if (onScroll)
            onScroll(v);
    }
    void scrollViewDidZoom(ViewScroll*) override { ++zooms; }

    int scrolls = 0;
    int zooms = 0;
    std::function<void(ViewScroll*)> onScroll;
};

// A view that tells when it is destroyed.
class ViewProbe : public ViewScroll {
public:
    // Repeats by hand what create() does, since create() would build the base class. The result is
    // autoreleased: it lives until the pool drains unless something such as the scene retains it.
    static ViewProbe* make(bool* destroyed)
    {
        auto* v = new ViewProbe();
        v->initWithViewSize(Size(200, 200), nullptr);
        v->autorelease();
        // Must be set before the view can be released, because the destructor writes through this
        // pointer without a null check.
        v->_destroyed = destroyed;
        return v;
    }
    ~ViewProbe() override { *_destroyed = true; }

private:
    bool* _destroyed = nullptr;
};

// Takes its flag in the constructor, and the caller owns the reference that new gives: it has to
// call init() and later release(). The flag must outlive the layer.
class ViewContainerProbe : public cc::Layer {
public:
    explicit ViewContainerProbe(bool* destroyed) : _destroyed(destroyed) {}
    ~ViewContainerProbe() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

// A node whose draw queues a command that runs `action` in the flush.
class ViewDrawHook : public cc::Node {
public:
    void draw(cc::Renderer* renderer, const cc::Mat4&, uint32_t) override
    {
        // The command is a member and not a local because the renderer is given its address and
        // runs func later, in the flush, after draw() has returned.
        _command.init(_globalZOrder);
        _command.func = [this] {
            if (action)
                action();
        };
        renderer->addCommand(&_command);
    }
    std::function<void()> action;

private:
    cc::CustomCommand _command;
};

} // namespace

TEST_F(ViewScrollStage, NewViewDefaultsAndOffsetRange)
{
    // This view never joins the scene, so the checks on it need no frames: each setter has to take
    // effect at once.
    ViewScroll* v = ViewScroll::create();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getViewSize().width, 200);
    EXPECT_EQ(v->getViewSize().height, 200);
    auto* container = dynamic_cast<cc::Layer*>(v->getContainer());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getParent(), v);
    EXPECT_EQ(container->getPosition(), Vec2(0, 0));
    EXPECT_EQ(container->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FALSE(container->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(v->getDirection(), ViewScroll::Direction::BOTH);
    EXPECT_TRUE(v->isBounceable());
    EXPECT_TRUE(v->isClippingToBounds());
    EXPECT_TRUE(v->isTouchEnabled());

    // Zoom limits 1 and 1: a zoom is clamped but still reported.
    ViewRecorder recorder;
    v->setDelegate(&recorder);
    v->setZoomScale(2);
    EXPECT_EQ(v->getZoomScale(), 1);
    EXPECT_EQ(recorder.zooms, 1);
    EXPECT_EQ(recorder.scrolls, 1);
    // The tween key is not looked at.
    v->setMaxScale(2);
    v->updateTweenAction(1.5f, "other");
    EXPECT_EQ(v->getZoomScale(), 1.5f);
    // Back to scale 1, the scale for which the offset range below is worked out.
    v->setZoomScale(1);

    v->setViewSize(Size(250, 300));
    v->setContentSize(Size(400, 900));
    EXPECT_EQ(v->getContentSize().height, 900);
    // The minimum is view size less content size: 250 - 400 = -150 across and 300 - 900 = -600 up.
    // The maximum is the origin.
    EXPECT_EQ(v->minContainerOffset(), Vec2(-150, -600));
    EXPECT_EQ(v->maxContainerOffset(), Vec2(0, 0));

    // While bouncing is allowed, an offset beyond the maximum is taken as given. Once it is off,
    // the same call is clamped to 0, and (-1000, -1000) to the minimum.
    v->setContentOffset(Vec2(0, 100));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 100));
    v->setBounceable(false);
    v->setContentOffset(Vec2(0, 100));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 0));
    v->setContentOffset(Vec2(-1000, -1000));
    EXPECT_EQ(v->getContentOffset(), Vec2(-150, -600));
    // Content smaller than the view: the positive minimum wins.
    v->setContentSize(Size(100, 100));
    // The minimum is now 250 - 100 = 150 and 300 - 100 = 200, above the maximum of 0, so the range
    // is upside down and the clamp has to settle on one end.
    v->setContentOffset(Vec2(-20, -20));
    EXPECT_EQ(v->getContentOffset(), Vec2(150, 200));

    // Children other than the container go into the container.
    cc::Node* child = cc::Node::create();
    v->addChild(child, 3, 7);
    EXPECT_EQ(child->getParent(), v->getContainer());
    // The recorder is a local, while the autoreleased view can outlast this function, so the
    // pointer to it is taken back.
    v->setDelegate(nullptr);
}

TEST_F(ViewScrollStage, DragThresholdFollowsTheScreenDpi)
{
    struct Case {
        int dpi;
        float step;
        bool moved;
    };
    // 0.04375 inch: about 7.13 points at 163 DPI, 14.26 at 326.
    const Case cases[] = {{163, 7.1f, false}, {163, 7.2f, true}, {326, 14.2f, false}, {326, 14.3f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " " + std::to_string(c.step));
        // Overrides the fixture's DPI before the press, so that the whole gesture is judged by one
        // threshold.
        cc::Device::setFallbackDPI(c.dpi);
        ViewScroll* v = addView(Size(200, 200), Size(200, 1000), ViewScroll::Direction::VERTICAL);
        // The range here is 200 - 1000 = -800 to 0. Starting from the middle keeps a 20-point drag
        // clear of both ends, so neither clamping nor edge damping can colour the result.
        v->setContentOffset(Vec2(0, -400));
        stage.down(100, 100);
        stage.move(100, 100 + c.step);
        EXPECT_EQ(v->isTouchMoved(), c.moved);
        // The step that passes the threshold moves nothing.
        EXPECT_EQ(v->getContentOffset(), Vec2(0, -400));
        // A second step of 20 points, more than either threshold. If the first step already
        // passed, this one scrolls fully, -400 + 20 = -380. If not, this is the step that passes,
        // and it is swallowed in turn, leaving -400.
        stage.move(100, 120 + c.step);
        EXPECT_EQ(v->getContentOffset().y, c.moved ? -380.0f : -400.0f);
        stage.up(100, 120 + c.step);
        v->removeFromParent();
        stage.frame();
    }
}

// Expands each scenario into single operations, plays them on a live view and notes the offset
// after each one. The same expanded script then goes to the model, and the two transcripts are
// compared line by line as text.
TEST_F(ViewScrollStage, DragsAndCoastsAsTheModel)
{
    struct Scenario {
        const char* name;
        const char* script;
    };
    // Operations as coast_model.py reads them; "drag DX DY N" stands for N
    // moves by (DX, DY), "frames N" for N frames.
    const Scenario scenarios[] = {
        {"coast inside the range",
         "view 200 200;inner 200 1000;dir 1;bounce 1;dpi 163;offset 0 -400;"
         "down 100 60;drag 0 12 6;up 100 132;frames 70"},
        {"flick past the top: damped drag, coast to the inset, spring back",
         "view 200 200;inner 200 1000;dir 1;bounce 1;dpi 163;offset 0 -30;"
         "down 100 40;drag 0 15 8;up 100 160;frames 40"},
        {"both ways, diagonal flick past a corner",
         "view 200 200;inner 600 600;dir 2;bounce 1;dpi 163;offset -200 -200;"
         "down 150 150;drag -9 -7 7;up 87 101;frames 80"},
        {"not bounceable, horizontal, clamped drag",
         "view 200 200;inner 700 200;dir 0;bounce 0;dpi 163;offset -100 0;"
         "down 100 100;drag 11 0 14;up 254 100;frames 20"},
    };

    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ViewScroll* v = nullptr;
        float x = 0, y = 0;
        std::string script, got;
        // Call this after the operation has run, since it reads the offset as it is then. Before
        // "inner" there is no view yet, and the offset is written as 0 0.
        auto record = [&](const std::string& line) {
            const Vec2 p = v ? v->getContentOffset() : Vec2();
            script += line + "\n";
            got += line + " @ " + viewNum(p.x) + " " + viewNum(p.y) + "\n";
        };
        Size viewSize, inner;
        std::istringstream in(s.script);
        for (std::string line; std::getline(in, line, ';');) {
            std::istringstream words(line);
            std::string op;
            words >> op;
            std::vector<float> a;
            // Reads numbers until the stream runs out, so an operation gets as many arguments as
            // its text holds. The branches below index into them without checking the count.
            for (float f; words >> f;)
                a.push_back(f);
            if (op == "view") {
                // Only remembered here. The view is created at "inner", so a script must give
                // "view" and then "inner" before "dir", "bounce", "offset" or any touch.
                viewSize = Size(a[0], a[1]);
            } else if (op == "inner") {
                inner = Size(a[0], a[1]);
                v = ViewScroll::create(viewSize, nullptr);
                v->setContentSize(inner);
                stage.scene->addChild(v);
            } else if (op == "dir") {
                v->setDirection(ViewScroll::Direction(int(a[0])));
            } else if (op == "bounce") {
                v->setBounceable(a[0] != 0);
            } else if (op == "dpi") {
                cc::Device::setFallbackDPI(int(a[0]));
            } else if (op == "offset") {
                v->setContentOffset(Vec2(a[0], a[1]));
            } else if (op == "down") {
                // Keeps the finger's position, because "drag" is relative to it. "up" is absolute,
                // so a script has to state where its drag ended: 60 + 6 * 12 = 132 in the first
                // one.
                x = a[0], y = a[1];
                stage.down(x, y);
            } else if (op == "up") {
                stage.up(a[0], a[1]);
            } else if (op == "drag") {
                // Every move is followed by a frame and both are recorded, so a drag of 6 becomes
                // 12 lines. The continue below skips recording the "drag" line itself, which is
                // shorthand of this test and not an operation of the model.
                for (int i = 0; i < int(a[2]); ++i) {
                    x += a[0], y += a[1];
                    stage.move(x, y);
                    record("move " + viewNum(x) + " " + viewNum(y));
                    stage.frame();
                    record("frame");
                }
                continue;
            } else if (op == "frames") {
                for (int i = 0; i < int(a[0]); ++i) {
                    stage.frame();
                    record("frame");
                }
                continue;
            }
            record(line);
        }
        // The spring back ends within 0.15 s.
        for (int i = 0; i < 20; ++i)
            stage.frame();
        const Vec2 rest = v->getContentOffset();
        // Goes into the transcript but not into the script, as it is an observation and not an
        // operation. It gives the model's final resting place something to be compared with.
        got += "rest " + viewNum(rest.x) + " " + viewNum(rest.y) + "\n";

        corvid::test::TempDir dir;
        corvid::test::writeFile(dir.file("script"), script);
        const std::string out = dir.file("model");
        // Fatal, because without the model's output there is nothing to compare with.
        ASSERT_EQ(corvid::test::run("/usr/bin/python3 " +
                                    corvid::test::fixture("ui/extension/views/coast_model.py") + " " +
                                    dir.file("script") + " > " + out),
                  0);
        // Lines the model leaves to the spring-back animation ("~") are not
        // compared; where it ends is.
        std::istringstream want(corvid::test::readFile(out)), have(got);
        std::string w, h;
        int lineNo = 0, compared = 0;
        while (std::getline(want, w)) {
            ++lineNo;
            // One recorded line is read for each model line, before the skip below, so the two
            // stay in step even across lines that are not compared.
            ASSERT_TRUE(std::getline(have, h)) << "line " << lineNo << " missing: " << w;
            if (w.size() >= 2 && w.compare(w.size() - 2, 2, " ~") == 0)
                continue;
            // Not fatal, so a run shows every line that differs and where the drift began.
            EXPECT_EQ(h, w) << "line " << lineNo;
            ++compared;
        }
        // Guards against a pass that compared next to nothing, for instance if the model printed
        // no lines or marked nearly all with "~". Even the shortest scenario yields 57 lines: 7 of
        // setup, 28 for the drag, the lift, 20 frames and the rest.
        EXPECT_GT(compared, 20);
        v->removeFromParent();
        stage.frame();
    }
}

TEST_F(ViewScrollStage, KeepsItsContainerThroughRemoveAllChildren)
{
    bool destroyed = false;
    // The reference from new is given up once the view has the container. From then on the flag
    // shows exactly when the view's side lets go of it.
    auto* container = new ViewContainerProbe(&destroyed);
    container->init();
    ViewScroll* v = ViewScroll::create(Size(100, 100), container);
    container->release();
    v->setContentSize(Size(100, 400));
    stage.scene->addChild(v);

    // The container is itself a child of the view, so this call reaches it too. It has to survive
    // through the view's own hold, or getContainer() would dangle.
    v->removeAllChildren();
    stage.frame();
    // Fatal, since the lines below use the container pointer and must not run if it is gone.
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(v->getContainer(), container);
    v->setContentOffset(Vec2(0, -50));
    EXPECT_EQ(container->getPosition(), Vec2(0, -50));

    // Put back as the container, then replaced: only now it goes.
    v->setContainer(container);
    EXPECT_EQ(container->getParent(), v);
    v->setContainer(cc::Layer::create());
    // A frame passes before the flag is read, so a reference waiting in the autorelease pool does
    // not count as the view still holding on.
    stage.frame();
    EXPECT_TRUE(destroyed);
}

TEST_F(ViewScrollStage, EndedTouchesAreDroppedWhenHiddenOrGone)
{
    // Both cases lift the finger while the view cannot receive it, then bring the view back. A
    // touch still remembered at that point would never be ended by anyone.
    for (const bool leaveScene : {false, true}) {
        SCOPED_TRACE(leaveScene ? "left the scene mid-drag" : "hidden mid-drag");
        ViewScroll* v = addView(Size(200, 200), Size(200, 1000), ViewScroll::Direction::VERTICAL);
        stage.down(100, 100);
        // The first move passes the threshold and the second scrolls, so the view is truly
        // mid-drag when it is interrupted.
        stage.move(100, 120);
        stage.move(100, 130);
        ASSERT_TRUE(v->isTouchMoved());
        if (leaveScene) {
            // The scene's reference is the lasting one, so the view needs another to survive the
            // removal. It is given back after the view has been added again.
            v->retain();
            // Removed without cleanup, so dropping the touch cannot be credited to the cleanup
            // pass and must come from leaving the scene.
            v->removeFromParentAndCleanup(false);
            stage.up(100, 130);
            stage.scene->addChild(v);
            v->release();
        } else {
            v->setVisible(false);
            stage.up(100, 130);
            v->setVisible(true);
        }
        stage.frame();
        EXPECT_FALSE(v->isDragging());
        stage.down(100, 100);
        EXPECT_TRUE(v->isDragging());
        // A leftover touch would make this two, and the view would take a single finger for a
        // pinch.
        EXPECT_EQ(v->getTouches().size(), 1u);
        stage.cancel(100, 100);
        EXPECT_TRUE(v->getTouches().empty());
        v->removeFromParent();
    }
}

TEST_F(ViewScrollStage, PinchZoomsAndDegenerateZoomsChangeNothing)
{
    ViewScroll* v = addView(Size(200, 200), Size(400, 400), ViewScroll::Direction::BOTH);
    // The limits start at 1 and 1, which would clamp the pinch away. These leave room for the 1.5
    // expected below.
    v->setMinScale(0.5f);
    v->setMaxScale(2.0f);
    const float h = ControlStage::kH;

    // Fingers 40 apart moved to 60 apart: 1.5 times.
    stage.input->touchesBegan({{1, 80, h - 100}});
    stage.input->touchesBegan({{2, 120, h - 100}});
    // Finger 1 stays put and only finger 2 moves, from 120 to 140. The scale is the new distance
    // over the old, 60 / 40.
    stage.input->touchesMoved({{2, 140, h - 100}});
    EXPECT_FLOAT_EQ(v->getZoomScale(), 1.5f);
    stage.input->touchesEnded({{1, 80, h - 100}, {2, 140, h - 100}});
    // Zooming can shift the offset too, so the reference offset is taken only after the scale is
    // back at 1.
    v->setZoomScale(1);
    const Vec2 before = v->getContentOffset();

    // Both fingers down on one point: no pinch length to scale by.
    stage.input->touchesBegan({{1, 100, h - 100}});
    stage.input->touchesBegan({{2, 100, h - 100}});
    // The fingers end 50 apart after starting 0 apart, so the ratio would be 50 / 0. The view has
    // to ignore the move and keep both scale and offset.
    stage.input->touchesMoved({{2, 150, h - 100}});
    EXPECT_EQ(v->getZoomScale(), 1);
    EXPECT_EQ(v->getContentOffset(), before);
    stage.input->touchesEnded({{1, 100, h - 100}, {2, 150, h - 100}});

    // NaN compares false with both limits, so a clamp built on comparisons alone can let it
    // through. The infinities would be clamped to a limit, yet they too must change nothing.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        v->setZoomScale(bad);
        // The same value is tried by all three ways in: set at once, animated, and delivered as an
        // animation step. The frames that follow give any animation it started a chance to do
        // harm.
        v->setZoomScaleInDuration(bad, 0.1f);
        v->updateTweenAction(bad, "zoomScale");
        for (int i = 0; i < 10; ++i)
            stage.frame();
        EXPECT_EQ(v->getZoomScale(), 1);
        EXPECT_EQ(v->getContentOffset(), before);
    }
}

TEST_F(ViewScrollStage, ScissorBoxIsCutByTheParentBox)
{
    // A clipping parent over (0, 0, 100, 100); inside it the view, whose red
    // container reaches into the parent's box, then a green square drawn
    // after the view inside the parent's box but outside the view.
    struct Case {
        const char* name;
        Vec2 viewPos;
        Vec2 offset;
    };
    const Case cases[] = {
        {"boxes meet", Vec2(50, 50), Vec2(-100, -100)},
        {"boxes apart", Vec2(200, 20), Vec2(-250, -50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* clip = cc::ClippingRectangleNode::create(cc::Rect(0, 0, 100, 100));
        stage.scene->addChild(clip);
        ViewScroll* v = ViewScroll::create(Size(100, 100), nullptr);
        v->setPosition(c.viewPos);
        auto* red = cc::LayerColor::create(cc::Color4B(255, 0, 0, 255), 400, 400);
        v->addChild(red);
        // The container's corner lands at (-50, -50) in the first case and (-50, -30) in the
        // second, so the red square covers the parent's whole box in both. Whatever red is missing
        // there was cut by a scissor box, not by the square's shape.
        v->setContentOffset(c.offset);
        clip->addChild(v);
        auto* green = cc::LayerColor::create(cc::Color4B(0, 255, 0, 255), 20, 20);
        green->setPosition(Vec2(10, 10));
        clip->addChild(green);

        const std::string pic = stage.picture();
        // Takes scene coordinates with y up. The picture's rows run from the top, so scene y 0 is
        // row kH - 1.
        auto at = [&](int x, int y) { return corvid::test::stagePixel(pic, x, ControlStage::kH - 1 - y); };
        // The parent's box is back for what is drawn after the view.
        EXPECT_EQ(at(15, 15), 0x00ff00ffu);
        int redInside = 0, redOutside = 0;
        for (int y = 0; y < ControlStage::kH; ++y) {
            for (int x = 0; x < ControlStage::kW; ++x) {
                if (at(x, y) != 0xff0000ffu)
                    continue;
                // The overlap of parent (0 to 100) and view (50 to 150), upper edge excluded: 50
                // pixels a side. With the boxes apart there is no overlap, so red found anywhere
                // counts as outside.
                const bool inBoth = x >= 50 && x < 100 && y >= 50 && y < 100;
                (c.viewPos.x == 50 && inBoth ? redInside : redOutside)++;
            }
        }
        EXPECT_EQ(redOutside, 0);
        // Both counts are needed: none outside shows that nothing leaks, and the full 2500 inside
        // shows that the box is not cut too small.
        EXPECT_EQ(redInside, c.viewPos.x == 50 ? 50 * 50 : 0);
        clip->removeFromParent();
        stage.frame();
    }
}

TEST_F(ViewScrollStage, ViewDroppedDuringItsOwnWorkLivesToTheEnd)
{
    // Each case drops the last reference to the view from inside its own
    // work (a report of the coast, of an animated offset, or a draw
    // command run in the flush); the view must still be alive right after.
    enum Kind { kCoast, kAnimated, kDraw };
    for (const Kind kind : {kCoast, kAnimated, kDraw}) {
        SCOPED_TRACE(kind == kCoast ? "coast" : kind == kAnimated ? "animated offset" : "draw command");
        bool destroyed = false;
        bool aliveAfterDrop = false;
        bool dropped = false;
        ViewProbe* v = ViewProbe::make(&destroyed);
        v->setDirection(ViewScroll::Direction::VERTICAL);
        v->setContentSize(Size(200, 1000));
        v->setContentOffset(Vec2(0, -400));
        stage.scene->addChild(v);
        // Only the scene holds the view from here on.
        stage.frame();
        ViewRecorder recorder;
        auto drop = [&] {
            if (dropped)
                return;
            // Set before the removal, so a report sent during the removal cannot drop the view
            // twice.
            dropped = true;
            v->removeFromParent();
            // Reads the flag and not the view, which may already be gone if it failed to hold
            // itself.
            aliveAfterDrop = !destroyed;
        };
        ViewDrawHook* hook = nullptr;
        if (kind == kDraw) {
            hook = new ViewDrawHook();
            hook->init();
            hook->autorelease();
            hook->action = drop;
            v->addChild(hook);
            // The view's addChild puts the hook into the container, which sits at -400, so y 410
            // shows at 10 inside the view and the hook is not scrolled out of sight.
            hook->setPosition(Vec2(10, 410));
        } else {
            // Reports made while a finger is down are ignored. An animated offset has no finger,
            // so its first report drops the view.
            recorder.onScroll = [&](ViewScroll* view) {
                if (!view->isDragging())
                    drop();
            };
            v->setDelegate(&recorder);
        }

        if (kind == kCoast) {
            stage.down(100, 60);
            for (int i = 1; i <= 5; ++i)
                stage.move(100, 60 + 15 * i);
            // Swapped in just before the lift, so the five moves scroll undisturbed and the next
            // report, from the coast, is the one that drops the view.
            recorder.onScroll = [&](ViewScroll*) { drop(); };
            stage.up(100, 135);
        } else if (kind == kAnimated) {
            v->setContentOffsetInDuration(Vec2(0, -200), 0.2f);
        }
        // Stops as soon as the drop has happened. Past this loop v may dangle, so only the flags
        // are read.
        for (int i = 0; i < 5 && !dropped; ++i)
            stage.frame();
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(aliveAfterDrop);
        stage.frame();
        // The view may stay alive through its own work but must not leak: one more frame and it
        // has to be gone.
        EXPECT_TRUE(destroyed);
    }
}

// The scroll view on a running scene, with touches injected through the
// host's input path and the director stepped frame by frame: drags, flicks,
// bounce-backs and the scroll-to and jump-to forms against a float32 model of
// the scroll view's rules (tests/fixtures/ui/scroll_model.py), a child
// button's highlight under a moving finger, handlers that remove the view,
// the child API on the inner container, cloning, and the clipped picture.

#include "ControlStage.h"

#include "ui/Button.h"
#include "ui/ScrollView.h"

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using cc::Size;
using cc::Vec2;
using cc::ui::Button;
using cc::ui::Layout;
using cc::ui::ScrollView;
using cc::ui::Widget;
using corvid::test::ControlStage;

namespace {

// Scroll steps of probes under way: a static, so that it stays readable
// after the probe is gone.
int scrollProbeStepDepth = 0;

// Records each per-frame delta and whether the view was destroyed, and
// whether that happened while one of its scroll steps was still running,
// that is before the outer entry point (touch, update) let go of it.
class ScrollProbe : public ScrollView {
public:
    static ScrollProbe* make()
    {
        auto* view = new ScrollProbe();
        view->init();
        view->autorelease();
        return view;
    }
    ~ScrollProbe() override
    {
        if (destroyed)
            *destroyed = true;
        if (destroyedMidStep && scrollProbeStepDepth > 0)
            *destroyedMidStep = true;
    }
    void update(float dt) override
    {
        deltas.push_back(dt);
        ScrollView::update(dt);
    }

    std::vector<float> deltas;
    bool* destroyed = nullptr;
    bool* destroyedMidStep = nullptr;

protected:
    bool scrollContentBy(float dx, float dy) override
    {
        ++scrollProbeStepDepth;
        const bool moved = ScrollView::scrollContentBy(dx, dy);
        --scrollProbeStepDepth;
        return moved;
    }
};

std::string scrollNumber(float v)
{
    char buf[32];
    // Signed zeros print alike: a node keeps its old zero when given the
    // other one.
    std::snprintf(buf, sizeof buf, "%.9g", double(v) + 0.0);
    return buf;
}

// Runs a scenario on a real view and keeps, for the model, each primitive
// operation in the form scroll_model.py reads and, beside it, what the view
// did: the events reported and where the inner container ended.
//   origin X Y, size W H, dir N, bounce B, inertia B, inner W H,
//   down X Y, move X Y, up X Y, scroll KIND TIME ATT [P [P2]], jump KIND [P [P2]]
// as in the model, and two shorthands:
//   frames N          N frames, each recorded with the delta the view got
//   drag DX DY N      N moves of (DX, DY) from the last touch point, a
//                     frame after each
class ScrollScenario {
public:
    ScrollScenario(ControlStage& stage, ScrollProbe* view) : _stage(stage), _view(view)
    {
        view->addEventListener([this](cc::Ref*, ScrollView::EventType e) { _events.push_back(int(e)); });
    }

    void run(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line, ';'))
            step(line);
    }

    const std::string& script() const { return _script; }
    const std::string& log() const { return _log; }

private:
    void step(const std::string& line)
    {
        std::istringstream in(line);
        std::string op;
        if (!(in >> op))
            return;
        std::vector<std::string> args;
        for (std::string a; in >> a;)
            args.push_back(a);
        auto num = [&](size_t i) { return std::stof(args.at(i)); };
        std::string recorded = op;
        for (const std::string& a : args)
            recorded += " " + a;

        if (op == "frames") {
            for (int i = 0; i < std::stoi(args.at(0)); ++i)
                frame();
            return;
        }
        if (op == "drag") {
            for (int i = 0; i < std::stoi(args.at(2)); ++i) {
                _x += num(0);
                _y += num(1);
                _stage.move(_x, _y);
                record("move " + scrollNumber(_x) + " " + scrollNumber(_y));
                frame();
            }
            return;
        }
        if (op == "origin") {
            _view->setPosition(Vec2(num(0), num(1)));
        } else if (op == "size") {
            _view->setContentSize(Size(num(0), num(1)));
        } else if (op == "dir") {
            _view->setDirection(ScrollView::Direction(std::stoi(args.at(0))));
        } else if (op == "bounce") {
            _view->setBounceEnabled(args.at(0) == "1");
        } else if (op == "inertia") {
            _view->setInertiaScrollEnabled(args.at(0) == "1");
        } else if (op == "inner") {
            _view->setInnerContainerSize(Size(num(0), num(1)));
        } else if (op == "down" || op == "move" || op == "up") {
            _x = num(0);
            _y = num(1);
            if (op == "down")
                _stage.down(_x, _y);
            else if (op == "move")
                _stage.move(_x, _y);
            else
                _stage.up(_x, _y);
        } else if (op == "scroll") {
            scrollTo(args.at(0), num(1), args.at(2) == "1", args.size() > 3 ? num(3) : 0.0f,
                     args.size() > 4 ? num(4) : 0.0f);
        } else if (op == "jump") {
            jumpTo(args.at(0), args.size() > 1 ? num(1) : 0.0f, args.size() > 2 ? num(2) : 0.0f);
        } else {
            ADD_FAILURE() << "unknown operation " << line;
            return;
        }
        record(recorded);
    }

    void scrollTo(const std::string& kind, float t, bool a, float p, float p2)
    {
        ScrollView* v = _view;
        const std::map<std::string, std::function<void()>> forms = {
            {"bottom", [&] { v->scrollToBottom(t, a); }},
            {"top", [&] { v->scrollToTop(t, a); }},
            {"left", [&] { v->scrollToLeft(t, a); }},
            {"right", [&] { v->scrollToRight(t, a); }},
            {"topleft", [&] { v->scrollToTopLeft(t, a); }},
            {"topright", [&] { v->scrollToTopRight(t, a); }},
            {"bottomleft", [&] { v->scrollToBottomLeft(t, a); }},
            {"bottomright", [&] { v->scrollToBottomRight(t, a); }},
            {"pv", [&] { v->scrollToPercentVertical(p, t, a); }},
            {"ph", [&] { v->scrollToPercentHorizontal(p, t, a); }},
            {"pboth", [&] { v->scrollToPercentBothDirection(Vec2(p, p2), t, a); }},
        };
        forms.at(kind)();
    }

    void jumpTo(const std::string& kind, float p, float p2)
    {
        ScrollView* v = _view;
        const std::map<std::string, std::function<void()>> forms = {
            {"bottom", [&] { v->jumpToBottom(); }},
            {"top", [&] { v->jumpToTop(); }},
            {"left", [&] { v->jumpToLeft(); }},
            {"right", [&] { v->jumpToRight(); }},
            {"topleft", [&] { v->jumpToTopLeft(); }},
            {"topright", [&] { v->jumpToTopRight(); }},
            {"bottomleft", [&] { v->jumpToBottomLeft(); }},
            {"bottomright", [&] { v->jumpToBottomRight(); }},
            {"pv", [&] { v->jumpToPercentVertical(p); }},
            {"ph", [&] { v->jumpToPercentHorizontal(p); }},
            {"pboth", [&] { v->jumpToPercentBothDirection(Vec2(p, p2)); }},
        };
        forms.at(kind)();
    }

    void frame()
    {
        _view->deltas.clear();
        _stage.frame();
        ASSERT_EQ(_view->deltas.size(), 1u) << "one update a frame";
        record("frame " + scrollNumber(_view->deltas[0]));
    }

    void record(const std::string& op)
    {
        _script += op + "\n";
        _log += op + " :";
        for (int e : _events)
            _log += " e" + std::to_string(e);
        const Vec2& p = _view->getInnerContainer()->getPosition();
        _log += " @ " + scrollNumber(p.x) + " " + scrollNumber(p.y) + "\n";
        _events.clear();
    }

    ControlStage& _stage;
    ScrollProbe* _view;
    std::vector<int> _events;
    std::string _script;
    std::string _log;
    float _x = 0.0f;
    float _y = 0.0f;
};

// The model's log for a script.
std::string scrollModel(const std::string& script)
{
    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("script"), script);
    const std::string out = dir.file("model");
    EXPECT_EQ(corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("ui/scroll_model.py") + " " +
                                dir.file("script") + " > " + out),
              0);
    return corvid::test::readFile(out);
}

class ScrollViewStageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.open()); }
    void TearDown() override { stage.close(); }

    // A probe in the scene.
    ScrollProbe* addView()
    {
        ScrollProbe* view = ScrollProbe::make();
        stage.scene->addChild(view);
        return view;
    }

    ControlStage stage;
};

struct ScrollCase {
    const char* name;
    const char* steps;
};

// Each case starts with a view of 200 x 150 at (40, 50); touches are in
// scene points.
const ScrollCase kScrollCases[] = {
    {"inner sizes: raised to the view, top edge kept, right edge kept when it fits",
     "size 100 200; inner 10 10; inner 100 250; inner 100 300; dir 2; inner 300 300; inner 250 300;"
     "dir 3; jump bottomright; inner 400 350; inner 300 300"},
    {"vertical drag and coast, bounce off: cut at the edges on every move, coasting stops at the top",
     "size 200 150; dir 1; bounce 0; inner 200 600;"
     "down 140 100; frames 1; drag 0 6 5; up 140 130; frames 70;"
     "down 140 200; frames 1; drag 0 -18 10; up 140 20; frames 10;"
     "down 140 100; drag 0 -5 1; drag 0 -2 2; up 140 91; frames 3"},
    {"vertical pull past the bottom with bounce: cut at a third, spring back in 0.2 s",
     "size 200 150; dir 1; bounce 1; inner 200 250;"
     "down 140 60; frames 1; drag 0 20 9; frames 3; up 140 240; frames 20;"
     "down 140 190; frames 1; drag 0 -25 4; up 140 90; frames 40"},
    {"a fast flick coasts at no more than 1000 points a second; a press without a frame does not coast",
     "size 200 150; dir 1; bounce 1; inner 200 2000;"
     "down 100 60; frames 1; drag 0 100 1; up 100 160; frames 70;"
     "down 100 160; move 100 120; up 100 120; frames 3"},
    {"horizontal: the left edge pulled in and sprung back, then a flick left against the right edge",
     "size 200 150; dir 2; bounce 1; inner 600 150;"
     "down 60 100; frames 1; drag 10 0 8; up 140 100; frames 20;"
     "down 230 100; frames 1; drag -25 0 6; up 80 100; frames 70"},
    {"both directions: a corner pulled in springs back diagonally, a diagonal flick coasts",
     "size 200 150; dir 3; bounce 1; inner 400 300;"
     "down 60 180; frames 1; drag 8 -6 6; up 108 144; frames 20;"
     "down 220 180; frames 1; drag -15 9 4; up 160 216; frames 70"},
    {"both directions without bounce: a flick stops at the first limit",
     "size 200 150; dir 3; bounce 0; inertia 1; inner 400 300;"
     "down 200 60; frames 1; drag -20 12 3; up 140 96; frames 70;"
     "inertia 0; down 200 60; frames 1; drag 10 -10 3; up 230 30; frames 3"},
    {"scroll-to forms, vertical: slowing, constant speed, percents, jumps, zero and negative times",
     "size 200 150; dir 1; bounce 0; inner 200 600;"
     "scroll bottom 1 1; frames 65; scroll top 0.5 0; frames 35; scroll pv 0.4 1 30; frames 30;"
     "scroll pv 0.3 0 70; frames 25; scroll ph 0.2 0 50; frames 3;"
     "jump pv 100; jump pv 0; jump topleft; scroll topleft 1 0; frames 2;"
     "scroll bottom 0 1; frames 2; scroll top -1 0; frames 2; jump bottom; jump top; jump right; jump left;"
     "jump pv 150; frames 1; jump pv -50; frames 1"},
    {"scroll-to forms, both directions with bounce: corners, percents, a destination past the range",
     "size 200 150; dir 3; bounce 1; inner 500 400;"
     "scroll bottomright 0.5 1; frames 35; scroll topleft 0.3 0; frames 20; scroll pboth 0.4 0 50 25; frames 30;"
     "jump bottomright; jump pboth 20 80; jump topright; jump bottomleft; jump topleft;"
     "scroll right 0 0; frames 2; scroll pv 0.3 0 150; frames 40; scroll ph 0.25 1 -20; frames 40;"
     "scroll left 0.2 0; frames 15; scroll topright 0.4 1; frames 30; scroll bottomleft 0.4 0; frames 30"},
    {"horizontal scroll-to and jump percents; corners ignored",
     "size 200 150; dir 2; bounce 0; inner 700 150;"
     "scroll right 0.6 1; frames 40; scroll ph 0.5 0 25; frames 35; scroll bottomright 1 0; frames 2;"
     "jump ph 100; jump ph 50; jump pboth 10 10; scroll left 0.1 0; frames 10; jump ph -30; jump ph 130"},
    {"direction none: steps report but nothing moves; a later direction takes effect",
     "size 200 150; dir 0; bounce 0; inner 200 400;"
     "down 100 100; frames 1; drag 0 10 3; up 100 130; frames 3;"
     "dir 1; down 100 100; frames 1; drag 0 10 3; up 100 130; frames 3"},
};

class ScrollViewModelTest : public ScrollViewStageTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollViewModelTest, PositionsAndEventsFollowTheModel)
{
    ScrollProbe* view = addView();
    ScrollScenario scenario(stage, view);
    scenario.run(std::string("origin 40 50;") + GetParam().steps);
    EXPECT_EQ(scenario.log(), scrollModel(scenario.script())) << GetParam().name;
}

// Cases are named by their place in the table (the default name prints the
// strings' addresses, which differ from run to run).
INSTANTIATE_TEST_SUITE_P(Scenarios, ScrollViewModelTest, ::testing::ValuesIn(kScrollCases),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// A 200 x 150 vertical view at (40, 50) over 200 x 600 content, showing its
// top, with an 80 x 40 button whose centre is at scene (140, 150).
class ScrollViewButtonTest : public ScrollViewStageTest {
protected:
    void SetUp() override
    {
        ScrollViewStageTest::SetUp();
        view = addView();
        view->setPosition(Vec2(40, 50));
        view->setContentSize(Size(200, 150));
        view->setInnerContainerSize(Size(200, 600));
        button = Button::create();
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(80, 40));
        button->setPosition(Vec2(100, 550)); // inner y -450: scene y 150
        view->addChild(button);
        button->addTouchEventListener([this](cc::Ref*, Widget::TouchEventType e) { buttonEvents.push_back(int(e)); });
        stage.frame();
    }

    ScrollProbe* view = nullptr;
    Button* button = nullptr;
    std::vector<int> buttonEvents;
};

TEST_F(ScrollViewButtonTest, ButtonKeepsItsHighlightWithinFivePoints)
{
    struct Move {
        float dx, dy;
        bool highlighted;
    };
    const Move moves[] = {{0, 5, true}, {3, 4, true}, {-5, 0, true}, {4, 4, false}, {0, 6, false}};
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << "move by " << m.dx << ", " << m.dy);
        view->jumpToTop();
        stage.down(140, 150);
        stage.frame();
        ASSERT_TRUE(button->isHighlighted());
        stage.move(140 + m.dx, 150 + m.dy);
        EXPECT_EQ(button->isHighlighted(), m.highlighted);
        // Past the offset the content follows only the last step.
        EXPECT_EQ(view->getInnerContainer()->getPosition().y, m.highlighted ? -450.0f : -450.0f + m.dy);
        stage.up(140 + m.dx, 150 + m.dy);
        stage.frame();
        EXPECT_FALSE(view->isPressed());
    }
}

TEST_F(ScrollViewButtonTest, DragFromTheButtonScrollsAndCancelsTheClick)
{
    stage.down(140, 150);
    stage.frame();
    for (int i = 1; i <= 4; ++i) {
        stage.move(140, 150 + 4.0f * i);
        stage.frame();
    }
    // 4 points keep the button; 8 takes the touch over and scrolls by the
    // last step only, 12 and 16 by theirs.
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(view->getInnerContainer()->getPosition().y, -438.0f);
    EXPECT_TRUE(view->isPressed());
    stage.up(140, 166);
    EXPECT_FALSE(view->isPressed());
    EXPECT_EQ(buttonEvents, (std::vector<int>{0, 1, 1, 1, 1, 3}));
    // The next touch on the view itself is the view's own again.
    stage.down(50, 80);
    const float y = view->getInnerContainer()->getPosition().y;
    stage.move(50, 90);
    EXPECT_EQ(view->getInnerContainer()->getPosition().y, y + 10.0f);
    stage.up(50, 90);
}

// Handlers that remove the view from its parent and drop it, at each kind of
// entry point: a touch step, a per-frame update, a scroll-to, a child's
// touch. The view must outlive the report and the entry point it is in
// (under AddressSanitizer a step on the freed view fails the run; a view
// gone before its scroll step returned fails here too).
TEST_F(ScrollViewStageTest, HandlersRemovingTheViewRunClean)
{
    struct Removal {
        const char* name;
        ScrollView::EventType on;
        std::function<void(ControlStage&, ScrollView*)> drive;
    };
    const Removal removals[] = {
        {"scroll step of a drag", ScrollView::EventType::SCROLL_STEP,
         [](ControlStage& s, ScrollView*) {
             s.down(100, 100);
             s.move(100, 110);
             s.up(100, 110);
         }},
        {"bounce-back arriving in an update", ScrollView::EventType::BOUNCED_BOTTOM,
         [](ControlStage& s, ScrollView*) {
             s.down(100, 60);
             s.frame();
             s.move(100, 160);
             s.frame();
             s.move(100, 250);
             s.frame();
             s.up(100, 250);
             for (int i = 0; i < 20; ++i)
                 s.frame();
         }},
        {"edge check of a zero-time scroll-to", ScrollView::EventType::REACHED_BOTTOM,
         [](ControlStage&, ScrollView* v) { v->scrollToPercentVertical(150, 0, false); }},
        {"coasting step in an update", ScrollView::EventType::SCROLL_STEP,
         [](ControlStage& s, ScrollView* v) {
             v->scrollToBottom(0.5f, true);
             s.frame();
             s.frame();
         }},
        {"a child's touch taken over", ScrollView::EventType::SCROLL_STEP,
         [](ControlStage& s, ScrollView*) {
             s.down(140, 150);
             s.move(140, 170);
             s.up(140, 170);
         }},
    };
    for (const Removal& r : removals) {
        SCOPED_TRACE(r.name);
        bool destroyed = false;
        bool destroyedMidStep = false;
        int reports = 0;
        {
            ScrollProbe* view = ScrollProbe::make();
            view->destroyed = &destroyed;
            view->destroyedMidStep = &destroyedMidStep;
            view->setPosition(Vec2(40, 50));
            view->setContentSize(Size(200, 150));
            view->setBounceEnabled(true);
            view->setInnerContainerSize(Size(200, 300));
            Button* child = Button::create();
            child->ignoreContentAdaptWithSize(false);
            child->setContentSize(Size(80, 40));
            child->setPosition(Vec2(100, 250));
            view->addChild(child);
            stage.scene->addChild(view);
            stage.frame();
            view->addEventListener([&reports, on = r.on](cc::Ref* sender, ScrollView::EventType e) {
                if (e != on)
                    return;
                ++reports;
                static_cast<ScrollView*>(sender)->removeFromParent();
            });
            // Only the scene held it; the autorelease pool is empty by now.
            ASSERT_EQ(view->getReferenceCount(), 1u);
            r.drive(stage, view);
        }
        EXPECT_GE(reports, 1);
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(destroyedMidStep);
        stage.frame();
    }
}

TEST_F(ScrollViewStageTest, ChildApiWorksOnTheInnerContainer)
{
    ScrollView* view = ScrollView::create();
    EXPECT_EQ(view->getDescription(), "ScrollView");
    EXPECT_NE(dynamic_cast<ScrollView*>(ScrollView::createInstance()), nullptr);
    Layout* inner = view->getInnerContainer();
    Widget* a = Widget::create();
    a->setTag(7);
    a->setLocalZOrder(3);
    Widget* b = Widget::create();
    view->addChild(a);
    view->addChild(b, 2, "b");
    EXPECT_EQ(a->getParent(), inner);
    EXPECT_EQ(a->getLocalZOrder(), 3);
    EXPECT_EQ(view->getChildrenCount(), 2);
    EXPECT_EQ(view->getChildByTag(7), a);
    EXPECT_EQ(view->getChildByName("b"), b);
    EXPECT_EQ(&view->getChildren(), &inner->getChildren());
    view->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_EQ(inner->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(view->getLayoutType(), Layout::Type::VERTICAL);
    view->removeChild(a);
    EXPECT_EQ(a->getParent(), nullptr);
    view->removeAllChildren();
    EXPECT_EQ(inner->getChildrenCount(), 0);
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_FALSE(inner->isTouchEnabled());
    EXPECT_TRUE(view->isTouchEnabled());
}

TEST_F(ScrollViewStageTest, CloneCopiesTheViewAndItsContent)
{
    ScrollView* model = ScrollView::create();
    model->setContentSize(Size(100, 80));
    model->setDirection(ScrollView::Direction::BOTH);
    model->setInnerContainerSize(Size(300, 240));
    model->setBounceEnabled(true);
    model->setInertiaScrollEnabled(false);
    model->setLayoutType(Layout::Type::VERTICAL);
    int called = 0;
    model->addEventListener([&called](cc::Ref*, ScrollView::EventType) { ++called; });
    Widget* child = Widget::create();
    child->setName("child");
    model->addChild(child);

    auto* copy = dynamic_cast<ScrollView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getInnerContainerSize().equals(Size(300, 240)));
    EXPECT_EQ(copy->getInnerContainer()->getPosition(), Vec2(0, -160));
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::VERTICAL);
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getChildren().at(0)->getName(), "child");
    EXPECT_EQ(copy->getChildren().at(0)->getParent(), copy->getInnerContainer());
    copy->setInnerContainerSize(Size(300, 300));
    EXPECT_GT(called, 0) << "the event callback was copied";
}

TEST_F(ScrollViewStageTest, LinearLayoutsLetTheInnerContainerMoveTheFocus)
{
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(100, 100));
    Widget* first = Widget::create();
    Widget* second = Widget::create();
    view->addChild(first);
    view->addChild(second);
    first->requestFocus();
    // Absolute: the widget behaviour keeps the focus where it is.
    EXPECT_EQ(view->findNextFocusedWidget(Widget::FocusDirection::DOWN, first), first);
    view->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_EQ(view->findNextFocusedWidget(Widget::FocusDirection::DOWN, first), second);
}

// The content moves under the clipped window: a red top half and blue bottom
// half of 600-point content in a 200 x 150 view at (40, 50).
TEST_F(ScrollViewStageTest, ContentIsDrawnScrolledAndClipped)
{
    ScrollView* view = ScrollView::create();
    view->setPosition(Vec2(40, 50));
    view->setContentSize(Size(200, 150));
    view->setInnerContainerSize(Size(200, 600));
    for (int i = 0; i < 2; ++i) {
        Layout* band = Layout::create();
        band->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        band->setBackGroundColor(i == 0 ? cc::Color3B(255, 0, 0) : cc::Color3B(0, 0, 255));
        band->setContentSize(Size(200, 300));
        band->setPosition(Vec2(0, i == 0 ? 300 : 0));
        view->addChild(band);
    }
    stage.scene->addChild(view);
    const uint32_t red = 0xff0000ff, blue = 0x0000ffff, black = 0x000000ff;
    // Scene (x, y) is picture (x, 255 - y).
    std::string top = stage.picture();
    EXPECT_EQ(corvid::test::stagePixel(top, 140, 255 - 120), red);
    EXPECT_EQ(corvid::test::stagePixel(top, 140, 255 - 210), black) << "clipped above the view";
    EXPECT_EQ(corvid::test::stagePixel(top, 140, 255 - 40), black) << "clipped below the view";
    view->jumpToPercentVertical(100);
    std::string bottom = stage.picture();
    EXPECT_EQ(corvid::test::stagePixel(bottom, 140, 255 - 120), blue);
    EXPECT_EQ(corvid::test::stagePixel(bottom, 250, 255 - 120), black) << "clipped right of the view";
    view->jumpToPercentVertical(50); // the bands meet at the view's middle, scene y 125
    std::string middle = stage.picture();
    EXPECT_EQ(corvid::test::stagePixel(middle, 140, 255 - 127), red);
    EXPECT_EQ(corvid::test::stagePixel(middle, 140, 255 - 123), blue);
}

} // namespace

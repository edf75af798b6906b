// Widget touch handling, with touches injected through the host's input path
// into a running scene: the logged callback types, clicks and the phases
// passed to the parent widget for a table of touch sequences, touches that
// are not claimed, and handlers that remove their widget while it is still
// handling the touch.

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "director/Director.h"
#include "platform/GLView.h"
#include "linux/GLViewImpl.h"
#include "linux/InputInjector.h"
#include "support/DirectorClockSupport.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using cc::Director;
using cc::Size;
using cc::Vec2;
using cc::ui::Widget;

namespace {

// Side of the square view in points. World points and view points share this scale, and play()
// uses it to turn y around.
constexpr float kTouchViewSize = 100;

// Logs the touch phases its descendants pass up.
class TouchLogParent : public Widget {
public:
    static TouchLogParent* create()
    {
        return cc::createWith<TouchLogParent>([](TouchLogParent* w) { return w->init(); });
    }
    void handleDescendantTouch(TouchEventType type, Widget* sender, cc::Touch* touch) override
    {
        // Logged before the callback and the base call, so a phase is recorded even if the
        // callback removes the sender. The base version then passes the phase on to the next
        // widget up.
        phases.push_back(int(type));
        if (onDescendant)
            onDescendant(type, sender);
        Widget::handleDescendantTouch(type, sender, touch);
    }
    std::vector<int> phases;
    // Optional, skipped when empty. It runs while the sender is still busy with the touch, which
    // lets a test change the tree at that moment.
    std::function<void(TouchEventType, Widget*)> onDescendant;
};

// Logs its release report and its destruction into a shared journal.
class TouchJournalWidget : public Widget {
public:
    // The journal must not be null and must outlive the widget, because the destructor writes to
    // it as well.
    static TouchJournalWidget* create(std::vector<std::string>* journal)
    {
        auto* w = cc::createWith<TouchJournalWidget>([](TouchJournalWidget* w) { return w->init(); });
        w->_journal = journal;
        return w;
    }
    ~TouchJournalWidget() override { _journal->push_back("destroyed"); }

protected:
    void reportTouchReleased() override
    {
        // Written before the base call, which runs the listeners. An entry made by a callback
        // therefore comes after "released".
        _journal->push_back("released");
        Widget::reportTouchReleased();
    }
    void reportTouchCancelled() override
    {
        _journal->push_back("cancelled");
        Widget::reportTouchCancelled();
    }

private:
    std::vector<std::string>* _journal = nullptr;
};

// Runs a real director and scene on a headless view, so an injected touch takes the same way as
// host input: injector, view, event dispatcher, widget. The callbacks set by addTarget() fill
// types and clicks, and play() fills highlights; a test that plays several cases must clear what
// it compares.
class WidgetTouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The touch slots are static and shared between tests, so they are reset both here and in
        // TearDown.
        cc::GLView::resetTouchSlots();
        view = cc::GLViewImpl::createHeadless("touch", cc::Rect(0, 0, kTouchViewSize, kTouchViewSize));
        ASSERT_NE(view, nullptr);
        Director* director = Director::getInstance();
        director->getEventDispatcher()->setEnabled(true);
        director->setClock(corvid::test::steppingClock());
        director->setOpenGLView(view);
        // The 2D projection maps world points one to one onto view points, which lets the tests
        // give touch positions as plain world coordinates.
        director->setProjection(Director::Projection::_2D);
        scene = cc::Scene::create();
        director->runWithScene(scene);
        // runWithScene() hands the scene over and the main loop makes it current. The assertion
        // below confirms that it is running before any touch is injected.
        director->mainLoop();
        director->mainLoop();
        ASSERT_EQ(director->getRunningScene(), scene);
        input = std::make_unique<cc::InputInjector>(view->getHostView());

        // The whole view: a parent widget at the origin, anchored at its
        // corner.
        parent = TouchLogParent::create();
        parent->ignoreContentAdaptWithSize(false);
        parent->setContentSize(Size(kTouchViewSize, kTouchViewSize));
        // With the default centre anchor, a widget at the origin would cover -50 to 50 instead of
        // 0 to 100.
        parent->setAnchorPoint(Vec2(0, 0));
        scene->addChild(parent);
    }
    void TearDown() override
    {
        // The injector was built on the view's host, so it goes first, before the director is
        // destroyed.
        input.reset();
        cc::GLView::resetTouchSlots();
        Director::destroyInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A touch-enabled 40 x 40 widget centred at world (50, 50) that logs
    // its touch types and clicks.
    Widget* addTarget(Widget* target = nullptr)
    {
        if (target == nullptr)
            target = Widget::create();
        target->ignoreContentAdaptWithSize(false);
        target->setContentSize(Size(40, 40));
        target->setPosition(Vec2(50, 50));
        target->setTouchEnabled(true);
        // The types are logged as numbers: 0 began, 1 moved, 2 ended, 3 cancelled.
        target->addTouchEventListener([this](cc::Ref*, Widget::TouchEventType type) { types.push_back(int(type)); });
        target->addClickEventListener([this](cc::Ref*) { ++clicks; });
        parent->addChild(target);
        return target;
    }

    // A listener behind every widget that claims what reaches it.
    void addBackstop()
    {
        auto* listener = cc::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](cc::Touch*, cc::Event*) {
            // Counts the touches that no widget swallowed. Returning true claims the touch for
            // this listener.
            ++backstopBegan;
            return true;
        };
        // Listeners with a positive fixed priority run after those bound to scene nodes, so the
        // widgets get each touch first.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    // Plays "d X Y", "m X Y", "u X Y" and "c X Y" steps (world points, y
    // upwards) for touch 1, recording the highlight after each step.
    void play(const std::string& steps, Widget* target)
    {
        std::istringstream in(steps);
        std::string op;
        float x = 0, y = 0;
        // Each step is a letter and two numbers, and the loop ends at the first incomplete one. A
        // letter other than d, m or u counts as a cancel.
        while (in >> op >> x >> y) {
            // The host counts y downwards, so a world point (70, 30) is sent as (70, 70).
            cc::InputInjector::Touches touches{{1, x, kTouchViewSize - y}};
            if (op == "d")
                input->touchesBegan(touches);
            else if (op == "m")
                input->touchesMoved(touches);
            else if (op == "u")
                input->touchesEnded(touches);
            else
                input->touchesCancelled(touches);
            highlights += target->isHighlighted() ? '1' : '0';
        }
    }

    cc::GLViewImpl* view = nullptr;
    cc::Scene* scene = nullptr;
    std::unique_ptr<cc::InputInjector> input;
    TouchLogParent* parent = nullptr;
    std::vector<int> types;
    int clicks = 0;
    int backstopBegan = 0;
    std::string highlights;
};

TEST_F(WidgetTouchTest, SequencesGiveTheirCallbackTypesClicksAndParentPhases)
{
    struct Case {
        const char* name;
        const char* steps;
        std::vector<int> types;
        int clicks;
        // Phases as the parent sees them, which can differ from the widget's own callback types.
        std::vector<int> parentPhases;
        const char* highlights;
    };
    // In the first case the target covers 30 to 70, so (90, 90) switches the highlight off and
    // (55, 55) switches it on again, which gives "10010" with the release. The highlight left by
    // the last move decides between click and cancel, not the release point: a release at (50, 50)
    // after moving to (10, 10) gives type 3. The parent still receives phase 2 for such a release,
    // and nothing for a touch cancelled by the host.
    const Case cases[] = {
        {"in, out, back in, up inside", "d 50 50 m 90 90 m 95 95 m 55 55 u 55 55", {0, 1, 1, 1, 2}, 1,
         {0, 1, 1, 1, 2}, "10010"},
        {"up outside is cancelled", "d 50 50 m 90 10 u 90 10", {0, 1, 3}, 0, {0, 1, 2}, "100"},
        {"up over the widget after moving out is cancelled", "d 50 50 m 10 10 u 50 50", {0, 1, 3}, 0, {0, 1, 2},
         "100"},
        {"up inside clicks", "d 31 69 u 69 31", {0, 2}, 1, {0, 2}, "10"},
        {"cancelled touch stays away from the parent", "d 50 50 m 60 60 c 60 60", {0, 1, 3}, 0, {0, 1}, "110"},
        {"down outside is not claimed", "d 20 50 m 50 50 u 50 50", {}, 0, {}, "000"},
        {"down on the edge is claimed", "d 70 30 u 70 30", {0, 2}, 1, {0, 2}, "10"},
    };
    Widget* target = addTarget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one target, so the logs are emptied before each sequence.
        types.clear();
        clicks = 0;
        parent->phases.clear();
        highlights.clear();
        play(c.steps, target);
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(parent->phases, c.parentPhases);
        EXPECT_EQ(highlights, c.highlights);
    }
    // World points, through the view's conversion from y downwards.
    EXPECT_LT((target->getTouchBeganPosition() - Vec2(70, 30)).length(), 1e-3f);
    EXPECT_LT((target->getTouchEndPosition() - Vec2(70, 30)).length(), 1e-3f);
}

TEST_F(WidgetTouchTest, TouchesAreNotClaimedUnderADisabledOrHiddenAncestor)
{
    struct Case {
        const char* name;
        // Applied after the tree is complete and before the touch is played.
        std::function<void(Widget* target, Widget* middle)> setUp;
        bool claimed;
    };
    const Case cases[] = {
        {"all enabled and visible", [](Widget*, Widget*) {}, true},
        {"ancestor widget disabled", [](Widget*, Widget* middle) { middle->setEnabled(false); }, false},
        {"widget itself disabled", [](Widget* target, Widget*) { target->setEnabled(false); }, false},
        {"ancestor hidden", [](Widget*, Widget* middle) { middle->setVisible(false); }, false},
        {"widget hidden", [](Widget* target, Widget*) { target->setVisible(false); }, false},
    };
    addBackstop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // parent -> middle (covering the view) -> target
        Widget* middle = Widget::create();
        middle->ignoreContentAdaptWithSize(false);
        middle->setContentSize(Size(kTouchViewSize, kTouchViewSize));
        middle->setAnchorPoint(Vec2(0, 0));
        parent->addChild(middle);
        Widget* target = Widget::create();
        target->ignoreContentAdaptWithSize(false);
        target->setContentSize(Size(40, 40));
        target->setPosition(Vec2(50, 50));
        target->setTouchEnabled(true);
        target->addTouchEventListener([this](cc::Ref*, Widget::TouchEventType type) { types.push_back(int(type)); });
        middle->addChild(target);
        // Changes the target or its ancestor, so the claim must depend on the whole chain above
        // the widget and not on its own state alone.
        c.setUp(target, middle);

        types.clear();
        backstopBegan = 0;
        play("d 50 50 u 50 50", target);
        EXPECT_EQ(types.empty(), !c.claimed);
        // A claimed touch is swallowed by the target and never reaches the backstop. An unclaimed
        // one falls through to it exactly once, which also proves that the touch was delivered.
        EXPECT_EQ(backstopBegan, c.claimed ? 0 : 1);
        // Disabling keeps the look: bright and without a highlight.
        EXPECT_TRUE(target->isBright());
        // Takes the target away together with its ancestor. Left in place, the widgets of one case
        // could claim the touch of the next.
        parent->removeChild(middle);
    }
}

TEST_F(WidgetTouchTest, EveryClippingLayoutAboveMustContainTheTouch)
{
    // outer: clipping layout over world 0..60; middle: plain widget;
    // inner: clipping layout over world 40..100; target: world 30..70.
    auto* outer = cc::ui::Layout::create();
    outer->setContentSize(Size(60, 60));
    outer->setClippingEnabled(true);
    parent->addChild(outer);
    // A plain widget between the two layouts, so the search for clipping ancestors has to continue
    // past one that does not clip.
    Widget* middle = Widget::create();
    middle->ignoreContentAdaptWithSize(false);
    middle->setContentSize(Size(100, 100));
    middle->setAnchorPoint(Vec2(0, 0));
    outer->addChild(middle);
    auto* inner = cc::ui::Layout::create();
    inner->setContentSize(Size(60, 60));
    inner->setPosition(Vec2(40, 40));
    inner->setClippingEnabled(true);
    middle->addChild(inner);
    Widget* target = Widget::create();
    target->ignoreContentAdaptWithSize(false);
    target->setContentSize(Size(40, 40));
    // Relative to the inner layout, whose corner is at world (40, 40), so the centre lies at world
    // (50, 50). The target sticks out of the inner layout on the left and at the bottom.
    target->setPosition(Vec2(10, 10));
    target->setTouchEnabled(true);
    target->addTouchEventListener([this](cc::Ref*, Widget::TouchEventType type) { types.push_back(int(type)); });
    inner->addChild(target);

    struct Case {
        const char* name;
        bool outerClips;
        float x, y;
        bool claimed;
    };
    // All the points lie inside the target's 30 to 70, so clipping alone decides. (35, 35) is in
    // the outer layout but below the inner one's start at 40. (65, 65) is in the inner layout but
    // beyond the outer one's end at 60, and is claimed once the outer layout stops clipping.
    const Case cases[] = {
        {"inside every clipping layout", true, 50, 50, true},
        {"outside the inner layout", true, 35, 35, false},
        {"outside the outer layout", true, 65, 65, false},
        {"outer layout not clipping", false, 65, 65, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, since the tree is built once and reused.
        outer->setClippingEnabled(c.outerClips);
        types.clear();
        std::ostringstream steps;
        steps << "d " << c.x << " " << c.y << " u " << c.x << " " << c.y;
        play(steps.str(), target);
        EXPECT_EQ(types, (c.claimed ? std::vector<int>{0, 2} : std::vector<int>{}));
    }
}

TEST_F(WidgetTouchTest, PropagationOffKeepsThePhasesFromTheParent)
{
    Widget* target = addTarget();
    // Cuts the way up to the parent and leaves the widget's own callbacks as they are.
    target->setPropagateTouchEvents(false);
    play("d 50 50 m 55 55 u 55 55", target);
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(parent->phases.empty());
}

TEST_F(WidgetTouchTest, PhasesClimbTheWholeWidgetChain)
{
    // parent -> middle (plain widget) -> target: the base passes phases on.
    Widget* middle = Widget::create();
    middle->ignoreContentAdaptWithSize(false);
    middle->setContentSize(Size(kTouchViewSize, kTouchViewSize));
    middle->setAnchorPoint(Vec2(0, 0));
    parent->addChild(middle);
    Widget* target = Widget::create();
    target->ignoreContentAdaptWithSize(false);
    target->setContentSize(Size(40, 40));
    target->setPosition(Vec2(50, 50));
    target->setTouchEnabled(true);
    middle->addChild(target);
    play("d 50 50 m 51 51 u 51 51", target);
    EXPECT_EQ(parent->phases, (std::vector<int>{0, 1, 2}));
}

TEST_F(WidgetTouchTest, SwallowingFollowsTheListener)
{
    Widget* target = addTarget();
    // Enabling touch created the listener, and a new listener swallows.
    EXPECT_TRUE(target->isSwallowTouches());
    addBackstop();
    // Changes the live listener, so the same touch now reaches both the target and the backstop.
    target->setSwallowTouches(false);
    play("d 50 50 u 50 50", target);
    EXPECT_EQ(types, (std::vector<int>{0, 2}));
    EXPECT_EQ(backstopBegan, 1);

    // Without a listener the setting is lost: a new listener swallows.
    target->setTouchEnabled(false);
    EXPECT_FALSE(target->isSwallowTouches());
    // There is no listener to take the value at this point, so the call has no effect on the one
    // created next.
    target->setSwallowTouches(false);
    target->setTouchEnabled(true);
    EXPECT_TRUE(target->isSwallowTouches());
}

// The parent takes its child out when the touch ends, before the child has
// finished with the touch: the child lives until its own steps are done.
TEST_F(WidgetTouchTest, AParentRemovingTheChildMidTouchLeavesItAliveToTheEnd)
{
    // Declared before the widget that writes to it, and it outlives that widget, which is
    // destroyed during play().
    std::vector<std::string> journal;
    addTarget(TouchJournalWidget::create(&journal));
    // The parent is told about the end of the touch before the child reports its release, so the
    // removal falls between the two.
    parent->onDescendant = [this, &journal](Widget::TouchEventType type, Widget* sender) {
        if (type == Widget::TouchEventType::ENDED) {
            journal.push_back("removed");
            parent->removeChild(sender);
        }
    };
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the parent holds the only reference
    play("d 50 50 u 50 50", parent); // the target is gone by the end
    // "released" after "removed" shows that the child went on with its steps once it was out of
    // the tree, and "destroyed" comes last. Both listeners still ran, as the end type and the
    // single click confirm.
    EXPECT_EQ(journal, (std::vector<std::string>{"removed", "released", "destroyed"}));
    EXPECT_EQ(types, (std::vector<int>{0, 2}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTouchTest, CallbacksRemovingTheirWidgetRunClean)
{
    struct Case {
        const char* name;
        const char* steps;
        Widget::TouchEventType removeOn; // CANCELED here stands for the click
        std::vector<std::string> journal;
    };
    // Removal on began or moved ends the touch for the widget, so neither "released" nor
    // "cancelled" follows and the later steps find no target. On ended or click the release has
    // already been logged, so "released" comes first.
    const Case cases[] = {
        {"touch callback on began", "d 50 50 u 50 50", Widget::TouchEventType::BEGAN, {"removed", "destroyed"}},
        {"touch callback on moved", "d 50 50 m 90 90 u 90 90", Widget::TouchEventType::MOVED, {"removed", "destroyed"}},
        {"touch callback on ended", "d 50 50 u 50 50", Widget::TouchEventType::ENDED,
         {"released", "removed", "destroyed"}},
        {"click callback", "d 50 50 u 50 50", Widget::TouchEventType::CANCELED, {"released", "removed", "destroyed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> journal;
        Widget* target = addTarget(TouchJournalWidget::create(&journal));
        auto remove = [&journal](Widget* w) {
            journal.push_back("removed");
            w->removeFromParent();
        };
        const auto removeOn = c.removeOn;
        // The listener set here takes the place of the one from addTarget(), so the fixture's own
        // log is not complete in this test.
        if (removeOn == Widget::TouchEventType::CANCELED) {
            target->addClickEventListener([remove](cc::Ref* sender) { remove(static_cast<Widget*>(sender)); });
        } else {
            target->addTouchEventListener([remove, removeOn](cc::Ref* sender, Widget::TouchEventType type) {
                if (type == removeOn)
                    remove(static_cast<Widget*>(sender));
            });
        }
        // Leaves the parent's reference as the last lasting one, so removing the widget leads to
        // its destruction within the sequence.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        // The parent is passed for the highlight readings, because the target no longer exists
        // after the removal.
        play(c.steps, parent);
        EXPECT_EQ(journal, c.journal);
        // Gives the next case fresh touch slots, whatever the sequence that lost its widget left
        // behind.
        cc::GLView::resetTouchSlots();
    }
}

// A callback that replaces itself keeps running on its own captures.
TEST_F(WidgetTouchTest, ACallbackMayReplaceItself)
{
    Widget* target = addTarget();
    std::array<int, 16> marks{};
    marks.fill(7);
    std::vector<int> seen;
    // marks is captured by value, so the numbers live inside the callback object itself and would
    // be lost if that object were destroyed during its own call.
    target->addTouchEventListener([target, marks, &seen](cc::Ref*, Widget::TouchEventType type) {
        // Replaces the running callback with none. The next statement still reads its captures,
        // which works only while the old callback is kept alive until it returns.
        target->addTouchEventListener(nullptr);
        seen.push_back(marks[15] + int(type));
    });
    play("d 50 50 u 50 50", target);
    // The began touch gives 7 + 0 = 7. By the time of the ended touch no callback is set, so there
    // is no second entry.
    EXPECT_EQ(seen, std::vector<int>{7});
}

} // namespace

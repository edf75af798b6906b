// Widget focus: focus moves and the order in which they are announced, the
// next-focus callback, and D-pad navigation over plain widgets with keys
// played through the host's input scripts, including focus listeners that
// end navigation or destroy widgets while a key is being handled.

#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerFocus.h"
#include "director/Director.h"
#include "linux/HostView.h"
#include "linux/InputInjector.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using cc::Director;
using cc::ui::Widget;
using Direction = cc::ui::Widget::FocusDirection;

namespace {

class WidgetFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        cc::HostView::Config config;
        config.frame = cc::Rect(0, 0, 16, 16);
        config.backend = cc::HostView::Backend::HEADLESS;
        config.pixelFormat = cc::HostView::FORMAT_RGBA8;
        config.depthFormat = cc::HostView::FORMAT_DEPTH24_STENCIL8;
        host = cc::HostView::create(config);
        ASSERT_NE(host, nullptr);
        host->retain();
        input = std::make_unique<cc::InputInjector>(host);

        focusListener = cc::EventListenerFocus::create();
        focusListener->onFocusChanged = [this](Widget* lose, Widget* get) {
            events.push_back(nameOf(lose) + ">" + nameOf(get));
            // A copy: the handler may clear itself.
            if (auto handler = onEvent)
                handler(lose, get);
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(focusListener, 1);
    }
    void TearDown() override
    {
        Widget::enableDpadNavigation(false);
        Director::getInstance()->getEventDispatcher()->removeEventListener(focusListener);
        for (Widget* w : held)
            w->release();
        input.reset();
        host->release();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
    }

    // A named widget held by the test; its focus-changed callback logs and
    // then runs the default handling.
    Widget* make(const std::string& name)
    {
        Widget* w = Widget::create();
        w->setName(name);
        w->retain();
        held.push_back(w);
        cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the test holds the only reference
        auto standard = w->onFocusChanged;
        w->onFocusChanged = [this, w, standard](Widget* lose, Widget* get) {
            callbacks.push_back(w->getName() + ":" + nameOf(lose) + ">" + nameOf(get));
            standard(lose, get);
        };
        return w;
    }

    // The next-focus callback answers from a table of directions.
    void route(Widget* from, std::map<Direction, Widget*> table, int* calls = nullptr)
    {
        from->onNextFocusedWidget = [table, calls](Direction d) -> Widget* {
            if (calls)
                ++*calls;
            auto it = table.find(d);
            return it == table.end() ? nullptr : it->second;
        };
    }

    // Lets the test drop its reference: the widget dies now.
    void destroy(Widget* w)
    {
        held.erase(std::find(held.begin(), held.end(), w));
        w->release();
    }

    void key(const std::string& name)
    {
        ASSERT_TRUE(input->loadScript("1 key dpad-" + name + "\n"));
        input->playFrame(1);
    }

    static std::string nameOf(Widget* w) { return w ? w->getName() : "-"; }

    cc::HostView* host = nullptr;
    std::unique_ptr<cc::InputInjector> input;
    cc::EventListenerFocus* focusListener = nullptr;
    std::vector<Widget*> held;
    std::vector<std::string> events;
    std::vector<std::string> callbacks;
    std::function<void(Widget*, Widget*)> onEvent;
};

TEST_F(WidgetFocusTest, AFocusMoveIsAnnouncedToTheGainingWidgetFirst)
{
    Widget* a = make("A");
    Widget* b = make("B");
    a->requestFocus();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);
    EXPECT_TRUE(a->isFocused());
    callbacks.clear();
    events.clear();

    b->requestFocus();
    EXPECT_EQ(callbacks, (std::vector<std::string>{"B:A>B", "A:A>B"}));
    EXPECT_EQ(events, std::vector<std::string>{"A>B"});
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());

    // Asking again, or moving between nothing and nothing, announces nothing.
    b->requestFocus();
    Widget::dispatchFocusChange(nullptr, nullptr);
    Widget::dispatchFocusChange(b, b);
    EXPECT_EQ(events.size(), 1u);

    // A losing widget that is not focused stands for the focused one.
    a->requestFocus();
    EXPECT_EQ(events.back(), "B>A");
    Widget::dispatchFocusChange(b, b);
    EXPECT_EQ(events.back(), "A>B");
}

// A focus-changed callback that destroys the other widget of the move, or
// its own: the rest of the move still finds both alive.
TEST_F(WidgetFocusTest, FocusCallbacksMayDestroyTheWidgetsOfTheMove)
{
    struct Case {
        const char* name;
        bool gainingDestroysLosing;
        std::vector<std::string> callbacks;
        bool bKeepsFocus;
    };
    const Case cases[] = {
        {"gaining widget destroys the losing one", true, {"B:A>B", "A:A>B"}, true},
        {"losing widget destroys the gaining one", false, {"B:A>B", "A:A>B"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* a = make("A");
        Widget* b = make("B");
        a->requestFocus();
        callbacks.clear();
        events.clear();
        Widget* actor = c.gainingDestroysLosing ? b : a;
        Widget* victim = c.gainingDestroysLosing ? a : b;
        auto logged = actor->onFocusChanged;
        actor->onFocusChanged = [this, logged, victim](Widget* lose, Widget* get) {
            logged(lose, get);
            destroy(victim);
        };
        b->requestFocus();
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_EQ(events, std::vector<std::string>{"A>B"});
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), c.bKeepsFocus ? b : nullptr);
        for (Widget* w : held)
            w->release();
        held.clear();
    }
}

TEST_F(WidgetFocusTest, TheNextFocusCallbackIsAskedTwiceWhenItAnswers)
{
    Widget* a = make("A");
    Widget* b = make("B");
    a->requestFocus();
    events.clear();

    int calls = 0;
    route(a, {}, &calls);
    EXPECT_EQ(a->findNextFocusedWidget(Direction::RIGHT, a), a);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(events.empty());

    calls = 0;
    route(a, {{Direction::RIGHT, b}}, &calls);
    EXPECT_EQ(a->findNextFocusedWidget(Direction::RIGHT, a), b);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(events, std::vector<std::string>{"A>B"});

    // An unfocused widget returns the current one without looking further.
    Widget* c = make("C");
    EXPECT_EQ(c->findNextFocusedWidget(Direction::LEFT, a), a);
    EXPECT_EQ(c->findNextFocusedWidget(Direction::LEFT, nullptr), nullptr);
}

TEST_F(WidgetFocusTest, DpadKeysMoveTheFocusAlongTheNextFocusCallbacks)
{
    // A row of three: L M R, and U above M.
    Widget* l = make("L");
    Widget* m = make("M");
    Widget* r = make("R");
    Widget* u = make("U");
    route(l, {{Direction::RIGHT, m}});
    route(m, {{Direction::LEFT, l}, {Direction::RIGHT, r}, {Direction::UP, u}});
    route(r, {{Direction::LEFT, m}});
    route(u, {{Direction::DOWN, m}});

    // Keys do nothing before navigation is on, or without a focused widget.
    key("right");
    Widget::enableDpadNavigation(true);
    key("right");
    EXPECT_TRUE(events.empty());

    m->requestFocus();
    Widget::enableDpadNavigation(true); // already on: nothing changes
    events.clear();
    for (const char* k : {"right", "right", "left", "left", "left", "right", "up", "down", "down"})
        key(k);
    EXPECT_EQ(events, (std::vector<std::string>{"M>R", "R>M", "M>L", "L>M", "M>U", "U>M"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), m);

    // Other keys are ignored; a key press (not a release) moves nothing.
    events.clear();
    cc::EventKeyboard other(cc::EventKeyboard::KeyCode::KEY_ENTER, false);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&other);
    cc::HostView::pressDPad(cc::HostView::DPad::RIGHT, true);
    EXPECT_TRUE(events.empty());

    // Navigation off, then on again: the controller starts from the focused
    // widget.
    Widget::enableDpadNavigation(false);
    key("left");
    EXPECT_TRUE(events.empty());
    Widget::enableDpadNavigation(true);
    key("left");
    EXPECT_EQ(events, std::vector<std::string>{"M>L"});
}

TEST_F(WidgetFocusTest, AWidgetInALayoutLeavesTheSearchToTheLayout)
{
    // A row layout of two widgets: without a next-focus answer the focused
    // widget asks its layout, which steps to the sibling.
    auto* row = cc::ui::Layout::create();
    row->retain();
    row->setLayoutType(cc::ui::Layout::Type::HORIZONTAL);
    Widget* a = make("A");
    Widget* b = make("B");
    row->addChild(a);
    row->addChild(b);
    a->requestFocus();
    Widget::enableDpadNavigation(true);
    events.clear();
    key("right");
    EXPECT_EQ(events, std::vector<std::string>{"A>B"});
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);

    Widget::enableDpadNavigation(false);
    row->removeAllChildren();
    row->release();
}

TEST_F(WidgetFocusTest, DestroyingTheFocusedWidgetEndsNavigation)
{
    Widget* a = make("A");
    Widget* b = make("B");
    route(a, {{Direction::RIGHT, b}});
    route(b, {{Direction::LEFT, a}});
    a->requestFocus();
    Widget::enableDpadNavigation(true);
    key("right");
    ASSERT_EQ(Widget::getCurrentFocusedWidget(), b);

    destroy(b);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    events.clear();
    a->requestFocus();
    key("right");
    EXPECT_EQ(events, std::vector<std::string>{"->A"});
    Widget::enableDpadNavigation(false);
    Widget::enableDpadNavigation(false);
}

// The controller's first focused widget can be one that never took the
// focus (no focus-changed callback moves it). Destroying it must not leave
// the controller pointing at it.
TEST_F(WidgetFocusTest, DestroyingTheFirstFocusedWidgetClearsTheController)
{
    Widget* a = make("A");
    Widget* w = make("W");
    a->requestFocus();
    a->onFocusChanged = nullptr;
    w->onFocusChanged = nullptr;
    route(a, {{Direction::RIGHT, w}});
    route(w, {{Direction::RIGHT, a}});
    Widget::enableDpadNavigation(true);
    events.clear();
    key("right"); // W becomes the first focused widget; A keeps the focus
    EXPECT_EQ(events, std::vector<std::string>{"A>W"});
    ASSERT_EQ(Widget::getCurrentFocusedWidget(), a);

    destroy(w);
    key("right");
    key("left");
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);
}

// Focus listeners that end navigation or destroy a widget of the move while
// the controller is handling the key.
TEST_F(WidgetFocusTest, FocusListenersMayEndNavigationDuringAKey)
{
    struct Case {
        const char* name;
        bool destroyGaining;
        bool destroyLosing;
        bool switchOff;
    };
    const Case cases[] = {
        {"navigation switched off", false, false, true},
        {"gaining widget destroyed", true, false, false},
        {"losing widget destroyed", false, true, false},
        {"switched off and both destroyed", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* a = make("A");
        Widget* b = make("B");
        route(a, {{Direction::DOWN, b}});
        route(b, {{Direction::UP, a}});
        a->requestFocus();
        Widget::enableDpadNavigation(true);
        events.clear();
        onEvent = [&](Widget*, Widget*) {
            onEvent = nullptr;
            if (c.switchOff)
                Widget::enableDpadNavigation(false);
            if (c.destroyGaining)
                destroy(b);
            if (c.destroyLosing) {
                destroy(a);
                if (!c.destroyGaining)
                    b->onNextFocusedWidget = nullptr; // its table named A
            }
        };
        key("down");
        EXPECT_EQ(events, std::vector<std::string>{"A>B"});
        // Whatever happened, the next keys are safe.
        events.clear();
        key("up");
        key("down");
        if (c.switchOff || c.destroyGaining) {
            EXPECT_TRUE(events.empty());
        }
        Widget::enableDpadNavigation(false);
        for (Widget* w : held)
            w->release();
        held.clear();
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    }
}

} // namespace

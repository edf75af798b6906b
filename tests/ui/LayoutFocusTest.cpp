// The focus search inside layouts: D-pad keys through the host over a 3 x 3
// grid (a horizontal layout of vertical layouts) against a path worked out
// by hand, the moves the search makes in small trees (skipping, looping,
// entering child layouts, handing back to the parent), trees where the
// search used to run without end, and random trees in every direction,
// each search bounded in steps.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/Sprite.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerFocus.h"
#include "linux/HostView.h"
#include "ui/Layout.h"

#include <random>
#include <unistd.h>
#include <sstream>

using namespace cc;
using namespace corvid::test;
using cc::ui::Layout;
using cc::ui::Widget;
using Dir = cc::ui::Widget::FocusDirection;

namespace {

// A layout that counts the searches run through it, and cuts them short
// past a bound so that a runaway search fails instead of hanging.
class LayoutFocusCounted : public Layout {
public:
    static LayoutFocusCounted* create()
    {
        return createWith<LayoutFocusCounted>([](LayoutFocusCounted* l) { return l->init(); });
    }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override
    {
        if (++steps > bound) {
            exceeded = true;
            return current;
        }
        return Layout::findNextFocusedWidget(direction, current);
    }
    static inline long steps = 0;
    static inline long bound = 1000;
    static inline bool exceeded = false;
};

// A widget that says when it is destroyed.
class LayoutFocusWatched : public Widget {
public:
    static LayoutFocusWatched* create(bool* destroyed)
    {
        auto* w = createWith<LayoutFocusWatched>([](LayoutFocusWatched* x) { return x->init(); });
        w->_destroyed = destroyed;
        return w;
    }
    ~LayoutFocusWatched() override { *_destroyed = true; }

private:
    bool* _destroyed = nullptr;
};

class LayoutFocusTest : public DrawNodeRenderTest {
protected:
    void SetUp() override
    {
        DrawNodeRenderTest::SetUp();
        // A search that never ends fails the test instead of hanging it.
        alarm(120);
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        listener = EventListenerFocus::create();
        listener->onFocusChanged = [this](Widget* lose, Widget* get) {
            std::ostringstream line;
            line << (lose ? lose->getName() : "-") << ">" << (get ? get->getName() : "-");
            events.push_back(line.str());
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        LayoutFocusCounted::steps = 0;
        LayoutFocusCounted::exceeded = false;
    }
    void TearDown() override
    {
        Widget::enableDpadNavigation(false);
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        DrawNodeRenderTest::TearDown();
        alarm(0);
    }

    static Widget* widget(const std::string& name, Vec2 position, Size size = Size(40, 40))
    {
        Widget* w = Widget::create();
        w->setName(name);
        w->setAnchorPoint(Vec2(0, 0));
        w->setContentSize(size);
        w->setPosition(position);
        return w;
    }
    static Layout* layout(const std::string& name, Layout::Type type, Vec2 position = Vec2(0, 0))
    {
        Layout* l = LayoutFocusCounted::create();
        l->setName(name);
        l->setLayoutType(type);
        l->setPosition(position);
        return l;
    }
    // The widget the search moves to from `current` (which has the focus),
    // as the D-pad handler asks for it.
    static Widget* move(Widget* current, Dir direction)
    {
        current->requestFocus();
        return current->findNextFocusedWidget(direction, current);
    }
    void press(HostView::DPad key)
    {
        HostView::pressDPad(key, true);
        HostView::pressDPad(key, false);
    }

    EventListenerFocus* listener = nullptr;
    std::vector<std::string> events;
};

TEST_F(LayoutFocusTest, DPadOverAGridOfVerticalLayoutsInAHorizontalOne)
{
    // Columns 100 points apart; rows 50 apart, row 0 at the top. Widget "c,r"
    // is 40 x 40 with its corner at (100 c, 100 - 50 r).
    Layout* grid = keep(layout("grid", Layout::Type::HORIZONTAL));
    Layout* columns[3];
    Widget* cells[3][3];
    for (int c = 0; c < 3; ++c) {
        columns[c] = layout("col" + std::to_string(c), Layout::Type::VERTICAL, Vec2(100.0f * float(c), 0));
        grid->addChild(columns[c]);
        for (int r = 0; r < 3; ++r) {
            cells[c][r] = widget(std::to_string(c) + "," + std::to_string(r), Vec2(0, 100.0f - 50.0f * float(r)));
            columns[c]->addChild(cells[c][r]);
        }
    }
    cells[0][0]->requestFocus();
    Widget::enableDpadNavigation(true);
    events.clear();

    using K = HostView::DPad;
    // Down the first column and past its end (nothing), over to the middle
    // column (entering at the nearest cell, 1,2), up past its top, left
    // into the first column (nearest: 0,0), right twice and past the end.
    for (K key : {K::DOWN, K::DOWN, K::DOWN, K::RIGHT, K::UP, K::UP, K::UP, K::LEFT, K::RIGHT, K::RIGHT, K::RIGHT})
        press(key);
    EXPECT_EQ(events, (std::vector<std::string>{"0,0>0,1", "0,1>0,2", "0,2>1,2", "1,2>1,1", "1,1>1,0", "1,0>0,0",
                                                "0,0>1,0", "1,0>2,0"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), cells[2][0]);

    // Looping: right from the last column wraps to the first, entering at
    // the cell farthest from 2,0 (the focus was to the right of the
    // column's first cell); down and up wrap in a column; left from the
    // first column wraps to the last (farthest from 0,2: 2,0).
    grid->setLoopFocus(true);
    for (Layout* column : columns)
        column->setLoopFocus(true);
    events.clear();
    for (K key : {K::RIGHT, K::DOWN, K::UP, K::LEFT})
        press(key);
    EXPECT_EQ(events, (std::vector<std::string>{"2,0>0,2", "0,2>0,0", "0,0>0,2", "0,2>2,0"}));
    EXPECT_FALSE(LayoutFocusCounted::exceeded);
}

TEST_F(LayoutFocusTest, MovesWithinAndBetweenLayouts)
{
    // A vertical layout of three widgets, alone.
    Layout* column = keep(layout("v", Layout::Type::VERTICAL));
    Widget* a = widget("a", Vec2(0, 100));
    Widget* b = widget("b", Vec2(0, 50));
    Widget* c = widget("c", Vec2(0, 0));
    for (Widget* w : {a, b, c})
        column->addChild(w);

    a->requestFocus();
    events.clear();
    EXPECT_EQ(a->findNextFocusedWidget(Dir::DOWN, a), b);
    EXPECT_EQ(events, std::vector<std::string>{"a>b"});
    events.clear();
    EXPECT_EQ(column->findNextFocusedWidget(Dir::DOWN, b), c);
    EXPECT_EQ(events, std::vector<std::string>{"b>c"});
    // Past the end without a loop or a layout parent: the focused widget.
    EXPECT_EQ(move(c, Dir::DOWN), c);
    EXPECT_EQ(move(b, Dir::LEFT), b);
    // Looping.
    column->setLoopFocus(true);
    EXPECT_EQ(move(c, Dir::DOWN), a);
    EXPECT_EQ(move(a, Dir::UP), c);
    // A widget whose focus is off is skipped.
    b->setFocusEnabled(false);
    EXPECT_EQ(move(a, Dir::DOWN), c);
    b->setFocusEnabled(true);
    column->setLoopFocus(false);

    // Right from a vertical layout nested in a horizontal one moves to the
    // next child of the horizontal one, entering at the nearest widget.
    Layout* row = keep(layout("h", Layout::Type::HORIZONTAL));
    row->addChild(column);
    Layout* right = layout("r", Layout::Type::VERTICAL, Vec2(100, 0));
    Widget* d = widget("d", Vec2(0, 100));
    Widget* e = widget("e", Vec2(0, 50));
    right->addChild(d);
    right->addChild(e);
    row->addChild(right);
    EXPECT_EQ(move(b, Dir::RIGHT), e);
    EXPECT_EQ(move(d, Dir::LEFT), a);

    // Equal distances: the lower index. The twins' centres (120, 120) and
    // (120, 20) lie 50 above and below c's (20, 70), moved there.
    Layout* twins = layout("t", Layout::Type::VERTICAL, Vec2(100, 0));
    Widget* upper = widget("u", Vec2(0, 100));
    Widget* lower = widget("l", Vec2(0, 0));
    twins->addChild(upper);
    twins->addChild(lower);
    row->removeChild(right);
    row->addChild(twins);
    c->setPosition(Vec2(0, 50));
    EXPECT_EQ(move(c, Dir::RIGHT), upper);

    // A focused layout that does not pass the focus to its children hands
    // the search back to its parent, which passes it into the column at
    // the widget farthest from the layout's centre (120, 40), as the focus
    // was right of the row's first widget.
    twins->setPassFocusToChild(false);
    twins->requestFocus();
    events.clear();
    EXPECT_EQ(twins->findNextFocusedWidget(Dir::RIGHT, twins), a);
    EXPECT_EQ(events, std::vector<std::string>{"t>a"});
    EXPECT_EQ(row->findNextFocusedWidget(Dir::RIGHT, nullptr), nullptr);
    EXPECT_FALSE(LayoutFocusCounted::exceeded);
}

TEST_F(LayoutFocusTest, SearchesThatUsedToRunWithoutEnd)
{
    // Up from Z in [A, sprite, Y (focus off), Z]: the step back from Y took
    // the first widget at or after the sprite's place, Y itself, for ever.
    Layout* column = keep(layout("v", Layout::Type::VERTICAL));
    Widget* a = widget("A", Vec2(0, 150));
    Widget* y = widget("Y", Vec2(0, 50));
    Widget* z = widget("Z", Vec2(0, 0));
    column->addChild(a);
    column->addChild(Sprite::create());
    column->addChild(y);
    column->addChild(z);
    y->setFocusEnabled(false);
    EXPECT_EQ(move(z, Dir::UP), a);
    column->setLoopFocus(true);
    EXPECT_EQ(move(a, Dir::UP), z);
    EXPECT_EQ(move(z, Dir::DOWN), a);
    // Nothing the focus can reach: the loop gives up with the focused one.
    a->setFocusEnabled(false);
    z->setFocusEnabled(false);
    EXPECT_EQ(move(z, Dir::DOWN), z);

    // Right from A in [A, L, B] where L holds no widget the focus can
    // reach (only a nested layout with a widget whose focus is off):
    // entering L handed the search back to the row, which chose L again.
    Layout* row = keep(layout("h", Layout::Type::HORIZONTAL));
    Widget* left = widget("a", Vec2(0, 0));
    Layout* hollow = layout("L", Layout::Type::VERTICAL, Vec2(60, 0));
    Layout* nested = layout("N", Layout::Type::VERTICAL);
    Widget* off = widget("off", Vec2(0, 0));
    off->setFocusEnabled(false);
    nested->addChild(off);
    hollow->addChild(nested);
    Widget* right = widget("b", Vec2(300, 0));
    row->addChild(left);
    row->addChild(hollow);
    row->addChild(right);
    EXPECT_EQ(move(left, Dir::RIGHT), right);
    EXPECT_EQ(move(right, Dir::LEFT), left);
    // Entering the row from outside skips it too.
    row->setLoopFocus(true);
    EXPECT_EQ(move(right, Dir::RIGHT), left);
    // A layout whose children are all passed over by a pass-focus-off layout.
    off->setFocusEnabled(true);
    nested->setPassFocusToChild(false);
    EXPECT_EQ(move(left, Dir::RIGHT), right);
    EXPECT_FALSE(LayoutFocusCounted::exceeded);
}

TEST_F(LayoutFocusTest, AWidgetRemovedByAFocusListenerOutlivesTheSearch)
{
    // Right from a into the column [b]: the listener removes b as it gains
    // the focus; the search still returns it, alive until the pool drains.
    Layout* row = keep(layout("h", Layout::Type::HORIZONTAL));
    Widget* a = widget("a", Vec2(0, 0));
    Layout* column = layout("v", Layout::Type::VERTICAL, Vec2(100, 0));
    bool destroyed = false;
    Widget* b = LayoutFocusWatched::create(&destroyed);
    b->setName("b");
    column->addChild(b);
    row->addChild(a);
    row->addChild(column);
    a->requestFocus();
    PoolManager::getInstance()->getCurrentPool()->clear();
    listener->onFocusChanged = [&](Widget*, Widget* get) {
        if (get == b)
            b->removeFromParent();
    };
    EXPECT_EQ(a->findNextFocusedWidget(Dir::RIGHT, a), b);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(column->getChildrenCount(), 0);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

// Random trees of layouts (random types and flags), widgets (random focus
// flags) and sprites; from every widget in every direction the search
// returns within a bound of steps.
TEST_F(LayoutFocusTest, RandomTreesSearchWithinABoundInEveryDirection)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto chance = [&](int percent) { return int(rng() % 100) < percent; };
        std::vector<Widget*> widgets;
        int nodes = 0;
        std::function<Layout*(int)> build = [&](int depth) {
            Layout* l = layout("L" + std::to_string(nodes), Layout::Type(rng() % 5));
            ++nodes;
            l->setLoopFocus(chance(30));
            l->setPassFocusToChild(!chance(15));
            l->setFocusEnabled(!chance(15));
            l->setPosition(Vec2(float(rng() % 200), float(rng() % 200)));
            widgets.push_back(l);
            const int children = 1 + int(rng() % 6);
            for (int i = 0; i < children; ++i) {
                const int kind = int(rng() % 10);
                if (kind < 4 && depth < 4) {
                    l->addChild(build(depth + 1));
                } else if (kind < 8) {
                    Widget* w = widget("W" + std::to_string(nodes),
                                       Vec2(float(rng() % 200), float(rng() % 200)),
                                       Size(float(1 + rng() % 50), float(1 + rng() % 50)));
                    ++nodes;
                    w->setFocusEnabled(!chance(25));
                    l->addChild(w);
                    widgets.push_back(w);
                } else {
                    l->addChild(Sprite::create());
                    ++nodes;
                }
            }
            return l;
        };
        Layout* root = keep(build(0));
        LayoutFocusCounted::bound = 4 * nodes + 16;
        // Stale focus flags, as focus-changed callbacks a program replaced
        // may leave them.
        for (Widget* w : widgets)
            if (chance(5))
                w->setFocused(true);
        for (Widget* start : widgets) {
            for (Dir direction : {Dir::LEFT, Dir::RIGHT, Dir::UP, Dir::DOWN}) {
                LayoutFocusCounted::steps = 0;
                start->requestFocus();
                Widget* next = start->findNextFocusedWidget(direction, start);
                ASSERT_FALSE(LayoutFocusCounted::exceeded)
                    << "from " << start->getName() << " direction " << int(direction);
                // Whatever it finds is in the tree (or nothing).
                if (next && next != root) {
                    Node* n = next;
                    while (n && n != root)
                        n = n->getParent();
                    EXPECT_EQ(n, root) << next->getName();
                }
            }
        }
        root->removeAllChildren();
    }
}

} // namespace

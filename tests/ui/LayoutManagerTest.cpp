// The three layout managers and the boxes, by positions: the worked
// examples of the linear layouts, the relative layout's passes (siblings
// later in the child order, chains, cycles, names that match nothing), and
// what the managers leave alone. Every align and gravity in nested boxes is
// checked against an independent model in LayoutManagerRenderTest.

#include "support/TestSupport.h"
#include "ui/Boxes.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

using cc::Size;
using cc::Vec2;
using cc::ui::LinearLayoutParameter;
using cc::ui::Margin;
using cc::ui::RelativeLayoutParameter;
using cc::ui::Widget;

namespace {

class LayoutManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::Director::destroyInstance();
    }

    static Widget* box(float w, float h, Vec2 anchor = Vec2::ZERO)
    {
        Widget* widget = Widget::create();
        widget->setContentSize(Size(w, h));
        widget->setAnchorPoint(anchor);
        return widget;
    }

    static Widget* linear(cc::ui::Layout* parent, float w, float h, Vec2 anchor, int gravity,
                          Margin margin = Margin())
    {
        Widget* widget = box(w, h, anchor);
        LinearLayoutParameter* p = LinearLayoutParameter::create();
        p->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(gravity));
        p->setMargin(margin);
        widget->setLayoutParameter(p);
        parent->addChild(widget);
        return widget;
    }

    static Widget* relative(cc::ui::Layout* parent, float w, float h, Vec2 anchor, int align,
                            const std::string& name, const std::string& relativeTo, Margin margin = Margin())
    {
        Widget* widget = box(w, h, anchor);
        RelativeLayoutParameter* p = RelativeLayoutParameter::create();
        p->setAlign(static_cast<RelativeLayoutParameter::RelativeAlign>(align));
        p->setRelativeName(name);
        p->setRelativeToWidgetName(relativeTo);
        p->setMargin(margin);
        widget->setLayoutParameter(p);
        parent->addChild(widget);
        return widget;
    }
};

#define EXPECT_AT(node, px, py)                                                                                  \
    do {                                                                                                         \
        EXPECT_FLOAT_EQ((node)->getPositionX(), (px));                                                           \
        EXPECT_FLOAT_EQ((node)->getPositionY(), (py));                                                           \
    } while (0)
#define EXPECT_AT_PERCENT(node, px, py)                                                                          \
    do {                                                                                                         \
        EXPECT_FLOAT_EQ((node)->getPositionPercent().x, (px));                                                   \
        EXPECT_FLOAT_EQ((node)->getPositionPercent().y, (py));                                                   \
    } while (0)

TEST_F(LayoutManagerTest, LinearExamples)
{
    cc::ui::VBox* column = cc::ui::VBox::create(Size(100, 300));
    Widget* a = linear(column, 50, 100, Vec2(0.5f, 0.5f), 6);
    Widget* b = linear(column, 50, 100, Vec2(0.5f, 0.5f), 6);
    column->forceDoLayout();
    EXPECT_AT(a, 50, 250);
    EXPECT_AT(b, 50, 150);

    // The right margin spaces the next child only; top margin 5 moves a
    // bottom-aligned child 5 below the bottom.
    cc::ui::HBox* row = cc::ui::HBox::create(Size(200, 100));
    Widget* c = linear(row, 40, 30, Vec2::ZERO, 0, Margin(0, 0, 10, 0));
    Widget* d = linear(row, 60, 50, Vec2::ZERO, 0);
    Widget* e = linear(row, 20, 10, Vec2::ZERO, 4, Margin(0, 5, 0, 0));
    row->forceDoLayout();
    EXPECT_AT(c, 0, 70);
    EXPECT_AT(d, 50, 50);
    EXPECT_AT(e, 110, -5);
}

// The vertical manager moves children with the two-coordinate form, which
// keeps their position percent; the horizontal one with the point form of
// the widget, which refreshes it.
TEST_F(LayoutManagerTest, VerticalKeepsPositionPercentHorizontalRefreshesIt)
{
    cc::ui::VBox* column = cc::ui::VBox::create(Size(100, 200));
    cc::ui::HBox* row = cc::ui::HBox::create(Size(100, 200));
    Widget* inColumn = linear(column, 20, 20, Vec2::ZERO, 0);
    Widget* inRow = linear(row, 20, 20, Vec2::ZERO, 0);
    column->onEnter();
    row->onEnter();
    inColumn->setPositionPercent(Vec2(0.5f, 0.5f));
    inRow->setPositionPercent(Vec2(0.5f, 0.5f));
    column->forceDoLayout();
    row->forceDoLayout();
    EXPECT_AT(inColumn, 0, 180);
    EXPECT_AT_PERCENT(inColumn, 0.5f, 0.5f);
    EXPECT_AT(inRow, 0, 180);
    EXPECT_AT_PERCENT(inRow, 0.0f, 0.9f);
    column->onExit();
    row->onExit();
}

// Plain nodes and widgets whose current parameter is of another kind keep
// their positions and take no room.
TEST_F(LayoutManagerTest, OtherChildrenAreSkipped)
{
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        cc::ui::Layout* layout = cc::ui::Layout::create();
        layout->setContentSize(Size(100, 100));
        layout->setLayoutType(static_cast<cc::ui::Layout::Type>(type));
        cc::Node* plain = cc::Node::create();
        plain->setContentSize(Size(30, 30));
        plain->setPosition(7, 8);
        layout->addChild(plain);
        Widget* other = box(30, 30);
        other->setPosition(Vec2(9, 10));
        layout->addChild(other);
        // Another kind made current after the layout supplied its own.
        if (type == 3)
            other->setLayoutParameter(LinearLayoutParameter::create());
        else
            other->setLayoutParameter(RelativeLayoutParameter::create());
        Widget* placed = box(10, 10);
        layout->addChild(placed);
        layout->forceDoLayout();
        EXPECT_AT(plain, 7, 8);
        EXPECT_AT(other, 9, 10);
        EXPECT_AT(placed, 0, 90); // first in line, top left
    }
}

struct RelCase {
    const char* what;
    int align;
    const char* relativeTo;
    Margin margin;
    float x, y;
};

// One child against a sibling "s" of size (40, 20), anchor (0.5, 0.5),
// centred in a 200 x 100 box: its box is [80, 120] x [40, 60].
const RelCase kRelCases[] = {
    {"no sibling of that name: (0, 0) and the margins", 13, "nobody", Margin(1, 2, 3, 4), -3, -2},
    {"an empty name finds none, not the unnamed sibling", 10, "", Margin(1, 2, 3, 4), 1, 4},
    {"align below 0: (0, 0), no margin", -1, "s", Margin(1, 2, 3, 4), 0, 0},
    {"align above 21: (0, 0), no margin", 22, "s", Margin(1, 2, 3, 4), 0, 0},
    {"above, right edges aligned", 12, "s", Margin(1, 2, 3, 4), 120 - 20 - 3, 60 + 4},
    {"left of, centred", 14, "s", Margin(1, 2, 3, 4), 80 - 20 - 3, 50 - 5},
    {"below, centred", 20, "s", Margin(1, 2, 3, 4), 100 - 10, 40 - 10 - 2},
};

TEST_F(LayoutManagerTest, RelativeToASibling)
{
    for (const RelCase& c : kRelCases) {
        SCOPED_TRACE(c.what);
        cc::ui::RelativeBox* layout = cc::ui::RelativeBox::create(Size(200, 100));
        relative(layout, 40, 20, Vec2(0.5f, 0.5f), 5, "s", "");
        relative(layout, 40, 20, Vec2(0.5f, 0.5f), 5, "", ""); // unnamed
        Widget* child = relative(layout, 20, 10, Vec2::ZERO, c.align, "", c.relativeTo, c.margin);
        child->setPosition(Vec2(55, 66));
        layout->forceDoLayout();
        EXPECT_AT(child, c.x, c.y);
    }
}

TEST_F(LayoutManagerTest, RelativePasses)
{
    cc::ui::RelativeBox* layout = cc::ui::RelativeBox::create(Size(200, 100));
    // Right of a sibling that comes later: placed in the second pass.
    Widget* later = relative(layout, 10, 10, Vec2::ZERO, 16, "", "base");
    Widget* base = relative(layout, 20, 20, Vec2::ZERO, 7, "base", "", Margin(5, 0, 0, 5));
    // A cycle, and one waiting on the cycle: they stay where they were.
    Widget* p = relative(layout, 10, 10, Vec2::ZERO, 10, "p", "q");
    Widget* q = relative(layout, 10, 10, Vec2::ZERO, 19, "q", "p");
    Widget* r = relative(layout, 10, 10, Vec2::ZERO, 10, "r", "q");
    p->setPosition(Vec2(1, 2));
    q->setPosition(Vec2(3, 4));
    r->setPosition(Vec2(5, 6));
    // The first sibling of a name is the one used.
    Widget* twin = relative(layout, 30, 30, Vec2::ZERO, 9, "base", "");
    Widget* onBase = relative(layout, 10, 10, Vec2::ZERO, 10, "", "base");
    layout->forceDoLayout();
    EXPECT_AT(base, 5, 5);
    EXPECT_AT(later, 25, 15);
    EXPECT_AT(p, 1, 2);
    EXPECT_AT(q, 3, 4);
    EXPECT_AT(r, 5, 6);
    EXPECT_AT(twin, 170, 0);
    EXPECT_AT(onBase, 5, 25);

    // Every pass starts afresh: a second one follows the new size.
    layout->setContentSize(Size(300, 100));
    base->getLayoutParameter()->setMargin(Margin(50, 0, 0, 5));
    layout->forceDoLayout();
    EXPECT_AT(base, 50, 5);
    EXPECT_AT(later, 70, 15);
    EXPECT_AT(twin, 270, 0);
}

// Each child placed against the next one: the last is placed in the first
// pass, the first only in the last of as many passes as there are children.
TEST_F(LayoutManagerTest, ChainAgainstTheChildOrderNeedsEveryPass)
{
    cc::ui::RelativeBox* layout = cc::ui::RelativeBox::create(Size(400, 100));
    const int n = 30;
    std::vector<Widget*> chain;
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        chain.push_back(relative(layout, 10, 10, Vec2::ZERO, last ? 9 : 15, "w" + std::to_string(i),
                                 last ? "" : "w" + std::to_string(i + 1)));
    }
    layout->forceDoLayout();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_AT(chain[size_t(i)], 390 - 10 * (n - 1 - i), 0);
    }
}

TEST_F(LayoutManagerTest, BoxesAreLayoutsOfTheirType)
{
    using Type = cc::ui::Layout::Type;
    struct {
        cc::ui::Layout* box;
        Type type;
    } boxes[] = {
        {cc::ui::HBox::create(), Type::HORIZONTAL},
        {cc::ui::VBox::create(), Type::VERTICAL},
        {cc::ui::RelativeBox::create(), Type::RELATIVE},
        {cc::ui::HBox::create(Size(30, 40)), Type::HORIZONTAL},
        {cc::ui::VBox::create(Size(30, 40)), Type::VERTICAL},
        {cc::ui::RelativeBox::create(Size(30, 40)), Type::RELATIVE},
    };
    for (const auto& b : boxes) {
        ASSERT_NE(b.box, nullptr);
        EXPECT_EQ(b.box->getLayoutType(), b.type);
        EXPECT_EQ(b.box->getDescription(), "Layout");
        EXPECT_EQ(b.box->getAnchorPoint(), Vec2::ZERO);
    }
    EXPECT_TRUE(boxes[0].box->getContentSize().equals(Size::ZERO));
    EXPECT_TRUE(boxes[5].box->getContentSize().equals(Size(30, 40)));

    // A clone is a plain layout of the same type.
    auto* copy = dynamic_cast<cc::ui::Layout*>(boxes[3].box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<cc::ui::HBox*>(copy), nullptr);
    EXPECT_EQ(copy->getLayoutType(), Type::HORIZONTAL);
}

} // namespace

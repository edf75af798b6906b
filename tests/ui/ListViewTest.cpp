// The list view on a running scene with touches injected through the host's
// input path: the line of items, the inner container and a drag against a
// Python model of the list's and the linear layouts' rules
// (tests/fixtures/ui/list_model.py), frames read back, taps and drags on a
// button inside an item, item bookkeeping, handlers that remove the list,
// cloning.

#include "ControlStage.h"

#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using cc::Size;
using cc::Vec2;
using cc::ui::Button;
using cc::ui::Layout;
using cc::ui::LinearLayoutParameter;
using cc::ui::ListView;
using cc::ui::Margin;
using cc::ui::ScrollView;
using cc::ui::Widget;
using corvid::test::ControlStage;
using corvid::test::rgba;

namespace {

const cc::Color3B kListItemColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}};

struct ListItemShape {
    float w, h, ax, ay;
};

std::string listNumber(float x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(x));
    return buf;
}

// Records its destruction.
class ListViewProbe : public ListView {
public:
    static ListViewProbe* make(bool* destroyed)
    {
        auto* list = new ListViewProbe();
        list->init();
        list->_destroyed = destroyed;
        list->autorelease();
        return list;
    }
    ~ListViewProbe() override { *_destroyed = true; }

private:
    bool* _destroyed = nullptr;
};

class ListViewStageTest : public corvid::test::ControlStageTest {
protected:
    static Layout* colouredItem(const ListItemShape& s, int i)
    {
        Layout* item = Layout::create();
        item->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        item->setBackGroundColor(kListItemColours[i % 4]);
        item->setContentSize(Size(s.w, s.h));
        item->setAnchorPoint(Vec2(s.ax, s.ay));
        return item;
    }

    // A list `w` x `h` at (20, 20) on the stage, bounce and inertia off.
    ListView* placedList(float w, float h, ListView* list = nullptr)
    {
        if (!list)
            list = ListView::create();
        list->setContentSize(Size(w, h));
        list->setPosition(Vec2(20, 20));
        list->setBounceEnabled(false);
        list->setInertiaScrollEnabled(false);
        list->addEventListener([this](cc::Ref*, ListView::EventType t) { events.push_back(int(t)); });
        stage.scene->addChild(list);
        return list;
    }

    static std::vector<std::string> modelled(const std::string& args)
    {
        const std::string cmd = "/usr/bin/python3 " + corvid::test::fixture("ui/list_model.py") + " " + args;
        std::vector<std::string> out;
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe)
            return out;
        char line[128];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string s(line);
            while (!s.empty() && s.back() == '\n')
                s.pop_back();
            out.push_back(s);
        }
        EXPECT_EQ(pclose(pipe), 0) << cmd;
        return out;
    }

    std::vector<int> events;
};

// Items of several sizes and anchors, both directions, every gravity (the
// other group's leaves the items' gravity alone), with and without a gap,
// fewer items than fill the view: the inner container, the items'
// positions and the container after a drag equal the model; the frame shows
// each item's colour at its centre.
TEST_F(ListViewStageTest, LineOfItemsAndDragFollowTheModel)
{
    const std::vector<ListItemShape> three = {{100, 40, 0, 0}, {80, 50, 0.5f, 0.5f}, {60, 60, 1, 0.25f}};
    const std::vector<ListItemShape> two = {{50, 30, 0.5f, 0.5f}, {70, 20, 0, 1}};
    const struct {
        const char* name;
        bool vertical;
        float w, h, margin;
        ListView::Gravity gravity;
        std::vector<ListItemShape> items;
        float drag;
    } cases[] = {
        {"vertical centred, gap 10", true, 200, 150, 10, ListView::Gravity::CENTER_HORIZONTAL, three, 30},
        {"vertical right, dragged past the end", true, 200, 100, 10, ListView::Gravity::RIGHT, three, 200},
        {"vertical left, no gap", true, 200, 100, 0, ListView::Gravity::LEFT, three, 40},
        {"vertical, horizontal-group gravity", true, 200, 100, 5, ListView::Gravity::BOTTOM, three, 20},
        {"vertical, shorter than the view", true, 200, 150, 10, ListView::Gravity::CENTER_HORIZONTAL, two, 30},
        {"horizontal centred, gap 7", false, 200, 100, 7, ListView::Gravity::CENTER_VERTICAL, three, -50},
        {"horizontal bottom", false, 150, 100, 3, ListView::Gravity::BOTTOM, three, -120},
        {"horizontal top", false, 150, 100, 3, ListView::Gravity::TOP, three, 30},
        {"horizontal, vertical-group gravity", false, 150, 100, 3, ListView::Gravity::RIGHT, three, -30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListView* list = placedList(c.w, c.h);
        list->setDirection(c.vertical ? ScrollView::Direction::VERTICAL : ScrollView::Direction::HORIZONTAL);
        list->setItemsMargin(c.margin);
        list->setGravity(c.gravity);
        std::ostringstream shapes;
        for (size_t i = 0; i < c.items.size(); ++i) {
            list->pushBackCustomItem(colouredItem(c.items[i], int(i)));
            shapes << (i ? ";" : "") << c.items[i].w << ',' << c.items[i].h << ',' << c.items[i].ax << ','
                   << c.items[i].ay;
        }
        stage.frame();
        // The finger in 10-point steps along the list, on the list away
        // from the items' colours' test points.
        const float sx = 20 + c.w - 5, sy = 20 + 5;
        const float step = c.drag < 0 ? -10 : 10;
        stage.down(sx, sy);
        for (float d = step; std::fabs(d) <= std::fabs(c.drag); d += step)
            stage.move(c.vertical ? sx : sx + d, c.vertical ? sy + d : sy);
        stage.up(c.vertical ? sx : sx + c.drag, c.vertical ? sy + c.drag : sy);
        stage.frame();

        std::vector<std::string> got;
        const Size inner = list->getInnerContainerSize();
        got.push_back("inner " + listNumber(inner.width) + " " + listNumber(inner.height));
        const Vec2 at = list->getInnerContainer()->getPosition();
        got.push_back("container " + listNumber(at.x) + " " + listNumber(at.y));
        for (ssize_t i = 0; i < list->getItems().size(); ++i) {
            const Vec2 p = list->getItem(i)->getPosition();
            got.push_back("item " + std::to_string(i) + " " + listNumber(p.x) + " " + listNumber(p.y));
        }
        std::ostringstream args;
        args << (c.vertical ? "v " : "h ") << c.w << ' ' << c.h << ' ' << c.margin << ' ' << int(c.gravity) << " \""
             << shapes.str() << "\" " << c.drag;
        EXPECT_EQ(got, modelled(args.str()));

        const std::string picture = stage.picture();
        for (ssize_t i = 0; i < list->getItems().size(); ++i) {
            Widget* item = list->getItem(i);
            const Vec2 centre = item->convertToWorldSpace(
                Vec2(item->getContentSize().width / 2, item->getContentSize().height / 2));
            if (centre.x < 20 || centre.x >= 20 + c.w || centre.y < 20 || centre.y >= 20 + c.h)
                continue; // scrolled out of the view
            const cc::Color3B& colour = kListItemColours[i % 4];
            EXPECT_EQ(corvid::test::stagePixel(picture, int(centre.x), ControlStage::kH - 1 - int(centre.y)),
                      rgba(colour.r, colour.g, colour.b))
                << "item " << i;
        }
        list->removeFromParent();
    }
}

// A tap on a button inside the second item selects index 1 and reports
// began then ended; a drag from the button past 5 points takes the
// highlight away and reports only the began; a touch on the first item's
// own area (not a widget that takes touches) reports nothing.
TEST_F(ListViewStageTest, TapOnAButtonInTheSecondItemSelectsIt)
{
    ListView* list = placedList(200, 150);
    for (int i = 0; i < 3; ++i) {
        Layout* item = colouredItem({200, 50, 0, 0}, i);
        Button* button = Button::create(input("box.png"), input("box_sel.png"));
        button->setPosition(Vec2(100, 25));
        item->addChild(button);
        list->pushBackCustomItem(item);
    }
    stage.frame();
    // Item 1 spans world y 70..120; its 40 x 40 button is centred at
    // (120, 95).
    auto* second = static_cast<Button*>(list->getItem(1)->getChildren().at(0));
    int clicks = 0;
    second->addClickEventListener([&](cc::Ref*) { ++clicks; });
    stage.down(120, 95);
    EXPECT_TRUE(second->isHighlighted());
    stage.move(122, 98);
    stage.up(122, 98);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
    EXPECT_EQ(clicks, 1);

    // The third item's button, dragged up past 5 points: began only; the
    // press still selects it.
    events.clear();
    stage.down(120, 45);
    stage.move(120, 49);
    auto* third = static_cast<Button*>(list->getItem(2)->getChildren().at(0));
    EXPECT_TRUE(third->isHighlighted());
    stage.move(120, 52);
    EXPECT_FALSE(third->isHighlighted());
    stage.up(120, 52);
    EXPECT_EQ(list->getCurSelectedIndex(), 2);
    EXPECT_EQ(events, (std::vector<int>{0}));
    EXPECT_EQ(clicks, 1);

    // A touch on an item's background is the list's own.
    events.clear();
    stage.down(40, 150);
    stage.up(40, 150);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(list->getCurSelectedIndex(), 2);
}

// Item bookkeeping: refused widgets are not listed, inserts past the end
// append, negative indices and indices naming no item are ignored; gaps
// follow the list order after the next layout pass; refreshes are asked for
// only by changes.
TEST_F(ListViewStageTest, ItemsAreListedOnlyWhenTheListHoldsThem)
{
    ListView* list = placedList(200, 100);
    EXPECT_EQ(list->getDescription(), "ListView");
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_VERTICAL);
    list->setItemsMargin(10);
    Widget* a = colouredItem({50, 40, 0, 0}, 0);
    Widget* b = colouredItem({50, 40, 0, 0}, 1);
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(b);
    stage.frame();
    // The list's gravity is of the other group: the items' own stays none.
    auto* pa = dynamic_cast<LinearLayoutParameter*>(a->getLayoutParameter());
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->getGravity(), LinearLayoutParameter::LinearGravity::NONE);

    Widget* parented = Widget::create();
    stage.scene->addChild(parented);
    list->pushBackCustomItem(nullptr);
    list->pushBackCustomItem(parented);
    list->insertCustomItem(parented, 0);
    list->insertCustomItem(a, 0);
    list->insertCustomItem(Widget::create(), -1);
    list->addChild(parented);
    list->addChild(list->getParent()); // an ancestor
    list->pushBackDefaultItem();       // no model
    list->insertDefaultItem(0);
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 2);
    EXPECT_EQ(parented->getParent(), stage.scene);

    // Inserted first: index 0, no gap; the former first gets one.
    Widget* c = colouredItem({50, 40, 0, 0}, 2);
    list->insertCustomItem(c, 0);
    EXPECT_EQ(list->getIndex(c), 0);
    EXPECT_EQ(list->getIndex(a), 1);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    EXPECT_EQ(list->getIndex(parented), -1);
    stage.frame();
    auto marginOf = [](Widget* w) { return w->getLayoutParameter()->getMargin(); };
    EXPECT_EQ(marginOf(c).top, 0);
    EXPECT_EQ(marginOf(a).top, 10);
    EXPECT_EQ(marginOf(b).top, 10);
    EXPECT_TRUE(list->getInnerContainerSize().equals(Size(200, 140)));

    // Past the end appends.
    Widget* d = colouredItem({50, 40, 0, 0}, 3);
    list->insertCustomItem(d, 9);
    EXPECT_EQ(list->getIndex(d), 3);

    list->removeItem(5);
    list->removeItem(-1);
    EXPECT_EQ(list->getItems().size(), 4);
    EXPECT_EQ(list->getItem(4), nullptr);
    list->removeLastItem();
    EXPECT_EQ(d->getParent(), nullptr);
    EXPECT_EQ(list->getItems().size(), 3);

    stage.frame();
    EXPECT_FALSE(list->isRefreshViewRequested());
    list->setItemsMargin(10);
    list->setGravity(ListView::Gravity::CENTER_VERTICAL);
    EXPECT_FALSE(list->isRefreshViewRequested());
    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    EXPECT_TRUE(list->isRefreshViewRequested());
    stage.frame();
    EXPECT_EQ(dynamic_cast<LinearLayoutParameter*>(a->getLayoutParameter())->getGravity(),
              LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);

    list->setDirection(ScrollView::Direction::BOTH);
    list->setDirection(ScrollView::Direction::NONE);
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::VERTICAL);
    list->setDirection(ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::HORIZONTAL);
    list->setDirection(ScrollView::Direction::VERTICAL);

    // Default items clone the model; an empty list keeps the view's size.
    list->setItemModel(colouredItem({30, 20, 0, 0}, 0));
    list->pushBackDefaultItem();
    list->insertDefaultItem(0);
    EXPECT_EQ(list->getItems().size(), 5);
    EXPECT_TRUE(list->getItem(0)->getContentSize().equals(Size(30, 20)));
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 0);
    stage.frame();
    EXPECT_TRUE(list->getInnerContainerSize().equals(Size(200, 100)));
}

// Handlers that remove the list (its parent holding the only reference) in
// the began report, the ended report or the editor report leave no step on
// freed memory; run under AddressSanitizer too.
TEST_F(ListViewStageTest, HandlersRemovingTheListLeaveItAliveUntilTheyEnd)
{
    for (int removeAt : {0, 1, 2}) {
        SCOPED_TRACE(removeAt);
        bool destroyed = false;
        ListView* list = placedList(200, 150, ListViewProbe::make(&destroyed));
        Layout* item = colouredItem({200, 50, 0, 0}, 0);
        Button* button = Button::create(input("box.png"), input("box_sel.png"));
        button->setPosition(Vec2(100, 25));
        item->addChild(button);
        list->pushBackCustomItem(item);
        stage.frame();
        int reports = 0;
        auto removeIt = [&](cc::Ref* sender) {
            ++reports;
            EXPECT_FALSE(destroyed);
            static_cast<ListView*>(sender)->removeFromParent();
        };
        bool aliveAtEditorReport = true;
        if (removeAt < 2) {
            list->addEventListener([&, removeAt](cc::Ref* sender, ListView::EventType t) {
                if (int(t) == removeAt)
                    removeIt(sender);
            });
            // The editor report after it still runs on a live list.
            list->addCCSEventListener([&](cc::Ref*, int) { aliveAtEditorReport = !destroyed; });
        } else {
            list->addCCSEventListener([&](cc::Ref* sender, int) { removeIt(sender); });
        }
        // The button spans world 100..140 x 125..165.
        stage.down(120, 145);
        stage.up(120, 145);
        for (int i = 0; i < 3; ++i)
            stage.frame();
        EXPECT_EQ(reports, 1);
        EXPECT_TRUE(destroyed);
        EXPECT_TRUE(aliveAtEditorReport);
    }
}

// A clone has clones of the model's items in order, its gap, gravity, item
// model and selection callback.
TEST_F(ListViewStageTest, CloneCopiesItemsGapGravityAndModel)
{
    ListView* model = placedList(200, 100);
    model->setItemsMargin(6);
    model->setGravity(ListView::Gravity::RIGHT);
    model->setItemModel(colouredItem({30, 20, 0, 0}, 3));
    for (int i = 0; i < 3; ++i)
        model->pushBackCustomItem(colouredItem({40, 20 + 10.0f * i, 0, 0}, i));
    stage.frame();
    auto* copy = dynamic_cast<ListView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getItems().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(copy->getItem(i), model->getItem(i));
        EXPECT_TRUE(copy->getItem(i)->getContentSize().equals(model->getItem(i)->getContentSize()));
    }
    EXPECT_EQ(copy->getItemsMargin(), 6);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::RIGHT);
    copy->pushBackDefaultItem();
    ASSERT_EQ(copy->getItems().size(), 4);
    EXPECT_TRUE(copy->getItem(3)->getContentSize().equals(Size(30, 20)));
    model->removeFromParent();
    stage.scene->addChild(copy);
    stage.frame();
    // Laid out like the model: 20 + 6 + 30 + 6 + 40 + 6 + 20 high.
    EXPECT_TRUE(copy->getInnerContainerSize().equals(Size(200, 128)));
    EXPECT_EQ(copy->getItem(0)->getPosition(), Vec2(160, 108));
    EXPECT_NE(dynamic_cast<ListView*>(ListView::createInstance()), nullptr);
}

} // namespace

// Touch menus driven through a headless GL view's touch entry points and the
// real event dispatcher: selecting, tracking between items, activation,
// skipped items, items and menus removed from their own callbacks; label
// items' zoom and colours; sprite items' images; toggles cycling; the five
// alignments.
#include "2d/text/Label.h"
#include "2d/text/LabelAtlas.h"
#include "2d/Layer.h"
#include "2d/menus/Menu.h"
#include "2d/menus/MenuItem.h"
#include "2d/menus/MenuItemSprite.h"
#include "2d/menus/MenuItemToggle.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/ScriptSupport.h"
#include "linux/GLViewImpl.h"
#include "support/TestSupport.h"
#include "support/DirectorClockSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cc;

namespace {

using MenuLog = std::vector<std::string>;

// An item of a given size that logs selection and activation by name.
class MenuProbeItem : public MenuItem {
public:
    static MenuProbeItem* make(MenuLog* log, const std::string& name, float w, float h)
    {
        auto* item = new MenuProbeItem();
        item->initWithCallback([log, name](Ref*) { log->push_back(name + "!"); });
        item->_log = log;
        item->setName(name);
        item->setContentSize(Size(w, h));
        item->autorelease();
        return item;
    }
    void selected() override
    {
        MenuItem::selected();
        _log->push_back(getName() + "+");
    }
    void unselected() override
    {
        MenuItem::unselected();
        _log->push_back(getName() + "-");
    }

private:
    MenuLog* _log = nullptr;
};

// A Lua-typed engine that records the tap events it receives.
class MenuTapEngine : public ScriptEngineProtocol {
public:
    MenuLog taps;
    ccScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* evt) override
    {
        if (evt->type == kMenuClickedEvent) {
            auto* item = static_cast<Node*>(static_cast<BasicScriptData*>(evt->data)->nativeObject);
            taps.push_back("tap " + std::to_string(item->getTag()));
        }
        return 0;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
};

class MenuTest : public ::testing::Test {
protected:
    static constexpr float kW = 480;
    static constexpr float kH = 320;

    void SetUp() override
    {
        GLView::resetTouchSlots();
        view = GLViewImpl::createHeadless("menu", Rect(0, 0, kW, kH));
        ASSERT_NE(nullptr, view);
        director = Director::getInstance();
        director->setClock(corvid::test::readingClock(clock.micros));
        director->setOpenGLView(view);
        // Points map to pixels exactly, so touches on edges stay on them.
        director->setProjection(Director::Projection::_2D);
        scene = Scene::create();
        director->runWithScene(scene);
        // The first frame has no delta and is skipped.
        frame(1.0 / 60);
        frame(1.0 / 60);
        ASSERT_TRUE(scene->isRunning());
    }
    void TearDown() override
    {
        GLView::resetTouchSlots();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    // One director frame `seconds` after the last.
    void frame(double seconds)
    {
        clock.advance(seconds);
        director->mainLoop();
    }
    // Touches at window points (GL orientation: y up), as the platform
    // delivers them (view orientation: y down).
    void touch(void (GLView::*entry)(int, const intptr_t[], const float[], const float[]), intptr_t id, float x,
               float y)
    {
        float vy = kH - y;
        (view->*entry)(1, &id, &x, &vy);
    }
    void down(float x, float y, intptr_t id = 1) { touch(&GLView::handleTouchesBegin, id, x, y); }
    void move(float x, float y, intptr_t id = 1) { touch(&GLView::handleTouchesMove, id, x, y); }
    void up(float x, float y, intptr_t id = 1) { touch(&GLView::handleTouchesEnd, id, x, y); }
    void cancel(float x, float y, intptr_t id = 1) { touch(&GLView::handleTouchesCancel, id, x, y); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }

    // A running menu of items A (100 x 40, centred 100 left of the window
    // centre) and B (the same, 100 right of it).
    Menu* twoItemMenu()
    {
        a = MenuProbeItem::make(&log, "A", 100, 40);
        b = MenuProbeItem::make(&log, "B", 100, 40);
        a->setPosition(-100, 0);
        b->setPosition(100, 0);
        Menu* menu = Menu::create(a, b, nullptr);
        scene->addChild(menu);
        return menu;
    }

    GLViewImpl* view = nullptr;
    Director* director = nullptr;
    Scene* scene = nullptr;
    corvid::test::ManualClock clock;
    MenuLog log;
    MenuProbeItem* a = nullptr;
    MenuProbeItem* b = nullptr;
};

} // namespace

TEST_F(MenuTest, TouchSelectsTracksBetweenItemsAndActivatesOnLift)
{
    Menu* menu = twoItemMenu();
    EXPECT_TRUE(menu->getPosition().equals(Vec2(kW / 2, kH / 2)));
    EXPECT_TRUE(menu->getContentSize().equals(Size(kW, kH)));
    EXPECT_EQ(0, a->getLocalZOrder());
    EXPECT_EQ(1, b->getLocalZOrder());

    // A spans x 90..190, y 140..180 in the window; B x 290..390.
    down(140, 160);
    EXPECT_EQ(Menu::MenuState::TRACKING, menu->getState());
    EXPECT_EQ(a, menu->getSelectedItem());
    move(150, 170); // still A: nothing
    move(300, 150); // onto B
    move(240, 160); // between the two
    EXPECT_EQ(nullptr, menu->getSelectedItem());
    move(390, 180); // B's top-right corner: edges count
    up(390, 180);
    EXPECT_EQ((MenuLog{"A+", "A-", "B+", "B-", "B+", "B-", "B!"}), log);
    EXPECT_EQ(Menu::MenuState::IDLE, menu->getState());

    // Lifted off every item: nothing activates. Cancelled: only unselected.
    log.clear();
    down(140, 160);
    move(10, 10);
    up(10, 10);
    down(300, 150);
    cancel(300, 150);
    EXPECT_EQ((MenuLog{"A+", "A-", "B+", "B-"}), log);
    EXPECT_EQ(Menu::MenuState::IDLE, menu->getState());
}

TEST_F(MenuTest, TouchesSkipHiddenAndDisabledItemsAndUnclaimedOnesPassOn)
{
    Menu* menu = twoItemMenu();
    // C lies over A's right half; later children win where they overlap.
    MenuProbeItem* c = MenuProbeItem::make(&log, "C", 50, 40);
    c->setPosition(-75, 0);
    menu->addChild(c);
    int below = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&below](Touch*, Event*) { return ++below, false; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    struct Case {
        const char* name;
        std::function<void()> prepare;
        float x, y;
        const char* expected; // the item activated, or "" for none
    };
    const Case cases[] = {
        {"overlap", [] {}, 170, 160, "C"},
        {"left part of A", [] {}, 100, 160, "A"},
        {"below A", [] {}, 100, 139.5f, ""},
        {"C disabled", [&] { c->setEnabled(false); }, 170, 160, "A"},
        {"C hidden", [&] { c->setVisible(false); }, 170, 160, "A"},
        {"menu disabled", [&] { menu->setEnabled(false); }, 100, 160, ""},
        {"menu hidden", [&] { menu->setVisible(false); }, 100, 160, ""},
        {"scene hidden", [&] { scene->setVisible(false); }, 100, 160, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->setEnabled(true);
        c->setVisible(true);
        menu->setEnabled(true);
        menu->setVisible(true);
        scene->setVisible(true);
        k.prepare();
        log.clear();
        below = 0;
        tap(k.x, k.y);
        const std::string want = k.expected;
        EXPECT_EQ(want.empty() ? MenuLog{} : (MenuLog{want + "+", want + "-", want + "!"}), log);
        // A claimed touch is swallowed; one the menu leaves reaches the next listener.
        EXPECT_EQ(want.empty() ? 1 : 0, below);
    }

    // A second finger while one is tracked is not claimed.
    scene->setVisible(true);
    log.clear();
    below = 0;
    down(100, 160, 1);
    down(300, 160, 2);
    EXPECT_EQ(1, below);
    EXPECT_EQ(a, menu->getSelectedItem());
    up(300, 160, 2);
    up(100, 160, 1);
    EXPECT_EQ((MenuLog{"A+", "A-", "A!"}), log);
}

TEST_F(MenuTest, ItemsAndMenusMayGoFromTheirOwnCallbacks)
{
    // The script engine sees the tap after the callback removed everything,
    // so it must read a live item.
    auto* engine = new MenuTapEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Menu* menu = Menu::create();
    const ssize_t sceneChildren = scene->getChildrenCount();
    scene->addChild(menu);
    int calls = 0;
    MenuItem* item = MenuItem::create([&](Ref* sender) {
        ++calls;
        auto* self = static_cast<MenuItem*>(sender);
        self->setCallback(nullptr); // replacing the running callback is safe too
        self->removeFromParent();
        menu->removeFromParent();
    });
    item->setContentSize(Size(50, 50));
    item->setTag(7);
    menu->addChild(item);
    PoolManager::getInstance()->getCurrentPool()->clear(); // only the scene holds them now
    tap(240, 160);
    EXPECT_EQ(1, calls);
    EXPECT_EQ((MenuLog{"tap 7"}), engine->taps);
    EXPECT_EQ(sceneChildren, scene->getChildrenCount());

    // Activated directly (as a script may), outside any menu.
    Node* holder = Node::create();
    holder->retain();
    MenuItem* lone = MenuItem::create([](Ref* sender) { static_cast<Node*>(sender)->removeFromParent(); });
    lone->setTag(8);
    holder->addChild(lone);
    PoolManager::getInstance()->getCurrentPool()->clear();
    lone->activate();
    EXPECT_EQ((MenuLog{"tap 7", "tap 8"}), engine->taps);
    EXPECT_EQ(0, holder->getChildrenCount());
    holder->release();
}

TEST_F(MenuTest, TheSelectedItemNeverOutlivesItsPlaceInTheMenu)
{
    Menu* menu = twoItemMenu();
    // Removed while tracked: the menu tracks on with no item.
    down(100, 160);
    menu->removeChild(a);
    EXPECT_EQ(nullptr, menu->getSelectedItem());
    EXPECT_EQ(Menu::MenuState::TRACKING, menu->getState());
    up(100, 160);
    EXPECT_EQ((MenuLog{"A+"}), log);

    // All children removed: the pointer goes with them.
    log.clear();
    down(300, 160);
    EXPECT_EQ(b, menu->getSelectedItem());
    menu->removeAllChildren();
    EXPECT_EQ(nullptr, menu->getSelectedItem());
    up(300, 160);
    EXPECT_EQ((MenuLog{"B+"}), log);

    // Leaving the scene while tracking unselects and goes idle.
    log.clear();
    MenuProbeItem* c = MenuProbeItem::make(&log, "C", 40, 40);
    menu->addChild(c);
    down(240, 160);
    menu->removeFromParent();
    EXPECT_EQ((MenuLog{"C+", "C-"}), log);
    EXPECT_EQ(Menu::MenuState::IDLE, menu->getState());
    EXPECT_EQ(nullptr, menu->getSelectedItem());
    EXPECT_EQ("<Menu | Tag = -1>", menu->getDescription());
}

TEST_F(MenuTest, LabelItemZoomsFromItsBaseScaleAndGreysWhenDisabled)
{
    Label* text = Label::createWithSystemFont("Play", "DejaVu Sans", 20);
    ASSERT_NE(nullptr, text);
    int calls = 0;
    MenuItemLabel* item = MenuItemLabel::create(text, [&](Ref*) { ++calls; });
    EXPECT_TRUE(item->getContentSize().equals(text->getContentSize()));
    EXPECT_TRUE(text->getAnchorPoint().equals(Vec2::ZERO));
    Menu* menu = Menu::create(item, nullptr);
    scene->addChild(menu);

    // Scaled 2 before the first touch: zooms to 2.4 and returns to 2.
    item->setScale(2);
    down(240, 160);
    for (int i = 0; i < 3; ++i)
        frame(0.05);
    EXPECT_FLOAT_EQ(2.4f, item->getScale());
    // Unselected, then selected again before the shrink ends: back to 2.4,
    // not 1.2 times the intermediate scale.
    move(0, 0);
    frame(0.03);
    frame(0.03);
    EXPECT_LT(item->getScale(), 2.35f);
    move(240, 160);
    for (int i = 0; i < 3; ++i)
        frame(0.05);
    EXPECT_FLOAT_EQ(2.4f, item->getScale());
    // Lifting stops the shrink at once: the scale jumps back.
    up(240, 160);
    EXPECT_EQ(1, calls);
    EXPECT_FLOAT_EQ(2.0f, item->getScale());
    frame(0.2);
    EXPECT_FLOAT_EQ(2.0f, item->getScale());

    // Grey while disabled, reaching the label through the cascade; a second
    // disable keeps the first backup.
    item->setColor(Color3B(250, 200, 100));
    item->setEnabled(false);
    item->setEnabled(false);
    EXPECT_EQ(Color3B(126, 126, 126), item->getColor());
    EXPECT_EQ(Color3B(126, 126, 126), text->getDisplayedColor());
    item->activate();
    EXPECT_EQ(1, calls);
    item->setEnabled(true);
    EXPECT_EQ(Color3B(250, 200, 100), item->getColor());

    // The same label again is harmless; a new one replaces it.
    item->setLabel(text);
    EXPECT_EQ(text, item->getLabel());
    EXPECT_EQ(item, text->getParent());
    EXPECT_EQ(1, item->getChildrenCount());
    item->setString("Play again");
    EXPECT_EQ("Play again", text->getString());
    EXPECT_TRUE(item->getContentSize().equals(text->getContentSize()));
    Label* other = Label::createWithSystemFont("Quit", "DejaVu Sans", 20);
    text->retain(); // the frames above emptied the pool: only the item holds it
    item->setLabel(other);
    EXPECT_EQ(nullptr, text->getParent());
    EXPECT_EQ(1, item->getChildrenCount());
    text->release();
    // A character-map label whose file is missing still makes an item.
    LabelAtlas* atlas = LabelAtlas::create("12", "no/such.plist");
    ASSERT_NE(nullptr, atlas);
    MenuItemLabel* atlasItem = MenuItemLabel::create(atlas);
    atlasItem->setString("34");
    EXPECT_EQ("34", atlas->getString());
}

TEST_F(MenuTest, FontItemsTakeTheClassDefaultsOfTheirTime)
{
    struct Restore {
        ~Restore()
        {
            MenuItemFont::setFontSize(32);
            MenuItemFont::setFontName("Marker Felt");
        }
    } restore;
    EXPECT_EQ(32, MenuItemFont::getFontSize());
    EXPECT_EQ("Marker Felt", MenuItemFont::getFontName());
    MenuItemFont* before = MenuItemFont::create("Start");
    MenuItemFont::setFontSize(40);
    MenuItemFont::setFontName("DejaVu Serif");
    MenuItemFont* after = MenuItemFont::create("Start");
    EXPECT_EQ(32, before->getFontSizeObj());
    EXPECT_EQ("Marker Felt", before->getFontNameObj());
    EXPECT_EQ(40, after->getFontSizeObj());
    EXPECT_EQ("DejaVu Serif", after->getFontNameObj());
    auto* label = static_cast<Label*>(after->getLabel());
    EXPECT_FLOAT_EQ(40.0f, label->getSystemFontSize());

    const float smallHeight = before->getContentSize().height;
    EXPECT_GT(smallHeight, 0.0f);
    before->setFontSizeObj(64);
    EXPECT_FLOAT_EQ(64.0f, static_cast<Label*>(before->getLabel())->getSystemFontSize());
    EXPECT_GT(before->getContentSize().height, smallHeight * 1.5f);
    EXPECT_TRUE(before->getContentSize().equals(before->getLabel()->getContentSize()));
}

TEST_F(MenuTest, SpriteItemShowsOneImageForItsState)
{
    Node* normal = Node::create();
    Node* pressed = Node::create();
    Node* off = Node::create();
    normal->setContentSize(Size(30, 20));
    MenuItemSprite* item = MenuItemSprite::create(normal, pressed, off);
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));
    EXPECT_EQ(normal, item->getChildByTag(1));
    EXPECT_EQ(pressed, item->getChildByTag(2));
    EXPECT_EQ(off, item->getChildByTag(3));
    auto shown = [&] {
        return std::string(normal->isVisible() ? "N" : "") + (pressed->isVisible() ? "S" : "") +
               (off->isVisible() ? "D" : "");
    };
    EXPECT_EQ("N", shown());
    item->selected();
    EXPECT_EQ("S", shown());
    item->unselected();
    EXPECT_EQ("N", shown());
    item->setEnabled(false);
    EXPECT_EQ("D", shown());
    item->setEnabled(true);
    EXPECT_EQ("N", shown());

    // The normal or the held selected image again changes nothing.
    item->setSelectedImage(normal);
    item->setSelectedImage(pressed);
    EXPECT_EQ(pressed, item->getSelectedImage());
    EXPECT_EQ(3, item->getChildrenCount());
    // Without a disabled image a disabled item shows its normal image.
    item->setDisabledImage(nullptr);
    EXPECT_EQ(nullptr, off->getParent());
    item->setEnabled(false);
    EXPECT_EQ("N", shown());
    item->setEnabled(true);
    // An image moved to another role leaves the first one.
    item->setNormalImage(pressed);
    EXPECT_EQ(nullptr, item->getSelectedImage());
    EXPECT_EQ(pressed, item->getChildByTag(1));
    EXPECT_EQ(nullptr, normal->getParent());
    EXPECT_EQ(1, item->getChildrenCount());

    // Image items: a selected file that does not load leaves the normal
    // image shown while selected.
    const std::string png = corvid::test::fixture("images/png_rgb.png");
    MenuItemImage* image = MenuItemImage::create(png, "no/such.png", png);
    ASSERT_NE(nullptr, image->getNormalImage());
    EXPECT_EQ(nullptr, image->getSelectedImage());
    EXPECT_TRUE(image->getContentSize().equals(Size(37, 23)));
    image->selected();
    EXPECT_TRUE(image->getNormalImage()->isVisible());
    EXPECT_FALSE(image->getDisabledImage()->isVisible());
}

TEST_F(MenuTest, ToggleCyclesItsSubItemsOnEachTap)
{
    MenuItem* items[3];
    const float widths[3] = {80, 40, 60};
    for (int i = 0; i < 3; ++i) {
        items[i] = MenuItem::create();
        items[i]->setContentSize(Size(widths[i], 30));
    }
    std::vector<unsigned> seen;
    MenuItemToggle* toggle = MenuItemToggle::create(items[0]);
    toggle->addSubItem(items[1]);
    toggle->addSubItem(items[2]);
    toggle->setCallback([&](Ref* sender) { seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex()); });
    EXPECT_EQ(0u, toggle->getSelectedIndex());
    EXPECT_EQ(items[0], toggle->getChildByTag(MenuItemToggle::CURRENT_ITEM_TAG));
    scene->addChild(Menu::create(toggle, nullptr));

    for (int i = 0; i < 3; ++i)
        tap(240, 160);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 0}), seen);
    EXPECT_EQ(items[0], toggle->getSelectedItem());
    EXPECT_EQ(1, toggle->getChildrenCount());
    // The size follows the shown item.
    toggle->setSelectedIndex(1);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(40, 30)));
    EXPECT_TRUE(items[1]->getPosition().equals(Vec2(20, 15)));
    EXPECT_EQ(nullptr, items[0]->getParent());

    // Indices past the sub-items are refused.
    corvid::test::LogCapture logs;
    toggle->setSelectedIndex(3);
    toggle->setSelectedIndex(MenuItemToggle::NO_INDEX);
    EXPECT_EQ(1u, toggle->getSelectedIndex());
    EXPECT_EQ(items[1], toggle->getChildByTag(MenuItemToggle::CURRENT_ITEM_TAG));
    EXPECT_TRUE(logs.contains("MenuItemToggle: index 3"));

    // Disabled: neither switches nor calls back; every sub-item follows.
    seen.clear();
    toggle->setEnabled(false);
    EXPECT_FALSE(items[2]->isEnabled());
    toggle->activate();
    EXPECT_EQ(1u, toggle->getSelectedIndex());
    EXPECT_TRUE(seen.empty());

    // Empty toggles do nothing at all.
    MenuItemToggle* empty = MenuItemToggle::create();
    empty->activate();
    empty->selected();
    EXPECT_EQ(MenuItemToggle::NO_INDEX, empty->getSelectedIndex());
    EXPECT_EQ(nullptr, empty->getSelectedItem());
}

TEST_F(MenuTest, AlignmentsPlaceItemsAroundTheWindowCentre)
{
    auto sized = [](float w, float h) {
        MenuItem* item = MenuItem::create();
        item->setContentSize(Size(w, h));
        return item;
    };
    auto positions = [](Menu* menu) {
        std::vector<Vec2> out;
        for (Node* child : menu->getChildren())
            out.push_back(child->getPosition());
        return out;
    };
    auto expectPositions = [&](Menu* menu, std::vector<Vec2> want) {
        std::vector<Vec2> got = positions(menu);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_FLOAT_EQ(want[i].x, got[i].x) << "item " << i;
            EXPECT_FLOAT_EQ(want[i].y, got[i].y) << "item " << i;
        }
    };

    Menu* column = Menu::create(sized(10, 20), sized(10, 30), nullptr);
    column->alignItemsVertically();
    expectPositions(column, {{0, 17.5f}, {0, -12.5f}});
    // Scaled sizes count: heights 40 (20 x 2) and 30, padding 10.
    column->getChildren().at(0)->setScaleY(2);
    column->alignItemsVerticallyWithPadding(10);
    expectPositions(column, {{0, 20}, {0, -25}});

    // Widths 20 and 30: total 55, from -27.5.
    Menu* row = Menu::create(sized(20, 5), sized(30, 5), nullptr);
    row->alignItemsHorizontally();
    expectPositions(row, {{-17.5f, 0}, {12.5f, 0}});

    // Rows (2, 1) of items 40 high in a 480-wide window.
    Menu* grid = Menu::create(sized(10, 40), sized(10, 40), sized(10, 40), nullptr);
    grid->alignItemsInColumnsWithArray({Value(2), Value(1)});
    expectPositions(grid, {{-80, 22}, {80, 22}, {0, -23}});

    // Columns (2, 1): widths 30, 50 | 20, heights 10, 20 | 40, window 320
    // high. First pass: column widths 50 and 20, heights -5+15+25 = 35 and
    // 40, total width -10+60+30 = 80; x starts at -40. Items descend by
    // their height + 10; columns advance by their width + 5.
    Menu* columns = Menu::create(sized(30, 10), sized(50, 20), sized(20, 40), nullptr);
    columns->alignItemsInRowsWithArray({Value(2), Value(1)});
    expectPositions(columns, {{-15, 35 - 160}, {-15, 15 - 160}, {25, 40 - 160}});

    // Counts that run short leave the extra items where they were; a count
    // of zero leaves every item alone.
    Menu* shortRows = Menu::create(sized(10, 40), sized(10, 40), sized(10, 40), nullptr);
    shortRows->getChildren().at(2)->setPosition(7, 7);
    shortRows->alignItemsInColumnsWithArray({Value(2)});
    expectPositions(shortRows, {{-80, 0}, {80, 0}, {7, 7}});
    shortRows->alignItemsInRowsWithArray({Value(1)});
    EXPECT_TRUE(shortRows->getChildren().at(0)->getPosition().equals(Vec2(0, 40 - 160)));
    EXPECT_TRUE(shortRows->getChildren().at(1)->getPosition().equals(Vec2(80, 0)));
    shortRows->alignItemsInColumnsWithArray({Value(0), Value(3)});
    shortRows->alignItemsInRowsWithArray({});
    EXPECT_TRUE(shortRows->getChildren().at(1)->getPosition().equals(Vec2(80, 0)));
}

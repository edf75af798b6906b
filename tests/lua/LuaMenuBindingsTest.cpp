// The menu classes from Lua: their manifest, the exact texts of wrong calls,
// the conversions and creators of the rows, tap handlers run by touches on a
// running menu and released when replaced, unregistered or their item dies,
// and hostile calls on every function of every item kind and of a menu.
#include "LuaTestSupport.h"

#include "2d/actions/ActionManager.h"
#include "2d/menus/Menu.h"
#include "2d/menus/MenuItem.h"
#include "2d/menus/MenuItemSprite.h"
#include "2d/menus/MenuItemToggle.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "lua/LuaConversions.h"
#include "linux/GLViewImpl.h"
#include "support/TestSupport.h"
#include "support/DirectorClockSupport.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace cc;

namespace {

// Runs each test against a real director with a headless window, a running scene and a clock the
// test moves by hand. Touches enter at the view, so a tap takes the same route through the engine
// as one from the platform.
class MenubMenuTest : public corvid::test::LuaTest {
protected:
    static constexpr float kW = 480;
    static constexpr float kH = 320;

    // The base goes first, because setting the globals needs its Lua state. An ASSERT inside
    // startDirector leaves only that function, but the failure it records keeps the test body from
    // running, while TearDown still runs.
    void SetUp() override
    {
        corvid::test::LuaTest::SetUp();
        setGlobal("red", corvid::test::fixture("textures/red.png"));
        setGlobal("green", corvid::test::fixture("textures/green.png"));
        setGlobal("blue", corvid::test::fixture("textures/blue.png"));
        setGlobal("charmap", corvid::test::fixture("atlas/charmap.png"));
        startDirector();
    }
    // Undoes SetUp backwards: the director goes while the Lua state is still there, and the base
    // closes last. director is null when the view could not be created, hence the check.
    void TearDown() override
    {
        // Touch slots are static in GLView, so they outlive the view. They are reset at both ends
        // of a test, so that no touch carries over into the next one.
        GLView::resetTouchSlots();
        // Items zooming off the scene hold the action manager that holds
        // them until their zoom ends; the scene leaves while the Lua engine
        // still hears its events.
        if (director)
            director->getActionManager()->removeAllActions();
        Director::destroyInstance();
        corvid::test::LuaTest::TearDown();
    }

    // "base: f1 f2 ..." for a type's metatable (its own functions, sorted).

    // A headless view of kW x kH points and a running scene, the global
    // `scene` in Lua; touches go through the view's touch entry points.
    void startDirector()
    {
        GLView::resetTouchSlots();
        view = GLViewImpl::createHeadless("menu", Rect(0, 0, kW, kH));
        ASSERT_NE(nullptr, view);
        director = Director::getInstance();
        // The director reads the time from the fixture's clock, which must outlive it; TearDown
        // destroys the director before the member goes away.
        director->setClock(corvid::test::readingClock(clock.micros));
        director->setOpenGLView(view);
        director->setProjection(Director::Projection::_2D);
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        // The new scene takes over in the main loop, so some frames must pass before it counts as
        // running; the assertion after them makes sure of it.
        frame();
        frame();
        ASSERT_TRUE(scene->isRunning());
        // Pushes the scene as a Lua value; the next line pops it into the global, so the stack is
        // left as it was.
        object_to_luaval(L, "cc.Scene", scene);
        lua_setglobal(L, "scene");
    }
    // Moves the clock on by 16667 microseconds, about a sixtieth of a second, and only then runs
    // the loop. Frame times therefore do not depend on how fast the test machine is.
    void frame()
    {
        clock.micros += 16667;
        director->mainLoop();
    }
    // A touch at a window point (y up), as the platform delivers it (y down).
    void touch(void (GLView::*entry)(int, const intptr_t[], const float[], const float[]), float x, float y)
    {
        intptr_t id = 1;
        float vy = kH - y;
        (view->*entry)(1, &id, &x, &vy);
    }
    // Begin and end use the same id and point, so the touch is complete before the frame runs.
    // Handlers are called during these calls, and checks after tap see their effect.
    void tap(float x, float y)
    {
        touch(&GLView::handleTouchesBegin, x, y);
        touch(&GLView::handleTouchesEnd, x, y);
        frame();
    }

    GLViewImpl* view = nullptr;
    // Stays null until the view exists; TearDown relies on that.
    Director* director = nullptr;
    corvid::test::ManualClock clock;
};

} // namespace

TEST_F(MenubMenuTest, EveryMenuClassHasItsBaseAndExactlyItsFunctions)
{
    // Each text is the base class, a colon and the class's own functions in sorted order. It is
    // compared whole, so a function added to or removed from a class must be changed here too. An
    // empty list, as for cc.MenuItemAtlasFont, means that it only inherits.
    const struct {
        const char* type;
        const char* expected;
    } manifest[] = {
        {"cc.MenuItem", "cc.Node: activate isEnabled isSelected rect registerScriptTapHandler selected setEnabled "
                        "unregisterScriptTapHandler unselected"},
        {"cc.MenuItemLabel", "cc.MenuItem: create getDisabledColor getLabel setDisabledColor setLabel setString"},
        {"cc.MenuItemAtlasFont", "cc.MenuItemLabel:"},
        {"cc.MenuItemFont", "cc.MenuItemLabel: create getFontName getFontNameObj getFontSize getFontSizeObj setFontName "
                            "setFontNameObj setFontSize setFontSizeObj"},
        {"cc.MenuItemSprite", "cc.MenuItem: create getDisabledImage getNormalImage getSelectedImage selected "
                              "setDisabledImage setEnabled setNormalImage setSelectedImage unselected"},
        {"cc.MenuItemImage", "cc.MenuItemSprite: create setDisabledSpriteFrame setNormalSpriteFrame setSelectedSpriteFrame"},
        {"cc.MenuItemToggle", "cc.MenuItem: addSubItem create getSelectedIndex getSelectedItem setSelectedIndex setSubItems"},
        {"cc.Menu", "cc.Layer: alignItemsHorizontally alignItemsHorizontallyWithPadding alignItemsInColumns "
                    "alignItemsInRows alignItemsVertically alignItemsVerticallyWithPadding create isEnabled setEnabled"},
    };
    for (const auto& c : manifest)
        EXPECT_EQ(describeClass(c.type), c.expected) << c.type;
}

TEST_F(MenubMenuTest, WrongCallsRaiseTheTextsOfTheirRows)
{
    // The cases depend on these objects: tog has two sub-items, which makes index 2 the first bad
    // one, and s1 and s2 are plain nodes that are not menu items. They are retained here and
    // released at the end of the test.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        it = live(cc.MenuItemFont:create("it"))
        lab = live(cc.MenuItemLabel:create(cc.Node:create()))
        spr = live(cc.MenuItemSprite:create(cc.Node:create(), cc.Node:create()))
        img = live(cc.MenuItemImage:create(red, green))
        tog = live(cc.MenuItemToggle:create(cc.MenuItemFont:create("a"), cc.MenuItemFont:create("b")))
        menu = live(cc.Menu:create(it))
        s1, s2 = live(cc.Node:create()), live(cc.Node:create())
    )"),
              "");
    // There are several wordings for a wrong count, depending on the kind of function. count fills
    // one with the function's name, the number given and the number expected.
    const char* const method = corvid::test::kMethodCount;
    const char* const single = corvid::test::kStaticCount;
    const char* const countA = corvid::test::kCountA;
    const auto count = corvid::test::countText;
    const auto invalid = corvid::test::invalidArgs;
    // The two grid alignments use a wording that also names the C function, so their texts are put
    // together here.
    const std::string rows = "'alignItemsInRows' has wrong number of arguments in tolua_cc_Menu_alignItemsInRows: ";
    const std::string columns = "'alignItemsInColumns' has wrong number of arguments in tolua_cc_Menu_alignItemsInColumns: ";
    // The expected number is the one the text gives, which is not always the number accepted: two
    // images make a valid cc.MenuItemSprite, yet the text for one says 3. An explicit nil counts
    // as an argument, so getLabel(nil) reports 1.
    struct Case {
        const char* code;
        std::string expected;
    } cases[] = {
        // generated rows
        {"it:setEnabled(1)", invalid("lua_cc_MenuItem_setEnabled")},
        {"it:activate(1)", count(method, "cc.MenuItem:activate", 1, 0)},
        {"it:rect(1, 2)", count(method, "cc.MenuItem:rect", 2, 0)},
        {"it:setEnabled()", count(method, "cc.MenuItem:setEnabled", 0, 1)},
        {"lab:setString()", count(method, "cc.MenuItemLabel:setString", 0, 1)},
        {"lab:setString({})", invalid("lua_cc_MenuItemLabel_setString")},
        {"lab:setLabel(5)", invalid("lua_cc_MenuItemLabel_setLabel")},
        {"lab:setLabel(cc.MoveBy:create(1, {x = 1, y = 1}))", invalid("lua_cc_MenuItemLabel_setLabel")},
        {"lab:setDisabledColor(5)", invalid("lua_cc_MenuItemLabel_setDisabledColor")},
        {"lab:getLabel(nil)", count(method, "cc.MenuItemLabel:getLabel", 1, 0)},
        {"cc.MenuItemFont:setFontSize(1, 2)", count(single, "cc.MenuItemFont:setFontSize", 2, 1)},
        {"cc.MenuItemFont.getFontName()", "cc.MenuItemFont:getFontName must be called with a colon, not a dot"},
        {"cc.MenuItemFont:setFontName({})", invalid("lua_cc_MenuItemFont_setFontName")},
        {"it:setFontSizeObj('x')", invalid("lua_cc_MenuItemFont_setFontSizeObj")},
        {"it:setFontNameObj({})", invalid("lua_cc_MenuItemFont_setFontNameObj")},
        {"it:getFontSizeObj(1)", count(method, "cc.MenuItemFont:getFontSizeObj", 1, 0)},
        {"spr:setNormalImage(nil)", invalid("lua_cc_MenuItemSprite_setNormalImage")},
        {"spr:setNormalImage(cc.MoveBy:create(1, {x = 1, y = 1}))", invalid("lua_cc_MenuItemSprite_setNormalImage")},
        {"spr:setSelectedImage(5)", invalid("lua_cc_MenuItemSprite_setSelectedImage")},
        {"spr:setDisabledImage({})", invalid("lua_cc_MenuItemSprite_setDisabledImage")},
        {"spr:setEnabled('x')", invalid("lua_cc_MenuItemSprite_setEnabled")},
        {"spr:getNormalImage(1)", count(method, "cc.MenuItemSprite:getNormalImage", 1, 0)},
        {"img:setNormalSpriteFrame(nil)", invalid("lua_cc_MenuItemImage_setNormalSpriteFrame")},
        {"img:setSelectedSpriteFrame(cc.Node:create())", invalid("lua_cc_MenuItemImage_setSelectedSpriteFrame")},
        {"img:setDisabledSpriteFrame()", count(method, "cc.MenuItemImage:setDisabledSpriteFrame", 0, 1)},
        {"tog:setSubItems(5)", invalid("lua_cc_MenuItemToggle_setSubItems")},
        {"tog:addSubItem(nil)", invalid("lua_cc_MenuItemToggle_addSubItem")},
        {"tog:addSubItem(cc.Node:create())", invalid("lua_cc_MenuItemToggle_addSubItem")},
        {"tog:setSelectedIndex(2)", invalid("lua_cc_MenuItemToggle_setSelectedIndex")},
        {"tog:setSelectedIndex(true)", invalid("lua_cc_MenuItemToggle_setSelectedIndex")},
        {"tog:setSelectedIndex()", count(method, "cc.MenuItemToggle:setSelectedIndex", 0, 1)},
        {"tog:getSelectedItem(1)", count(method, "cc.MenuItemToggle:getSelectedItem", 1, 0)},
        {"menu:setEnabled(1)", invalid("lua_cc_Menu_setEnabled")},
        {"menu:alignItemsHorizontallyWithPadding('x')", invalid("lua_cc_Menu_alignItemsHorizontallyWithPadding")},
        {"menu:alignItemsVertically(5)", count(method, "cc.Menu:alignItemsVertically", 1, 0)},
        {"menu:alignItemsVerticallyWithPadding()", count(method, "cc.Menu:alignItemsVerticallyWithPadding", 0, 1)},
        // hand-written functions
        {"it:registerScriptTapHandler()", count(countA, "cc.MenuItem:registerScriptTapHandler", 0, 1)},
        {"it:registerScriptTapHandler(print, 1)", count(countA, "cc.MenuItem:registerScriptTapHandler", 2, 1)},
        {"it:unregisterScriptTapHandler(1)", count(countA, "cc.MenuItem:unregisterScriptTapHandler", 1, 0)},
        {"cc.MenuItemImage:create(red)", count(countA, "cc.MenuItemImage:create", 1, 0)},
        {"cc.MenuItemImage:create(red, red, red, red)", count(countA, "cc.MenuItemImage:create", 4, 0)},
        {"cc.MenuItemLabel:create()", count(countA, "cc.MenuItemLabel:create", 0, 1)},
        {"cc.MenuItemLabel:create(5)", invalid("lua_cc_MenuItemLabel_create")},
        {"cc.MenuItemFont:create()", count(countA, "cc.MenuItemFont:create", 0, 1)},
        {"cc.MenuItemFont:create('a', 'b')", count(countA, "cc.MenuItemFont:create", 2, 1)},
        {"cc.MenuItemSprite:create(s1)", count(countA, "cc.MenuItemSprite:create", 1, 3)},
        {"cc.MenuItemSprite:create(s1, s2, s1, s2)", count(countA, "cc.MenuItemSprite:create", 4, 3)},
        {"cc.MenuItemSprite:create(s1, cc.MoveBy:create(1, {x = 1, y = 1}))", invalid("lua_cc_MenuItemSprite_create")},
        {"cc.MenuItemToggle:create()", count(countA, "cc.MenuItemToggle:create", 0, 1)},
        {"cc.MenuItemToggle:create(it, cc.Node:create())", invalid("lua_cc_MenuItemToggle_create")},
        {"cc.MenuItemToggle:create(it, {cc.Node:create()})", invalid("lua_cc_MenuItemToggle_create")},
        {"cc.Menu.create()", "cc.Menu:create must be called with a colon, not a dot"},
        {"cc.Menu:create(it, cc.Sprite:create())", invalid("lua_cc_Menu_create")},
        {"cc.Menu:create(io.stdout)", invalid("lua_cc_Menu_create")},
        {"menu:alignItemsInRows()", rows + "0, was expecting 1\n"},
        {"menu:alignItemsInColumns()", columns + "0, was expecting 1\n"},
    };
    // Each case must raise its text exactly. The receiver checks after this loop ask only for some
    // error.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.expected) << c.code;
    // The receiver must be a live object of the class.
    for (const char* code : {"cc.MenuItem.activate(nil)", "cc.MenuItem.activate(s1)", "cc.Menu.setEnabled(it, true)",
                             "cc.MenuItemToggle.getSelectedIndex(it)", "cc.MenuItemSprite.selected(lab)",
                             "cc.MenuItem.registerScriptTapHandler(menu, print)", "cc.Menu.alignItemsInRows({}, 1)"})
        EXPECT_NE(errorOf(code), "") << code;
    ASSERT_EQ(run("for _, o in ipairs(keep) do o:release() end"), "");
}

// The rows' conversions and results, the creators' forms, and what the
// engine received.
TEST_F(MenubMenuTest, RowsConvertTheirArgumentsAndCreatorsTakeTheirForms)
{
    // Results are collected in the table r while the objects are at hand, and checked one by one
    // afterwards. The font size and name are class-wide defaults, so the script puts the old ones
    // back; otherwise later tests would create items with size 19.
    ASSERT_EQ(run(R"(
        r = {}
        local box = function(w, h) local n = cc.Node:create(); n:setContentSize({width = w, height = h}); return n end
        -- items and their rectangle
        local it = cc.MenuItemLabel:create(box(40, 20))
        it:setPosition(100, 50)
        local rc = it:rect()
        r.rect = rc.x .. "," .. rc.y .. "," .. rc.width .. "," .. rc.height
        r.en = tostring(it:isEnabled()); it:setEnabled(nil); r.en = r.en .. "," .. tostring(it:isEnabled())
        it:setEnabled(true); it:selected(); r.sel = tostring(it:isSelected()); it:unselected()
        r.sel = r.sel .. "," .. tostring(it:isSelected())
        -- label items
        it:setDisabledColor({r = 300})
        local c = it:getDisabledColor(); r.dis = c.r .. "," .. c.g .. "," .. c.b
        local lbl = cc.Label:createWithSystemFont("hi", "", 12)
        it:setLabel(lbl); r.lbl = tolua.type(it:getLabel()) .. "," .. tostring(it:getLabel() == lbl)
        it:setString("longer text"); r.str = lbl:getString()
        it:setLabel(nil); r.nolabel = tostring(it:getLabel())
        r.labelnil = tostring(cc.MenuItemLabel:create(nil):getLabel())
        -- font items: class defaults and each item's own
        local size0, name0 = cc.MenuItemFont:getFontSize(), cc.MenuItemFont:getFontName()
        local f = cc.MenuItemFont:create("x")
        cc.MenuItemFont:setFontSize(19); cc.MenuItemFont:setFontName("DejaVu Serif")
        r.fontdef = cc.MenuItemFont:getFontSize() .. "," .. cc.MenuItemFont:getFontName()
        r.fontold = (f:getFontSizeObj() == size0) and (f:getFontNameObj() == name0)
        f:setFontSizeObj("24.9"); f:setFontNameObj(5)
        r.fontobj = f:getFontSizeObj() .. "," .. f:getFontNameObj()
        local g = cc.MenuItemFont:create(12)
        r.fontnew = g:getFontSizeObj() .. "," .. g:getFontNameObj() .. "," .. g:getLabel():getString() .. "," ..
                    cc.MenuItemFont:create({}):getLabel():getString() .. "|"
        cc.MenuItemFont:setFontSize(size0); cc.MenuItemFont:setFontName(name0)
        r.fonttype = tolua.type(f) .. "," .. tolua.type(f:getLabel())
        -- image items
        local e = cc.MenuItemImage:create()
        r.empty = tolua.type(e) .. "," .. tostring(e:getNormalImage()) .. "," .. tostring(e:getSelectedImage())
        local im = cc.MenuItemImage:create(red, green, blue)
        r.img = tolua.type(im:getNormalImage()) .. "," .. tostring(im:getDisabledImage() ~= nil) .. "," ..
                im:getContentSize().width
        im:setSelectedImage(nil); im:setDisabledImage(nil)
        r.imgnil = tostring(im:getSelectedImage()) .. "," .. tostring(im:getDisabledImage())
        local frame = cc.Sprite:create(blue):getSpriteFrame()
        im:setSelectedSpriteFrame(frame); im:setDisabledSpriteFrame(frame)
        im:setEnabled(false)
        r.imgdis = tostring(im:getDisabledImage():isVisible()) .. "," .. tostring(im:getNormalImage():isVisible())
        im:setEnabled(true); im:selected()
        r.imgsel = tostring(im:getSelectedImage():isVisible()) .. "," .. tostring(im:getNormalImage():isVisible())
        im:unselected()
        local big = box(30, 10); im:setNormalImage(big)
        r.imgsize = im:getContentSize().width .. "," .. tostring(im:getNormalImage() == big)
        local s2 = cc.MenuItemSprite:create(box(5, 5), box(6, 6))
        r.spr2 = tostring(s2:getDisabledImage()) .. "," .. tolua.type(s2) .. "," .. s2:getContentSize().width
        -- toggles
        local a, b, cc3 = cc.MenuItemLabel:create(box(10, 5)), cc.MenuItemLabel:create(box(20, 5)), cc.MenuItemLabel:create(box(30, 5))
        local t = cc.MenuItemToggle:create(a, b, cc3)
        r.tog = t:getSelectedIndex() .. "," .. tostring(t:getSelectedItem() == a) .. "," .. t:getContentSize().width
        t:setSelectedIndex(1); t:setSelectedIndex(-1); r.neg = t:getSelectedIndex()
        t:setSelectedIndex("2"); r.two = tostring(t:getSelectedItem() == cc3) .. "," .. t:getContentSize().width
        t:setSubItems({a, "skip", b}); r.sub = t:getSelectedIndex() .. "," .. tostring(t:getSelectedItem())
        t:setSelectedIndex(1); r.sub = r.sub .. "," .. tostring(t:getSelectedItem() == b)
        t:addSubItem(cc3); t:setSelectedIndex(2); r.add = tostring(t:getSelectedItem() == cc3)
        local tn = cc.MenuItemToggle:create(nil, a, nil)
        r.tn = tn:getSelectedIndex() .. "," .. tostring(tn:getSelectedItem() == a)
        local t0 = cc.MenuItemToggle:create(nil)
        r.t0 = t0:getSelectedIndex() .. "," .. tostring(t0:getSelectedItem())
        -- menus
        local m0 = cc.Menu:create()
        r.m0 = tolua.type(m0) .. "," .. m0:getChildrenCount() .. "," .. tostring(m0:isEnabled())
        m0:setEnabled(false); r.m0 = r.m0 .. "," .. tostring(m0:isEnabled())
        local p, q = cc.MenuItemLabel:create(box(10, 10)), cc.MenuItemLabel:create(box(20, 10))
        local m = cc.Menu:create(p, nil, q)
        r.m = m:getChildrenCount() .. "," .. tostring(m:getChildren()[1] == p) .. "," .. tostring(p:getParent() == m)
        m:alignItemsVertically()
        local v1 = p:getPositionY() .. "," .. q:getPositionY()
        m:alignItemsVerticallyWithPadding(5)
        r.vert = tostring(v1 == p:getPositionY() .. "," .. q:getPositionY()) .. "," .. v1
        m:alignItemsHorizontally()
        local h1 = p:getPositionX() .. "," .. q:getPositionX()
        m:alignItemsHorizontallyWithPadding(5)
        r.horz = tostring(h1 == p:getPositionX() .. "," .. q:getPositionX()) .. "," .. h1
        m:alignItemsHorizontallyWithPadding("10"); r.horz10 = p:getPositionX() .. "," .. q:getPositionX()
        -- an item of another parent stays there
        local owned = cc.MenuItemLabel:create(box(10, 10)); local holder = cc.Node:create(); holder:addChild(owned)
        r.owned = cc.Menu:create(owned):getChildrenCount() .. "," .. tostring(owned:getParent() == holder)
    )"),
              "");
    // The item is 40 x 20 at 100, 50 and anchored at its middle, so its corner is 100 - 20 = 80
    // and 50 - 10 = 40.
    EXPECT_EQ(eval("r.rect"), "80,40,40,20");
    // nil reads as false here, whereas the number 1 is refused by the same function.
    EXPECT_EQ(eval("r.en"), "true,false");
    EXPECT_EQ(eval("r.sel"), "true,false");
    // The red value wraps to a byte, 300 - 256 = 44, and the missing green and blue read 0.
    EXPECT_EQ(eval("r.dis"), "44,0,0");
    // The item gives back the very object it was given, and Lua sees the two values as equal.
    EXPECT_EQ(eval("r.lbl"), "cc.Label,true");
    // The text was set through the item and read through the label, so the item works on the label
    // itself.
    EXPECT_EQ(eval("r.str"), "longer text");
    // nil takes the label away, where a value of another kind, such as 5, raises.
    EXPECT_EQ(eval("r.nolabel"), "nil");
    EXPECT_EQ(eval("r.labelnil"), "nil");
    EXPECT_EQ(eval("r.fontdef"), "19,DejaVu Serif");
    // f was created before the defaults changed and keeps the size and name it started with.
    EXPECT_EQ(eval("r.fontold"), "true");
    // "24.9" is read as a number and cut to 24, and the number 5 becomes the name "5".
    EXPECT_EQ(eval("r.fontobj"), "24,5");
    // The new item picks up the changed defaults. The number 12 becomes the text "12", and the
    // table gives an empty text, so nothing stands between the last comma and the bar.
    EXPECT_EQ(eval("r.fontnew"), "19,DejaVu Serif,12,|");
    EXPECT_EQ(eval("r.fonttype"), "cc.MenuItemFont,cc.Label");
    // An image item made without arguments is valid and has no images at all.
    EXPECT_EQ(eval("r.empty"), "cc.MenuItemImage,nil,nil");
    // The file names became sprites, and the item took the width of its normal image, 8.
    EXPECT_EQ(eval("r.img"), "cc.Sprite,true,8");
    // The selected and disabled images may be cleared with nil; the normal one may not, as the
    // wrong calls above show.
    EXPECT_EQ(eval("r.imgnil"), "nil,nil");
    // While the item is disabled its disabled image shows and the normal one is hidden.
    EXPECT_EQ(eval("r.imgdis"), "true,false");
    // Enabled again and selected, the item shows its selected image in place of the normal one.
    EXPECT_EQ(eval("r.imgsel"), "true,false");
    // The item takes the size of its new normal image, so the width goes from 8 to 30.
    EXPECT_EQ(eval("r.imgsize"), "30,true");
    // The disabled image is optional, and the size comes from the normal image: 5, not the 6 of
    // the selected one.
    EXPECT_EQ(eval("r.spr2"), "nil,cc.MenuItemSprite,5");
    // A toggle starts on its first sub-item and takes that sub-item's width.
    EXPECT_EQ(eval("r.tog"), "0,true,10");
    // The index was 1 before, so reading 0 shows that -1 is taken as 0 and not refused.
    EXPECT_EQ(eval("r.neg"), "0");
    // The string "2" is read as a number, and the width follows to the third sub-item's 30.
    EXPECT_EQ(eval("r.two"), "true,30");
    // The selected index stays 2 over a list of two: no item is selected.
    EXPECT_EQ(eval("r.sub"), "2,nil,true");
    // The appended item lands at index 2, after a and b, so the old index becomes usable again.
    EXPECT_EQ(eval("r.add"), "true");
    // The nil arguments leave no gap: a becomes sub-item 0.
    EXPECT_EQ(eval("r.tn"), "0,true");
    // A toggle without sub-items has no selection. Its index then reads as the largest 32-bit
    // unsigned value, 2^32 - 1, so don't use it without looking at the item.
    EXPECT_EQ(eval("r.t0"), "4294967295,nil");
    EXPECT_EQ(eval("r.m0"), "cc.Menu,0,true,false");
    // The nil between the items is passed over and does not end the list.
    EXPECT_EQ(eval("r.m"), "2,true,true");
    // Two items 10 high with a gap of 5 take 25, so the first centre is 12.5 - 5 = 7.5 and the
    // second is 15 lower. The call without a padding gives the same positions as a padding of 5.
    EXPECT_EQ(eval("r.vert"), "true,7.5,-7.5");
    // The widths 10 and 20 and a gap of 5 make 35. From -17.5 the centres are at -17.5 + 5 = -12.5
    // and -17.5 + 15 + 10 = 7.5.
    EXPECT_EQ(eval("r.horz"), "true,-12.5,7.5");
    // With a gap of 10 the row is 40 wide, so the centres are -20 + 5 = -15 and -20 + 20 + 10 =
    // 10. The padding came as a string.
    EXPECT_EQ(eval("r.horz10"), "-15,10");
    // The menu is still created, but empty; the item keeps its parent.
    EXPECT_EQ(eval("r.owned"), "0,true");
}

// Five items aligned in columns of 3 and 2 make two rows; in rows of 3 and 2,
// two columns. The counts are read as values (numbers, numeric strings).
// Among the items given as arguments, values that hold no engine object are
// skipped like nil, so that `cond and item` can stand in the list.
TEST_F(MenubMenuTest, MenuAndToggleSkipArgumentsThatHoldNoObject)
{
    // The same p and q serve each case, so both helpers empty their container before returning: an
    // item that still has a parent would not join the next menu. toggleOf notes whether p is shown
    // before its loop, because the loop changes the selection. It then selects 0, 1, 2 and so on
    // until an index raises.
    ASSERT_EQ(run(R"(
        local function item(w) local n = cc.Node:create(); n:setContentSize({width = w, height = 5}); return cc.MenuItemLabel:create(n) end
        p, q = item(10), item(20); p:retain(); q:retain()
        co = coroutine.create(function() end)
        -- The items a menu or a toggle made of them holds, in order: "pq".
        function held(list)
            local s = ""
            for _, o in ipairs(list) do s = s .. (o == p and "p" or o == q and "q" or "?") end
            return s
        end
        function menuOf(...) local m = cc.Menu:create(...); local s = held(m:getChildren()); m:removeAllChildren(); return s end
        -- A toggle's sub-items, read by selecting each in turn (an index
        -- past them is refused).
        function toggleOf(...)
            local t = cc.MenuItemToggle:create(...)
            local shown = tostring(t:getSelectedItem() == p)
            local items = {}
            while pcall(t.setSelectedIndex, t, #items) do items[#items + 1] = t:getSelectedItem() end
            t:removeAllChildren()
            return held(items) .. "," .. shown
        end
    )"),
              "");
    // The toggle text joins two results with a comma. A list with nothing usable in it thus reads
    // ",false": no sub-items, and p not shown.
    const struct {
        const char* arguments;
        const char* menu;   // the menu's children
        const char* toggle; // the sub-items, and whether p is shown
    } cases[] = {
        {"p, 5, q", "pq", "pq,true"},
        {"p, false, q", "pq", "pq,true"},
        {"p, true, q", "pq", "pq,true"},
        {"p, 'text', q", "pq", "pq,true"},
        {"p, {}, q", "pq", "pq,true"},
        {"p, print, q", "pq", "pq,true"},
        {"p, co, q", "pq", "pq,true"},
        {"p, nil, q", "pq", "pq,true"},
        {"false and q, p", "p", "p,true"},
        {"5, p", "p", "p,true"},
        {"'text'", "", ",false"},
    };
    // The argument list is pasted into the call as Lua source, so nil and false reach the creators
    // as real arguments.
    for (const auto& c : cases) {
        EXPECT_EQ(eval("menuOf(" + std::string(c.arguments) + ")"), c.menu) << c.arguments;
        EXPECT_EQ(eval("toggleOf(" + std::string(c.arguments) + ")"), c.toggle) << c.arguments;
    }
    ASSERT_EQ(run("p:release(); q:release()"), "");
}

TEST_F(MenubMenuTest, GridAlignmentsTakeTheirCountsAsArguments)
{
    // The positions are turned into strings after each alignment, since the next call moves the
    // items again. The count 2^31 is there to check that it returns without an error; no position
    // is read after it.
    ASSERT_EQ(run(R"(
        items = {}
        for i = 1, 5 do
            local n = cc.Node:create(); n:setContentSize({width = 20, height = 10})
            items[i] = cc.MenuItemLabel:create(n)
        end
        menu = cc.Menu:create(items[1], items[2], items[3], items[4], items[5]); menu:retain()
        local function ys() local t = {} for i = 1, 5 do t[i] = items[i]:getPositionY() end return table.concat(t, ",") end
        local function xs() local t = {} for i = 1, 5 do t[i] = items[i]:getPositionX() end return table.concat(t, ",") end
        r = {}
        menu:alignItemsInColumns(3, 2); r.cy, r.cx = ys(), xs()
        menu:alignItemsInColumns("3", print, 2); r.same = ys() == r.cy and xs() == r.cx
        menu:alignItemsInRows(3, 2); r.ry, r.rx = ys(), xs()
        menu:alignItemsInColumns(2^31)
        menu:release()
    )"),
              "");
    // Rows of 3 and 2 across 480 points: x in steps of 480/4 and 480/3.
    EXPECT_EQ(eval("r.cy"), "7,7,7,-8,-8");
    // Positions count from the menu's middle: 120, 240, 360 less 240 give -120, 0, 120, and 160
    // and 320 less 240 give -80 and 80. The two rows are 15 apart, an item's height of 10 and a
    // gap of 5.
    EXPECT_EQ(eval("r.cx"), "-120,0,120,-80,80");
    // The string "3" counts as 3 and the function is passed over, so the layout equals that of 3,
    // 2.
    EXPECT_EQ(eval("r.same"), "true");
    // Columns of 3 and 2 from the window's vertical middle down.
    EXPECT_EQ(eval("r.rx"), "-15,-15,-15,10,10");
    // Three items of 10 with gaps of 5 are 40 high and two are 25. Less half the window, 160, that
    // gives the tops -120 and -135; further items follow in steps of 20.
    EXPECT_EQ(eval("r.ry"), "-120,-140,-160,-135,-155");
}

// Taps on a running menu run the item's Lua handler once, with its tag and
// the item as its most derived class; a toggle steps through its sub-items.
TEST_F(MenubMenuTest, InjectedTapsRunTheHandlerOnceWithTheItem)
{
    // record writes the tag, the class name and whether the item is the same Lua value as the
    // global. For the toggle it adds the index at the time of the call. The items sit around the
    // menu's place in the middle of the window, 240, 160, so a at -100, 0 is centred at 140, 160.
    ASSERT_EQ(run(R"(
        taps = {}
        local box = function(w, h) local n = cc.Node:create(); n:setContentSize({width = w, height = h}); return n end
        a = cc.MenuItemLabel:create(box(100, 40)); a:setTag(7); a:setPosition(-100, 0)
        b = cc.MenuItemImage:create(red, green); b:setTag(8); b:setScale(5); b:setPosition(100, 0)
        t = cc.MenuItemToggle:create(cc.MenuItemLabel:create(box(60, 30)), cc.MenuItemLabel:create(box(60, 30)),
                                     cc.MenuItemLabel:create(box(60, 30)))
        t:setTag(9); t:setPosition(0, 100)
        menu = cc.Menu:create(a, b, t)
        scene:addChild(menu)
        local function record(tag, item)
            taps[#taps + 1] = tag .. ":" .. tolua.type(item) .. ":" .. tostring(item == a or item == b or item == t)
            if item == t then taps[#taps] = taps[#taps] .. ":" .. t:getSelectedIndex() end
        end
        a:registerScriptTapHandler(record); b:registerScriptTapHandler(record); t:registerScriptTapHandler(record)
    )"),
              "");
    // A spans x 90..190, y 140..180 of the window; B (8 x 8 scaled 5) x 320..360;
    // the toggle x 210..270, y 245..275.
    tap(140, 160);
    EXPECT_EQ(eval("table.concat(taps, ' ')"), "7:cc.MenuItemLabel:true");
    tap(340, 170);
    tap(240, 160); // between the items
    // One entry was added by the two taps: the one between the items ran no handler.
    EXPECT_EQ(eval("table.concat(taps, ' ')"), "7:cc.MenuItemLabel:true 8:cc.MenuItemImage:true");
    ASSERT_EQ(run("taps = {}"), "");
    // Four taps on three sub-items show the wrap: the index moves first and the handler sees the
    // new one, so the record reads 1, 2, 0, 1.
    for (int i = 0; i < 4; ++i)
        tap(240, 260);
    EXPECT_EQ(eval("table.concat(taps, ' ')"),
              "9:cc.MenuItemToggle:true:1 9:cc.MenuItemToggle:true:2 9:cc.MenuItemToggle:true:0 9:cc.MenuItemToggle:true:1");

    // A disabled item is not tapped; activate runs the handler directly once
    // enabled again, and not while disabled.
    ASSERT_EQ(run("taps = {}; a:setEnabled(false); a:activate()"), "");
    tap(140, 160);
    // Neither the direct activate nor the tap got through to the handler of the disabled item.
    EXPECT_EQ(eval("#taps"), "0");
    ASSERT_EQ(run("a:setEnabled(true); a:activate()"), "");
    EXPECT_EQ(eval("table.concat(taps, ' ')"), "7:cc.MenuItemLabel:true");
    // A handler that raises an error is reported, and the menu goes on.
    ASSERT_EQ(run("taps = {}; a:registerScriptTapHandler(function() error('tap fails') end)"), "");
    tap(140, 160);
    tap(340, 170);
    // The first tap ended in the handler's error and recorded nothing; the second shows that the
    // touch handling still works.
    EXPECT_EQ(eval("table.concat(taps, ' ')"), "8:cc.MenuItemImage:true");

    // A handler that activates its own item again ends at Lua's limit of
    // nested calls; one that removes its menu frees the menu and its items
    // once the touch is done.
    ASSERT_EQ(run(R"(
        taps, depth = {}, 0
        b:registerScriptTapHandler(function(tag, item) depth = depth + 1; item:activate() end)
        a:registerScriptTapHandler(function(tag, item) taps[#taps + 1] = tag; menu:removeFromParent() end)
    )"),
              "");
    tap(340, 170);
    // The exact depth is the Lua library's matter, so the test asks only that the nesting went
    // well past a few levels and came back.
    EXPECT_GT(std::stoi(eval("depth")), 10);
    // The handler of the first tap takes the menu out of the scene while its touch is still being
    // handled. The second tap finds no menu, so the tag 7 is recorded once.
    tap(140, 160);
    tap(140, 160);
    EXPECT_EQ(eval("table.concat(taps, ' ')"), "7");
    // The Lua globals still hold their values, but the objects behind them are gone: the scene's
    // reference to the menu, and the menu's to its items, were the last.
    EXPECT_EQ(eval("tolua.isnull(menu) and tolua.isnull(a) and tolua.isnull(t)"), "true");
}

// A replaced or unregistered tap handler, or the handler of an item that is
// destroyed, lets go of its Lua function; a value that is not a function
// replaces the handler with none.
TEST_F(MenubMenuTest, TapHandlersAreReleasedWhenReplacedUnregisteredOrTheirItemDies)
{
    // The table weak does not keep its values alive, so an entry turns nil once nothing else holds
    // the function. The locals end with the do block, which leaves the item as the only possible
    // holder when the collector runs.
    ASSERT_EQ(run(R"(
        calls = {}
        weak = setmetatable({}, {__mode = "v"})
        local box = function(w, h) local n = cc.Node:create(); n:setContentSize({width = w, height = h}); return n end
        a = cc.MenuItemLabel:create(box(100, 40)); a:setPosition(-100, 0)
        scene:addChild(cc.Menu:create(a))
        do
            local first = function() calls[#calls + 1] = "first" end
            weak.first = first
            a:registerScriptTapHandler(first)
            local second = function() calls[#calls + 1] = "second" end
            weak.second = second
            a:registerScriptTapHandler(second)
        end
        collectgarbage(); collectgarbage()
    )"),
              "");
    EXPECT_EQ(eval("weak.first"), "nil") << "the replaced handler is released";
    // The function is still there although no Lua variable holds it, so the item keeps it alive.
    EXPECT_EQ(eval("type(weak.second)"), "function");
    tap(140, 160);
    // The tap ran the new handler and not the replaced one.
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "second");

    ASSERT_EQ(run("a:unregisterScriptTapHandler(); collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(eval("weak.second"), "nil") << "the unregistered handler is released";
    tap(140, 160);
    // The tap after unregistering added nothing to the list.
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "second");

    // Not a function: the earlier handler goes and nothing is called.
    ASSERT_EQ(run(R"(
        do
            local third = function() calls[#calls + 1] = "third" end
            weak.third = third
            a:registerScriptTapHandler(third)
        end
        a:registerScriptTapHandler(5)
        collectgarbage(); collectgarbage()
    )"),
              "");
    // The value 5 did not take over as a handler, but it did push the earlier function out.
    EXPECT_EQ(eval("weak.third"), "nil");
    tap(140, 160);
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "second");

    // An item that dies takes its handler with it.
    ASSERT_EQ(run(R"(
        do
            local item = cc.MenuItemFont:create("gone")
            local fourth = function() end
            weak.fourth = fourth
            item:registerScriptTapHandler(fourth)
            gone = item
        end
    )"),
              "");
    // The item was held by the pool alone, so this destroys it. The global gone keeps only the Lua
    // value, which does not own the object. The collection must come after this step, since until
    // then the live item still holds its handler.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(run("collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(eval("tolua.isnull(gone)"), "true");
    EXPECT_EQ(eval("weak.fourth"), "nil") << "a destroyed item's handler is released";
}

// The operations that need an object or an index inside the list turn away
// nil, objects of another class and indexes past the sub-items; the engine
// refuses nodes that cannot become an item's child.
TEST_F(MenubMenuTest, ObjectsAndIndexesTheEngineCannotUseAreTurnedAway)
{
    // The refused calls run under pcall, so the script can go on and look at what they left
    // behind. Each refusal is followed by a check that the earlier selection, image or label is
    // still in place.
    ASSERT_EQ(run(R"(
        r = {}
        local box = function(w, h) local n = cc.Node:create(); n:setContentSize({width = w, height = h}); return n end
        local a, b = cc.MenuItemLabel:create(box(10, 5)), cc.MenuItemLabel:create(box(20, 5))
        local t = cc.MenuItemToggle:create(a, b)
        t:setSelectedIndex(1)
        r.past = tostring(pcall(t.setSelectedIndex, t, 2)) .. "," .. t:getSelectedIndex() .. "," .. tostring(t:getSelectedItem() == b)
        -- a list whose userdata are not all menu items is refused; other
        -- values are skipped
        r.refused = tostring(pcall(t.setSubItems, t, {a, cc.Node:create(), cc.MoveBy:create(1, {x = 1, y = 1}), b}))
        t:setSubItems({a, 5, "x", b})
        r.mixed = t:getSelectedIndex() .. "," .. tostring(t:getSelectedItem() == b)
        t:setSubItems({a})
        r.short = t:getSelectedIndex() .. "," .. tostring(t:getSelectedItem()) .. "," .. tostring(pcall(t.setSelectedIndex, t, 1))
        -- the toggle among its own sub-items, then selected
        t:addSubItem(t); t:setSubItems({a, t})
        r.self = tostring(pcall(t.setSelectedIndex, t, 1)) .. "," .. t:getSelectedIndex()
        t:selected(); t:unselected()
        -- images and labels that would hold their item
        local holder = cc.Node:create()
        local s = cc.MenuItemSprite:create(box(4, 4), box(4, 4)); holder:addChild(s)
        local normal = s:getNormalImage()
        s:setNormalImage(holder); s:setSelectedImage(s); s:setNormalImage(s)
        r.img = tostring(s:getNormalImage() == normal) .. "," .. tostring(holder:isVisible())
        local l = cc.MenuItemLabel:create(box(3, 3)); holder:addChild(l)
        local own = l:getLabel()
        l:setLabel(holder); l:setLabel(l); l:setLabel(normal)
        r.lbl = tostring(l:getLabel() == own) .. "," .. tostring(normal:getParent() == s)
    )"),
              "");
    // Index 2 is one past the two sub-items: the call raises and the toggle stays on b.
    EXPECT_EQ(eval("r.past"), "false,1,true");
    // One node that is not a menu item is enough to turn the whole list away.
    EXPECT_EQ(eval("r.refused"), "false");
    // The number and the string are dropped, so b comes second and the kept index 1 selects it.
    EXPECT_EQ(eval("r.mixed"), "1,true");
    // Over the shorter list the index 1 stays but points at nothing, and setting the same index
    // anew is refused.
    EXPECT_EQ(eval("r.short"), "1,nil,false");
    // The toggle was not taken into its own list, which therefore holds just a, and index 1 is
    // past its end. The selected and unselected calls after it would otherwise have called back
    // into the same item.
    EXPECT_EQ(eval("r.self"), "false,1");
    // The holder is the item's parent, so taking it as an image would close a loop in the node
    // tree. The old image stays and the holder is not hidden.
    EXPECT_EQ(eval("r.img"), "true,true");
    // The last node offered already belongs to another item. It stays with that item, and the
    // label keeps its own node.
    EXPECT_EQ(eval("r.lbl"), "true,true");
}

// Every function of every menu class with nil, wrong types, destroyed and
// live objects, the item or menu itself, NaN and huge numbers, on live
// receivers of each item kind and a menu with items: a Lua error or a
// return, never a crash.
TEST_F(MenubMenuTest, HostileCallsRaiseOrReturn)
{
    // These two kinds are made in C++ because neither class has a creator of its own in Lua. They
    // get no extra reference here; the script that follows retains them before the pool is
    // emptied.
    MenuItem* plain = MenuItem::create();
    MenuItemAtlasFont* atlas = MenuItemAtlasFont::create("12", corvid::test::fixture("atlas/charmap.png"), 8, 8, '0');
    ASSERT_NE(nullptr, atlas);
    object_to_luaval(L, "cc.MenuItem", plain);
    lua_setglobal(L, "plain");
    object_to_luaval(L, "cc.MenuItemAtlasFont", atlas);
    lua_setglobal(L, "atlas");
    // Objects passed through live survive the emptying of the pool; deadItem and deadNode are left
    // to it on purpose. The toggle sits in the menu and some items are free, so calls meet items
    // with and without a parent.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        local box = function(w, h) local n = cc.Node:create(); n:setContentSize({width = w, height = h}); return n end
        root = live(cc.Node:create())
        local sub = function() return cc.MenuItemLabel:create(box(10, 10)) end
        instances = {
            MenuItem = live(plain), MenuItemAtlasFont = live(atlas),
            MenuItemLabel = live(cc.MenuItemLabel:create(box(20, 10))),
            MenuItemFont = live(cc.MenuItemFont:create("font")),
            MenuItemSprite = live(cc.MenuItemSprite:create(box(8, 8), box(8, 8), box(8, 8))),
            MenuItemImage = live(cc.MenuItemImage:create(red, green, blue)),
            MenuItemToggle = live(cc.MenuItemToggle:create(sub(), sub(), sub())),
        }
        instances.Menu = live(cc.Menu:create(sub(), sub(), instances.MenuItemToggle))
        root:addChild(instances.Menu)
        -- half the items sit in the menu, half are free
        instances.Menu:addChild(instances.MenuItemSprite); instances.Menu:addChild(instances.MenuItemLabel)
        liveItem = live(sub())
        liveNode = live(box(5, 5))
        liveFrame = live(cc.Sprite:create(red):getSpriteFrame())
        deadItem = cc.MenuItemFont:create("dead")
        deadNode = cc.Node:create()
        quiet = function() end
        loud = function() error("handler fails") end
        size0, name0 = cc.MenuItemFont:getFontSize(), cc.MenuItemFont:getFontName()
    )"),
              "");
    // Destroys the two objects that were not retained, while their Lua values stay usable as
    // arguments and receivers.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadItem) and tolua.isnull(deadNode)"), "true");
    // For each instance the loop climbs from its class to cc.MenuItem, so inherited functions also
    // run on the derived kinds; the menu gets just its own. The walk stops before the node
    // classes, so retain and release are not reached and need no skip list. The last two calls per
    // function restore the font defaults, which the hostile values may have changed for later
    // items.
    std::string error = run(R"(
        local values = {n = 23, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^31, -2^53, -1, {},
                        {x = 0/0, y = 1e300, r = 300}, quiet, loud, deadItem, deadNode, liveItem, liveNode, liveFrame,
                        root, {liveItem, 5, deadItem, liveNode}, instances.Menu, instances.MenuItemToggle}
        local calls, seen = 0, 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 4 do
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i])
                    pcall(f, self, values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    calls = calls + 4
                end
            end
            pcall(f, self)
        end
        local bases = {MenuItemAtlasFont = "MenuItemLabel", MenuItemLabel = "MenuItem", MenuItemFont = "MenuItemLabel",
                       MenuItemSprite = "MenuItem", MenuItemImage = "MenuItemSprite", MenuItemToggle = "MenuItem"}
        for className, instance in pairs(instances) do
            local cls = className
            while cls do
                local mt = debug.getregistry()["cc." .. cls]
                for name, f in pairs(mt) do
                    if type(f) == "function" and not name:find("^__") then
                        seen = seen + 1
                        for _, self in ipairs({5, "x", {}, deadItem, deadNode, liveNode, instance}) do hammer(f, self) end
                        hammer(f, nil)
                        hammer(f, mt)
                        -- the class default may have been set to anything
                        cc.MenuItemFont:setFontSize(size0); cc.MenuItemFont:setFontName(name0)
                    end
                end
                cls = bases[cls]
            end
        end
        __calls, __seen = calls, seen
    )");
    // Errors raised by the calls end in their pcall, so a text here would come from the script's
    // own code.
    EXPECT_EQ(error, "");
    // One hammer counts 24 * 6 * 4 = 576 calls, and with nine receivers a function gets 5184, so
    // ten functions are enough to pass this floor.
    EXPECT_GT(std::stoi(eval("__calls")), 50000);
    // Each class's own functions on its instance, the item functions on every
    // item kind.
    // MenuItem 9, MenuItemLabel 6, MenuItemAtlasFont 0, MenuItemFont 9,
    // MenuItemSprite 10, MenuItemImage 4, MenuItemToggle 6, Menu 9.
    EXPECT_EQ(std::stoi(eval("__seen")), 9 + (6 + 9) + (0 + 6 + 9) + (9 + 6 + 9) + (10 + 9) + (4 + 10 + 9) + (6 + 9) + 9);
    // The menu and its items still lay out and draw.
    ASSERT_EQ(run("scene:addChild(root); instances.Menu:alignItemsVertically()"), "");
    // Two frames run with the hammered menu in the scene, so whatever state the calls left must
    // still survive being visited and drawn.
    frame();
    frame();
    // Balances the references taken by live; the scene still holds root, which it was given just
    // above.
    ASSERT_EQ(run("for _, o in ipairs(keep) do o:release() end"), "");
}

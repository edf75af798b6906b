// The ccui bindings doing what their rows promise: Lua functions held by
// widgets and listeners (ids of their own, released when replaced, called
// on the engine's stack), `new` giving usable widgets, nil reaching the
// engine only where it is tolerated, and the conversions the documented
// edge cases name.
#include "LuaTestSupport.h"

#include "base/Touch.h"
#include "lua/LuaStack.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/LayoutParameter.h"
#include "ui/RichText.h"
#include "ui/UITextField.h"

#include <memory>

using namespace cc;

namespace {

class LuaUiBindingsTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        LuaTest::SetUp();
        lua_module_register(L);
        ASSERT_EQ(run("keep = {} function k(o) o:retain(); keep[#keep + 1] = o; return o end"), "");
    }
    void TearDown() override
    {
        run("if keep then for _, o in ipairs(keep) do o:release() end end keep = nil");
        LuaTest::TearDown();
        gl.reset();
    }

    // How many Lua functions the handler-id table holds.
    int uiLiveHandlers()
    {
        return std::stoi(eval("(function() local n = 0 for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) "
                              "do n = n + 1 end return n end)()"));
    }
    void uiDrain() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::unique_ptr<corvid::test::GLTestContext> gl;
};

} // namespace

// A listener set again releases the function it replaces; the widget's
// destruction releases the last one; a clone holds the function under an
// id of its own that outlives its template.
TEST_F(LuaUiBindingsTest, WidgetListenersOwnTheirHandlerIds)
{
    ASSERT_EQ(run("box = k(ccui.CheckBox:create())"), "");
    const int before = uiLiveHandlers();
    ASSERT_EQ(run("box:addEventListener(function() end)"), "");
    EXPECT_EQ(uiLiveHandlers(), before + 1);
    ASSERT_EQ(run("box:addEventListener(function() end)"), "");
    EXPECT_EQ(uiLiveHandlers(), before + 1) << "the replaced function is released";
    ASSERT_EQ(run("box:addEventListener(5)"), ""); // no function: no id, the old one released
    EXPECT_EQ(uiLiveHandlers(), before);

    // A clone's callback calls back after its template died.
    ASSERT_EQ(run("log = {} tpl = ccui.Button:create() tpl:addTouchEventListener(function(sender, e) "
                  "log[#log + 1] = tolua.type(sender) .. ' ' .. e end) copy = k(tpl:clone())"),
              "");
    EXPECT_EQ(uiLiveHandlers(), before + 2);
    auto* copy = globalObject<ui::Button>("copy");
    ASSERT_NE(copy, nullptr);
    uiDrain(); // the template is destroyed
    EXPECT_EQ(eval("tolua.isnull(tpl)"), "true");
    EXPECT_EQ(uiLiveHandlers(), before + 1) << "the template's id went with it, the clone's stayed";
    // The widget reports through its callback as a touch would.
    ASSERT_EQ(run("copy:setTouchEnabled(true) copy:ignoreContentAdaptWithSize(false) "
                  "copy:setContentSize({width = 50, height = 50})"),
              "");
    Touch touch;
    touch.setTouchInfo(0, 10, 10);
    ASSERT_TRUE(copy->onTouchBegan(&touch, nullptr));
    copy->onTouchEnded(&touch, nullptr);
    EXPECT_EQ(eval("table.concat(log, ',')"), "ccui.Button 0,ccui.Button 2");
    ASSERT_EQ(run("box:release() keep = {}"), ""); // the clone is released below
    copy->release();
    uiDrain();
    EXPECT_EQ(uiLiveHandlers(), before) << "the clone's id went with the clone";
}

// The focus handler runs on the engine's stack, also when it was given from
// a coroutine that has ended; a clone keeps calling it after its source
// is gone; registering again releases the earlier function.
TEST_F(LuaUiBindingsTest, FocusListenerFunctions)
{
    ASSERT_EQ(run(R"(
        seen = {}
        fl = cc.EventListenerFocus:create()
        local co = coroutine.create(function()
            fl:registerScriptHandler(function(lost, got)
                seen[#seen + 1] = tostring(lost and tolua.type(lost)) .. ">" .. tostring(got and tolua.type(got))
            end)
        end)
        assert(coroutine.resume(co))
        co = nil
        collectgarbage()
        copy = k(fl:clone())
        plain = cc.EventListenerFocus:create():clone()
        d = cc.Director:getInstance():getEventDispatcher()
        d:setEnabled(true)
        d:addEventListenerWithFixedPriority(copy, 1)
        w1 = k(ccui.Button:create()); w2 = k(ccui.Slider:create())
    )"),
              "");
    const int handlers = uiLiveHandlers();
    uiDrain(); // the source listener was never retained: destroyed
    EXPECT_EQ(eval("tolua.isnull(fl)"), "true");
    EXPECT_EQ(uiLiveHandlers(), handlers - 1);
    ASSERT_EQ(run("w1:requestFocus(); w2:requestFocus()"), "");
    EXPECT_EQ(eval("table.concat(seen, ',')"), "nil>ccui.Button,ccui.Button>ccui.Slider");
    ASSERT_EQ(run("copy:registerScriptHandler(function() end)"), "");
    EXPECT_EQ(uiLiveHandlers(), handlers - 1);
    ASSERT_EQ(run("d:removeEventListener(copy); w1:setFocused(false); w2:setFocused(false)"), "");
}

// `new` runs the plain init of the widgets, whose initialisers have no Lua
// form; classes with a bound initialiser stay bare until it runs.
TEST_F(LuaUiBindingsTest, NewGivesInitialisedWidgets)
{
    EXPECT_EQ(eval("tolua.type(ccui.ScrollView:new():getInnerContainer())"), "ccui.Layout");
    EXPECT_EQ(eval("tolua.type(ccui.Button:new():getTitleRenderer())"), "cc.Label");
    EXPECT_EQ(eval("tolua.type(ccui.ListView:new():getInnerContainer())"), "ccui.Layout");
    EXPECT_EQ(eval("ccui.Slider:new():getVirtualRenderer() ~= nil"), "true");
    // A page view made by new takes pages.
    ASSERT_EQ(run("pv = k(ccui.PageView:new()) pv:addPage(ccui.HBox:create()) pv:addPage(ccui.VBox:new()) pv:addPage(nil)"), "");
    EXPECT_EQ(eval("#pv:getPages() .. tolua.type(pv:getPages()[1]) .. tolua.type(pv:getPage(1))"), "2ccui.HBoxccui.VBox");
    // Bare until initialised.
    EXPECT_EQ(eval("ccui.Scale9Sprite:new():getSprite()"), "nil");
    EXPECT_EQ(eval("ccui.Scale9Sprite:new():init()"), "true");
    EXPECT_EQ(eval("ccui.EditBox:new():getText()"), "");
    EXPECT_EQ(eval("ccui.RichElementCustomNode:new() ~= nil"), "true");
}

// Nil passes as null only where the engine takes it.
TEST_F(LuaUiBindingsTest, NilReachesTheEngineOnlyWhereTolerated)
{
    ASSERT_EQ(run("lv = k(ccui.ListView:create()) lv:pushBackCustomItem(nil) lv:insertCustomItem(nil, 0) lv:setItemModel(nil) "
                  "w = k(ccui.Widget:create()) w:setLayoutParameter(nil) rt = k(ccui.RichText:create()) rt:pushBackElement(nil) "
                  "rt:removeElement(nil)"),
              "");
    EXPECT_EQ(eval("lv:getIndex(nil) .. ' ' .. #lv:getItems() .. ' ' .. tostring(w:getLayoutParameter())"), "-1 0 nil");
    EXPECT_EQ(eval("ccui.Helper:seekWidgetByTag(nil, 1)"), "nil");
    EXPECT_EQ(eval("ccui.Scale9Sprite:createWithSpriteFrame(nil)"), "nil");
    EXPECT_NE(run("ccui.Helper:doLayout(nil)").find("invalid arguments in function 'lua_cc_ui_Helper_doLayout'"), std::string::npos);
    EXPECT_NE(run("w:findNextFocusedWidget(1, nil)").find("invalid arguments"), std::string::npos);
    // A destroyed argument is refused, as dead, where a live one is required.
    ASSERT_EQ(run("gone = ccui.Widget:create()"), "");
    uiDrain();
    EXPECT_NE(run("w:findNextFocusedWidget(1, gone)").find("invalid argument 2 in function 'lua_cc_ui_Widget_findNextFocusedWidget' (the object is dead"), std::string::npos);
    EXPECT_NE(run("gone:setEnabled(true)").find("invalid 'self' in function 'lua_cc_ui_Widget_setEnabled' (the object is dead: its last reference was released)"), std::string::npos);
}

// Margins as tables, the edit box's handler, and the conversions the
// documented edge cases name.
TEST_F(LuaUiBindingsTest, ConversionsAndHandlers)
{
    ASSERT_EQ(run("lp = k(ccui.LinearLayoutParameter:create()) lp:setMargin({left = 5}) m1 = lp:getMargin() "
                  "lp:setMargin(setmetatable({top = '7'}, {__index = function(_, key) return key == 'right' and 2 or nil end})) "
                  "m2 = lp:getMargin() m2.left = 99 lp:setMargin({bottom = 'x'})"),
              "");
    EXPECT_EQ(eval("m1.left .. m1.top .. m1.right .. m1.bottom"), "5000");
    EXPECT_EQ(eval("m2.top .. m2.right .. lp:getMargin().left .. lp:getMargin().bottom"), "7200");
    EXPECT_EQ(eval("tolua.type(lp:clone()) .. lp:getLayoutType() .. lp:getGravity()"), "ccui.LinearLayoutParameter10");

    // The edit box holds one id and releases the one it replaces.
    ASSERT_EQ(run("eb = k(ccui.EditBox:create({width = 100, height = 20}, ccui.Scale9Sprite:create()))"), "");
    const int before = uiLiveHandlers();
    EXPECT_EQ(eval("eb:getScriptEditBoxHandler()"), "0");
    ASSERT_EQ(run("eb:registerScriptEditBoxHandler(function() end) h1 = eb:getScriptEditBoxHandler() "
                  "eb:registerScriptEditBoxHandler(function() end) h2 = eb:getScriptEditBoxHandler()"),
              "");
    EXPECT_EQ(eval("h1 ~= 0 and h2 ~= h1"), "true");
    EXPECT_EQ(uiLiveHandlers(), before + 1);
    ASSERT_EQ(run("eb:unregisterScriptEditBoxHandler()"), "");
    EXPECT_EQ(eval("eb:getScriptEditBoxHandler()"), "0");
    EXPECT_EQ(uiLiveHandlers(), before);

    // Opacity bytes keep their low 8 bits; int arguments truncate.
    ASSERT_EQ(run("l = k(ccui.Layout:create()) l:setBackGroundColorOpacity(300) t = k(ccui.Text:create()) t:setFontSize(20.7) "
                  "tf = k(ccui.TextField:create()) tf:setPlaceHolderColor({r = 255, g = 0, b = 0})"),
              "");
    EXPECT_EQ(eval("l:getBackGroundColorOpacity() .. ' ' .. t:getFontSize()"), "44 20");
    EXPECT_EQ(eval("(function(c) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end)(tf:getPlaceHolderColor())"), "255,0,0,0");
    EXPECT_NE(run("tf:setPlaceHolderColor('red')").find("ccui.TextField:setPlaceHolderColor has wrong number of arguments: 1, "
                                                        "was expecting 1"),
              std::string::npos);
    // Rich text: an element's opacity 256 is 0; removal by index or element.
    ASSERT_EQ(run("rt = k(ccui.RichText:create()) e1 = ccui.RichElementText:create(1, {r = 1, g = 2, b = 3}, 256, 'a', 'Arial', 12) "
                  "e2 = ccui.RichElementImage:create(2, {r = 0, g = 0, b = 0}, 255, 'x.png') rt:pushBackElement(e1) "
                  "rt:pushBackElement(e2) rt:removeElement(0)"),
              "");
    auto* rt = globalObject<ui::RichText>("rt");
    ASSERT_NE(rt, nullptr);
    ASSERT_EQ(rt->getElements().size(), 1);
    EXPECT_EQ(rt->getElements().at(0)->getTag(), 2);
    EXPECT_EQ(globalObject<ui::RichElement>("e1")->getOpacity(), 0);
    // Containers and boxes.
    ASSERT_EQ(run("hb = ccui.HBox:create({width = 100, height = 50}) sv = k(ccui.ScrollView:create()) sv:setDirection(3) "
                  "lv = k(ccui.ListView:create()) lv:setDirection(3) lv:pushBackDefaultItem()"),
              "");
    EXPECT_EQ(eval("tolua.type(hb) .. hb:getContentSize().width .. 'x' .. hb:getContentSize().height"), "ccui.HBox100x50");
    EXPECT_EQ(eval("sv:getDirection() .. lv:getDirection() .. tostring(lv:getItem(7)) .. #ccui.ListView:create():getItems()"),
              "31nil0");
    // Callbacks Lua cannot set only clear; no widget is focused yet.
    EXPECT_EQ(eval("ccui.Widget:getCurrentFocusedWidget()"), "nil");
    ASSERT_EQ(run("fw = k(ccui.Text:create()) fw:requestFocus()"), "");
    EXPECT_EQ(eval("tolua.type(ccui.Widget:create():getCurrentFocusedWidget()) .. tolua.type(ccui.Widget:getCurrentFocusedWidget())"),
              "ccui.Textccui.Text");
    ASSERT_EQ(run("fw:setFocused(false)"), "");
    EXPECT_EQ(eval("ccui.Helper:getSubStringOfUTF8String('h\xC3\xA9llo', 1, 3)"), "\xC3\xA9ll");
}

// Several-form functions pick their form by the argument types, in order;
// optional texture kinds default to an image file.
TEST_F(LuaUiBindingsTest, OverloadsPickTheirForms)
{
    setGlobal("png", corvid::test::fixture("images/png_rgba.png")); // 37 x 23
    ASSERT_EQ(run(R"(
        a = k(ccui.Scale9Sprite:create({x = 1, y = 2, width = 3, height = 4}, png))
        b = k(ccui.Scale9Sprite:create(png, {x = 0, y = 0, width = 20, height = 10}))
        c = ccui.Scale9Sprite:create(5)
        local frame = a:getSprite():getSpriteFrame()
        d = k(ccui.Scale9Sprite:create(png, {x = 0, y = 0, width = 37, height = 23}, {x = 5, y = 5, width = 5, height = 5}))
        d:setSpriteFrame(frame)
        e = k(ccui.EditBox:create({width = 50, height = 20}, ccui.Scale9Sprite:create(png)))
        f = k(ccui.EditBox:create({width = 50, height = 20}, nil))
        s1 = k(ccui.Slider:create()) s1:loadBarTexture(png)
        s2 = k(ccui.Slider:create()) s2:loadBarTexture(png, 0)
        cc.SpriteFrameCache:getInstance():addSpriteFrame(frame, "ui-bar")
        s3 = k(ccui.Slider:create()) s3:loadBarTexture("ui-bar", 1)
    )"),
              "");
    auto rect = [&](const char* e) {
        return eval("(function(r) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height end)(" + std::string(e) + ")");
    };
    EXPECT_EQ(rect("a:getCapInsets()"), "1,2,3,4") << "(cap insets, file)";
    EXPECT_EQ(eval("b:getOriginalSize().width .. 'x' .. b:getOriginalSize().height"), "20x10") << "(file, rect)";
    EXPECT_EQ(rect("b:getCapInsets()"), "0,0,0,0");
    // A number is taken as a file name; a missing file leaves an empty sprite.
    EXPECT_EQ(eval("tolua.type(c) .. ' ' .. tostring(c:getSprite())"), "ccui.Scale9Sprite nil");
    EXPECT_EQ(rect("d:getCapInsets()"), "0,0,0,0") << "a frame alone gives zero cap insets";
    EXPECT_EQ(eval("tolua.type(e) .. ' ' .. tolua.type(f)"), "ccui.EditBox ccui.EditBox");
    auto size = [&](const char* s) { return eval(std::string(s) + ":getVirtualRendererSize().width .. 'x' .. " + s + ":getVirtualRendererSize().height"); };
    EXPECT_EQ(size("s1"), "37x23");
    EXPECT_EQ(size("s2"), size("s1"));
    EXPECT_EQ(size("s3"), "37x23") << "a frame name with kind 1";
    // The buttons' loaders and creators alike; a two-name create leaves no
    // disabled image.
    ASSERT_EQ(run("bt = k(ccui.Button:create(png, png))"), "");
    auto* bt = globalObject<ui::Button>("bt");
    ASSERT_NE(bt, nullptr);
    EXPECT_TRUE(bt->isNormalImageLoaded());
    EXPECT_TRUE(bt->isPressedImageLoaded());
    EXPECT_FALSE(bt->isDisabledImageLoaded());

    // The click callback Lua cannot set is only cleared.
    bool clicked = false;
    bt->addClickEventListener([&](Ref*) { clicked = true; });
    ASSERT_EQ(run("bt:addClickEventListener(function() error('called') end) bt:setPosition(20, 12)"), "");
    Touch touch;
    touch.setTouchInfo(0, 20, 12);
    ASSERT_TRUE(bt->onTouchBegan(&touch, nullptr));
    bt->onTouchEnded(&touch, nullptr);
    EXPECT_FALSE(clicked);
}

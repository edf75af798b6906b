// The core module's first classes from Lua: exact error texts of each
// family, the behaviour the bindings add to the engine operations, the
// listener handlers, files and settings, and every bound function called
// with hostile receivers and arguments.
#include "LuaTestSupport.h"

#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "director/Console.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventKeyboard.h"
#include "base/Scheduler.h"
#include "platform/UserDefault.h"
#include "lua/ScriptHandlerMgr.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "lua/bindings/cc/LuaCoreClassRows.h"
#include "renderer/Texture2D.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <typeinfo>
#include <unistd.h>

#include <string>

using namespace cc;

namespace {

// A node class without a Lua type of its own.
class CoreUnboundNode : public Node {
public:
    // Follows the engine's create convention: the returned node belongs to the autorelease pool
    // until a parent or a caller retains it, so callers must not delete it.
    static CoreUnboundNode* create()
    {
        auto* n = new CoreUnboundNode();
        n->init();
        n->autorelease();
        return n;
    }
};

class LuaCoreBindingsTest : public corvid::test::LuaTest {
protected:
    // The data root is moved into the temporary folder before anything asks for UserDefault. The
    // instance is dropped as well, so the next getInstance opens its settings under the new root
    // and not with values kept from before.
    void SetUp() override
    {
        HostPaths::setDataRoot(dir.path());
        UserDefault::destroyInstance();
        corvid::test::LuaTest::SetUp();
    }
    // Undoes SetUp from the inside out: the Lua side goes first, while the singletons its userdata
    // may refer to still exist, and the data root is reset last, once no singleton made under it
    // remains.
    void TearDown() override
    {
        corvid::test::LuaTest::TearDown();
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        HostPaths::setDataRoot("");
    }

    // A member of the fixture, so it is built before SetUp and destroyed after TearDown; paths
    // taken from it stay valid for the whole test.
    corvid::test::TempDir dir;
};

} // namespace

TEST_F(LuaCoreBindingsTest, ErrorTextsOfEachFamily)
{
    // Creates the receivers the table below shares as Lua globals. The cases run in order in one
    // Lua state, so a new case must not reassign or change these globals in a way a later one
    // would notice.
    ASSERT_EQ(run("n = cc.Node:create(); d = cc.Director:getInstance(); t = cc.Touch:new(); tex = cc.Texture2D:new(); "
                  "ud = cc.UserDefault:getInstance(); fu = cc.FileUtils:getInstance(); ed = cc.EventDispatcher:new(); "
                  "l = cc.EventListenerKeyboard:create(); m = cc.EventMouse:new(0)"),
              "");
    // The texts are compared exactly, so their endings matter: " \n", "\n ", "\n" and no ending at
    // all occur in different families. The name in a text can differ from the one called: endToLua
    // reports "cc.Director:end" and t:getId reports "cc.Touch:getID". The first number is how many
    // arguments were passed, and the error is also raised when the count fits but no overload
    // accepts the types, so n:visit(n, {}, 1) reports 3 while expecting 3.
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        // Nodes and scenes.
        {"n:setPosition(10)", "cc.Node:setPosition has wrong number of arguments: 1, was expecting 1 \n"},
        {"n:removeAllChildren(5)", "cc.Node:removeAllChildren has wrong number of arguments: 1, was expecting 0 \n"},
        {"n:setOnExitCallback()", "cc.Node:setOnExitCallback has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:reorderChild(n, 'x')", "invalid arguments in function 'lua_cc_Node_reorderChild'"},
        {"n:visit(1, 2)", "cc.Node:visit has wrong number of arguments: 2, was expecting 3 \n"},
        {"n:visit(n, {}, 1)", "cc.Node:visit has wrong number of arguments: 3, was expecting 3 \n"},
        {"n:setNodeToParentTransform({1, 2, 3})", "invalid arguments in function 'lua_cc_Node_setNodeToParentTransform'"},
        {"cc.Scene:createWithSize()", "cc.Scene:createWithSize has wrong number of arguments: 0, was expecting 1\n "},
        // The director, timers and textures.
        {"d:loadMatrix(0, {1, 2, 3})", "invalid arguments in function 'lua_cc_Director_loadMatrix'"},
        {"d:endToLua(1)", "cc.Director:end has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.Director:getInstance(1)", "cc.Director:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"cc.Scheduler:new():setTimeScale('fast')", "invalid arguments in function 'lua_cc_Scheduler_setTimeScale'"},
        {"tex:initWithImage(nil, 'x')", "cc.Texture2D:initWithImage has wrong number of arguments: 2, was expecting 1 \n"},
        {"tex:initWithString('a')", "cc.Texture2D:initWithString has wrong number of arguments: 1, was expecting 3 \n"},
        {"cc.Texture2D:setDefaultAlphaPixelFormat('x')", "invalid arguments in function 'lua_cc_Texture2D_setDefaultAlphaPixelFormat'"},
        {"cc.Texture2D:new(1)", "cc.Texture2D:Texture2D has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.GLView:setGLContextAttrs({})", "invalid arguments in function 'lua_cc_GLView_setGLContextAttrs'"},
        {"cc.GLView:setGLContextAttrs()", "cc.GLView:setGLContextAttrs has wrong number of arguments: 0, was expecting 1\n "},
        // Touches and events.
        {"t:getId(1)", "cc.Touch:getID has wrong number of arguments: 1, was expecting 0 \n"},
        {"t:setTouchInfo(1, 'x', 2)", "invalid arguments in function 'lua_cc_Touch_setTouchInfo'"},
        {"cc.EventKeyboard:new(5, 'yes')", "invalid arguments in function 'lua_cc_EventKeyboard_constructor'"},
        {"cc.EventKeyboard:new(5)", "cc.EventKeyboard:EventKeyboard has wrong number of arguments: 1, was expecting 2 \n"},
        {"cc.EventFocus:new(1)", "cc.EventFocus:EventFocus has wrong number of arguments: 1, was expecting 2 \n"},
        {"cc.EventFocus:new(1, 2)", "invalid arguments in function 'lua_cc_EventFocus_constructor'"},
        {"m:setCursorPosition(1)", "cc.EventMouse:setCursorPosition has wrong number of arguments: 1, was expecting 2 \n"},
        // Listeners and the dispatcher.
        {"ed:removeEventListenersForTarget(n, true, 1)",
         "cc.EventDispatcher:removeEventListenersForTarget has wrong number of arguments: 3, was expecting 1 \n"},
        {"ed:addEventListenerWithFixedPriority(l, 'high')",
         "invalid arguments in function 'lua_cc_EventDispatcher_addEventListenerWithFixedPriority'"},
        {"ed:addCustomEventListener('x')", "cc.EventDispatcher:addCustomEventListener has wrong number of arguments: 1, was expecting 2 \n"},
        {"cc.EventListenerKeyboard:create(1)", "cc.EventListenerKeyboard:create has wrong number of arguments: 1, was expecting 0\n"},
        {"l:clone(1)", "cc.EventListenerKeyboard:clone has wrong number of arguments: 1, was expecting 0\n"},
        {"l:registerScriptHandler(print)", "cc.EventListenerKeyboard:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n"},
        {"cc.EventListenerCustom:create('x')", "cc.EventListenerCustom:create has wrong number of arguments: 1, was expecting 2\n"},
        // Files, settings, the console and the texture cache.
        {"fu:addSearchPath()", "cc.FileUtils:addSearchPath has wrong number of arguments: 0, was expecting 1 \n"},
        {"fu:loadFilenameLookup({})", "invalid arguments in function 'lua_cc_FileUtils_loadFilenameLookupDictionaryFromFile'"},
        {"fu:getStringFromFile()", "cc.FileUtils:getStringFromFile has wrong number of arguments: 0, was expecting 1\n"},
        {"cc.FileUtils:getInstance(1)", "cc.FileUtils:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"ud:getIntegerForKey('k', {})", "cc.UserDefault:getIntegerForKey has wrong number of arguments: 2, was expecting 1 \n"},
        {"ud:setIntegerForKey('k')", "cc.UserDefault:setIntegerForKey has wrong number of arguments: 1, was expecting 2 \n"},
        {"cc.UserDefault:getInstance(1)", "cc.UserDefault:getInstance has wrong number of arguments: 1, was expecting 0\n"},
        {"d:getConsole():wait()", "cc.Console:wait has wrong number of arguments: 0, was expecting 1"},
        {"d:getConsole():addCommand({})", "cc.Console:addCommand has wrong number of arguments: 1, was expecting 2"},
        {"d:getTextureCache():addImageAsync('a.png')",
         "cc.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n"},
    };
    // Every row has to raise an error; a call that quietly succeeds fails the test just as a
    // different text does.
    for (const auto& c : cases)
        expectError(c.code, c.text);
}

TEST_F(LuaCoreBindingsTest, NodeMethodsConvertAsTheEngineExpects)
{
    // Three children go in, and the middle one has no Lua type. It is placed there so that leaving
    // it out shifts the index of the sprite behind it.
    Node* parent = Node::create();
    parent->addChild(Node::create());
    parent->addChild(CoreUnboundNode::create());
    parent->addChild(Sprite::create());
    object_to_luaval(L, "cc.Node", parent);
    lua_setglobal(L, "p");
    // getChildren builds a list of the children it can represent, giving 2, while getChildrenCount
    // asks the engine and gives 3. The list is closed up, with no hole, so the sprite is at index
    // 2 although it was added third.
    EXPECT_EQ(eval("#p:getChildren() .. ' of ' .. p:getChildrenCount()"), "2 of 3") << "unregistered classes are left out";
    EXPECT_EQ(eval("tolua.type(p:getChildren()[2])"), "cc.Sprite");

    // Opacity wraps to eight bits and is not clamped: 300 - 256 = 44, and -1 becomes 255.
    ASSERT_EQ(run("n = cc.Node:create(); n:setOpacity(300); a = n:getOpacity(); n:setOpacity(-1); b = n:getOpacity()"), "");
    EXPECT_EQ(eval("a .. ',' .. b"), "44,255");
    // The camera mask keeps its low 16 bits: 65537 is 65536 + 1, so 1 is left. The one-argument
    // setScale also sets Z, which is why s is read before the two-argument form gives X and Y
    // different values.
    ASSERT_EQ(run("n:setCameraMask(65537); n:setScale(2); s = n:getScaleZ(); n:setScale(2, 3)"), "");
    EXPECT_EQ(eval("n:getCameraMask() .. ',' .. s .. ',' .. n:getScaleX() .. ',' .. n:getScaleY()"), "1,2,2,3");
    // The node still has the scale 2 and 3 from above, yet the translation is the plain position
    // because its content size is zero. The matrix arrives as 16 numbers in column order, counted
    // from 1 in Lua, so x and y of the translation are elements 13 and 14.
    ASSERT_EQ(run("n:setPosition(3, 4); m = n:getNodeToParentTransform(); a = n:getNodeToParentAffineTransform()"), "");
    EXPECT_EQ(eval("#m .. ',' .. m[13] .. ',' .. m[14] .. ',' .. a.tx .. ',' .. a.ty"), "16,3,4,3,4");
    // A null node from the engine reaches Lua as nil, not as a userdata around a null pointer.
    EXPECT_EQ(eval("n:getScene() == nil and n:getParent() == nil"), "true");
    EXPECT_EQ(eval("n:getPosition3D().z .. ',' .. n:getColor().g .. ',' .. n:getBoundingBox().width"), "0,255,0");

    // The life-cycle setters clear the native callback and never call Lua.
    Node* node = Node::create();
    int exits = 0;
    // The native callback is installed first, so that exits staying 0 proves the Lua call removed
    // it. Without it the test could not tell a cleared callback from one that was never there.
    node->setOnExitCallback([&exits] { ++exits; });
    object_to_luaval(L, "cc.Node", node);
    lua_setglobal(L, "watched");
    ASSERT_EQ(run("called = false; watched:setOnExitCallback(function() called = true end)"), "");
    // Entering comes before leaving so that onExit runs on a node that is active, the state in
    // which the exit callback would be called.
    node->onEnter();
    node->onExit();
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(eval("called"), "false");

    // Removal forms: cleanup by default, none when asked.
    ASSERT_EQ(run("q = cc.Node:create(); c1 = cc.Node:create(); c2 = cc.Node:create(); q:addChild(c1, 0, 'one'); "
                  "q:addChild(c2, 0, 5); q:removeChildByName('one', false); q:removeChildByTag(5)"),
              "");
    EXPECT_EQ(eval("q:getChildrenCount()"), "0");
    // c1 and c2 can be added again because removal only dropped the parent's reference; the
    // autorelease pool still holds them. An explicit nil is accepted as the cleanup argument here,
    // whereas the number 5 raises the error listed in the first test.
    ASSERT_EQ(run("q:addChild(c1); q:addChild(c2); q:removeAllChildren(nil)"), "");
    EXPECT_EQ(eval("q:getChildrenCount()"), "0");
    EXPECT_EQ(eval("cc.Scene:createWithSize({width = 100, height = 50}):getContentSize().width"), "100");
    // Without a renderer in reach nothing is drawn, and nothing breaks.
    EXPECT_EQ(run("n:visit(); n:draw(); n:visit(nil, m, 1); cc.Scene:create():render(nil)"), "");
}

TEST_F(LuaCoreBindingsTest, DirectorTimersAndTextures)
{
    ASSERT_EQ(run("d = cc.Director:getInstance()"), "");
    EXPECT_EQ(eval("rawequal(d, cc.Director:getInstance())"), "true");
    // The size in points depends on the window, so the check below compares the two sizes with
    // each other: at a factor of 2, pixels must be twice the points.
    ASSERT_EQ(run("d:setContentScaleFactor(2); px = d:getWinSizeInPixels(); pt = d:getWinSize()"), "");
    EXPECT_EQ(eval("px.width == 2 * pt.width and px.height == 2 * pt.height"), "true");
    // The matrix is multiplied onto a fresh identity, so reading it back gives the same numbers:
    // scale 2 in m[1] and translation 5, 6 in m[13] and m[14]. It has to be read before the pops.
    // Three pops answer a single push, which checks that popping too often raises nothing in Lua.
    ASSERT_EQ(run("d:pushMatrix(0); d:loadIdentityMatrix(0); d:multiplyMatrix(0, {2,0,0,0, 0,2,0,0, 0,0,2,0, 5,6,0,1}); "
                  "m = d:getMatrix(0); d:popMatrix(0); d:popMatrix(0); d:popMatrix(0)"),
              "");
    EXPECT_EQ(eval("m[1] .. ',' .. m[13] .. ',' .. m[14] .. ',' .. m[16]"), "2,5,6,1");
    ASSERT_EQ(run("d:setDisplayStats(true)"), "");
    EXPECT_EQ(eval("d:isDisplayStats()"), "true");
    EXPECT_EQ(eval("d:init()"), "true") << "the live director is not initialised again";
    EXPECT_EQ(eval("tolua.type(d:getScheduler()) .. ' ' .. tolua.type(d:getEventDispatcher())"), "cc.Scheduler cc.EventDispatcher");

    // A timer reaches Lua only from native code.
    auto* timer = new TimerScriptHandler();
    // The test owns this timer through the reference from new; handing it to Lua below only makes
    // it reachable there.
    timer->initWithScriptHandler(0, 1.0f);
    object_to_luaval(L, "cc.Timer", timer);
    lua_setglobal(L, "timer");
    // 0.5 has an exact binary form, so it prints the same after passing through a float. A value
    // such as 0.1 could come back with extra digits.
    ASSERT_EQ(run("timer:setInterval(0.5)"), "");
    EXPECT_EQ(eval("tolua.type(timer) .. ' ' .. timer:getInterval()"), "cc.Timer 0.5");
    expectError("timer:setupTimerWithInterval(1, 2)", "cc.Timer:setupTimerWithInterval has wrong number of arguments: 2, was expecting 3 \n");
    // Gives up the reference from new. It comes after the last use from Lua, because the global
    // `timer` must not be called once the object is gone.
    timer->release();

    // A numeric string passes as a number, as elsewhere in Lua, so '2' is taken, while 'fast'
    // raises the error checked in the first test.
    ASSERT_EQ(run("s = cc.Scheduler:new(); a = s:getTimeScale(); s:setTimeScale('2')"), "");
    EXPECT_EQ(eval("a .. ',' .. s:getTimeScale()"), "1,2");

    ASSERT_EQ(run("t = cc.Texture2D:new()"), "");
    // Nothing has been loaded into this texture, so it has no size and no GL name, and the getters
    // must cope with that.
    EXPECT_EQ(eval("t:getPixelsWide() .. ',' .. t:getName() .. ',' .. tostring(t:hasMipmaps())"), "0,0,false");
    EXPECT_EQ(eval("t:getBitsPerPixelForFormat(2)"), "32");

    // Touches keep view coordinates; the first call also sets the start.
    ASSERT_EQ(run("tc = cc.Touch:new(); tc:setTouchInfo(5, 10, 20); tc:setTouchInfo(5, 30, 40)"), "");
    // After (10, 20) and then (30, 40) under the same id, the start stays at x = 10, the previous
    // point is the first one with y = 20, and the current point has x = 30.
    EXPECT_EQ(eval("tc:getId() .. ' ' .. tc:getStartLocationInView().x .. ',' .. tc:getPreviousLocationInView().y .. ',' .. "
                   "tc:getLocationInView().x"),
              "5 10,20,30");
}

TEST_F(LuaCoreBindingsTest, EventObjectsFromScripts)
{
    // The data string is read before it is set, so a is empty and shows up as the gap between the
    // two bars in "ping||pong".
    ASSERT_EQ(run("e = cc.EventCustom:new('ping'); a = e:getDataString(); e:setDataString('pong'); e:setResult(42)"), "");
    EXPECT_EQ(eval("e:getEventName() .. '|' .. a .. '|' .. e:getDataString() .. '|' .. e:getResult() .. '|' .. e:getType()"),
              "ping||pong|42|6");
    // The event was never dispatched, so it has no target and the getter answers nil.
    EXPECT_EQ(eval("e:getCurrentTarget()"), "nil");
    // The button is read before anything sets it and gives -1. The first cursor position becomes
    // the start and the second pushes it into previous: current x is 15, previous y is 20 and
    // start x is 10.
    ASSERT_EQ(run("m = cc.EventMouse:new(0); b = m:getMouseButton(); m:setCursorPosition(10, 20); m:setCursorPosition(15, 25)"), "");
    EXPECT_EQ(eval("b .. ' ' .. m:getLocationInView().x .. ',' .. m:getPreviousLocationInView().y .. ',' .. m:getStartLocationInView().x"),
              "-1 15,20,10");
    // nil is allowed where a widget or a boolean is expected, while the numbers 1 and 2 and the
    // string 'yes' raise the errors listed in the first test.
    EXPECT_EQ(eval("tolua.type(cc.EventFocus:new(nil, nil)) .. ' ' .. tolua.type(cc.EventKeyboard:new(5, nil))"),
              "cc.EventFocus cc.EventKeyboard");
    ASSERT_EQ(run("et = cc.EventTouch:new(); et:setEventCode(2)"), "");
    EXPECT_EQ(eval("et:getEventCode() .. ',' .. et:getType()"), "2,0");
}

// Handlers by kind: a foreign kind is ignored, a second registration
// replaces the first, and a clone calls the same functions through its own
// ids (so releasing one listener's handlers leaves the other's).
TEST_F(LuaCoreBindingsTest, ListenerHandlersRegisterReplaceAndClone)
{
    // 38 is key down and 39 is key up, while 40 belongs to another listener type and must be
    // dropped. The clone is taken after the registrations, so it has handlers to copy. Both
    // listeners are retained, since a created object otherwise lives only as long as the pool or
    // the dispatcher holds it. At the end only k is attached: its second add is ignored, and
    // priority 0 keeps c out until it is added again further down.
    ASSERT_EQ(run(R"(
        log = {}
        k = cc.EventListenerKeyboard:create()
        k:registerScriptHandler(function() log[#log + 1] = 'touch kind' end, 40)
        k:registerScriptHandler(function() log[#log + 1] = 'first' end, 38)
        k:registerScriptHandler(function(code, event) log[#log + 1] = 'down ' .. code .. ' ' .. tolua.type(event) end, 38)
        k:registerScriptHandler(function(code) log[#log + 1] = 'up ' .. code end, 39)
        k:retain()
        c = k:clone()
        c:retain()
        avail = c:checkAvailable()
        ed = cc.Director:getInstance():getEventDispatcher()
        ed:setEnabled(true)
        ed:addEventListenerWithFixedPriority(k, 1)
        ed:addEventListenerWithFixedPriority(k, 2) -- a listener is added once
        ed:addEventListenerWithFixedPriority(c, 0) -- 0 is refused
    )"),
              "");
    EXPECT_EQ(eval("tolua.type(c) .. ' ' .. tostring(avail)"), "cc.EventListenerKeyboard true");
    auto* k = static_cast<EventListenerKeyboard*>(nullptr);
    ASSERT_EQ(run("__k = k"), "");
    lua_getglobal(L, "k");
    // A borrowed pointer, valid only until the script below releases k. It is used for the handler
    // lookup and not after that.
    k = static_cast<EventListenerKeyboard*>(tolua_get_object(L, -1, nullptr));
    // Drops the value pushed by lua_getglobal, so that later calls start from an empty stack.
    lua_settop(L, 0);
    ASSERT_NE(k, nullptr);
    // Handlers are stored by object and kind; an id other than 0 means that the key-down function
    // really was recorded for this listener.
    int original = ScriptHandlerMgr::getInstance()->getObjectHandler(k, ScriptHandlerMgr::HandlerType::LISTENER_KEY_DOWN);
    EXPECT_NE(original, 0);

    EventKeyboard down(EventKeyboard::KeyCode::KEY_A, true);
    // Dispatching is synchronous, so the handlers have run and the log is complete when this
    // returns, and the event may live on the stack.
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&down);
    // One entry settles several rules at once. 'first' is missing because it was replaced, 'touch
    // kind' because its kind is foreign, and there is no second 'down' because the clone was
    // refused. 124 is the number of KEY_A.
    EXPECT_EQ(eval("table.concat(log, ';')"), "down 124 cc.EventKeyboard") << "only the listener added once, the second handler";
    // The clone keeps working after the source is removed and destroyed.
    ASSERT_EQ(run("ed:removeEventListener(k); k:release(); k = nil; log = {}; ed:addEventListenerWithFixedPriority(c, 3)"), "");
    EventKeyboard up(EventKeyboard::KeyCode::KEY_B, false);
    // Only the clone is attached now, so the entry must come from its own copy of the key-up
    // handler. The functions look up the global `log` on each call, so they write to the new table
    // set just before.
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&up);
    EXPECT_EQ(eval("table.concat(log, ';')"), "up 125");
    // Releasing balances the retain made in the script above, after the dispatcher has let go of
    // the listener.
    ASSERT_EQ(run("ed:removeEventListener(c); c:release()"), "");
}

TEST_F(LuaCoreBindingsTest, FilesAndSettingsRoundTrip)
{
    std::string plist = dir.file("data.plist");
    lua_pushstring(L, plist.c_str());
    lua_setglobal(L, "path");
    // The table mixes a number, an array and a nested table, so one round trip covers a scalar, a
    // list and a dictionary in the plist.
    ASSERT_EQ(run("fu = cc.FileUtils:getInstance(); ok = fu:writeToFile({a = 1, b = {'x', 'y'}, c = {d = true}}, path); "
                  "back = fu:getValueMapFromFile(path)"),
              "");
    EXPECT_EQ(eval("tostring(ok) .. ' ' .. back.a .. ' ' .. back.b[2] .. ' ' .. tostring(back.c.d)"), "true 1 y true");
    // A missing file gives an empty table, not nil and not an error, so callers can index the
    // result directly. getStringFromFile further down differs and gives nil.
    EXPECT_EQ(eval("next(fu:getValueMapFromFile(path .. '.missing')) == nil"), "true");
    EXPECT_EQ(eval("rawequal(fu, cc.FileUtils:getInstance()) and fu:isPopupNotify()"), "true");

    // A size beyond the text given reads only the text.
    std::string xml = corvid::test::readFile(plist);
    // Guards the checks below: with empty text, the ones that expect an empty table would pass
    // without proving anything.
    ASSERT_FALSE(xml.empty());
    // Pushed with its length, so Lua gets exactly the bytes of the file and #xml is the true size.
    lua_pushlstring(L, xml.data(), xml.size());
    lua_setglobal(L, "xml");
    EXPECT_EQ(eval("fu:getValueMapFromData(xml, #xml).a"), "1");
    // 2^31 - 1 is the largest 32-bit signed size. It is cut to the length of the text, so the
    // whole plist is still parsed.
    EXPECT_EQ(eval("next(fu:getValueMapFromData(xml, 2^31 - 1)) ~= nil"), "true");
    // Forty bytes are a broken piece of XML, which must give an empty table even when the size
    // given claims far more.
    EXPECT_EQ(eval("next(fu:getValueMapFromData(string.sub(xml, 1, 40), 1e9)) == nil"), "true");
    // A negative size yields an empty table too and is not turned into a huge unsigned length.
    EXPECT_EQ(eval("next(fu:getValueMapFromData(xml, -5)) == nil"), "true");

    // Text files: nil when missing, the text up to a zero byte otherwise.
    corvid::test::writeFile(dir.file("zero.txt"), std::string("ab\0cd", 5));
    lua_pushstring(L, dir.path().c_str());
    lua_setglobal(L, "root");
    // The file holds five bytes, "ab", a zero and "cd"; the string ends at the zero byte.
    EXPECT_EQ(eval("fu:getStringFromFile(root .. '/zero.txt')"), "ab");
    EXPECT_EQ(eval("fu:getStringFromFile(root .. '/none.txt')"), "nil");

    // Settings: defaults, stored values, and a destroyed instance's
    // userdata raising instead of reaching freed memory.
    ASSERT_EQ(run("ud = cc.UserDefault:getInstance(); a = ud:getIntegerForKey('n'); b = ud:getIntegerForKey('n', 7); "
                  "ud:setIntegerForKey('n', 3); ud:setStringForKey('s', 'text'); ud:setBoolForKey('b', true); ud:flush()"),
              "");
    // a is the built-in default 0, b is the default 7 given by the caller, and once 3 is stored
    // the given default no longer counts. Joined with the string and the boolean this reads
    // "073texttrue".
    EXPECT_EQ(eval("a .. b .. ud:getIntegerForKey('n', 7) .. ud:getStringForKey('s') .. tostring(ud:getBoolForKey('b'))"), "073texttrue");
    ASSERT_EQ(run("old = ud; cc.UserDefault:destroyInstance()"), "");
    EXPECT_NE(run("old:getIntegerForKey('n')").find("invalid 'self' in function 'lua_cc_UserDefault_getIntegerForKey' (the object is dead: its last reference was released)"), std::string::npos);
    // The new instance has only the file to go by, so this depends on the flush made before the
    // old one was destroyed.
    EXPECT_EQ(eval("cc.UserDefault:getInstance():getIntegerForKey('n')"), "3") << "read back from the file";
    ASSERT_EQ(run("oldf = fu; cc.FileUtils:destroyInstance()"), "");
    EXPECT_NE(run("oldf:isPopupNotify()").find("(the object is dead"), std::string::npos);
    // Destroying the singleton only ends the old userdata; getInstance makes a new object with a
    // working userdata of its own.
    EXPECT_EQ(eval("cc.FileUtils:getInstance():isPopupNotify()"), "true");
}

// Every bound function of every class of the module, called with hostile
// receivers and arguments, raises a Lua error or returns; it never crashes.
// Live receivers of each class take part except for the calls that would
// end the test's own objects or process-wide state (they still meet the
// wrong receivers).
TEST_F(LuaCoreBindingsTest, HostileCallsOnEveryFunction)
{
    // `dead` is not kept, so clearing the pool destroys it, while keep retains the others past
    // that point. The order of the keep calls matters: the next script picks live[2] (the node),
    // live[6] (the touch) and live[13] (the keyboard listener) by index. The singletons go into
    // `plain` without a retain, since only `live` is released at the end.
    ASSERT_EQ(run(R"(
        dead = cc.Node:create()
        live = {}
        local function keep(o) if o then o:retain(); live[#live + 1] = o end return o end
        local scene = keep(cc.Scene:create())
        local node = keep(cc.Node:create())
        scene:addChild(node)
        keep(cc.Sprite:create())
        keep(cc.Scheduler:new())
        keep(cc.Texture2D:new())
        keep(cc.Touch:new())
        keep(cc.EventTouch:new())
        keep(cc.EventKeyboard:new(5, true))
        keep(cc.EventMouse:new(1))
        keep(cc.EventCustom:new("x"))
        keep(cc.EventFocus:new(nil, nil))
        keep(cc.EventDispatcher:new())
        keep(cc.EventListenerKeyboard:create())
        keep(cc.EventListenerMouse:create())
        keep(cc.EventListenerTouchOneByOne:create())
        keep(cc.EventListenerTouchAllAtOnce:create())
        keep(cc.EventListenerCustom:create("x", print))
        keep(cc.EventListenerAcceleration:create(print))
        plain = {cc.Director:getInstance(), cc.FileUtils:getInstance(), cc.UserDefault:getInstance(),
                 cc.Director:getInstance():getConsole(), cc.Director:getInstance():getTextureCache()}
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear(); // `dead` is destroyed
    ASSERT_EQ(eval("tolua.isnull(dead)"), "true");
    // Walks the classes in cc, takes their metatables from the registry and calls each function
    // whose name does not start with "__". pcall swallows the Lua errors, so what can fail here is
    // a crash or a mistake in the script. Both lists carry their own n because they start with
    // nil, which makes # unreliable. The index runs one past values.n to end on another nil. A new
    // binding that blocks or ends shared state belongs in `skip`, and in `global` too if it
    // ignores its receiver.
    std::string error = run(R"(
        -- Calls that end or replace what the test runs on, block, listen,
        -- draw frames, or write outside the test's folders.
        local skip = {release = true, retain = true, cleanup = true, removeFromParent = true, removeFromParentAndCleanup = true,
            runWithScene = true, replaceScene = true, pushScene = true, popScene = true, popToRootScene = true,
            popToSceneStackLevel = true, endToLua = true, mainLoop = true, drawScene = true, setScheduler = true,
            setEventDispatcher = true, setActionManager = true, setOpenGLView = true, purgeCachedData = true,
            stopAnimation = true, startAnimation = true, setAnimationInterval = true,
            destroyInstance = true, removeFile = true, removeDirectory = true, renameFile = true, createDirectory = true,
            writeToFile = true, setSearchPaths = true, addSearchPath = true, setSearchRootPath = true, setWritablePath = true,
            setSearchResolutionsOrder = true, addSearchResolutionsOrder = true, setFilenameLookupDictionary = true,
            loadFilenameLookup = true, wait = true, send = true, listenOnTCP = true, listenOnFileDescriptor = true,
            stop = true, ["end"] = true, setDefaultAlphaPixelFormat = true, addImageAsync = true, addCommand = true}
        -- Static functions that act whatever the receiver.
        local global = {destroyInstance = true, setDefaultAlphaPixelFormat = true}
        local values = {n = 16, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300},
                        {1, 2, 3}, print, dead, live[2], live[6], live[13]}
        local receivers = {n = 6, nil, 5, "x", {}, dead, cc.Director:getInstance()}
        for _, o in ipairs(live) do receivers.n = receivers.n + 1; receivers[receivers.n] = o end
        for _, o in ipairs(plain) do receivers.n = receivers.n + 1; receivers[receivers.n] = o end
        local calls, classes = 0, 0
        for className, class in pairs(cc) do
            local mt = type(class) == "table" and debug.getregistry()["cc." .. className]
            if mt then
                classes = classes + 1
                for name, f in pairs(mt) do
                    if type(f) == "function" and not name:find("^__") then
                        for r = 1, receivers.n do
                            local self = receivers[r]
                            local liveSelf = type(self) == "userdata" and not tolua.isnull(self)
                            if not (skip[name] and (liveSelf or global[name])) then
                                pcall(f, self)
                                for i = 1, values.n + 1 do
                                    pcall(f, self, values[i])
                                    for j = 1, values.n + 1, 4 do
                                        pcall(f, self, values[i], values[j])
                                        pcall(f, self, values[i], values[j], values[i])
                                        calls = calls + 2
                                    end
                                end
                            end
                        end
                    end
                end
            end
        end
        __calls, __classes = calls, classes
    )");
    // Errors from the bindings are caught inside the script, so a text here means that the loop
    // itself stopped early.
    EXPECT_EQ(error, "");
    // Protects against a loop that finds nothing: if the registry names no longer matched, no
    // function would be called and the test would still pass.
    EXPECT_GE(std::stoi(eval("__classes")), 30);
    // For one function and one receiver, i takes 17 values and j takes 5 (1, 5, 9, 13, 17), with
    // two counted calls each: 170. With 29 receivers that makes 4930 per function that is not
    // skipped, so 21 such functions already pass this limit.
    EXPECT_GT(std::stoi(eval("__calls")), 100000);
    // The node served as receiver and as argument throughout; it must still be alive, with the
    // reference taken by keep.
    EXPECT_EQ(eval("live[2]:getReferenceCount() >= 1"), "true");
    // Gives back the one reference that keep took on each object.
    ASSERT_EQ(run("for _, o in ipairs(live) do o:release() end"), "");
}

// The label's hand-written row joins its class's declaration; the batch
// node's is declared with it.
TEST_F(LuaCoreBindingsTest, TextAdditionsAttachToRegisteredClasses)
{
    // Declared before the first texture work, because creating textures needs a current GL
    // context, and it stays in scope until the test ends.
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());

    // A texture from a string and a font-definition table.
    ASSERT_EQ(run("ft = cc.Texture2D:new(); ok = ft:initWithString('Hi', {fontName = 'DejaVu Sans', fontSize = 16, "
                  "fontDimensions = {width = 40, height = 20}})"),
              "");
    // The size comes from fontDimensions and not from the width of the text, so it does not depend
    // on how the font is rendered.
    EXPECT_EQ(eval("tostring(ok) .. ' ' .. ft:getContentSize().width .. 'x' .. ft:getContentSize().height"), "true 40x20");

    auto* texture = new Texture2D();
    texture->autorelease();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    ASSERT_NE(batch, nullptr);
    Sprite* sprite = Sprite::create();
    // A batch draws its sprites with one texture and accepts only children that use it, so the
    // sprite takes the batch's texture before it is added.
    sprite->setTexture(batch->getTexture());
    batch->addChild(sprite);
    // Read after addChild, so the parent's reference is already in the count and any later change
    // would come from the binding.
    unsigned before = sprite->getReferenceCount();
    object_to_luaval(L, "cc.SpriteBatchNode", batch);
    lua_setglobal(L, "batch");
    EXPECT_EQ(eval("#batch:getDescendants() .. ' ' .. tolua.type(batch:getDescendants()[1])"), "1 cc.Sprite");
    EXPECT_EQ(sprite->getReferenceCount(), before) << "listing the sprites takes no reference";
    expectError("batch:getDescendants(1)", "cc.SpriteBatchNode:getDescendants has wrong number of arguments: 1, was expecting 0 \n");

    // Passed as a Lua global and not pasted into the code, so the path needs no escaping.
    std::string font = corvid::test::fixture("fonts/DejaVuSans.ttf");
    lua_pushstring(L, font.c_str());
    lua_setglobal(L, "font");
    // The explicit-font form gives one value (the label, or nil when the
    // engine cannot make one); a failed configuration form gives none.
    EXPECT_EQ(eval("select('#', cc.Label:createWithTTF('hi', font, 24, {width = 50, height = 20}, 9, 1))"), "1");
    // The dot call puts cc.Node where a colon call would pass cc.Label. The arguments are
    // otherwise those of the explicit-font form, so the receiver alone decides.
    EXPECT_EQ(eval("select('#', cc.Label.createWithTTF(cc.Node, 'hi', font, 24))"), "0") << "only the class table takes that form";
    // A table as first argument selects the configuration form; the text then comes second.
    EXPECT_EQ(eval("tolua.type(cc.Label:createWithTTF({fontFilePath = font, fontSize = 20}, 'hi'))"), "cc.Label");
    EXPECT_EQ(eval("tolua.type(cc.Label:createWithTTF({fontFilePath = font, fontSize = 20}, 'hi', 7))"), "cc.Label")
        << "an alignment that names none takes the default";
    expectError("cc.Label:createWithTTF('hi')", "cc.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n ");
    // Two arguments satisfy the count, so this raises nothing; it returns no value at all, unlike
    // the single argument above, which is an error.
    EXPECT_EQ(eval("select('#', cc.Label:createWithTTF(5, 'hi'))"), "0") << "a configuration that is not a table";
}

// A console command written in Lua: listed by help, called on the main
// thread with the connection and the argument words, answering with send
// (all bytes, a zero byte included).
TEST_F(LuaCoreBindingsTest, ConsoleCommandsInLua)
{
    Console* console = Director::getInstance()->getConsole();
    ASSERT_NE(console, nullptr);
    // Port 0 lets the system choose a free one, so parallel runs do not collide. The real number
    // is asked for with getListenPort below.
    ASSERT_TRUE(console->listenOnTCP(0));
    // The raw C++ string leaves \0 alone, so it is Lua that turns it into a zero byte inside the
    // seven-byte answer. The second addCommand has no name and must return without raising an
    // error.
    ASSERT_EQ(run(R"(
        c = cc.Director:getInstance():getConsole()
        c:addCommand({name = "hello", help = "says hello"}, function(fd, args)
            got = args
            c:send(fd, "hey\0you")
        end)
        c:addCommand({help = "no name"}, print)
    )"),
              "");
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(console->getListenPort()));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Reads until `marker` arrived (or the console went quiet for 5 s),
    // running the main thread's queued functions meanwhile.
    auto readUntil = [&](const std::string& marker) {
        std::string out;
        // Only polls that bring nothing count as quiet, at one millisecond each, so 5000 of them
        // make about five seconds. The count is not reset when data arrives.
        for (int quiet = 0; out.find(marker) == std::string::npos && quiet < 5000;) {
            // Lua commands are queued for the main thread, and this update runs them; without it
            // the answer would never come. The zero step keeps time from advancing for scheduled
            // timers.
            Director::getInstance()->getScheduler()->update(0);
            pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, 1) <= 0) {
                ++quiet;
                continue;
            }
            char buf[4096];
            ssize_t got = recv(fd, buf, sizeof(buf), 0);
            // Zero means that the console closed the connection and a negative value is an error;
            // either way the text collected so far is returned and the caller's check decides.
            if (got <= 0)
                break;
            // Appended by length, so a zero byte in the answer does not cut it short.
            out.append(buf, size_t(got));
        }
        return out;
    };
    // Consumes the prompt sent on connecting. Otherwise the next read could stop at that first ">
    // " before the help text arrived.
    readUntil("> ");
    // MSG_NOSIGNAL makes a closed connection show up as a failed check here; a plain send could
    // end the whole test program with SIGPIPE.
    ASSERT_EQ(::send(fd, "help\n", 5, MSG_NOSIGNAL), 5);
    std::string help = readUntil("> ");
    EXPECT_NE(help.find("hello"), std::string::npos) << help;
    EXPECT_NE(help.find("says hello"), std::string::npos) << help;
    ASSERT_EQ(::send(fd, "hello a b\n", 10, MSG_NOSIGNAL), 10);
    // The length 7 is needed: built from the bare literal, the marker would end at the zero byte
    // and match "hey" alone.
    std::string answer = readUntil(std::string("hey\0you", 7));
    EXPECT_NE(answer.find(std::string("hey\0you", 7)), std::string::npos);
    // The command stores its arguments before it sends, so once the answer has arrived `got` is
    // set. It holds the words after the command name as one string.
    EXPECT_EQ(eval("got"), "a b");
    ::close(fd);
    // The console belongs to the shared director, so it is stopped here and does not go on
    // listening during later tests.
    console->stop();
}

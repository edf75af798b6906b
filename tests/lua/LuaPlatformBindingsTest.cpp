// The device, the application, the desktop view and the frame caches in Lua:
// every class with its base and functions, the error texts of wrong calls,
// hostile calls on every function, and the engine doing the work (frames and
// animations added and read back from the caches, sheets loaded with the
// texture given, views made from Lua leaving the director's context current,
// the application's and device's answers).
#include "LuaTestSupport.h"

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/AnimationCache.h"
#include "2d/SpriteFrameCache.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "linux/DirectorCaller.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "lua/LuaConversions.h"

#include <EGL/egl.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace cc;

namespace {

// The tests run short Lua chunks against the engine and compare text: run() gives an error text
// that is empty on success, eval() the text of an expression, and errorOf() the message of a
// failing call. Longer chunks append one string per step to a table r and join it with "|" into
// the global result, so one comparison covers the whole sequence. Globals set by one chunk stay
// for the next in the same test, which lets C++ empty the autorelease pool in between. The fixture
// supplies the GL context, the director's view, the application object and the sheet paths, and
// undoes the process-wide settings afterwards.
class PlatBindApp : public Application {
public:
    // The three overrides only make the class concrete. The tests construct the object and ask it
    // questions from Lua, and none of them starts a run loop through it.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Empties the autorelease pool from Lua (views made by a hostile call hold a
// GL context each until then).
int platBindDrainPool(lua_State*)
{
    // Clearing the current pool destroys autoreleased objects that nobody retained, while Lua
    // variables may still name them. Scripts therefore pass objects they need later through
    // live(). Returning 0 tells Lua that no results were pushed.
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

// The Lua engine over a 64 x 64 GL surface behind the director's view, with
// an application object, headless views of a small screen and the shared
// caches fresh.
class LuaPlatformBindingsTest : public corvid::test::LuaTest {
protected:
    // The order matters: the base class creates the Lua state L, the render fixture brings the GL
    // context, and the Lua fixture script comes last because it uses all of them. A failed ASSERT
    // leaves SetUp at once, so later steps may rely on the earlier ones.
    void SetUp() override
    {
        LuaTest::SetUp();
        fx = std::make_unique<corvid::test::RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        Director* director = Director::getInstance();
        // The new view starts with one reference of its own. Once the director has taken the view,
        // release() gives that reference up, and the member stays as a plain pointer for
        // comparisons.
        view = new corvid::test::SurfaceView();
        director->setOpenGLView(view);
        view->release();
        director->setProjection(Director::Projection::_2D);
        app = std::make_unique<PlatBindApp>();
        HostView::setDefaultBackend(HostView::Backend::HEADLESS);
        // A size unlike the 64 x 64 surface and the usual 960 x 640 makes it visible where a view
        // got its size: the views made without a rectangle must report 24x12.
        HostView::setHeadlessScreenSize(24, 12);
        // Makes the drain callable in the middle of a script, which the hostile-call loop needs
        // because it runs as one chunk.
        lua_register(L, "drainPool", platBindDrainPool);
        // Each path becomes a Lua global named after the file up to its first dot, so
        // "sheet_rot.png" is read as sheet_rot and "sheet1.plist" as sheet1. Two files with the
        // same stem would overwrite each other's global, so a new entry needs a stem of its own.
        for (const char* name : {"sheet0.png", "sheet_rot.png", "sheet1.plist", "sheet2.plist", "anim_v2.plist"}) {
            const std::string path = corvid::test::fixture(std::string("sprites/") + name);
            lua_pushstring(L, path.c_str());
            lua_setglobal(L, std::string(name).substr(0, std::string(name).find('.')).c_str());
        }
        // Runs after the view is in place because the script creates a sprite and takes its
        // texture.
        ASSERT_EQ(run(kFixture), "");
    }
    // Goes from Lua outward: first the references held for scripts, then the caches, the Lua state
    // and the GL fixture, and the application object at the very end.
    void TearDown() override
    {
        // Needs the Lua state, so it must come before the base class's TearDown. It gives back
        // every retain made by live().
        EXPECT_EQ(run("pbRelease()"), "");
        // Cached frames refer to textures, so both caches are dropped while the GL context still
        // exists. It also means the next test starts with empty caches and no sheet marked as
        // loaded.
        SpriteFrameCache::destroyInstance();
        AnimationCache::destroyInstance();
        LuaTest::TearDown();
        fx.reset();
        // From here on static state is put back, as it would otherwise reach later tests in the
        // same process: screen size, default backend, the frame interval, the accelerometer's
        // settings and the tablet flag.
        HostView::setHeadlessScreenSize(960, 640);
        HostView::clearDefaultBackend();
        DirectorCaller::destroy();
        AccelerometerDispatcher::destroyInstance();
        Application::setTablet(false);
        // The application's end tears down the script engine and the pools.
        app.reset();
    }

    // live() retains an object and notes it in keep, and pbRelease() releases each entry once and
    // then empties the list. An object passed twice is retained twice and released twice, so the
    // counts stay balanced. Anything not passed through live() may vanish at the next pool drain,
    // even if a Lua variable still names it.
    static constexpr const char* kFixture = R"(
        keep = {}
        function live(obj) obj:retain(); keep[#keep + 1] = obj; return obj end
        function pbRelease() for _, o in ipairs(keep) do o:release() end; keep = {} end
        tex = live(cc.Sprite:create():getTexture())
        textures = cc.Director:getInstance():getTextureCache()
    )";

    // Held by pointer so that SetUp can create it after the Lua engine and TearDown can drop it at
    // a chosen point, before the application object.
    std::unique_ptr<corvid::test::RenderFixture> fx;
    // Reset explicitly as the last step of TearDown, since its destructor affects the engine the
    // other steps still use.
    std::unique_ptr<PlatBindApp> app;
    // Not owned here: the director's reference keeps the view alive. Tests compare it with
    // getOpenGLView() to see that no script replaced it.
    GLView* view = nullptr;
};

// Builds the text that describeClass() should return: the base, a colon, then the names in sorted
// order. For "cc.GLView" with "create createWithRect createWithFullScreen" it gives "cc.GLView:
// create createWithFullScreen createWithRect". Sorting lets the tables below list functions in any
// order.
std::string platBindExpected(const char* base, const char* functions)
{
    std::string s = std::string(base) + ":";
    for (const std::string& f : corvid::test::sortedWords(functions))
        s += " " + f;
    return s;
}

} // namespace

// Compares whole strings, so an extra function fails the test just as a missing one does. A
// function added to or removed from a binding must be changed here and in the total that the
// hostile-call test expects.
TEST_F(LuaPlatformBindingsTest, EveryClassHasItsBaseAndExactlyItsFunctions)
{
    // Classes without a bound base sit on the runtime's common class.
    const std::string rootBase = "tolua_commonclass";
    struct {
        const char* type;
        std::string base;
        // Names as Lua sees them, separated by spaces. Some differ from the names in error texts:
        // addAnimations reports itself as addAnimationsWithFile, and getSpriteFrame as
        // getSpriteFrameByName.
        const char* functions;
    } classes[] = {
        {"cc.Device", rootBase, "setAccelerometerEnabled setAccelerometerInterval setKeepScreenOn getDPI"},
        {"cc.Application", rootBase,
         "getInstance openURL getTargetPlatform getCurrentLanguage getCurrentLanguageCode setAnimationInterval isIOS64bit"},
        {"cc.GLViewImpl", "cc.GLView", "create createWithRect createWithFullScreen"},
        {"cc.AnimationCache", "cc.Ref",
         "new getInstance destroyInstance init addAnimation getAnimation removeAnimation addAnimationsWithDictionary "
         "addAnimations"},
        {"cc.SpriteFrameCache", "cc.Ref",
         "getInstance destroyInstance init addSpriteFrames addSpriteFramesWithFileContent addSpriteFrame getSpriteFrame "
         "removeSpriteFrames removeUnusedSpriteFrames removeSpriteFrameByName removeSpriteFramesFromFile "
         "removeSpriteFramesFromFileContent removeSpriteFramesFromTexture"},
    };
    for (const auto& c : classes)
        EXPECT_EQ(describeClass(c.type), platBindExpected(c.base.c_str(), c.functions)) << c.type;
    // Objects arrive as their registered classes.
    EXPECT_EQ(eval("tolua.type(cc.Application:getInstance()) .. ' ' .. tolua.type(cc.SpriteFrameCache:getInstance()) .. "
                   "' ' .. tolua.type(cc.AnimationCache:new()) .. ' ' .. "
                   "tolua.type(cc.GLViewImpl:createWithRect('v', {width = 4, height = 4}))"),
              "cc.Application cc.SpriteFrameCache cc.AnimationCache cc.GLViewImpl");
}

// Pins the exact message of each wrong call. The messages come in four kinds: a dot used instead
// of a colon, a wrong argument count, a wrong argument type, and Lua's own text for a function
// that is not bound under that name.
TEST_F(LuaPlatformBindingsTest, WrongCallsRaiseTheTextsOfTheirRows)
{
    // The cache, frame and animation are valid arguments, so a row that passes one of them fails
    // only for the reason it tests. They are globals because every row runs as a chunk of its own.
    ASSERT_EQ(run(R"(
        app = cc.Application:getInstance()
        ac = live(cc.AnimationCache:new())
        sfc = cc.SpriteFrameCache:getInstance()
        frame = live(cc.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 1, height = 1}))
        anim = live(cc.Animation:createWithSpriteFrames({frame}, 0.1))
        rect = {x = 0, y = 0, width = 8, height = 8}
    )"),
              "");
    // Two wordings exist for a wrong count: this one for calls on an object, the next for calls on
    // the class. The constructor is the exception, as new(1) is called on the class but uses the
    // object wording and the name cc.AnimationCache:AnimationCache.
    const char* const method = corvid::test::kMethodCount;
    const char* const single = corvid::test::kStaticCount;
    // Takes the wording, the reported name, the count given and the count wanted, without the
    // receiver: getDPI(1) is 1 given, 0 wanted. Where a function has several forms, a wrong type
    // can also end in the count text, so addSpriteFrames('p', {}) reports 2 given and 2 wanted.
    const auto count = corvid::test::countText;
    // Takes the name of the binding function rather than the Lua name, which is why the rows spell
    // out names such as lua_cc_Device_setKeepScreenOn's siblings in full.
    const auto invalid = corvid::test::invalidArgs;
    struct Case {
        const char* code;
        std::string expected;
    } cases[] = {
        // the device
        {"cc.Device.getDPI()", "cc.Device:getDPI must be called with a colon, not a dot"},
        {"cc.Device:getDPI(1)", count(single, "cc.Device:getDPI", 1, 0)},
        {"cc.Device:setAccelerometerEnabled()", count(single, "cc.Device:setAccelerometerEnabled", 0, 1)},
        {"cc.Device:setAccelerometerEnabled(1)", invalid("lua_cc_Device_setAccelerometerEnabled")},
        {"cc.Device:setAccelerometerInterval('x')", invalid("lua_cc_Device_setAccelerometerInterval")},
        {"cc.Device:setKeepScreenOn(true, 1)", count(single, "cc.Device:setKeepScreenOn", 2, 1)},
        // the application
        {"cc.Application:getInstance(1)", count(single, "cc.Application:getInstance", 1, 0)},
        {"app:openURL()", count(method, "cc.Application:openURL", 0, 1)},
        {"app:openURL({})", invalid("lua_cc_Application_openURL")},
        {"app:getTargetPlatform(1)", count(method, "cc.Application:getTargetPlatform", 1, 0)},
        {"app:getCurrentLanguageCode(1)", count(method, "cc.Application:getCurrentLanguageCode", 1, 0)},
        {"app:setAnimationInterval('x')", invalid("lua_cc_Application_setAnimationInterval")},
        {"app:setAnimationInterval()", count(method, "cc.Application:setAnimationInterval", 0, 1)},
        // the view
        {"cc.GLViewImpl:create()", count(single, "cc.GLViewImpl:create", 0, 1)},
        {"cc.GLViewImpl:create({})", invalid("lua_cc_GLViewImpl_create")},
        {"cc.GLViewImpl:createWithRect('v', rect, 1, 2)", count(single, "cc.GLViewImpl:createWithRect", 4, 2)},
        {"cc.GLViewImpl:createWithRect('v')", count(single, "cc.GLViewImpl:createWithRect", 1, 2)},
        {"cc.GLViewImpl:createWithRect('v', 5)", invalid("lua_cc_GLViewImpl_createWithRect")},
        {"cc.GLViewImpl:createWithRect('v', rect, 'x')", invalid("lua_cc_GLViewImpl_createWithRect")},
        {"cc.GLViewImpl:createWithFullScreen('v', 2)", count(single, "cc.GLViewImpl:createWithFullScreen", 2, 1)},
        {"cc.GLViewImpl.createWithFullScreen()", "cc.GLViewImpl:createWithFullScreen must be called with a colon, not a dot"},
        // the animation cache
        {"cc.AnimationCache:new(1)", count(method, "cc.AnimationCache:AnimationCache", 1, 0)},
        {"cc.AnimationCache:getInstance(1)", count(single, "cc.AnimationCache:getInstance", 1, 0)},
        {"cc.AnimationCache.destroyInstance()", "cc.AnimationCache:destroyInstance must be called with a colon, not a dot"},
        {"ac:init(1)", count(method, "cc.AnimationCache:init", 1, 0)},
        {"ac:addAnimation(nil, 'n')", invalid("lua_cc_AnimationCache_addAnimation")},
        {"ac:addAnimation(frame, 'n')", invalid("lua_cc_AnimationCache_addAnimation")},
        {"ac:addAnimation(anim)", count(method, "cc.AnimationCache:addAnimation", 1, 2)},
        {"ac:getAnimation()", count(method, "cc.AnimationCache:getAnimation", 0, 1)},
        {"ac:removeAnimation({})", invalid("lua_cc_AnimationCache_removeAnimation")},
        {"ac:addAnimationsWithDictionary(5, 'p')", invalid("lua_cc_AnimationCache_addAnimationsWithDictionary")},
        {"ac:addAnimations()", count(method, "cc.AnimationCache:addAnimationsWithFile", 0, 1)},
        {"ac:addAnimations({})", invalid("lua_cc_AnimationCache_addAnimationsWithFile")},
        {"ac:addAnimationsWithFile('p')", "attempt to call method 'addAnimationsWithFile' (a nil value)"},
        // the sprite-frame cache
        {"cc.SpriteFrameCache:getInstance(1)", count(single, "cc.SpriteFrameCache:getInstance", 1, 0)},
        {"cc.SpriteFrameCache:new()", "attempt to call method 'new' (a nil value)"},
        {"sfc:init(1)", count(method, "cc.SpriteFrameCache:init", 1, 0)},
        {"sfc:addSpriteFrames()", count(method, "cc.SpriteFrameCache:addSpriteFramesWithFile", 0, 2)},
        {"sfc:addSpriteFrames({})", count(method, "cc.SpriteFrameCache:addSpriteFramesWithFile", 1, 2)},
        {"sfc:addSpriteFrames('p', {})", count(method, "cc.SpriteFrameCache:addSpriteFramesWithFile", 2, 2)},
        {"sfc:addSpriteFrames({}, tex)", count(method, "cc.SpriteFrameCache:addSpriteFramesWithFile", 2, 2)},
        {"sfc:addSpriteFrames('p', 'q', 'r')", count(method, "cc.SpriteFrameCache:addSpriteFramesWithFile", 3, 2)},
        {"sfc:addSpriteFramesWithFile('p')", "attempt to call method 'addSpriteFramesWithFile' (a nil value)"},
        {"sfc:addSpriteFramesWithFileContent('x', nil)", invalid("lua_cc_SpriteFrameCache_addSpriteFramesWithFileContent")},
        {"sfc:addSpriteFrame(nil, 'x')", invalid("lua_cc_SpriteFrameCache_addSpriteFrame")},
        {"sfc:addSpriteFrame(tex, 'x')", invalid("lua_cc_SpriteFrameCache_addSpriteFrame")},
        {"sfc:addSpriteFrame(frame)", count(method, "cc.SpriteFrameCache:addSpriteFrame", 1, 2)},
        {"sfc:getSpriteFrame()", count(method, "cc.SpriteFrameCache:getSpriteFrameByName", 0, 1)},
        {"sfc:getSpriteFrame({})", invalid("lua_cc_SpriteFrameCache_getSpriteFrameByName")},
        {"sfc:getSpriteFrameByName('a')", "attempt to call method 'getSpriteFrameByName' (a nil value)"},
        {"sfc:removeSpriteFrames(1)", count(method, "cc.SpriteFrameCache:removeSpriteFrames", 1, 0)},
        {"sfc:removeSpriteFrameByName()", count(method, "cc.SpriteFrameCache:removeSpriteFrameByName", 0, 1)},
        {"sfc:removeSpriteFramesFromFile({})", invalid("lua_cc_SpriteFrameCache_removeSpriteFramesFromFile")},
        {"sfc:removeSpriteFramesFromTexture(nil)", invalid("lua_cc_SpriteFrameCache_removeSpriteFramesFromTexture")},
    };
    // Printing the code with each failure identifies the row, and EXPECT lets the remaining rows
    // run.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.expected) << c.code;
    expectError("cc.Device.getDPI()", "cc.Device:getDPI must be called with a colon, not a dot");
    // The receiver must be a live object of the class.
    for (const char* code : {"cc.Application.openURL(nil, 'u')", "cc.Application.getTargetPlatform(sfc)",
                             "cc.AnimationCache.getAnimation(sfc, 'a')", "cc.SpriteFrameCache.init(ac)",
                             "cc.SpriteFrameCache.removeSpriteFrames({})"})
        EXPECT_NE(errorOf(code), "") << code;
}

// Every function, called with nil, wrong types, destroyed objects, NaN,
// huge numbers and short tables, on live receivers (and wrong ones): a Lua
// error or a return, never a crash.
TEST_F(LuaPlatformBindingsTest, HostileCallsRaiseOrReturn)
{
    // The three dead objects are created without live(), so only the pool keeps them, while the
    // live ones get a retain. Each instances entry pairs a registered class name, used to find its
    // function table, with a valid receiver. cc.AnimationCache appears twice, once with a private
    // cache and once with the shared one.
    ASSERT_EQ(run(R"(
        deadNode = cc.Node:create()
        deadFrame = cc.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 1, height = 1})
        deadAnimation = cc.Animation:create()
        liveFrame = live(cc.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 2}))
        liveAnimation = live(cc.Animation:createWithSpriteFrames({liveFrame}, 0.1))
        sheetTexture = live(textures:addImage(sheet0))
        instances = {
            {"cc.Device", cc.Device},
            {"cc.Application", cc.Application:getInstance()},
            {"cc.GLViewImpl", cc.GLViewImpl},
            {"cc.AnimationCache", live(cc.AnimationCache:new())},
            {"cc.AnimationCache", cc.AnimationCache:getInstance()},
            {"cc.SpriteFrameCache", cc.SpriteFrameCache:getInstance()},
        }
        cc.SpriteFrameCache:getInstance():addSpriteFrames(sheet2, sheetTexture)
    )"),
              "");
    // Destroys the dead objects while their Lua globals remain, which gives the next chunk real
    // stale references. It has to happen between the two chunks, and the check below proves that
    // it worked.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadNode) and tolua.isnull(deadFrame) and tolua.isnull(deadAnimation)"), "true");
    // The list carries its length in n because it contains nil, and the loops go one past it so
    // that the missing entry is tried too. Each function is hammered with nine receivers: seven
    // from the list, then nil and the class table itself. Every call goes through pcall, so
    // ordinary Lua errors are dropped and the returned text only shows a failure of the loop
    // itself. Names starting with "__" are skipped as metamethods.
    std::string error = run(R"(
        local values = {n = 23, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^32, -2^53, {},
                        {x = 0/0, y = 1e300, width = -1, height = 0/0}, {x = 0, y = 0, width = 1e300, height = 1e300},
                        {x = 1, y = 1, width = 3, height = 2}, {animations = {a = {delay = 0/0, frames = {"a.png", 5}}},
                        properties = {format = 1e300, spritesheets = {5}}}, {1, 2, {}}, print, deadNode, deadFrame,
                        deadAnimation, liveFrame, liveAnimation, tex, sheet2}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                pcall(f, self, values[i])
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    calls = calls + 3
                end
                drainPool()
            end
            pcall(f, self)
        end
        local seen = 0
        for _, entry in ipairs(instances) do
            local mt = debug.getregistry()[entry[1]]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") then
                    seen = seen + 1
                    for _, self in ipairs({5, "x", {}, deadNode, deadFrame, liveFrame, entry[2]}) do hammer(f, self) end
                    hammer(f, nil)
                    hammer(f, mt)
                end
            end
        end
        __calls, __seen = calls, seen
    )");
    EXPECT_EQ(error, "");
    // Guards against a loop that silently does nothing. One hammer run counts 24 x 8 x 3 = 576
    // calls, nine receivers make 5184 per function, and 45 functions give 233280, far above the
    // limit.
    EXPECT_GT(std::stoi(eval("__calls")), 30000);
    // The sum follows the instances list: device 4, application 7, view 3, animation cache 9
    // counted twice, sprite-frame cache 13, together 45.
    EXPECT_EQ(std::stoi(eval("__seen")), 4 + 7 + 3 + 2 * 9 + 13);
    // The director's view and its context are still the ones drawn to.
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), view);
    EXPECT_TRUE(fx->ctx.ok());
}

// Each way of filling the sprite-frame cache is followed by the matching way of emptying it, so a
// later lookup cannot succeed through frames left by an earlier step.
TEST_F(LuaPlatformBindingsTest, FramesAreAddedToAndReadBackFromTheSpriteFrameCache)
{
    // The order of steps carries meaning. After removeSpriteFramesFromTexture the sheet still
    // counts as loaded, so adding sheet2 again brings no frames and a.png stays nil. Only after
    // removeSpriteFrames does the same call read the sheet again, and c.png is found.
    ASSERT_EQ(run(R"(
        local function rect(f) local r = f:getRect(); return r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height end
        r = {}
        sfc = cc.SpriteFrameCache:getInstance()
        r[#r + 1] = tostring(sfc:init()) .. " " .. tostring(sfc:getSpriteFrame("lua.png"))
        local f = cc.SpriteFrame:createWithTexture(tex, {x = 1, y = 2, width = 3, height = 4})
        sfc:addSpriteFrame(f, "lua.png")
        r[#r + 1] = tostring(sfc:getSpriteFrame("lua.png") == f) .. " " .. rect(sfc:getSpriteFrame("lua.png"))
        sfc:removeSpriteFrameByName("lua.png")
        r[#r + 1] = tostring(sfc:getSpriteFrame("lua.png"))
        -- a sheet with a texture object, a texture file, or its own texture
        local sheetTexture = textures:addImage(sheet0)
        sfc:addSpriteFrames(sheet2, sheetTexture)
        local b = sfc:getSpriteFrame("b.png")
        r[#r + 1] = tostring(sfc:getSpriteFrame("a.png"):getTexture() == sheetTexture) .. " " .. rect(b) .. " " ..
                    tostring(b:isRotated())
        sfc:removeSpriteFramesFromTexture(sheetTexture)
        r[#r + 1] = tostring(sfc:getSpriteFrame("a.png"))
        -- a sheet is read once while it stays in the loaded set
        sfc:addSpriteFrames(sheet2, sheet0)
        r[#r + 1] = tostring(sfc:getSpriteFrame("a.png"))
        sfc:removeSpriteFrames()
        sfc:addSpriteFrames(sheet2, sheet0)
        r[#r + 1] = tostring(sfc:getSpriteFrame("c.png"):getTexture() == textures:getTextureForKey(sheet0))
        sfc:removeSpriteFrames()
        sfc:addSpriteFrames(sheet1)
        r[#r + 1] = tostring(sfc:getSpriteFrame("d.png"):getTexture() == textures:getTextureForKey(sheet0))
        sfc:removeSpriteFramesFromFile(sheet1)
        r[#r + 1] = tostring(sfc:getSpriteFrame("d.png"))
        -- a sheet's text with the texture given
        local file = io.open(sheet2); local text = file:read("*a"); file:close()
        sfc:addSpriteFramesWithFileContent(text, textures:addImage(sheet_rot))
        local d = sfc:getSpriteFrame("d.png")
        r[#r + 1] = rect(d) .. " " .. tostring(d:isRotated()) .. " " .. tostring(d:getTexture() == textures:getTextureForKey(sheet_rot))
        sfc:removeSpriteFramesFromFileContent(text)
        r[#r + 1] = tostring(sfc:getSpriteFrame("d.png"))
        -- frames that only the cache holds go; a kept one stays
        sfc:removeSpriteFrames()
        sfc:addSpriteFrames(sheet2, sheetTexture)
        kept = live(sfc:getSpriteFrame("a.png"))
    )"),
              "");
    // New frames are also referenced by the pool, so they would still look used. Emptying it
    // leaves b.png with the cache's reference alone, while a.png keeps the extra one from live().
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(run(R"(
        sfc:removeUnusedSpriteFrames()
        r[#r + 1] = tostring(sfc:getSpriteFrame("a.png") == kept) .. " " .. tostring(sfc:getSpriteFrame("b.png"))
        result = table.concat(r, "|")
    )"),
              "");
    // Twelve fields, one per append to r. In the fourth, "15,1,10,6 true" is the rectangle of
    // b.png and its rotated flag. The last, "true nil", shows the kept a.png surviving and the
    // unused b.png gone.
    EXPECT_EQ(eval("result"), "true nil|true 1,2,3,4|nil|true 15,1,10,6 true|nil|nil|true|true|nil|43,1,5,8 true true|nil|true nil");
}

TEST_F(LuaPlatformBindingsTest, AnimationsAreAddedToAndReadBackFromTheAnimationCaches)
{
    // Works on a private cache and looks the same names up in the shared one, so an entry that
    // landed in the wrong cache would show. The file step must precede the dictionary step: it
    // loads the sheets whose frames a.png and b.png the dictionary refers to by name.
    ASSERT_EQ(run(R"(
        r = {}
        ac = live(cc.AnimationCache:new())
        shared = cc.AnimationCache:getInstance()
        r[#r + 1] = tostring(ac:init()) .. " " .. tostring(ac ~= shared) .. " " .. tostring(shared == cc.AnimationCache:getInstance())
        local f = cc.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 2})
        local an = cc.Animation:createWithSpriteFrames({f, f}, 0.5)
        ac:addAnimation(an, "walk")
        r[#r + 1] = tostring(ac:getAnimation("walk") == an) .. " " .. tostring(shared:getAnimation("walk"))
        local other = cc.Animation:createWithSpriteFrames({f}, 0.25)
        ac:addAnimation(other, "walk")
        r[#r + 1] = tostring(ac:getAnimation("walk") == other) .. " " .. ac:getAnimation("walk"):getDelayPerUnit()
        ac:removeAnimation("walk")
        r[#r + 1] = tostring(ac:getAnimation("walk"))
        -- from a file, whose sheets go to the sprite-frame cache
        ac:addAnimations(anim_v2)
        local jump = ac:getAnimation("jump")
        r[#r + 1] = #jump:getFrames() .. " " .. string.format("%.2f", jump:getDelayPerUnit()) .. " " ..
                    tostring(cc.SpriteFrameCache:getInstance():getSpriteFrame("a.png") ~= nil) .. " " ..
                    tostring(shared:getAnimation("jump"))
        -- from a dictionary (format 1: frame names and a delay)
        ac:addAnimationsWithDictionary({animations = {run = {delay = 0.2, frames = {"a.png", "b.png", "none.png"}}}}, "run.plist")
        local run = ac:getAnimation("run")
        r[#r + 1] = #run:getFrames() .. " " .. string.format("%.2f", run:getDelayPerUnit()) .. " " ..
                    tostring(shared:getAnimation("run"))
        result = table.concat(r, "|")
    )"),
              "");
    // In the third field 0.25 shows that adding a second animation under "walk" replaces the
    // first. In the last, three frame names give only 2 frames because none.png is not in the
    // sprite-frame cache and is left out.
    EXPECT_EQ(eval("result"), "true true true|true nil|true 0.25|nil|3 0.10 true nil|2 0.20 nil");

}

TEST_F(LuaPlatformBindingsTest, ViewsMadeFromLuaLeaveTheDirectorsContextCurrent)
{
    // Context and surface are recorded before any view is made, as creating one can change what is
    // current on this thread.
    const EGLContext context = eglGetCurrentContext();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    // Without a context at the start, the later equality checks could pass by comparing nothing
    // with nothing.
    ASSERT_NE(context, EGL_NO_CONTEXT);
    // Here v is a global so that it can be examined after the pool is emptied, and it is
    // deliberately not passed to live().
    ASSERT_EQ(run(R"(
        local function size(v) local s = v:getFrameSize(); return s.width .. "x" .. s.height end
        r = {}
        v = cc.GLViewImpl:createWithRect("lua view", {x = 0, y = 0, width = 32, height = 16})
        r[#r + 1] = tolua.type(v) .. " " .. size(v)
        r[#r + 1] = size(cc.GLViewImpl:createWithRect("zoomed", {x = 0, y = 0, width = 8, height = 4}, 2))
        r[#r + 1] = size(cc.GLViewImpl:create("screen")) .. " " .. size(cc.GLViewImpl:createWithFullScreen("full"))
        r[#r + 1] = tostring(cc.GLViewImpl:createWithRect("empty", {width = 0, height = 5}))
        r[#r + 1] = tostring(cc.Director:getInstance():getOpenGLView() ~= v)
        result = table.concat(r, "|")
    )"),
              "");
    // The zoomed view still reports 8x4, so the factor 2 does not enter the frame size. The two
    // views without a rectangle take the headless screen's 24x12, and a width of 0 gives nil
    // instead of a view.
    EXPECT_EQ(eval("result"), "cc.GLViewImpl 32x16|8x4|24x12 24x12|nil|true");
    EXPECT_EQ(eglGetCurrentContext(), context);
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), surface);
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), view);
    // The director's frame still draws into its own context.
    glClearColor(0, 1, 0, 1);
    // Clears whatever surface is current to green. Had one of the new views stayed current, the
    // pixel read below would not come from this clear.
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(fx->ctx.pixel(3, 3), corvid::test::rgba(0, 255, 0));
    // The views go with the pool; the context stays.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The variable still exists but its object is destroyed. Destroying a view must not disturb
    // the current context either, which the next line checks.
    EXPECT_EQ(eval("tolua.isnull(v)"), "true");
    EXPECT_EQ(eglGetCurrentContext(), context);
}

TEST_F(LuaPlatformBindingsTest, TheApplicationAndTheDeviceAnswer)
{
    // The returned pointer may become invalid once setenv() changes the variable, so the value is
    // copied first. Afterwards the pointer serves only to tell whether the variable was set at
    // all.
    const char* oldLanguage = getenv("LANGUAGE");
    const std::string saved = oldLanguage ? oldLanguage : "";
    setenv("LANGUAGE", "fr_FR", 1);
    // Gives getDPI() a known answer of 200. The later call with 0 takes the fallback away again.
    Device::setFallbackDPI(200);
    // setKeepScreenOn has no value to read back here, so the script only shows that the call is
    // accepted. The accelerometer calls are checked from C++ below.
    ASSERT_EQ(run(R"(
        app = cc.Application:getInstance()
        r = {}
        r[#r + 1] = app:getTargetPlatform() .. " " .. app:getCurrentLanguage() .. " " .. app:getCurrentLanguageCode()
        r[#r + 1] = tostring(app:openURL("https://example.invalid/")) .. " " .. tostring(app:isIOS64bit())
        app:setAnimationInterval(1 / 30)
        r[#r + 1] = cc.Device:getDPI()
        cc.Device:setAccelerometerEnabled(true)
        cc.Device:setAccelerometerInterval(0.5)
        cc.Device:setKeepScreenOn(true)
        result = table.concat(r, "|")
    )"),
              "");
    // The environment is restored before the results are compared. A variable that was not set is
    // removed rather than set to an empty text, since the two are different states.
    if (oldLanguage)
        setenv("LANGUAGE", saved.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    Device::setFallbackDPI(0);
    // The first field holds the platform number 4, the language number 2 and the code "fr" taken
    // from fr_FR. Next come openURL's false and isIOS64bit's true, then the fallback DPI.
    EXPECT_EQ(eval("result"), "4 2 fr|false true|200");
    EXPECT_EQ(eval("app == cc.Application:getInstance()"), "true");
    // The interval of 1/30 second given from Lua arrives as 2, that is two frames of 1/60 second.
    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 2);
    AccelerometerDispatcher* accelerometer = AccelerometerDispatcher::sharedAccelerometerDispather();
    EXPECT_TRUE(accelerometer->isAccelerometerEnabled());
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.5f);
    // Only the tablet flag changes, and the same application object then answers 5 instead of 4.
    // TearDown sets the flag back.
    Application::setTablet(true);
    EXPECT_EQ(eval("app:getTargetPlatform()"), "5");
}

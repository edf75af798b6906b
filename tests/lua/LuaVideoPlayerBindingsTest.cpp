// ccexp.VideoPlayer from Lua: its manifest, the texts of wrong calls, play
// events 0 to 3 from the stand-in movie view reaching a Lua listener on the
// director's clock, events sent from Lua, listeners replaced, and the
// listener's function released when replaced or when its player dies.
#include "LuaTestSupport.h"
#include "lua/LuaConversions.h"

#include "support/TestSupport.h"

#include "director/Director.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "ui/platform/VideoPlayer.h"
#include "ui/platform/VideoPlayerView.h"

#include <string>
#include <vector>

using namespace cc;
using cc::experimental::ui::VideoPlayer;
using cc::experimental::ui::VideoPlayerView;

namespace {

class AxVideoPlayerTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        corvid::test::LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(corvid::test::fixture("ui/video"), true);
        // The listener logs "event" entries as "<type>:<event>"; `weak`
        // sees whether a function is still held by anything.
        ASSERT_EQ(run(R"(
            log = {}
            weak = setmetatable({}, {__mode = "v"})
            function listen(tag)
                local f = function(player, event)
                    log[#log + 1] = tag .. ":" .. tolua.type(player) .. ":" .. tostring(event)
                    lastPlayer = player
                end
                weak[tag] = f
                return f
            end
            player = ccexp.VideoPlayer:create(); player:retain()
        )"),
                  "");
    }
    void TearDown() override
    {
        run("if player and not tolua.isnull(player) then player:release() end player = nil lastPlayer = nil");
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        corvid::test::LuaTest::TearDown();
    }

    // One frame of the director's clock: the movie view reports there.
    void tick(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    std::string logText() { return eval("table.concat(log, ' ')"); }
    // Whether the function a listener was made with is still held.
    bool held(const char* tag)
    {
        run("collectgarbage(); collectgarbage()");
        return eval(std::string("weak['") + tag + "'] ~= nil") == "true";
    }

    std::vector<std::string> searchPaths;
};

} // namespace

// The class with its base and exactly its functions, and its type names.
TEST_F(AxVideoPlayerTest, ManifestOfTheVideoPlayer)
{
    EXPECT_TRUE(classIs("ccexp.VideoPlayer", "ccui.Widget",
                        "getFileName getURL play pause setKeepAspectRatioEnabled resume stop setFullScreenEnabled "
                        "setFileName setURL isKeepAspectRatioEnabled onPlayEvent isFullScreenEnabled isPlaying seekTo "
                        "create addEventListener"));
    EXPECT_EQ(g_luaType["N2cc12experimental2ui11VideoPlayerE"], "ccexp.VideoPlayer");
    EXPECT_EQ(g_typeCast["VideoPlayer"], "ccexp.VideoPlayer");
    EXPECT_EQ(eval("tolua.type(player)"), "ccexp.VideoPlayer");
    // The widget's and the node's functions reach it through its base.
    EXPECT_EQ(eval("player:isEnabled() and player:getChildrenCount() == 0"), "true");
}

TEST_F(AxVideoPlayerTest, WrongCallsRaiseTheirTexts)
{
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"player:setURL()", "ccexp.VideoPlayer:setURL has wrong number of arguments: 0, was expecting 1 \n"},
        {"player:setURL('a', 'b')", "ccexp.VideoPlayer:setURL has wrong number of arguments: 2, was expecting 1 \n"},
        {"player:setURL({})", "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_setURL'"},
        {"player:setFileName(true)", "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_setFileName'"},
        {"player:seekTo('soon')", "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_seekTo'"},
        {"player:onPlayEvent({})", "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_onPlayEvent'"},
        {"player:setKeepAspectRatioEnabled(1)",
         "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_setKeepAspectRatioEnabled'"},
        {"player:setFullScreenEnabled('yes')",
         "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_setFullScreenEnabled'"},
        {"player:play(1)", "ccexp.VideoPlayer:play has wrong number of arguments: 1, was expecting 0 \n"},
        {"player:isPlaying(1)", "ccexp.VideoPlayer:isPlaying has wrong number of arguments: 1, was expecting 0 \n"},
        {"ccexp.VideoPlayer:create(1)", "ccexp.VideoPlayer:create has wrong number of arguments: 1, was expecting 0\n "},
        {"player:addEventListener()",
         "ccexp.VideoPlayer:addEventListener has wrong number of arguments: 0, was expecting 1\n "},
        {"player:addEventListener(print, print)",
         "ccexp.VideoPlayer:addEventListener has wrong number of arguments: 2, was expecting 1\n "},
    };
    for (const auto& c : cases)
        expectError(c.code, c.text);
}

// The movie view's events reach the Lua function with the player and the
// event's number, on the tick after each change; isPlaying holds only
// after the event 0; the clip ends with 3.
TEST_F(AxVideoPlayerTest, ViewEventsZeroToThreeReachTheLuaListener)
{
    ASSERT_EQ(run("player:addEventListener(listen('a')); player:setFileName('clip.mp4')"), "");
    EXPECT_EQ(eval("player:getFileName() .. ' ' .. player:getURL()"), "clip.mp4 clip.mp4");
    ASSERT_EQ(run("player:play()"), "");
    EXPECT_EQ(eval("player:isPlaying()"), "false");
    tick();
    EXPECT_EQ(logText(), "a:ccexp.VideoPlayer:0");
    EXPECT_EQ(eval("player:isPlaying() and lastPlayer == player"), "true");
    ASSERT_EQ(run("player:pause()"), "");
    tick();
    EXPECT_EQ(eval("player:isPlaying()"), "false");
    ASSERT_EQ(run("player:resume()"), "");
    tick();
    ASSERT_EQ(run("player:stop()"), "");
    tick();
    EXPECT_EQ(logText(), "a:ccexp.VideoPlayer:0 a:ccexp.VideoPlayer:1 a:ccexp.VideoPlayer:0 a:ccexp.VideoPlayer:2");
    // The 0.36 s clip completes on its 22nd frame.
    ASSERT_EQ(run("log = {}; player:seekTo(0); player:play()"), "");
    tick(21);
    EXPECT_EQ(logText(), "a:ccexp.VideoPlayer:0");
    tick();
    EXPECT_EQ(logText(), "a:ccexp.VideoPlayer:0 a:ccexp.VideoPlayer:3");
    EXPECT_EQ(eval("player:isPlaying()"), "false");
    auto* player = globalObject<VideoPlayer>("player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getVideoView()->getPlaybackState(), VideoPlayerView::PlaybackState::STOPPED);
}

// Events sent from Lua call the listener at once; settings read back.
TEST_F(AxVideoPlayerTest, EventsSentFromLuaAndSettings)
{
    ASSERT_EQ(run(R"(
        player:addEventListener(listen('a'))
        player:onPlayEvent(0)
        playing = player:isPlaying()
        player:onPlayEvent(3)
        player:setKeepAspectRatioEnabled(true)
        player:setURL("http://127.0.0.1:9/stream.mp4")
        player:setFullScreenEnabled(true)
    )"),
              "");
    EXPECT_EQ(logText(), "a:ccexp.VideoPlayer:0 a:ccexp.VideoPlayer:3");
    EXPECT_EQ(eval("playing and not player:isPlaying()"), "true");
    EXPECT_EQ(eval("player:isKeepAspectRatioEnabled() and player:isFullScreenEnabled()"), "true");
    EXPECT_EQ(eval("player:getFileName()"), "http://127.0.0.1:9/stream.mp4");
}

// A second listener replaces the first: only it is called, and the first
// function is let go; a value that is not a function clears the listener.
// The player's end lets its function go too.
TEST_F(AxVideoPlayerTest, ReplacedOrDeadListenersAreReleased)
{
    ASSERT_EQ(run("player:addEventListener(listen('a')); player:onPlayEvent(1)"), "");
    ASSERT_TRUE(held("a"));
    ASSERT_EQ(run("player:addEventListener(listen('b')); player:onPlayEvent(2)"), "");
    EXPECT_EQ(logText(), "a:ccexp.VideoPlayer:1 b:ccexp.VideoPlayer:2");
    EXPECT_FALSE(held("a"));
    EXPECT_TRUE(held("b"));
    ASSERT_EQ(run("player:addEventListener(5); player:onPlayEvent(0)"), "");
    EXPECT_EQ(logText(), "a:ccexp.VideoPlayer:1 b:ccexp.VideoPlayer:2");
    EXPECT_FALSE(held("b"));

    // A listener that replaces itself while it runs.
    ASSERT_EQ(run(R"(
        log = {}
        player:addEventListener(function(p, e)
            log[#log + 1] = "self:" .. e
            p:addEventListener(listen('c'))
        end)
        player:onPlayEvent(1)
        player:onPlayEvent(2)
    )"),
              "");
    EXPECT_EQ(logText(), "self:1 c:ccexp.VideoPlayer:2");

    // The player dies: its function goes with it; the userdata reads as
    // destroyed and refuses calls.
    ASSERT_EQ(run("player:release(); lastPlayer = nil"), "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(held("c"));
    EXPECT_EQ(eval("tolua.isnull(player)"), "true");
    const std::string dead = " (the object is dead: its last reference was released)";
    expectError("player:play()", "invalid 'self' in function 'lua_cc_experimental_video_VideoPlayer_play'" + dead);
    expectError("player:addEventListener(print)",
                "invalid 'self' in function 'lua_cc_experimental_video_VideoPlayer_addEventListener'" + dead);
}

// A listener that drops the last reference to its player while the view's
// event runs; events queued for a dead player go nowhere.
TEST_F(AxVideoPlayerTest, ListenerThatReleasesItsPlayer)
{
    ASSERT_EQ(run(R"(
        player:addEventListener(function(p, e)
            log[#log + 1] = "ev" .. e
            if e == 0 then p:release() end
        end)
        player:setFileName('clip.mp4')
        player:play()
    )"),
              "");
    tick();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(player)"), "true");
    tick(30);
    EXPECT_EQ(logText(), "ev0");
    run("player = nil");
}

// Hostile calls: other receivers, odd numbers, no source; a Lua error or a
// plain return each.
TEST_F(AxVideoPlayerTest, HostileCallsRaiseOrReturn)
{
    const struct {
        const char* code;
        const char* text;
    } errors[] = {
        {"ccexp.VideoPlayer.play(nil)", "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_play'"},
        {"ccexp.VideoPlayer.play(cc.Node:create())", "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_play'"},
        {"ccexp.VideoPlayer.addEventListener(ccui.Widget:create(), print)",
         "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_addEventListener'"},
        {"ccexp.VideoPlayer.isPlaying({})", "invalid arguments in function 'lua_cc_experimental_video_VideoPlayer_isPlaying'"},
    };
    for (const auto& e : errors)
        expectError(e.code, e.text);
    ASSERT_EQ(run(R"(
        player:addEventListener(listen('a'))
        player:play(); player:pause(); player:resume(); player:stop(); player:seekTo(0/0)
        player:setFileName(nil); player:setURL(12)
        player:seekTo(1e300); player:seekTo(-1e300); player:seekTo(0/0)
        player:onPlayEvent(2^40); player:onPlayEvent(-2^40); player:onPlayEvent(0/0)
        player:setFileName("no/such/clip.mp4"); player:play()
    )"),
              "");
    tick(3);
    // Odd event numbers arrive clamped to 32 bits; the missing file stops
    // at once.
    EXPECT_EQ(eval("log[1] .. ' ' .. log[2] .. ' ' .. log[3]"),
              "a:ccexp.VideoPlayer:2147483647 a:ccexp.VideoPlayer:-2147483648 a:ccexp.VideoPlayer:0");
    EXPECT_EQ(eval("player:getURL()"), "no/such/clip.mp4");
    EXPECT_EQ(eval("player:isPlaying()"), "false");
}

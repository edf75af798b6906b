// The rewarded-video glue: the holder becomes the facade's video listener,
// each reward the facade reports is one protected AdvertResultLua(true), a
// video that is not ready gives the player the alert and the scripts
// nothing, and ShowAds reads its argument leniently.
#include "app/AdGlue.h"
#include "app/AppLuaFunctions.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "lua/LuaEngine.h"
#include "lua/LuaHeaders.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "linux/HostAlerts.h"
#include "sdk/QZSdk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace cc;

namespace {

// Reports video events straight through the facade, with no ad adapters or managers set up here,
// so a test decides exactly when a reward arrives. The state it touches lives mostly in
// process-wide singletons, which is why both SetUp and TearDown reset them.
class SpAdGlue : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostPaths::setDataRoot(data.path());
        // Dropped after the data root changes, so that no FileUtils instance from an earlier test
        // stays in use with the new folder.
        FileUtils::destroyInstance();
        HostAlerts::getInstance()->reset();
        HostAlerts::getInstance()->setAutoAnswer(false);
        qz::QZSdk::sharedSdk()->reset();
        LuaEngine* engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        // Borrowed from the engine, not owned: L must not be used once TearDown has destroyed the
        // script engine manager.
        L = engine->getLuaStack()->getLuaState();
        registerAppLuaFunctions(L);
        // Creating is a no-op while a holder exists, so a holder left by another test has to go
        // first or it would be kept.
        resetRewardVideoController();
        createRewardVideoController();
    }
    void TearDown() override
    {
        // The holder goes before the SDK, the Lua engine and the Director, so it is never left
        // behind pointing at any of them.
        resetRewardVideoController();
        qz::QZSdk::sharedSdk()->reset();
        ScriptEngineManager::destroyInstance();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        HostAlerts::getInstance()->reset();
        FileUtils::destroyInstance();
        HostPaths::setDataRoot("");
    }
    // Returns "" on success, otherwise the Lua error text. When loading fails, the || skips the
    // pcall and the loader's message is already on top of the stack. An error value that is no
    // string, as from error({}), gives the placeholder. The text is copied before the stack is
    // cleared, since Lua owns the original.
    std::string run(const std::string& code)
    {
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_settop(L, 0);
        return error;
    }
    // An undefined global reads as 0, the same as no reward, so the tests set the counter to 0 in
    // the script that defines the handler.
    int rewards()
    {
        lua_getglobal(L, "rewards");
        int n = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    }

    corvid::test::TempDir data;
    lua_State* L = nullptr;
};

} // namespace

TEST_F(SpAdGlue, EachRewardCallsAdvertResultLuaOnce)
{
    QZCViewController* holder = rewardVideoController();
    ASSERT_NE(holder, nullptr);
    // Created once per process; the facade's listener and controller are
    // the holder's.
    createRewardVideoController();
    EXPECT_EQ(rewardVideoController(), holder);
    EXPECT_EQ(holder->instr, qz::QZSdk::sharedSdk());
    EXPECT_EQ(qz::QZSdk::sharedSdk()->viewController().get(), static_cast<qz::QZViewController*>(holder));
    EXPECT_EQ(qz::QZSdk::sharedSdk()->delegate(), holder->listener());
    EXPECT_EQ(QZCViewController::supportedInterfaceOrientations(), 2u);
    EXPECT_FALSE(QZCViewController::shouldAutorotate());

    // The handler's assert comes before the increment, so an argument other than true leaves the
    // count short and the checks below fail.
    ASSERT_EQ(run("rewards = 0 function AdvertResultLua(ok) assert(ok == true) rewards = rewards + 1 end"), "");
    qz::QZSdk::sharedSdk()->videoRewardCompleted(nullptr);
    EXPECT_EQ(rewards(), 1);
    // Load, failure, presentation and dismissal give the scripts nothing.
    qz::QZSdk::sharedSdk()->videoDidLoadAd(nullptr);
    qz::QZSdk::sharedSdk()->videoFailToLoadAd(nullptr, qz::QZError { "x", -1 });
    qz::QZSdk::sharedSdk()->videoDidPresentScreen(nullptr);
    qz::QZSdk::sharedSdk()->videoDidDismissScreen(nullptr);
    EXPECT_EQ(rewards(), 1);
    // A second reward after the other events shows that the listener is still attached and that
    // nothing limits it to one reward.
    qz::QZSdk::sharedSdk()->videoRewardCompleted(nullptr);
    EXPECT_EQ(rewards(), 2);
}

TEST_F(SpAdGlue, MissingOrRaisingAdvertResultLuaIsLogged)
{
    corvid::test::LogCapture log;
    // The Lua state is new and nothing has defined the handler yet, so this is the missing case.
    // The call has to return normally, with only a log line.
    qz::QZSdk::sharedSdk()->videoRewardCompleted(nullptr);
    EXPECT_TRUE(log.contains("the global 'AdvertResultLua' is not a function"));
    ASSERT_EQ(run("function AdvertResultLua() error('reward handler broke') end"), "");
    qz::QZSdk::sharedSdk()->videoRewardCompleted(nullptr);
    EXPECT_TRUE(log.contains("reward handler broke"));
    // With the scripts' handler, it reports.
    ASSERT_EQ(run("handled = 0 function __G__TRACKBACK__(m) handled = handled + 1 return m end"), "");
    // The handler still raises here. The global error handler was defined after the holder was
    // created, so it has to be looked up when the reward is delivered.
    qz::QZSdk::sharedSdk()->videoRewardCompleted(nullptr);
    EXPECT_EQ(run("assert(handled == 1)"), "");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(SpAdGlue, ShowAdsWithoutAReadyVideoAlertsAndGivesNothing)
{
    ASSERT_EQ(run("rewards = 0 function AdvertResultLua() rewards = rewards + 1 end"), "");
    // A reference to the live list: the sizes read below grow as ShowAds adds alerts.
    const auto& alerts = HostAlerts::getInstance()->alerts();
    // 1 and 2 show nothing.
    ASSERT_EQ(run("ShowAds(1) ShowAds(2)"), "");
    EXPECT_TRUE(alerts.empty());
    // No argument, a non-number and 0 all ask for the rewarded video.
    for (const char* call : { "ShowAds()", "ShowAds('many')", "ShowAds(0)" }) {
        // Alerts pile up over the three calls, so each one is measured against the size just
        // before it.
        size_t before = alerts.size();
        ASSERT_EQ(run(call), "") << call;
        ASSERT_EQ(alerts.size(), before + 1) << call;
        EXPECT_EQ(alerts.back().title, "提示");
        EXPECT_EQ(alerts.back().message, "广告还没有准备好呢，等一下下啦~^_^");
        EXPECT_EQ(alerts.back().buttons, std::vector<std::string>({ "关闭" }));
        // The holder's view was put under the root view, then taken away.
        EXPECT_EQ(rewardVideoController()->view()->superview(), nullptr);
        EXPECT_TRUE(appRootViewController()->view()->subviews().empty());
    }
    EXPECT_EQ(rewards(), 0);
}

// Through the real managers and adapters over the stand-in network
// libraries (AdMob carries the video).
#include "sdk/SmAdsTestSupport.h"

namespace {

// Runs the same glue with adapters, managers and a stored configuration, so that a reward has to
// travel the whole way from a scripted network to Lua. The holder is not created in SetUp:
// creating it starts a load, and the tests must script the outcomes first.
class SpAdGlueVideo : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        HostAlerts::getInstance()->reset();
        HostAlerts::getInstance()->setAutoAnswer(false);
        qz::QZSdk::sharedSdk()->reset();
        qz::fakenet::reset();
        qz::registerAdAdapters();
        qz::installAdManagers();
        qz::QZNetworkChoice::resetFailureCounts();
        // A fixed draw makes the choice of network the same on every run.
        qz::QZNetworkChoice::setRandomSource([] { return 9; });
        qz::QZAdViewConfig::sharedAdViewConfig()->reset();
        qz::QZAdVideoManagerImpl::sharedManager()->reset();
        cc::Value v;
        // A failed ASSERT here leaves SetUp early. Googletest then skips the test body but still
        // runs TearDown, which for that reason must not rely on L.
        ASSERT_TRUE(qz::QZValueReader::parseJson(smtest::smConfigJson(smtest::SmWeights()), false, &v));
        ASSERT_TRUE(qz::QZConfigStore::writeDictionary(qz::QZConfigStore::configCachePath(), "adConfig", v));
        LuaEngine* engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        registerAppLuaFunctions(L);
        ASSERT_EQ(run("rewards = 0 function AdvertResultLua(ok) assert(ok == true) rewards = rewards + 1 end"), "");
        resetRewardVideoController();
    }
    void TearDown() override
    {
        resetRewardVideoController();
        qz::QZSdk::sharedSdk()->reset();
        qz::QZSdk::setAdManagerFactory(nullptr);
        qz::QZAdVideoManagerImpl::sharedManager()->reset();
        qz::fakenet::reset();
        // Four ticks give work still queued on the scheduler a chance to run before the Director
        // is destroyed.
        step(1);
        qz::QZNetworkChoice::setRandomSource(nullptr);
        qz::QZNetworkChoice::resetFailureCounts();
        qz::QZAdViewConfig::sharedAdViewConfig()->reset();
        ScriptEngineManager::destroyInstance();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        HostAlerts::getInstance()->reset();
        FileUtils::destroyInstance();
        HostPaths::setDataRoot("");
    }
    std::string run(const std::string& code)
    {
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_settop(L, 0);
        return error;
    }
    int rewards()
    {
        lua_getglobal(L, "rewards");
        int n = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    }
    // Advances the scheduler in quarter-second ticks, rounding up: step(0.5f) makes 2 ticks,
    // step(1) makes 4, and step(0.6f) would make 3. A quarter is exact in binary, so the sum does
    // not drift.
    static void step(float seconds)
    {
        for (float t = 0; t < seconds; t += 0.25f)
            Director::getInstance()->getScheduler()->update(0.25f);
    }
    // Counts whole lines that match exactly, since the log was last reset or cleared; part of a
    // line does not count.
    static int calls(const std::string& line)
    {
        const auto& all = qz::fakenet::calls();
        return int(std::count(all.begin(), all.end(), line));
    }

    corvid::test::TempDir data;
    lua_State* L = nullptr;
};

const qz::fakenet::Outcome kSpVideoFailed { "failed", qz::QZError { "net.fail", -3 } };

} // namespace

TEST_F(SpAdGlueVideo, ARewardedVideoGivesAdvertResultLuaOnce)
{
    // The manager's first load is replaced by the holder's own.
    qz::fakenet::scriptLoad("AdMob", "video", { { "loaded" } });
    qz::fakenet::scriptLoad("AdMob", "video", { { "loaded" } });
    // The reward comes between presentation and dismissal, so the count of 1 below also shows that
    // neither of those two is taken for a reward.
    qz::fakenet::scriptShow("AdMob", "video", { { "didPresent" }, { "rewarded" }, { "didDismiss" } });
    createRewardVideoController();
    step(0.5f);
    ASSERT_TRUE(qz::QZSdk::sharedSdk()->videoIsReady());
    EXPECT_FALSE(rewardVideoController()->loadPending());

    ASSERT_EQ(run("ShowAds(0)"), "");
    step(0.5f);
    EXPECT_EQ(calls("AdMob.video present"), 1);
    EXPECT_EQ(rewards(), 1);
    EXPECT_TRUE(HostAlerts::getInstance()->alerts().empty());
    // After a shown video the holder's view stays in place.
    EXPECT_EQ(rewardVideoController()->view()->superview(), appRootViewController()->view());
    // The dismissal started the next load, which stays silent: not ready.
    ASSERT_EQ(run("ShowAds(0)"), "");
    // Both scripted loads are used up, so the load begun by the dismissal gets no answer. This
    // ShowAds therefore adds the test's only alert, and the rewards stay at 1.
    step(0.5f);
    EXPECT_EQ(rewards(), 1);
    EXPECT_EQ(HostAlerts::getInstance()->alerts().size(), 1u);
}

TEST_F(SpAdGlueVideo, AfterThreeFailuresShowAdsLoadsAgain)
{
    // AdMob is scripted twice because the manager's first load and the holder's own each take an
    // outcome. The holder's load then fails on AdMob, InMobi and Unity, which makes the three
    // failures.
    qz::fakenet::scriptLoad("AdMob", "video", { kSpVideoFailed });
    qz::fakenet::scriptLoad("AdMob", "video", { kSpVideoFailed });
    qz::fakenet::scriptLoad("InMobi", "video", { kSpVideoFailed });
    qz::fakenet::scriptLoad("Unity", "video", { { "failed" } });
    createRewardVideoController();
    step(1);
    ASSERT_FALSE(qz::QZSdk::sharedSdk()->videoIsReady());
    // The pending flag must drop after the last failure too, because a load still marked as
    // pending would keep ShowAds from starting another.
    EXPECT_FALSE(rewardVideoController()->loadPending());

    // Not ready: the alert, and a new load (it used to stay failed for
    // good); a second ShowAds while that load runs starts none.
    qz::fakenet::clearCalls();
    qz::fakenet::scriptLoad("AdMob", "video", { { "loaded" } });
    ASSERT_EQ(run("ShowAds(0)"), "");
    EXPECT_TRUE(rewardVideoController()->loadPending());
    ASSERT_EQ(run("ShowAds(0)"), "");
    // The log was cleared above, so a count of 1 covers both ShowAds calls: the first started the
    // load and the second found it pending. Each of them still showed its alert, hence 2 alerts.
    EXPECT_EQ(calls("AdMob.video load unit=101"), 1);
    EXPECT_EQ(HostAlerts::getInstance()->alerts().size(), 2u);
    step(0.5f);
    ASSERT_TRUE(qz::QZSdk::sharedSdk()->videoIsReady());

    qz::fakenet::scriptShow("AdMob", "video", { { "didPresent" }, { "rewarded" }, { "didDismiss" } });
    ASSERT_EQ(run("ShowAds(0)"), "");
    step(0.5f);
    // The two refused calls gave no reward, so the 1 comes from the video shown after the reload.
    EXPECT_EQ(rewards(), 1);
}

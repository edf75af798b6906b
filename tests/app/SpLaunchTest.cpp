// The whole launch with the SDK on the payment test server: the launch waits
// for the show-ad check and the pay configuration, no key reaches the log,
// and a game whose payresult is missing or raising gets its purchase at the
// next run over the same data folder.
#include "app/AdGlue.h"
#include "app/AppDelegate.h"
#include "app/AppLuaFunctions.h"
#include "app/ConfigParser.h"

#include "../sdk/SmAdsTestSupport.h"
#include "../sdk/SpPayServer.h"

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "extra/Native.h"
#include "extra/Store.h"
#include "lua/LuaEngine.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "linux/DirectorCaller.h"
#include "linux/HostAlerts.h"
#include "linux/HostPaymentQueue.h"
#include "linux/HostView.h"
#include "sdk/QZPay.h"
#include "sdk/QZSdk.h"
#include "sdk/QZSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace cc;

namespace {

const char* const kSpLaunchAppId = "3301";
const char* const kSpLaunchAppKey = "ChannelKey-7Hq2-do-not-log";
const char* const kSpLaunchProduct = "com.mivo.velmorandisko.4500zs";

// The game: payresult as given, then the product list and, three frames
// later, one purchase.
std::string spGame(const std::string& payresult)
{
    return payresult + R"(
function repayresult() end
getPayList()
local frames, entry = 0, nil
entry = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 3 and not NO_PURCHASE then onPay(")" + std::string(kSpLaunchProduct) + R"(") end
end, 0, false)
)";
}

class SpLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostPaths::setBundleRoot(bundle.path());
        HostPaths::setDataRoot(data.path());
        HostView::setDefaultBackend(HostView::Backend::HEADLESS);
        Configuration::getInstance()->setValue("sdk.app_id", Value(kSpLaunchAppId));
        beginRun();
    }
    void TearDown() override
    {
        endRun();
        Configuration::getInstance()->setValue("sdk.app_id", Value());
        Configuration::getInstance()->setValue("sdk.server", Value());
        Configuration::getInstance()->setValue("sdk.fake_networks", Value());
        HostView::clearDefaultBackend();
        HostPaths::setBundleRoot("");
        HostPaths::setDataRoot("");
    }
    void beginRun()
    {
        FileUtils::destroyInstance();
        ConfigParser::purge();
        HostAlerts::getInstance()->reset();
        HostPaymentQueue::restart();
        HostPaymentQueue::getInstance()->setCatalogue({ { kSpLaunchProduct, "4500", "", "", 6.99 } });
        // Earlier launches of this process may have started the SDK.
        qz::QZSdk::sharedSdk()->reset();
        qz::QZPay::sharedPay()->reset();
        qz::QZAdViewConfig::sharedAdViewConfig()->reset();
        qz::QZAdVideoManagerImpl::sharedManager()->reset();
        qz::QZNetworkChoice::resetFailureCounts();
        qz::fakenet::reset();
        AppDelegate::forgetSdkStart();
    }
    // The process ends.
    void endRun()
    {
        resetAppStoreClient();
        resetRewardVideoController();
        extra::Store::purgeSharedStore();
        extra::NativeIOS::purgeSharedInstance();
        HostPaymentQueue::restart();
        qz::QZSdk::sharedSdk()->reset();
        qz::QZSdk::setPayService(nullptr);
        qz::QZSdk::setAdManagerFactory(nullptr);
        qz::QZPay::sharedPay()->reset();
        qz::QZAdVideoManagerImpl::sharedManager()->reset();
        qz::QZAdViewConfig::sharedAdViewConfig()->reset();
        qz::fakenet::reset();
        ScriptEngineManager::destroyInstance();
        DirectorCaller::destroy();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Packs the game as res/game.zip (a plain archive) and launches it,
    // then runs `frames` frames. The "SPG" lines the game printed.
    std::vector<std::string> play(const std::string& main, int frames = 8)
    {
        corvid::test::TempDir src;
        corvid::test::writeFile(src.file("main"), main); // archive entries are module names
        std::string zip = bundle.file("res/game.zip");
        EXPECT_EQ(0, corvid::test::run("mkdir -p '" + bundle.file("res") + "' && rm -f '" + zip + "' && cd '" + src.path()
                                       + "' && zip -q '" + zip + "' main"));
        {
            AppDelegate app;
            EXPECT_TRUE(app.applicationDidFinishLaunching());
            for (int i = 0; i < frames; ++i)
                Director::getInstance()->getScheduler()->update(0.016f);
            // A configuration download still running finishes, and its
            // report queued for the main thread runs, before the run ends.
            for (int i = 0; i < 2000 && qz::QZSdk::sharedSdk()->downloadsInFlight() > 0; ++i)
                usleep(5000);
            EXPECT_EQ(qz::QZSdk::sharedSdk()->downloadsInFlight(), 0);
            for (int i = 0; i < 3; ++i)
                Director::getInstance()->getScheduler()->update(0.016f);
        }
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            size_t at = line.find("[LUA-print] SPG ");
            if (at != std::string::npos)
                lines.push_back(line.substr(at + 16));
        }
        return lines;
    }
    corvid::test::TempDir bundle, data;
    corvid::test::LogCapture log;
};

} // namespace

TEST_F(SpLaunch, WaitsForTheSdkAndLogsNoKey)
{
    const std::string scenario = std::string(R"({"ad": {"kind": "json", "body": {"ad": {"result": {"showAD": 0}}}},)")
        + R"("init": {"kind": "json", "body": {"payInfo": {"appid": "ch-3301", "appkey": ")" + kSpLaunchAppKey
        + R"("}, "result": {"code": 0}, "payCode": [{"payCode": ")" + kSpLaunchProduct + R"("}]}}})";
    sptest::SpPayServer server(scenario, kSpLaunchAppId);
    ASSERT_TRUE(server.ok());
    Configuration::getInstance()->setValue("sdk.server", Value(server.base()));

    play(spGame("function payresult(ok, id) release_print('SPG payresult ' .. tostring(ok) .. ' ' .. id) end") + "NO_PURCHASE = true\n", 2);
    // Both blocking requests were answered before the launch returned: the
    // show-ad check, then the pay configuration.
    auto reqs = server.requests(2, 0.2);
    ASSERT_GE(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].compare(0, 9, "REQ ad ok"), 0) << reqs[0];
    EXPECT_EQ(reqs[1].compare(0, 11, "REQ init ok"), 0) << reqs[1];
    EXPECT_TRUE(AppDelegate::sdkStarted());
    EXPECT_EQ(qz::QZSdk::sharedSdk()->channelID(), "200");
    EXPECT_TRUE(log.contains("== show ad fail"));
    EXPECT_TRUE(log.contains("== pay init success"));
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(kSpLaunchAppKey), std::string::npos) << line;
        EXPECT_EQ(line.find(qz::QZSettings::kDefaultAnalyticsKey), std::string::npos) << line;
    }
}

TEST_F(SpLaunch, PurchaseTheGameDidNotTakeArrivesNextRun)
{
    const char* const kinds[] = { "function payresult(ok, id) error('broken payresult') end", "" };
    for (const char* first : kinds) {
        SCOPED_TRACE(*first ? "raising" : "missing");
        corvid::test::TempDir folder;
        HostPaths::setDataRoot(folder.path());
        beginRun();
        auto lines = play(spGame(first));
        EXPECT_TRUE(lines.empty());
        ASSERT_EQ(HostPaymentQueue::getInstance()->unfinished().size(), 1u);
        endRun();

        // The next run over the same data folder, with a payresult that
        // works: the purchase arrives once the store client exists.
        beginRun();
        lines = play(spGame("function payresult(ok, id) release_print('SPG payresult ' .. tostring(ok) .. ' ' .. id) end")
                     + "NO_PURCHASE = true\n");
        EXPECT_EQ(lines, std::vector<std::string>({ std::string("payresult true ") + kSpLaunchProduct }));
        EXPECT_TRUE(HostPaymentQueue::getInstance()->unfinished().empty());
        endRun();
        log.clear();
        HostPaths::setDataRoot(data.path());
        beginRun();
    }
}

TEST_F(SpLaunch, ARewardedVideoReachesTheGameOnce)
{
    // The SDK server says ads may be shown; the bundle's fallback
    // configuration (AdMob for videos) is stored at start-up, and the
    // stand-in network libraries answer every load and show.
    const std::string config = smtest::smConfigJson(smtest::SmWeights());
    corvid::test::writeFile(bundle.file("qzad_config.json"), config);
    sptest::SpPayServer server(R"({"ad": {"kind": "json", "body": {"ad": {"result": {"showAD": 1}}}}, "iosad": {"kind": "json", "body": )"
                                   + config + "}}",
                               kSpLaunchAppId);
    ASSERT_TRUE(server.ok());
    Configuration::getInstance()->setValue("sdk.server", Value(server.base()));
    Configuration::getInstance()->setValue("sdk.fake_networks", Value("answer"));

    auto lines = play(R"(
function AdvertResultLua(ok) release_print('SPG reward ' .. tostring(ok)) end
local frames, entry = 0, nil
entry = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 10 then release_print('SPG ready') ShowAds(0) end
end, 0, false)
)",
                      40);
    EXPECT_EQ(lines, std::vector<std::string>({ "ready", "reward true" }));
    const auto& calls = qz::fakenet::calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AdMob.video present"), 1);
    EXPECT_TRUE(HostAlerts::getInstance()->alerts().empty());
}

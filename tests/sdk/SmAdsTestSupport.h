/*
 * Rebuilds the process-wide SDK state before each test and undoes it afterwards, so that tests can
 * run in any order. A test derives from SmAdsBase, calls writeConfig before the managers first
 * read their configuration, and moves time forward with step, which also delivers queued library
 * answers. What the listeners hear ends up in the journal, where count looks for exact entries.
 */
#pragma once
// Shared set-up of the ad manager and adapter tests: a data folder whose
// configuration cache holds five networks (AdMob 1, GDT 2, InMobi 3, Unity
// 4, Chance 5) with the weights a test gives, the real registry and
// managers installed, the fake network libraries reset, a fixed draw, and
// listeners of every kind that write each message into one journal.

#include "sdk/QZAdAdapterRegistry.h"
#include "sdk/QZAdInstlManager.h"
#include "sdk/QZAdManagerFactory.h"
#include "sdk/QZAdVideoManager.h"
#include "sdk/QZAdViewConfig.h"
#include "sdk/QZConfigStore.h"
#include "sdk/QZNetworkChoice.h"
#include "sdk/QZSdk.h"
#include "sdk/QZValueReader.h"
#include "sdk/networks/QZFakeAdNetwork.h"

#include "base/Configuration.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace smtest {

// Network weights per kind, in the order AdMob, GDT, InMobi, Unity, Chance.
struct SmWeights {
    // By default AdMob holds the whole weight of 10, so a test that wants another network has to
    // say so.
    int banner[5] = { 10, 0, 0, 0, 0 };
    int instl[5] = { 10, 0, 0, 0, 0 };
    int video[5] = { 10, 0, 0, 0, 0 };
};

// Writes the configuration text from parallel arrays: index i gives the name, the id, the weight
// and the type i + 1. A reordering must therefore touch all of them together.
inline std::string smConfigJson(const SmWeights& w)
{
    static const char* names[5] = { "AdMob", "GDT", "InMobi", "Unity", "Chance" };
    // The ids are whole numbers because the InMobi adapter refuses a placement id that does not
    // parse as one.
    static const char* ids[5] = { "101", "202", "1431977751489005", "404", "505" };
    std::string json = R"({"iosad":{"config":[)";
    for (int i = 0; i < 5; ++i) {
        // The comma comes before each entry except the first. For i = 1 the text starts with a
        // comma, then name GDT, type 2 and key "key-GDT".
        json += std::string(i ? "," : "") + R"({"name":")" + names[i] + R"(","type":)" + std::to_string(i + 1)
            + R"(,"key":"key-)" + names[i] + R"(","bannerID":")" + ids[i] + R"(","InstlID":")" + ids[i] + R"(","videoID":")"
            + ids[i] + R"("})";
    }
    // Returns one kind's weight list with no comma after it; the caller joins the three lists. The
    // banner list begins with AdMob at rate 10 by default.
    auto rates = [&](const char* kind, const int* weights) {
        std::string out = std::string("\"") + kind + "\":[";
        for (int i = 0; i < 5; ++i)
            out += std::string(i ? "," : "") + R"({"name":")" + names[i] + R"(","rate":)" + std::to_string(weights[i]) + "}";
        return out + "]";
    };
    json += "],\"rate\":{" + rates("banner", w.banner) + "," + rates("instl", w.instl) + "," + rates("video", w.video) + "}}}";
    return json;
}

class SmAdsBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before anything else, so that the steps after it already work with this test's own
        // folder.
        cc::HostPaths::setDataRoot(data.path());
        qz::fakenet::reset();
        qz::registerAdAdapters();
        qz::installAdManagers();
        qz::QZNetworkChoice::resetFailureCounts();
        // The same draw every time keeps the choice of network from varying between runs.
        qz::QZNetworkChoice::setRandomSource([] { return 9; });
        qz::QZAdViewConfig::sharedAdViewConfig()->reset();
        qz::QZAdInstlManagerImpl::sharedManager()->reset();
        qz::QZAdVideoManagerImpl::sharedManager()->reset();
        qz::QZView::setMainScreenBounds(cc::Rect(0, 0, 480, 800));
        vc = std::make_shared<qz::QZViewController>();
        makeListeners();
    }
    void TearDown() override
    {
        // The listeners capture this fixture while the shared managers outlive it, so the managers
        // are reset here, before the fixture is destroyed.
        qz::QZSdk::sharedSdk()->reset();
        qz::QZSdk::setAdManagerFactory(nullptr);
        qz::QZAdInstlManagerImpl::sharedManager()->reset();
        qz::QZAdVideoManagerImpl::sharedManager()->reset();
        qz::fakenet::reset();
        cc::Configuration::getInstance()->setValue("sdk.fake_networks", cc::Value());
        // Deliveries queued by the test are dropped by the reset above; run
        // them out so that none reaches the next test.
        step(0.1f);
        qz::QZNetworkChoice::setRandomSource(nullptr);
        qz::QZNetworkChoice::resetFailureCounts();
        qz::QZAdViewConfig::sharedAdViewConfig()->reset();
        qz::QZView::setMainScreenBounds(cc::Rect());
        cc::HostPaths::setDataRoot("");
    }

    // Writes the cache the managers parse on first use.
    void writeConfig(const SmWeights& weights = SmWeights())
    {
        cc::Value v;
        // A failed ASSERT leaves only this function. The test is marked as failed, but its body
        // goes on after the call.
        ASSERT_TRUE(qz::QZValueReader::parseJson(smConfigJson(weights), false, &v));
        ASSERT_TRUE(qz::QZConfigStore::writeDictionary(qz::QZConfigStore::configCachePath(), "adConfig", v));
    }

    // Runs the director's scheduler for that many seconds of its clock.
    static void step(float seconds, float frame = 0.25f)
    {
        cc::Scheduler* s = cc::Director::getInstance()->getScheduler();
        // Time moves in whole frames and is rounded up: step(0.1f) runs one frame of 0.25 seconds,
        // step(1.0f) runs four.
        for (float t = 0; t < seconds; t += frame)
            s->update(frame);
    }

    size_t count(const std::string& entry) const { return (size_t)std::count(journal.begin(), journal.end(), entry); }

    void makeListeners()
    {
        // The generic parameter lets one helper serve listeners with different sender types. Only
        // the pointer to the name is kept, so pass string literals.
        auto note = [this](const char* n) { return [this, n](auto*) { journal.push_back(n); }; };
        auto noteError = [this](const char* n) {
            // The entry is the name, a colon and the error domain. A failure with an empty domain
            // therefore ends in the colon, and count needs that exact text.
            return [this, n](auto*, const qz::QZError& e) { journal.push_back(std::string(n) + ":" + e.domain); };
        };
        banner = std::make_shared<qz::QZBannerDelegate>();
        // This and bannerisGPS are questions an adapter asks, not messages, so they answer without
        // writing to the journal.
        banner->bannertestDevices = [] { return std::string("device-1"); };
        banner->bannerisGPS = [] { return true; };
        banner->bannerDidReceiveAdView = note("bannerDidReceiveAdView");
        banner->bannerFailRequestAdView = noteError("bannerFailRequestAdView");
        banner->bannerDidPresentAd = note("bannerDidPresentAd");
        banner->bannerDidDismissAd = note("bannerDidDismissAd");
        banner->bannerApplicationWillEnterBackground = note("bannerApplicationWillEnterBackground");
        banner->bannerClicked = note("bannerClicked");
        instl = std::make_shared<qz::QZAdInstlManagerDelegate>();
        instl->interstitialDidLoadAd = note("interstitialDidLoadAd");
        instl->interstitialFailToLoadAd = noteError("interstitialFailToLoadAd");
        instl->interstitialDidPresentScreen = note("interstitialDidPresentScreen");
        instl->interstitialDidDismissScreen = note("interstitialDidDismissScreen");
        instl->interstitialClicked = note("interstitialClicked");
        instl->interstitialApplicationWillEnterBackground = note("interstitialApplicationWillEnterBackground");
        video = std::make_shared<qz::QZAdVideoManagerDelegate>();
        video->videoDidLoadAd = note("videoDidLoadAd");
        video->videoFailToLoadAd = noteError("videoFailToLoadAd");
        video->videoDidPresentScreen = note("videoDidPresentScreen");
        video->videoDidDismissScreen = note("videoDidDismissScreen");
        video->videoClicked = note("videoClicked");
        video->videoApplicationWillEnterBackground = note("videoApplicationWillEnterBackground");
        video->videoRewardCompleted = note("videoRewardCompleted");
    }

    corvid::test::TempDir data;
    // Declared before the listeners that write to it. Members are destroyed in reverse order, so
    // it outlasts the fixture's own references to them.
    std::vector<std::string> journal;
    std::shared_ptr<qz::QZViewController> vc;
    std::shared_ptr<qz::QZBannerDelegate> banner;
    std::shared_ptr<qz::QZAdInstlManagerDelegate> instl;
    std::shared_ptr<qz::QZAdVideoManagerDelegate> video;
};

} // namespace smtest

/*
 * Checks the three adapter base classes through small subclasses that report canned events and
 * manager doubles that record each report in a list. The static create calls build an adapter from
 * a class record that holds makers for the different kinds, and give back nothing when the record
 * has no maker for the kind asked for. The tests then drive the adapter and read the manager's
 * list. Much of the checking is about lifetime: a banner adapter refers weakly to its manager,
 * while the two full-screen adapters keep theirs alive.
 */
#include "sdk/QZAdBannerAdapter.h"
#include "sdk/QZAdInstlAdapter.h"
#include "sdk/QZAdVideoAdapter.h"

#include <gtest/gtest.h>

using namespace qz;

namespace {

// A network adapter of each kind as the adapter round writes them.
struct QZAdBannerAdapterTestNet : QZAdBannerAdapter {
    void getAd() override
    {
        ++requests;
        // The view is stored in the adapter before the report goes out, because the same pointer
        // travels with the event and the recorder notes whether it was null.
        adNetworkView = std::make_shared<QZView>(cc::Rect(0, 0, 320, 50));
        reportEvent(BannerAdReceived, adNetworkView);
    }
    void stopBeingDelegate() override { stopped = true; }
    int requests = 0;
    bool stopped = false;
};

struct QZAdInstlAdapterTestNet : QZAdInstlAdapter {
    bool loadAdInstl(const std::shared_ptr<QZViewController>& vc) override
    {
        // The adapter keeps this controller weakly, so the caller has to hold it for as long as it
        // is needed.
        InstlViewController = vc;
        reportEvent(AdLoaded);
        return true;
    }
    bool showAdInstl(const std::shared_ptr<QZViewController>&) override { return false; }
    bool isReady() override { return true; }
    void stopBeingDelegate() override {}
};

struct QZAdVideoAdapterTestNet : QZAdVideoAdapter {
    bool loadAdVideo(const std::shared_ptr<QZViewController>&) override
    {
        // The error lives on the stack for the length of the report, so a receiver must copy what
        // it wants to keep, as the recorders do with the domain.
        QZError e { "testnet", -3 };
        reportEvent(AdLoadFailed, &e);
        // The return value and the reported outcome are independent: the load returns true
        // although its event says it failed.
        return true;
    }
    bool showAdVideo(const std::shared_ptr<QZViewController>&) override
    {
        reportEvent(AdRewardCompleted);
        reportCompleted(true, false);
        return true;
    }
    bool isReady() override { return false; }
    void stopBeingDelegate() override {}
};

// One report as a manager saw it. The texts are copies, so an entry stays readable after the error
// and the adapter are gone. An empty errorDomain stands for a report without an error.
struct SdkAdapterEvent {
    std::string what;
    int32_t code;
    bool withView;
    std::string errorDomain;
    std::string network;
};

struct SdkAdapterBannerView : QZAdBannerView {
    void setDelegate(std::weak_ptr<QZBannerDelegate>) override {}
    void stopDelegate() override {}
    std::shared_ptr<QZViewController> viewController() const override { return nullptr; }
    void adapterDidGetEvent(QZAdBannerAdapter* a, int32_t event, std::shared_ptr<QZView> view, const QZError* error) override
    {
        events.push_back({ "banner", event, view != nullptr, error ? error->domain : "", a->networkName() });
    }
    std::vector<SdkAdapterEvent> events;
};

struct SdkAdapterInstlManager : QZAdInstlManager {
    void setDelegate(std::weak_ptr<QZAdInstlManagerDelegate>) override {}
    bool isReady() override { return false; }
    bool loadAdInstl() override { return false; }
    bool showAdInstl() override { return false; }
    void instlLoadAdShow() override {}
    void stopDelegate() override {}
    void adapterDidGetEvent(QZAdInstlAdapter* a, int32_t event, const QZError* error) override
    {
        events.push_back({ "instl", event, false, error ? error->domain : "", a->networkName() });
    }
    std::vector<SdkAdapterEvent> events;
};

struct SdkAdapterVideoManager : QZAdVideoManager {
    void setDelegate(std::weak_ptr<QZAdVideoManagerDelegate>) override {}
    bool isReady() override { return false; }
    bool loadAdVideo() override { return false; }
    bool showAdVideo() override { return false; }
    void videoLoadAdShow() override {}
    void adapterDidGetEvent(QZAdVideoAdapter* a, int32_t event, const QZError* error) override
    {
        events.push_back({ "video", event, false, error ? error->domain : "", a->networkName() });
    }
    std::vector<SdkAdapterEvent> events;
};

// The makers follow the name in the order banner, interstitial, video, and an empty one marks a
// kind this class cannot build.
const QZAdapterClass kSdkTestNetBanner { "QZAdBannerAdapterTestNet", [] { return std::make_shared<QZAdBannerAdapterTestNet>(); }, {}, {} };
const QZAdapterClass kSdkTestNetInstl { "QZAdInstlAdapterTestNet", {}, [] { return std::make_shared<QZAdInstlAdapterTestNet>(); }, {} };
const QZAdapterClass kSdkTestNetVideo { "QZAdVideoAdapterTestNet", {}, {}, [] { return std::make_shared<QZAdVideoAdapterTestNet>(); } };

} // namespace

TEST(SdkAdapter, BannerAdapterFieldsReportsAndRelease)
{
    auto manager = std::make_shared<SdkAdapterBannerView>();
    auto listener = std::make_shared<QZBannerDelegate>();
    listener->bannertestDevices = [] { return std::string("dev-1"); };
    auto network = std::make_shared<QZAdNetworkConfig>();
    auto vc = std::make_shared<QZViewController>();
    // Taken before the move below, because vc is empty afterwards and the test needs a way to
    // watch the controller without owning it.
    std::weak_ptr<QZViewController> vcSeen = vc;

    // Moving vc in leaves the adapter as the controller's only owner; a copy kept here would make
    // the last expiry check fail.
    std::shared_ptr<QZAdBannerAdapter> adapter = QZAdBannerAdapter::create(
        &kSdkTestNetBanner, listener, manager, QZAdViewConfig::sharedAdViewConfig(), network, std::move(vc));
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->adViewDelegate.lock(), listener);
    EXPECT_EQ(adapter->adView.lock(), manager);
    EXPECT_EQ(adapter->Config, QZAdViewConfig::sharedAdViewConfig());
    EXPECT_EQ(adapter->networkConfig.lock(), network);
    EXPECT_EQ(adapter->viewController.get(), vcSeen.lock().get());
    // The base name is cut from the class name: QZAdBannerAdapterTestNet without QZAdBannerAdapter
    // leaves TestNet.
    EXPECT_EQ(adapter->networkName(), "TestNet");
    EXPECT_EQ(adapter->testDevices(), "dev-1");
    // The listener has no callback for this question, so the adapter answers with its default.
    EXPECT_FALSE(adapter->isGPS());

    adapter->getAd();
    QZError e { "net", -1 };
    adapter->reportEvent(BannerAdFailed, nullptr, &e);
    adapter->reportEvent(BannerAdModalShown);
    // Three reports are expected, one from getAd and two made directly. The check is fatal because
    // the lines below index into the list.
    ASSERT_EQ(manager->events.size(), 3u);
    EXPECT_EQ(manager->events[0].code, BannerAdReceived);
    EXPECT_TRUE(manager->events[0].withView);
    EXPECT_EQ(manager->events[0].network, "TestNet");
    EXPECT_EQ(manager->events[1].errorDomain, "net");
    // The literal pins the numeric value of BannerAdModalShown, which a comparison with the
    // enumerator would not do.
    EXPECT_EQ(manager->events[2].code, 6);

    // Non-owning references empty when their objects go; owning ones keep.
    std::weak_ptr<QZView> networkView = adapter->adNetworkView;
    listener.reset();
    network.reset();
    manager.reset();
    EXPECT_FALSE(adapter->adViewDelegate.lock());
    EXPECT_FALSE(adapter->networkConfig.lock());
    // The listener that answered dev-1 is gone, so the adapter falls back to an empty text.
    EXPECT_EQ(adapter->testDevices(), "");
    adapter->reportEvent(BannerAdShown); // to no manager: nothing happens
    EXPECT_FALSE(vcSeen.expired());
    // A destroyed adapter lets go of its network view and view controller.
    adapter.reset();
    EXPECT_TRUE(networkView.expired());
    EXPECT_TRUE(vcSeen.expired());
}

TEST(SdkAdapter, FullScreenAdaptersOwnTheirManagerAndReport)
{
    auto instlManager = std::make_shared<SdkAdapterInstlManager>();
    auto instlListener = std::make_shared<QZAdInstlManagerDelegate>();
    instlListener->instlisGPS = [] { return true; };
    auto network = std::make_shared<QZAdNetworkConfig>();
    auto instl = QZAdInstlAdapter::create(&kSdkTestNetInstl, instlListener, instlManager, network, nullptr);
    ASSERT_TRUE(instl);
    EXPECT_EQ(instl->delegate.lock(), instlListener);
    EXPECT_EQ(instl->netConfig.lock(), network);
    EXPECT_TRUE(instl->isGPS());
    EXPECT_EQ(instl->networkName(), "TestNet");
    auto vc = std::make_shared<QZViewController>();
    EXPECT_TRUE(instl->loadAdInstl(vc));
    EXPECT_EQ(instl->InstlViewController.lock(), vc);

    auto videoManager = std::make_shared<SdkAdapterVideoManager>();
    auto video = QZAdVideoAdapter::create(&kSdkTestNetVideo, {}, videoManager, network, nullptr);
    ASSERT_TRUE(video);
    video->loadAdVideo(vc);
    video->showAdVideo(vc); // the completion message is accepted and ignored

    // The adapters keep their managers alive.
    std::weak_ptr<SdkAdapterInstlManager> instlSeen = instlManager;
    // Weak handles are taken before the test drops its own references, so that from then on only
    // the adapters can be keeping the managers alive.
    std::weak_ptr<SdkAdapterVideoManager> videoSeen = videoManager;
    instlManager.reset();
    videoManager.reset();
    ASSERT_FALSE(instlSeen.expired());
    ASSERT_FALSE(videoSeen.expired());
    ASSERT_EQ(instlSeen.lock()->events.size(), 1u);
    EXPECT_EQ(instlSeen.lock()->events[0].code, AdLoaded);
    // The reference outlives the temporary from lock() only because the video adapter still owns
    // the manager, so it must not be used after video is reset.
    const auto& ve = videoSeen.lock()->events;
    // The failed load and the reward make two events; the reportCompleted call in showAdVideo adds
    // none.
    ASSERT_EQ(ve.size(), 2u);
    EXPECT_EQ(ve[0].code, AdLoadFailed);
    EXPECT_EQ(ve[0].errorDomain, "testnet");
    EXPECT_EQ(ve[1].code, AdRewardCompleted);
    EXPECT_EQ(video->testDevices(), "");
    instl.reset();
    video.reset();
    EXPECT_TRUE(instlSeen.expired());
    EXPECT_TRUE(videoSeen.expired());
}

TEST(SdkAdapter, NoClassOrWrongKindBuildsNoAdapter)
{
    auto instlManager = std::make_shared<SdkAdapterInstlManager>();
    EXPECT_FALSE(QZAdBannerAdapter::create(nullptr, {}, {}, nullptr, {}, nullptr));
    // The interstitial record has an empty banner maker, so the lookup by kind fails even though
    // the record itself is valid.
    EXPECT_FALSE(QZAdBannerAdapter::create(&kSdkTestNetInstl, {}, {}, nullptr, {}, nullptr));
    EXPECT_FALSE(QZAdInstlAdapter::create(&kSdkTestNetVideo, {}, instlManager, {}, nullptr));
    EXPECT_FALSE(QZAdVideoAdapter::create(&kSdkTestNetBanner, {}, nullptr, {}, nullptr));

    struct NameCase {
        const char* className;
        const char* base;
        const char* name;
    };
    // The fourth row pairs a video class with the banner base: nothing matches, so the whole class
    // name comes back. In the fifth the base occurs twice in a row and both occurrences go,
    // leaving X.
    const NameCase names[] = {
        { "QZAdBannerAdapterAdMob", QZAdBannerAdapter::kBaseName, "AdMob" },
        { "QZAdInstlAdapterGDTMob", QZAdInstlAdapter::kBaseName, "GDTMob" },
        { "QZAdVideoAdapterCS", QZAdVideoAdapter::kBaseName, "CS" },
        { "QZAdVideoAdapterUnity", QZAdBannerAdapter::kBaseName, "QZAdVideoAdapterUnity" },
        { "QZAdBannerAdapterQZAdBannerAdapterX", QZAdBannerAdapter::kBaseName, "X" },
    };
    for (const NameCase& n : names)
        EXPECT_EQ(QZAdapterClass::networkName(n.className, n.base), n.name) << n.className;
}

// The downloaded ad configuration driving the ad managers and the network
// adapters: the input is a JSON reply whose "iosad" object is the
// configuration (unit ids, keys, types and weights as the server sent
// them). Every kind's manager loads, fails over and shows over the stand-in
// network libraries; the first byte scripts whether the libraries answer.

#include "FuzzSupport.h"

#include "sdk/QZAdAdapterRegistry.h"
#include "sdk/QZAdBannerView.h"
#include "sdk/QZAdInstlManager.h"
#include "sdk/QZAdVideoManager.h"
#include "sdk/QZAdViewConfig.h"
#include "sdk/QZNetworkChoice.h"
#include "sdk/QZValueReader.h"
#include "sdk/networks/QZFakeAdNetwork.h"

#include "base/Scheduler.h"
#include "director/Director.h"
#include "platform/HostPaths.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    if (size < 1)
        return 0;
    static bool once = [] {
        // No cache file there: the managers' own parse keeps the input's.
        cc::HostPaths::setDataRoot(corvid::fuzz::scratchDir());
        qz::registerAdAdapters();
        return true;
    }();
    (void)once;
    cc::Value reply;
    if (!qz::QZValueReader::parseJson(reinterpret_cast<const char*>(data + 1), size - 1, false, &reply))
        return 0;
    qz::fakenet::reset();
    const uint8_t mode = data[0];
    for (const char* network : { "AdMob", "GDT", "InMobi", "Unity", "Chance" }) {
        for (const char* kind : { "banner", "interstitial", "video" }) {
            qz::fakenet::Outcome outcome { (mode & 1) ? "loaded" : "failed", qz::QZError { "fuzz", -1 } };
            qz::fakenet::scriptLoad(network, kind, { outcome });
            qz::fakenet::scriptLoad(network, kind, { { "requestSuccess" }, { "fileReady" } });
        }
    }
    qz::QZAdViewConfig* config = qz::QZAdViewConfig::sharedAdViewConfig();
    config->reset();
    config->parseConfigFrom(cc::Value(cc::ValueMap { { "adConfig", reply } }));
    qz::QZNetworkChoice::resetFailureCounts();
    qz::QZNetworkChoice::setRandomSource([mode] { return mode % 10; });

    auto vc = std::make_shared<qz::QZViewController>();
    auto banner = std::make_shared<qz::QZBannerDelegate>();
    auto instl = std::make_shared<qz::QZAdInstlManagerDelegate>();
    auto video = std::make_shared<qz::QZAdVideoManagerDelegate>();
    auto view = qz::QZAdBannerViewImpl::requestAdViewViewWithDelegate(banner, vc);
    auto im = qz::QZAdInstlManagerImpl::managerWithDelegate(instl, vc);
    auto vm = qz::QZAdVideoManagerImpl::managerWithDelegate(video, vc);
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    for (int frame = 0; frame < 8; ++frame) {
        scheduler->update(0.25f);
        im->showAdInstl();
        vm->showAdVideo();
    }
    im->instlLoadAdShow();
    vm->videoLoadAdShow();
    scheduler->update(30.0f);
    scheduler->update(0.25f);

    view->stopDelegate();
    im->reset();
    vm->reset();
    qz::fakenet::reset();
    scheduler->update(0.25f);
    config->reset();
    qz::QZNetworkChoice::setRandomSource(nullptr);
    return 0;
}

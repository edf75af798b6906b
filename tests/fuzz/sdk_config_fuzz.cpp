// The SDK's reply and cache reader. The first byte chooses the form: 'J' a
// server reply (JSON, scalars allowed), anything else a cache file
// (property list). Whatever parses is read as the show-ad answer and as an
// ad configuration, and a network is chosen and fallen back over it; a
// refused reply leaves no value behind.

#include "FuzzSupport.h"

#include "platform/PropertyList.h"
#include "sdk/QZAdViewConfig.h"
#include "sdk/QZNetworkChoice.h"
#include "sdk/QZValueReader.h"

#include <cstdlib>
#include <string>

namespace {

const qz::QZAdapterClass* sdkFuzzLookup(qz::QZAdKind, int32_t type)
{
    static const qz::QZAdapterClass any { "QZAdBannerAdapterAny" };
    return type >= 1 && type <= 5 ? &any : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    if (size < 1)
        return 0;
    static bool once = [] {
        qz::setAdapterClassLookup(sdkFuzzLookup);
        return true;
    }();
    (void)once;
    const char* text = reinterpret_cast<const char*>(data + 1);
    cc::Value root;
    if (data[0] == 'J') {
        cc::Value reply;
        if (!qz::QZValueReader::parseJson(text, size - 1, true, &reply)) {
            if (!reply.isNull())
                std::abort();
            return 0;
        }
        using R = qz::QZValueReader;
        const cc::ValueMap* r = R::objectAt(R::objectAt(R::object(reply), "ad"), "result");
        (void)R::int32At(r, "showAD");
        (void)R::int32At(R::objectAt(R::object(reply), "iosad"), "resultCode");
        root = cc::Value(cc::ValueMap { { "adConfig", reply } });
    } else if (!cc::PropertyList::parse(text, size - 1, &root)) {
        return 0;
    }

    qz::QZAdViewConfig* config = qz::QZAdViewConfig::sharedAdViewConfig();
    config->reset();
    config->parseConfigFrom(root);
    for (const auto& n : config->netConfigs())
        (void)n->description();
    for (int kind = 0; kind < 3; ++kind) {
        qz::QZNetworkChoice::resetFailureCounts();
        qz::QZNetworkChoice choice(static_cast<qz::QZAdKind>(kind));
        for (int draw = 0; draw < 10; ++draw) {
            qz::QZNetworkChoice::setRandomSource([draw] { return draw; });
            choice.nextNetworkAdapter(*config);
        }
        for (int failure = 0; failure < 4; ++failure) {
            choice.nextAdapterAds(*config);
            choice.takeFailureReport(true);
        }
    }
    config->reset();
    return 0;
}

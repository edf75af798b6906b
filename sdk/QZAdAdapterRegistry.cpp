/*
 * Keeps, for each ad kind, a map from network type to adapter class, and answers which class
 * drives a network. registerAdAdapters fills the three shared registries and then installs a
 * lookup that goes through sharedRegistry, dicFor and adapterClassFor. Status changes and lookups
 * work on the same wrappers, so a disabled entry is refused from the next lookup on. A registry
 * made for one kind has no map for the others, and the static helpers accept that null map.
 */
#include "sdk/QZAdAdapterRegistry.h"

#include "sdk/QZAdAdapterAdMob.h"
#include "sdk/QZAdAdapterCS.h"
#include "sdk/QZAdAdapterGDTMob.h"
#include "sdk/QZAdAdapterInMobi.h"
#include "sdk/QZAdAdapterUnity.h"
#include "sdk/networks/QZFakeAdNetwork.h"

#include <cstdio>

namespace qz {

std::string QZClassWrapper::description() const
{
    // The buffer holds only the flags, 22 characters such as " theEnable:1 theHide:0"; the class
    // name is joined outside it, so a long name is not cut.
    char buf[64];
    std::snprintf(buf, sizeof buf, " theEnable:%d theHide:%d", theEnable ? 1 : 0, theHide ? 1 : 0);
    return "theClass:" + (theClass ? theClass->name : std::string("(null)")) + buf;
}

std::unique_ptr<QZAdNetworkRegistry> QZAdNetworkRegistry::make(QZAdKind kind)
{
    auto registry = std::make_unique<QZAdNetworkRegistry>();
    auto dic = std::make_unique<Dic>();
    if (kind == QZAdKind::BANNER)
        registry->bannerDic = std::move(dic);
    else if (kind == QZAdKind::INSTL)
        registry->instlDic = std::move(dic);
    else
        registry->videoDic = std::move(dic);
    return registry;
}

// The shared registries live for the process.
QZAdNetworkRegistry* QZAdNetworkRegistry::sharedBannerRegistry()
{
    // Released from its unique_ptr and never deleted, so the pointer handed out stays valid even
    // while other statics are destroyed at exit.
    static QZAdNetworkRegistry* registry = make(QZAdKind::BANNER).release();
    return registry;
}

QZAdNetworkRegistry* QZAdNetworkRegistry::sharedInstlRegistry()
{
    static QZAdNetworkRegistry* registry = make(QZAdKind::INSTL).release();
    return registry;
}

QZAdNetworkRegistry* QZAdNetworkRegistry::sharedVideoRegistry()
{
    static QZAdNetworkRegistry* registry = make(QZAdKind::VIDEO).release();
    return registry;
}

QZAdNetworkRegistry* QZAdNetworkRegistry::sharedRegistry(QZAdKind kind)
{
    switch (kind) {
    case QZAdKind::BANNER:
        return sharedBannerRegistry();
    case QZAdKind::INSTL:
        return sharedInstlRegistry();
    case QZAdKind::VIDEO:
        return sharedVideoRegistry();
    }
    return nullptr;
}

QZAdNetworkRegistry::Dic* QZAdNetworkRegistry::dicFor(QZAdKind kind)
{
    switch (kind) {
    case QZAdKind::BANNER:
        return bannerDic.get();
    case QZAdKind::INSTL:
        return instlDic.get();
    case QZAdKind::VIDEO:
        return videoDic.get();
    }
    return nullptr;
}

void QZAdNetworkRegistry::registerClass(const QZAdapterClass* cls, int32_t type, Dic* dic)
{
    if (!cls || !dic)
        return;
    (*dic)[type] = std::make_shared<QZClassWrapper>(cls);
}

const QZClassWrapper* QZAdNetworkRegistry::adapterClassFor(int32_t type, const Dic* dic)
{
    if (!dic)
        return nullptr;
    auto it = dic->find(type);
    // A disabled entry gives the same null as an unknown type. The hide flag is not looked at, so
    // a hidden but enabled class can still be chosen.
    if (it == dic->end() || !it->second || !it->second->theEnable)
        return nullptr;
    return it->second.get();
}

std::map<int32_t, std::string> QZAdNetworkRegistry::getClassesStatusDic(const Dic* dic)
{
    std::map<int32_t, std::string> status;
    if (!dic)
        return status;
    for (const auto& [type, wrapper] : *dic) {
        if (!wrapper || wrapper->theHide)
            continue;
        std::string name = wrapper->theClass ? wrapper->theClass->name : std::string();
        // The pass with the matching base leaves the network name: QZAdVideoAdapterInMobi becomes
        // InMobi, and an enabled type 3 is listed as "InMobi,1".
        for (const char* base : { "QZAdVideoAdapter", "QZAdInstlAdapter", "QZAdBannerAdapter" })
            name = QZAdapterClass::networkName(name, base);
        status[type] = name + "," + (wrapper->theEnable ? "1" : "0");
    }
    return status;
}

void QZAdNetworkRegistry::setClassesStatus(const std::map<int32_t, cc::Value>& status, Dic* dic)
{
    if (!dic)
        return;
    for (const auto& [type, value] : status) {
        // A null is skipped before asInt, so it leaves the flag as it was instead of being read as
        // a number.
        if (value.isNull())
            continue;
        auto it = dic->find(type);
        if (it == dic->end() || !it->second)
            continue;
        it->second->theEnable = value.asInt() != 0;
    }
}

void QZAdNetworkRegistry::listAdapterClassesDic(const Dic* dic)
{
    if (!dic)
        return;
    for (const auto& entry : *dic)
        (void)entry;
}

namespace {

template <class Adapter>
void registerIn(QZAdNetworkRegistry* registry, QZAdKind kind, const char* requiredClass = nullptr)
{
    // Without a requiredClass the adapter is registered whether or not its library is there; the
    // InMobi banner, for one, makes that check itself in getAd.
    if (!registry || (requiredClass && !fakenet::classExists(requiredClass)))
        return;
    // dicFor gives null when the registry was made for another kind, and registerClass then does
    // nothing.
    QZAdNetworkRegistry::registerClass(&Adapter::adapterClass(), Adapter::adNetworkAdapterType(), registry->dicFor(kind));
}

} // namespace

// Each kind has its own map, so type 3 can stand for the InMobi banner, interstitial and video at
// once. Registering makes a new wrapper, so running this again turns a disabled entry back on if
// its class is registered again.
void registerAdAdaptersIn(QZAdNetworkRegistry* banner, QZAdNetworkRegistry* instl, QZAdNetworkRegistry* video)
{
    registerIn<QZAdBannerAdapterAdMob>(banner, QZAdKind::BANNER);
    registerIn<QZAdBannerAdapterGDTMob>(banner, QZAdKind::BANNER);
    registerIn<QZAdBannerAdapterInMobi>(banner, QZAdKind::BANNER);
    registerIn<QZAdBannerAdapterCS>(banner, QZAdKind::BANNER);

    registerIn<QZAdInstlAdapterAdMob>(instl, QZAdKind::INSTL, fakenet::cls::ADMOB_INTERSTITIAL);
    registerIn<QZAdInstlAdapterGDTMob>(instl, QZAdKind::INSTL, fakenet::cls::GDT_INTERSTITIAL);
    registerIn<QZAdInstlAdapterInMobi>(instl, QZAdKind::INSTL, fakenet::cls::INMOBI_INTERSTITIAL);
    registerIn<QZAdInstlAdapterCS>(instl, QZAdKind::INSTL, fakenet::cls::CHANCE_INTERSTITIAL);

    registerIn<QZAdVideoAdapterAdMob>(video, QZAdKind::VIDEO);
    registerIn<QZAdVideoAdapterInMobi>(video, QZAdKind::VIDEO, fakenet::cls::INMOBI_INTERSTITIAL);
    registerIn<QZAdVideoAdapterUnity>(video, QZAdKind::VIDEO);
    registerIn<QZAdVideoAdapterCS>(video, QZAdKind::VIDEO);
}

void registerAdAdapters()
{
    registerAdAdaptersIn(QZAdNetworkRegistry::sharedBannerRegistry(), QZAdNetworkRegistry::sharedInstlRegistry(),
                         QZAdNetworkRegistry::sharedVideoRegistry());

    // The lambda captures nothing and finds the registry at each call, so later registrations and
    // status changes need no new lookup.
    setAdapterClassLookup([](QZAdKind kind, int32_t type) -> const QZAdapterClass* {
        QZAdNetworkRegistry* registry = QZAdNetworkRegistry::sharedRegistry(kind);
        const QZClassWrapper* wrapper = registry ? QZAdNetworkRegistry::adapterClassFor(type, registry->dicFor(kind)) : nullptr;
        return wrapper ? wrapper->theClass : nullptr;
    });
}

} // namespace qz

#pragma once
// The ad network adapter registry: per ad kind, a map from the network type
// to the adapter class that drives that network, with an enable flag per
// entry. registerAdAdapters() fills the three shared registries with the
// adapter classes whose network library is present and installs the
// registry as the configuration's adapter class lookup. Main thread only.

#include "sdk/QZAdapterClass.h"

#include "base/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qz {

// One registry entry: the class, enabled and not hidden when made.
struct QZClassWrapper {
    explicit QZClassWrapper(const QZAdapterClass* cls)
        : theClass(cls)
    {
    }
    // "theClass:%@ theEnable:%d theHide:%d"
    std::string description() const;

    const QZAdapterClass* theClass;
    bool theEnable = true;
    bool theHide = false;
};

class QZAdNetworkRegistry {
public:
    using Dic = std::map<int32_t, std::shared_ptr<QZClassWrapper>>;

    // The shared registry of each kind; its own map exists, the other two
    // stay absent.
    static QZAdNetworkRegistry* sharedBannerRegistry();
    static QZAdNetworkRegistry* sharedInstlRegistry();
    static QZAdNetworkRegistry* sharedVideoRegistry();
    static QZAdNetworkRegistry* sharedRegistry(QZAdKind kind);
    // A registry of its own with the map of one kind (the shared ones are
    // made this way).
    static std::unique_ptr<QZAdNetworkRegistry> make(QZAdKind kind);
    // The registry's own map of its kind (null when absent).
    Dic* dicFor(QZAdKind kind);

    // Wraps the class (enabled, not hidden) under its type, replacing an
    // earlier entry of that type. Nothing happens without a map or class.
    static void registerClass(const QZAdapterClass* cls, int32_t type, Dic* dic);
    void registerBannerClass(const QZAdapterClass* cls, int32_t type) { registerClass(cls, type, bannerDic.get()); }
    void registerInstlClass(const QZAdapterClass* cls, int32_t type) { registerClass(cls, type, instlDic.get()); }
    void registerVideoClass(const QZAdapterClass* cls, int32_t type) { registerClass(cls, type, videoDic.get()); }

    // The enabled entry of the type, or null.
    static const QZClassWrapper* adapterClassFor(int32_t type, const Dic* dic);
    // For every entry not hidden: "<network name>,<0 or 1>".
    static std::map<int32_t, std::string> getClassesStatusDic(const Dic* dic);
    // Enables (non-zero) or disables (0) the entries named by the status
    // map; absent values and keys the map does not hold are skipped.
    static void setClassesStatus(const std::map<int32_t, cc::Value>& status, Dic* dic);
    // Walks the entries that are not hidden; produces nothing.
    static void listAdapterClassesDic(const Dic* dic);

    std::unique_ptr<Dic> bannerDic;
    std::unique_ptr<Dic> instlDic;
    std::unique_ptr<Dic> videoDic;
};

// Registers the adapter classes present in this build and installs the
// registry as the configuration's adapter class lookup. Main thread, before
// the first configuration is parsed. Calling it again registers anew (a
// library class that has appeared or gone since is taken into account; an
// entry once registered stays).
void registerAdAdapters();
// The registrations alone, into the given registries (their own maps).
void registerAdAdaptersIn(QZAdNetworkRegistry* banner, QZAdNetworkRegistry* instl, QZAdNetworkRegistry* video);

} // namespace qz

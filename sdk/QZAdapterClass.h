#pragma once
// An adapter class as the configuration and the managers know it: its name
// and how to make an adapter of each kind it serves. The network
// configuration asks the adapter registry (filled by the adapter round,
// through the seam below), per ad kind, for the class that drives a network
// type. Until a lookup is installed every answer is "no class", so no
// network can be chosen and no adapter is built.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qz {

class QZAdBannerAdapter;
class QZAdInstlAdapter;
class QZAdVideoAdapter;

enum class QZAdKind { BANNER = 0, INSTL = 1, VIDEO = 2 };

// Registered classes live for the process.
struct QZAdapterClass {
    std::string name; // base name plus network suffix: "QZAdBannerAdapterAdMob"
    // A new, uninitialised adapter of the class for its kind; empty for the
    // kinds the class does not serve.
    std::function<std::shared_ptr<QZAdBannerAdapter>()> makeBanner {};
    std::function<std::shared_ptr<QZAdInstlAdapter>()> makeInstl {};
    std::function<std::shared_ptr<QZAdVideoAdapter>()> makeVideo {};

    // The network's name in log lines: the class name with every occurrence
    // of the base name removed ("AdMob" from "QZAdBannerAdapterAdMob").
    static std::string networkName(const std::string& className, const std::string& baseName);
};

// The enabled adapter class of the kind for the network type, or null.
using QZAdapterClassLookup = std::function<const QZAdapterClass*(QZAdKind kind, int32_t type)>;

// Installs the lookup (an empty function removes it). Main thread, before
// the first configuration is parsed.
void setAdapterClassLookup(QZAdapterClassLookup lookup);
const QZAdapterClass* lookupAdapterClass(QZAdKind kind, int32_t type);

} // namespace qz

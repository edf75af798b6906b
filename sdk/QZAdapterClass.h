#pragma once
// Seam to the ad network adapter registry (filled by the adapter round): the
// network configuration asks it, per ad kind, for the adapter class that
// drives a network type. Until a lookup is installed every answer is
// "no class", so no network can be chosen and no adapter is built.

#include <cstdint>
#include <functional>
#include <string>

namespace qz {

enum class QZAdKind { BANNER = 0, INSTL = 1, VIDEO = 2 };

// An adapter class as the configuration keeps it; the registry's round
// extends it with construction. Registered classes live for the process.
struct QZAdapterClass {
    std::string name; // "QZAdBannerAdapterAdMob"
};

// The enabled adapter class of the kind for the network type, or null.
using QZAdapterClassLookup = std::function<const QZAdapterClass*(QZAdKind kind, int32_t type)>;

// Installs the lookup (an empty function removes it). Main thread, before
// the first configuration is parsed.
void setAdapterClassLookup(QZAdapterClassLookup lookup);
const QZAdapterClass* lookupAdapterClass(QZAdKind kind, int32_t type);

} // namespace qz

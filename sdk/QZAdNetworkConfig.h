#pragma once
// One ad network of the configuration, built from a network object of the
// server's reply: its name, key, type, unit identifiers and weight, and the
// adapter class of its type for each ad kind (asked of the adapter registry
// when the record is built).

#include "sdk/QZAdapterClass.h"

#include "base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class QZAdNetworkConfig {
public:
    // Sets each member of the object on the field of the same name (texts
    // for the names, key and identifiers; numbers or numeric texts for
    // "type" and "rate"; objects for "resultData" and "credentials"),
    // skipping unknown members and members of another type, then fills the
    // three class fields.
    static std::shared_ptr<QZAdNetworkConfig> initWithDic(const cc::ValueMap& dic);
    // One record per object of the list, in order; other elements skipped.
    static std::vector<std::shared_ptr<QZAdNetworkConfig>> networkConfig(const cc::ValueVector* list);

    // "name:%@ type:%@ rate:%@ bannerID:%@ InstlID:%@ videoID:%@ key:%@
    // bannerClass:%@,instlClass:%@ videoClass:%@" (classes by name). The key
    // is shown masked.
    std::string description() const;

    int32_t typeValue() const;
    int32_t rateValue() const;
    const QZAdapterClass* classFor(QZAdKind kind) const;

    std::optional<cc::ValueMap> resultData;
    std::optional<cc::ValueMap> credentials;
    std::optional<std::string> name;
    std::optional<std::string> key;
    cc::Value type; // NONE when absent
    std::optional<std::string> InstlID;
    std::optional<std::string> bannerID;
    std::optional<std::string> videoID;
    cc::Value rate; // NONE when absent
    const QZAdapterClass* bannerClass = nullptr;
    const QZAdapterClass* instlClass = nullptr;
    const QZAdapterClass* videoClass = nullptr;
};

using QZAdNetworkConfigPtr = std::shared_ptr<QZAdNetworkConfig>;

} // namespace qz

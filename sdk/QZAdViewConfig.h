#pragma once
// The process-wide ad configuration the ad managers choose from: the
// networks and the weight lists per ad kind, filled from the cache file by
// parseConfig. Main thread only.

#include "sdk/QZAdNetworkConfig.h"
#include "sdk/QZAdRate.h"

#include "base/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace qz {

class QZAdViewConfig {
public:
    static QZAdViewConfig* sharedAdViewConfig();

    QZAdViewConfig(const QZAdViewConfig&) = delete;
    QZAdViewConfig& operator=(const QZAdViewConfig&) = delete;

    // Reads the cache file again and, when it holds "adConfig" -> "iosad"
    // with a "config" list of at least two elements, replaces the four
    // fields with new records. Otherwise nothing changes.
    void parseConfig();
    // The same from a cache file's root (for tests and the fuzz target).
    void parseConfigFrom(const cc::Value& root);

    // Forgets every field (as before the first parse); for tests.
    void reset();

    // False until a parse succeeded; the lists are then what it read.
    bool hasConfig() const { return _hasConfig; }
    const std::vector<QZAdNetworkConfigPtr>& netConfigs() const { return _netConfigs; }
    const std::vector<QZAdRatePtr>& bannerRate() const { return _bannerRate; }
    const std::vector<QZAdRatePtr>& instlRate() const { return _instlRate; }
    const std::vector<QZAdRatePtr>& videoRate() const { return _videoRate; }
    const std::vector<QZAdRatePtr>& rateFor(QZAdKind kind) const;

private:
    QZAdViewConfig() = default;

    bool _hasConfig = false;
    std::vector<QZAdNetworkConfigPtr> _netConfigs;
    std::vector<QZAdRatePtr> _bannerRate;
    std::vector<QZAdRatePtr> _instlRate;
    std::vector<QZAdRatePtr> _videoRate;
};

} // namespace qz

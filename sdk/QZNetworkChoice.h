#pragma once
// The ad managers' network choice and fallback, one object per manager with
// the kind's parameters: before each fresh load a weighted draw over the
// configured networks picks a network type; after a failed load the next
// type of the kind's cycle is tried, at most twice in a row, before the
// failure is reported. Thresholds are computed in 64 bits, so any 32-bit
// weight is safe. Main thread only.

#include "sdk/QZAdViewConfig.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace qz {

class QZNetworkChoice {
public:
    explicit QZNetworkChoice(QZAdKind kind);

    // The choice: draws 1..10 into index(), copies the kind's weights into
    // the network records, and sets netConfig() to the last record of the
    // chosen type that has an adapter class for the kind. Nothing is chosen
    // (netConfig() keeps its value) when every weight of the kind is 0.
    void nextNetworkAdapter(const QZAdViewConfig& config);

    // The fallback step: counts the failure; true when a further load is to
    // be started, netConfig() then being the next type's last record (or the
    // failed one again when no record has that type). False from the third
    // failure in a row on.
    bool nextAdapterAds(const QZAdViewConfig& config);

    // The report after a fallback step: true when the kind's failure count
    // reached 3 and the listener answers the failure message; the count then
    // starts again at 0. A listener that does not answer leaves it counting.
    bool takeFailureReport(bool listenerAnswers);

    int32_t index() const { return _index; }
    int32_t typee() const { return _typee; }
    QZAdNetworkConfigPtr netConfig() const { return _netConfig.lock(); }
    void setNetConfig(const QZAdNetworkConfigPtr& config) { _netConfig = config; }
    void clearNetConfig() { _netConfig.reset(); }
    QZAdKind kind() const { return _kind; }

    // The kind's process-wide count of consecutive failures.
    static int failureCount(QZAdKind kind);
    static void resetFailureCounts();

    // The uniform draw: a function answering 0..9 (the draw is its answer
    // plus 1). An empty function goes back to the built-in generator;
    // seedRandom reseeds that generator.
    static void setRandomSource(std::function<int()> source);
    static void seedRandom(uint32_t seed);

private:
    QZAdKind _kind;
    int32_t _index = 0;
    int32_t _typee = 0;
    std::weak_ptr<QZAdNetworkConfig> _netConfig;
};

} // namespace qz

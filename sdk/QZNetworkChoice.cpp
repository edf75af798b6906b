/*
 * Turns the weights of an ad kind into thresholds on a 1..10 scale, draws a number and keeps a
 * weak reference to the network record it lands on; after failures it steps that record's type
 * through a fixed cycle. The failure counts, the generator and the replaceable draw source are
 * shared by the whole process. After a failed load nextAdapterAds comes first, then
 * takeFailureReport, which reads the count it raised.
 */
#include "sdk/QZNetworkChoice.h"

#include "base/Log.h"

#include <random>

namespace qz {

namespace {

struct KindParameters {
    const char* names[3];
    int32_t bands[3];
};

const KindParameters& parametersOf(QZAdKind kind)
{
    static const KindParameters banner { { "AdMob", "GDT", "InMobi" }, { 1, 2, 3 } };
    static const KindParameters video { { "AdMob", "InMobi", "Unity" }, { 1, 3, 4 } };
    return kind == QZAdKind::VIDEO ? video : banner;
}

int s_failures[3] = { 0, 0, 0 };

std::mt19937& generator()
{
    static std::mt19937 engine { std::random_device {}() };
    return engine;
}

std::function<int()>& randomSource()
{
    static std::function<int()> source;
    return source;
}

int32_t drawOneToTen()
{
    int r;
    if (randomSource()) {
        r = randomSource()();
        // An answer outside 0..9 is folded back into range: -3 becomes 7 and so a draw of 8, 10
        // becomes 0 and so a draw of 1.
        if (r < 0 || r > 9)
            r = ((r % 10) + 10) % 10;
    } else {
        r = std::uniform_int_distribution<int>(0, 9)(generator());
    }
    return r + 1;
}

} // namespace

QZNetworkChoice::QZNetworkChoice(QZAdKind kind)
    : _kind(kind)
{
}

void QZNetworkChoice::nextNetworkAdapter(const QZAdViewConfig& config)
{
    const KindParameters& p = parametersOf(_kind);
    const std::vector<QZAdRatePtr>& rates = config.rateFor(_kind);
    _index = drawOneToTen();
    int64_t t1 = 0, t2 = 0, t3 = 0;
    for (const QZAdNetworkConfigPtr& n : config.netConfigs()) {
        if (!n->name)
            continue;
        for (const QZAdRatePtr& r : rates) {
            if (r->name && *r->name == *n->name) {
                n->rate = r->rate;
                break;
            }
        }
        int64_t rate = n->rateValue();
        // Banner weights 5, 3 and 2, with the records listed in the table's order, give t1 = 5, t2
        // = 2 and t3 = 0: draws 6..10 take type 1, 3..5 type 2 and 1..2 type 3.
        if (*n->name == p.names[0])
            t1 = 10 - rate;
        if (*n->name == p.names[1])
            t2 = t1 - rate;
        if (*n->name == p.names[2])
            t3 = t2 - rate;
    }
    bool anyWeight = false;
    for (const QZAdRatePtr& r : rates)
        anyWeight = anyWeight || r->rateValue() != 0;
    if (!anyWeight)
        return;
    int32_t chosen = _index > t1 ? p.bands[0] : _index > t2 ? p.bands[1] : _index > t3 ? p.bands[2] : 5;
    for (const QZAdNetworkConfigPtr& n : config.netConfigs()) {
        if (n->typeValue() == chosen && n->classFor(_kind))
            _netConfig = n;
    }
}

bool QZNetworkChoice::nextAdapterAds(const QZAdViewConfig& config)
{
    int& counter = s_failures[(int)_kind];
    int old = counter;
    if (old < 1000000)
        counter = old + 1;
    // old is the count before this failure: 0 and 1 allow another load, 2 ends the row with the
    // counter at 3, which is what takeFailureReport waits for.
    if (old > 1)
        return false;
    QZAdNetworkConfigPtr current = _netConfig.lock();
    int64_t next = (int64_t)(current ? current->typeValue() : 0) + 1;
    if (_kind == QZAdKind::VIDEO) {
        // Video skips type 2 and the other kinds type 4, so the steps are 1, 3, 4, 5, 1 and 1, 2,
        // 3, 5, 1; without a current record the first step is type 1.
        if (next == 2)
            next = 3;
    } else if (next == 4) {
        next = 5;
    }
    if (next > 5)
        next = 1;
    _typee = (int32_t)next;
    for (const QZAdNetworkConfigPtr& n : config.netConfigs()) {
        if (n->typeValue() == _typee)
            _netConfig = n;
    }
    QZAdNetworkConfigPtr chosen = _netConfig.lock();
    cc::log("%d %s", _typee, chosen ? chosen->description().c_str() : "(null)");
    return true;
}

bool QZNetworkChoice::takeFailureReport(bool listenerAnswers)
{
    int& counter = s_failures[(int)_kind];
    if (counter < 3 || !listenerAnswers)
        return false;
    counter = 0;
    return true;
}

int QZNetworkChoice::failureCount(QZAdKind kind)
{
    return s_failures[(int)kind];
}

void QZNetworkChoice::resetFailureCounts()
{
    s_failures[0] = s_failures[1] = s_failures[2] = 0;
}

void QZNetworkChoice::setRandomSource(std::function<int()> source)
{
    randomSource() = std::move(source);
}

void QZNetworkChoice::seedRandom(uint32_t seed)
{
    generator().seed(seed);
}

} // namespace qz

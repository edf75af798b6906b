/*
 * Holds the one shared configuration and fills it from the cache file. parseConfig reads the file
 * and parseConfigFrom takes the lists out of it, replacing all of them together or none. After one
 * success hasConfig stays true until reset, even if a later parse fails.
 */
#include "sdk/QZAdViewConfig.h"

#include "sdk/QZConfigStore.h"
#include "sdk/QZValueReader.h"

namespace qz {

QZAdViewConfig* QZAdViewConfig::sharedAdViewConfig()
{
    static QZAdViewConfig* instance = new QZAdViewConfig();
    return instance;
}

void QZAdViewConfig::parseConfig()
{
    cc::Value root;
    if (!QZConfigStore::readDictionary(QZConfigStore::configCachePath(), &root))
        return;
    parseConfigFrom(root);
}

void QZAdViewConfig::parseConfigFrom(const cc::Value& root)
{
    const cc::ValueMap* iosad = QZValueReader::objectAt(QZValueReader::objectAt(QZValueReader::object(root), "adConfig"), "iosad");
    const cc::ValueVector* config = QZValueReader::arrayAt(iosad, "config");
    // Returning before the first assignment keeps the earlier lists whole: a "config" list with
    // one element changes nothing.
    if (!config || config->size() < 2)
        return;
    const cc::ValueMap* rate = QZValueReader::objectAt(iosad, "rate");
    _netConfigs = QZAdNetworkConfig::networkConfig(config);
    // A null list gives an empty result, so weights from an earlier parse do not linger.
    _bannerRate = QZAdRate::adRate(QZValueReader::arrayAt(rate, "banner"));
    _instlRate = QZAdRate::adRate(QZValueReader::arrayAt(rate, "instl"));
    _videoRate = QZAdRate::adRate(QZValueReader::arrayAt(rate, "video"));
    _hasConfig = true;
}

void QZAdViewConfig::reset()
{
    _hasConfig = false;
    _netConfigs.clear();
    _bannerRate.clear();
    _instlRate.clear();
    _videoRate.clear();
}

const std::vector<QZAdRatePtr>& QZAdViewConfig::rateFor(QZAdKind kind) const
{
    switch (kind) {
    case QZAdKind::BANNER:
        return _bannerRate;
    case QZAdKind::INSTL:
        return _instlRate;
    case QZAdKind::VIDEO:
        // Leaves the switch for the final return, which gives the function a result on every path.
        break;
    }
    return _videoRate;
}

} // namespace qz

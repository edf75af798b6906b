/*
 * Tests how a network is picked from weighted configuration records and how failed loads fall back
 * to other networks. The cases build a JSON configuration, parse it into the shared config
 * singleton, then drive a QZNetworkChoice with a scripted random source, so that a given draw must
 * yield a known type. The adapter class lookup, random source, failure counts and configuration
 * are shared by the whole process, so the fixture resets them around each test. The last test
 * leaves the random source unset to exercise the built-in generator.
 */
#include "sdk/QZNetworkChoice.h"
#include "sdk/QZValueReader.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace qz;

namespace {

// Every type has an adapter class for every kind, so that the choice
// depends on the weights alone (the class requirement has its own test).
const QZAdapterClass* sdkChoiceLookup(QZAdKind, int32_t type)
{
    // Static storage keeps the returned pointers valid after the call. The array index is the type
    // number, so the bounds check below must change together with this list.
    static const QZAdapterClass classes[] = { { "T0" }, { "T1" }, { "T2" }, { "T3" }, { "T4" }, { "T5" } };
    return type >= 0 && type <= 5 ? &classes[type] : nullptr;
}

// One record of the "config" list. Its name ties it to a weight, while its type is what a draw
// selects.
struct SdkNet {
    std::string name;
    int64_t type;
};
// One weight entry. The 64-bit rate is written to the JSON as a bare number, so negative and very
// large values reach the parser unchanged.
struct SdkRate {
    std::string name;
    int64_t rate;
};

// A configuration of networks (name, type) and one kind's weights.
std::string sdkChoiceConfig(const std::vector<SdkNet>& nets, const char* kind, const std::vector<SdkRate>& rates)
{
    // Names are pasted in without escaping, so they must not contain quotes or backslashes.
    std::string json = R"({"adConfig":{"iosad":{"config":[)";
    for (size_t i = 0; i < nets.size(); ++i)
        json += (i ? "," : "") + std::string(R"({"name":")") + nets[i].name + R"(","type":)" + std::to_string(nets[i].type) + "}";
    // With no rates the kind still gets its key, holding an empty list.
    json += R"(],"rate":{")" + std::string(kind) + R"(":[)";
    for (size_t i = 0; i < rates.size(); ++i)
        json += (i ? "," : "") + std::string(R"({"name":")") + rates[i].name + R"(","rate":)" + std::to_string(rates[i].rate) + "}";
    // Closes the weight list, then "rate", "iosad", "adConfig" and the root object, in that order.
    return json + "]}}}}";
}

class SdkChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAdapterClassLookup(sdkChoiceLookup);
        QZNetworkChoice::resetFailureCounts();
        config()->reset();
    }
    void TearDown() override
    {
        // Drops the test's lambda. Without this a fixed draw would carry over into
        // BuiltInDrawIsSeededAndUniform, which installs no source of its own.
        QZNetworkChoice::setRandomSource(nullptr);
        QZNetworkChoice::resetFailureCounts();
        setAdapterClassLookup(nullptr);
        config()->reset();
    }
    static QZAdViewConfig* config() { return QZAdViewConfig::sharedAdViewConfig(); }
    // Replaces the shared configuration. A failed ASSERT leaves this helper but not the calling
    // test, which then goes on with whatever the configuration holds.
    void load(const std::string& json)
    {
        cc::Value v;
        ASSERT_TRUE(QZValueReader::parseJson(json, false, &v));
        config()->parseConfigFrom(v);
        ASSERT_TRUE(config()->hasConfig());
    }
    // The type chosen for each draw 1..10 (0: nothing chosen).
    std::vector<int> typesPerDraw(QZAdKind kind)
    {
        std::vector<int> out;
        for (int draw = 1; draw <= 10; ++draw) {
            // The source counts from 0 and index() from 1, so returning 0 to 9 gives draws 1 to
            // 10.
            QZNetworkChoice::setRandomSource([draw] { return draw - 1; });
            // A new object for each draw, so no network held from the previous draw can influence
            // the result.
            QZNetworkChoice choice(kind);
            choice.nextNetworkAdapter(*config());
            EXPECT_EQ(choice.index(), draw);
            // 0 can stand for "nothing chosen" because no network in the cases has type 0.
            out.push_back(choice.netConfig() ? choice.netConfig()->typeValue() : 0);
        }
        return out;
    }
};

struct SdkChoiceCase {
    const char* what;
    // Selects both the key the weights are stored under and the kind the choice is made for.
    QZAdKind kind;
    std::vector<SdkNet> nets;
    std::vector<SdkRate> rates;
    std::vector<int> expected; // the type for draws 1 to 10
};

} // namespace

// Bands are cut from the top of 1 to 10. With weights 4, 3 and 2 the thresholds are 10-4=6, 6-3=3
// and 3-2=1: draws 7 to 10 give type 1, 4 to 6 type 2, 2 and 3 type 3, and the remaining draw 1
// goes to CS, type 5.
TEST_F(SdkChoice, WeightedBandsPerDraw)
{
    // The 32-bit limits push the thresholds out of 32-bit range. Weight min gives 10+2147483648,
    // and taking max off that leaves 11, still above every draw, so CS is expected throughout.
    // Wrapping arithmetic could give other bands.
    const int64_t min = std::numeric_limits<int32_t>::min();
    const int64_t max = std::numeric_limits<int32_t>::max();
    const std::vector<SdkNet> bannerNets { { "AdMob", 1 }, { "GDT", 2 }, { "InMobi", 3 }, { "CS", 5 } };
    const SdkChoiceCase cases[] = {
        { "banner bands", QZAdKind::BANNER, bannerNets, { { "AdMob", 4 }, { "GDT", 3 }, { "InMobi", 2 } },
          { 5, 3, 3, 2, 2, 2, 1, 1, 1, 1 } },
        { "interstitial uses the same names", QZAdKind::INSTL, bannerNets, { { "AdMob", 4 }, { "GDT", 3 }, { "InMobi", 2 } },
          { 5, 3, 3, 2, 2, 2, 1, 1, 1, 1 } },
        { "video bands, a zero weight has no band", QZAdKind::VIDEO,
          { { "AdMob", 1 }, { "InMobi", 3 }, { "Unity", 4 }, { "CS", 5 } },
          { { "AdMob", 5 }, { "InMobi", 0 }, { "Unity", 3 } }, { 5, 5, 4, 4, 4, 1, 1, 1, 1, 1 } },
        { "thresholds follow the list order", QZAdKind::BANNER,
          { { "InMobi", 3 }, { "GDT", 2 }, { "AdMob", 1 }, { "CS", 5 } },
          { { "AdMob", 4 }, { "GDT", 3 }, { "InMobi", 2 } }, { 2, 2, 2, 2, 2, 2, 1, 1, 1, 1 } },
        { "weights over 10 leave no remainder band", QZAdKind::BANNER, bannerNets,
          { { "AdMob", 6 }, { "GDT", 3 }, { "InMobi", 3 } }, { 3, 2, 2, 2, 1, 1, 1, 1, 1, 1 } },
        { "all weights zero choose nothing", QZAdKind::BANNER, bannerNets,
          { { "AdMob", 0 }, { "GDT", 0 }, { "InMobi", 0 } }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "no weight list chooses nothing", QZAdKind::BANNER, bannerNets, {}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        // The CS weight opens the gate but enters no threshold; the absent
        // InMobi leaves T2 at 0, so its band takes every draw below T1 = 10
        // and no record has its type.
        { "a CS weight alone", QZAdKind::VIDEO, { { "AdMob", 1 }, { "CS", 5 } }, { { "CS", 7 } },
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "extreme weights (64-bit thresholds)", QZAdKind::BANNER, bannerNets,
          { { "AdMob", min }, { "GDT", max }, { "InMobi", min } }, { 5, 5, 5, 5, 5, 5, 5, 5, 5, 5 } },
        { "extreme weights the other way", QZAdKind::BANNER, bannerNets,
          { { "AdMob", max }, { "GDT", min }, { "InMobi", max } }, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "two networks share the draws", QZAdKind::BANNER, { { "AdMob", 1 }, { "GDT", 2 } },
          { { "AdMob", 5 }, { "GDT", 5 } }, { 2, 2, 2, 2, 2, 1, 1, 1, 1, 1 } },
    };
    // Indexed by the numeric value of QZAdKind, so the order must match the enumerators.
    const char* kindNames[] = { "banner", "instl", "video" };
    for (const SdkChoiceCase& c : cases) {
        load(sdkChoiceConfig(c.nets, kindNames[(int)c.kind], c.rates));
        EXPECT_EQ(typesPerDraw(c.kind), c.expected) << c.what;
    }
}

TEST_F(SdkChoice, LastMatchingRecordWithAClassWinsAndWeightsAreCopied)
{
    // The last record has another name and its type as a string, yet must still match, which shows
    // that records are found by numeric type and not by name. The first record's own rate of 9
    // must give way to the banner weight, and the video weight of 1 must stay out of it.
    load(R"({"adConfig":{"iosad":{"config":[
        {"name":"AdMob","type":1,"key":"first","rate":9},
        {"name":"GDT","type":2},
        {"name":"AdMob","type":1,"key":"second"},
        {"name":"Other","type":"1","key":"third"}],
      "rate":{"banner":[{"name":"AdMob","rate":"10"}],"video":[{"name":"AdMob","rate":1}]}}}})");
    // Gives draw 10. AdMob's weight of 10 puts its threshold at 0, so any draw would select type
    // 1.
    QZNetworkChoice::setRandomSource([] { return 9; });
    QZNetworkChoice choice(QZAdKind::BANNER);
    choice.nextNetworkAdapter(*config());
    ASSERT_TRUE(choice.netConfig());
    EXPECT_EQ(*choice.netConfig()->key, "third");
    // The kind's weight is written into the shared records it names.
    EXPECT_EQ(config()->netConfigs()[0]->rate.asString(), "10");
    EXPECT_EQ(config()->netConfigs()[2]->rate.asString(), "10");
    // GDT is not in the banner list, so its rate stays unset instead of becoming 0.
    EXPECT_TRUE(config()->netConfigs()[1]->rate.isNull());

    // Records of the chosen type without a class for the kind are passed over.
    setAdapterClassLookup([](QZAdKind kind, int32_t type) { return kind == QZAdKind::BANNER ? nullptr : sdkChoiceLookup(kind, type); });
    load(R"({"adConfig":{"iosad":{"config":[{"name":"AdMob","type":1},{"name":"GDT","type":2}],
                                   "rate":{"banner":[{"name":"AdMob","rate":10}]}}}})");
    // The weight still selects type 1, but the lookup now returns null for banners, so the result
    // must be no network.
    QZNetworkChoice again(QZAdKind::BANNER);
    again.nextNetworkAdapter(*config());
    EXPECT_FALSE(again.netConfig());
}

TEST_F(SdkChoice, FallbackCycles)
{
    // Networks are listed in type order from 1, so the record for type n sits at index n-1, which
    // the loop below relies on.
    load(sdkChoiceConfig({ { "AdMob", 1 }, { "GDT", 2 }, { "InMobi", 3 }, { "Unity", 4 }, { "CS", 5 } }, "banner", { { "AdMob", 1 } }));
    struct Step {
        QZAdKind kind;
        int from; // 0: no network held
        int to;
    };
    // Banner and interstitial skip Unity (4) and video skips GDT (2). CS (5) wraps round to 1, and
    // holding no network also leads to 1.
    const Step steps[] = {
        { QZAdKind::BANNER, 1, 2 }, { QZAdKind::BANNER, 2, 3 }, { QZAdKind::BANNER, 3, 5 }, { QZAdKind::BANNER, 5, 1 },
        { QZAdKind::INSTL, 3, 5 }, { QZAdKind::INSTL, 5, 1 }, { QZAdKind::VIDEO, 1, 3 }, { QZAdKind::VIDEO, 3, 4 },
        { QZAdKind::VIDEO, 4, 5 }, { QZAdKind::VIDEO, 5, 1 }, { QZAdKind::BANNER, 0, 1 }, { QZAdKind::VIDEO, 0, 1 },
    };
    for (const Step& s : steps) {
        // Every step counts as a failure of its kind, and the third one in a row is refused.
        // Without the reset the table would fail after two banner steps.
        QZNetworkChoice::resetFailureCounts();
        QZNetworkChoice choice(s.kind);
        if (s.from)
            choice.setNetConfig(config()->netConfigs()[s.from - 1]);
        EXPECT_TRUE(choice.nextAdapterAds(*config()));
        EXPECT_EQ(choice.typee(), s.to) << (int)s.kind << " from " << s.from;
        ASSERT_TRUE(choice.netConfig());
        EXPECT_EQ(choice.netConfig()->typeValue(), s.to);
    }

    // A type no record has: the failed network is tried again.
    load(sdkChoiceConfig({ { "AdMob", 1 }, { "CS", 5 } }, "banner", { { "AdMob", 1 } }));
    QZNetworkChoice::resetFailureCounts();
    QZNetworkChoice choice(QZAdKind::BANNER);
    choice.setNetConfig(config()->netConfigs()[0]);
    EXPECT_TRUE(choice.nextAdapterAds(*config()));
    // typee() moves on to the type that was sought, 2, even though the held record is still AdMob
    // with type 1.
    EXPECT_EQ(choice.typee(), 2);
    EXPECT_EQ(choice.netConfig(), config()->netConfigs()[0]);

    // A record released by a newer parse reads as type 0.
    load(sdkChoiceConfig({ { "AdMob", 1 }, { "GDT", 2 } }, "banner", { { "AdMob", 1 } }));
    QZNetworkChoice::resetFailureCounts();
    // The choice does not keep its record alive: the load above released it, so the accessor now
    // returns null.
    EXPECT_FALSE(choice.netConfig());
    EXPECT_TRUE(choice.nextAdapterAds(*config()));
    EXPECT_EQ(choice.typee(), 1);
}

TEST_F(SdkChoice, ThreeFailuresGiveTwoFallbacksAndOneReport)
{
    load(sdkChoiceConfig({ { "AdMob", 1 }, { "GDT", 2 }, { "InMobi", 3 }, { "CS", 5 } }, "instl", { { "AdMob", 10 } }));
    QZNetworkChoice::setRandomSource([] { return 4; });
    QZNetworkChoice choice(QZAdKind::INSTL);
    choice.nextNetworkAdapter(*config());
    ASSERT_EQ(choice.netConfig()->typeValue(), 1);

    // Must exist before the loop, since the report is logged while the third failure is handled.
    corvid::test::LogCapture log;
    int fallbacks = 0, reports = 0;
    for (int failure = 0; failure < 3; ++failure) {
        // The bool results are summed as 0 or 1. The calls go 1 to 2, then 2 to 3, and the third
        // returns false, so the report names InMobi, the network held by then.
        fallbacks += choice.nextAdapterAds(*config());
        reports += choice.takeFailureReport(true);
    }
    EXPECT_EQ(fallbacks, 2);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(QZNetworkChoice::failureCount(QZAdKind::INSTL), 0);
    EXPECT_TRUE(log.contains("3 name:InMobi type:3"));
    // The other kinds' counts are their own.
    EXPECT_EQ(QZNetworkChoice::failureCount(QZAdKind::BANNER), 0);
    // A fourth failure starts again with a fallback.
    EXPECT_TRUE(choice.nextAdapterAds(*config()));
    // The answered report set the count back to 0, so this is failure one of a new round and too
    // early for a report.
    EXPECT_FALSE(choice.takeFailureReport(true));

    // A listener that does not answer never resets the count: no further
    // fallbacks for any manager of the kind.
    QZNetworkChoice::resetFailureCounts();
    for (int failure = 0; failure < 3; ++failure) {
        choice.nextAdapterAds(*config());
        EXPECT_FALSE(choice.takeFailureReport(false));
    }
    // A new object with no failures of its own is refused too, because the count belongs to the
    // kind and not to the instance.
    QZNetworkChoice other(QZAdKind::INSTL);
    EXPECT_FALSE(other.nextAdapterAds(*config()));
    // A lower bound, so the test does not depend on whether a refused call is counted as well.
    EXPECT_GE(QZNetworkChoice::failureCount(QZAdKind::INSTL), 3);
}

TEST_F(SdkChoice, BuiltInDrawIsSeededAndUniform)
{
    load(sdkChoiceConfig({ { "AdMob", 1 }, { "GDT", 2 } }, "banner", { { "AdMob", 5 }, { "GDT", 5 } }));
    // Does not seed by itself. The caller must seed right before each run for the two sequences to
    // be comparable.
    auto run = [this] {
        std::vector<int> draws;
        QZNetworkChoice choice(QZAdKind::BANNER);
        for (int i = 0; i < 2000; ++i) {
            choice.nextNetworkAdapter(*config());
            draws.push_back(choice.index());
        }
        return draws;
    };
    QZNetworkChoice::seedRandom(42);
    std::vector<int> a = run();
    QZNetworkChoice::seedRandom(42);
    EXPECT_EQ(run(), a);
    int counts[11] = {};
    for (int d : a) {
        // The range is asserted before the value is used as an index into counts, whose slot 0
        // stays unused.
        ASSERT_GE(d, 1);
        ASSERT_LE(d, 10);
        ++counts[d];
    }
    // With 2000 draws at one in ten the standard deviation is about 13, so 120 lies some six
    // deviations below the mean. The fixed seed also makes the outcome repeatable.
    for (int v = 1; v <= 10; ++v)
        EXPECT_GT(counts[v], 120) << v; // 200 expected each
}

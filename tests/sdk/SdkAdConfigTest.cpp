/*
 * Checks how the shared ad configuration turns JSON or a cached property list into network records
 * and per-kind rate lists. Input reaches it either as a file at the cache path, read by
 * parseConfig, or as a parsed value handed to parseConfigFrom. Because the configuration is one
 * object shared by the tests, the fixture resets it around each of them and installs a fixed
 * adapter lookup and a temporary data directory first. The tests then cover a good cache, input
 * that must leave the records alone, mistyped fields, and parsing with no lookup installed.
 */
#include "sdk/QZAdViewConfig.h"
#include "sdk/QZConfigStore.h"
#include "sdk/QZValueReader.h"

#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace qz;

namespace {

// Adapter classes as the registry would answer them: banner 1, 2, 3, 5;
// interstitial 1, 2, 3, 5; video 1, 3, 4, 5.
const QZAdapterClass* sdkConfigLookup(QZAdKind kind, int32_t type)
{
    // Static, so the pointers handed out below stay valid after the call returns. A pair that is
    // absent, such as { 2, 2 }, is answered with null.
    static const std::map<std::pair<int, int>, QZAdapterClass> classes = {
        { { 0, 1 }, { "QZAdBannerAdapterAdMob" } }, { { 0, 2 }, { "QZAdBannerAdapterGDTMob" } },
        { { 0, 3 }, { "QZAdBannerAdapterInMobi" } }, { { 0, 5 }, { "QZAdBannerAdapterCS" } },
        { { 1, 1 }, { "QZAdInstlAdapterAdMob" } }, { { 1, 2 }, { "QZAdInstlAdapterGDTMob" } },
        { { 1, 3 }, { "QZAdInstlAdapterInMobi" } }, { { 1, 5 }, { "QZAdInstlAdapterCS" } },
        { { 2, 1 }, { "QZAdVideoAdapterAdMob" } }, { { 2, 3 }, { "QZAdVideoAdapterInMobi" } },
        { { 2, 4 }, { "QZAdVideoAdapterUnity" } }, { { 2, 5 }, { "QZAdVideoAdapterCS" } },
    };
    auto it = classes.find({ (int)kind, type });
    return it == classes.end() ? nullptr : &it->second;
}

cc::Value sdkConfigJson(const std::string& text)
{
    cc::Value v;
    // A parse failure marks the test failed but does not stop it; the caller then still gets a
    // value back.
    EXPECT_TRUE(QZValueReader::parseJson(text, true, &v)) << text;
    return v;
}

class SdkAdConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::HostPaths::setDataRoot(data.path());
        setAdapterClassLookup(sdkConfigLookup);
        config()->reset();
    }
    // Runs before the fixture's members are destroyed, so the data root no longer points at the
    // temporary directory when that object goes away.
    void TearDown() override
    {
        config()->reset();
        setAdapterClassLookup(nullptr);
        cc::HostPaths::setDataRoot("");
    }
    static QZAdViewConfig* config() { return QZAdViewConfig::sharedAdViewConfig(); }

    corvid::test::TempDir data;
};

} // namespace

TEST_F(SdkAdConfig, ParsesACacheWrittenByPlistlib)
{
    // The cache has to be in place before parseConfig, which takes no argument and reads it from
    // there.
    corvid::test::writeFile(QZConfigStore::configCachePath(),
                            corvid::test::readFile(corvid::test::fixture("sdk/cache_plistlib.plist")));
    config()->parseConfig();
    ASSERT_TRUE(config()->hasConfig());
    const auto& nets = config()->netConfigs();
    ASSERT_EQ(nets.size(), 4u);
    const char* names[] = { "AdMob", "GDT", "InMobi", "CS" };
    const int types[] = { 1, 2, 3, 5 };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(*nets[i]->name, names[i]);
        EXPECT_EQ(nets[i]->typeValue(), types[i]);
    }
    // GDT has no video adapter; the other kinds are unaffected.
    EXPECT_EQ(nets[1]->bannerClass->name, "QZAdBannerAdapterGDTMob");
    EXPECT_EQ(nets[1]->instlClass->name, "QZAdInstlAdapterGDTMob");
    EXPECT_EQ(nets[1]->videoClass, nullptr);
    EXPECT_EQ(nets[0]->resultData->at("note").asString(), "kept");
    // The whole string is compared, so field order, spacing and the comma before instlClass are
    // all part of what is expected.
    EXPECT_EQ(nets[0]->description(),
              "name:AdMob type:1 rate:4 bannerID:b-AdMob InstlID:i-AdMob videoID:v-AdMob key:k-******** "
              "bannerClass:QZAdBannerAdapterAdMob,instlClass:QZAdInstlAdapterAdMob videoClass:QZAdVideoAdapterAdMob");

    ASSERT_EQ(config()->bannerRate().size(), 3u);
    EXPECT_EQ(config()->bannerRate()[2]->description(), "name:InMobi rate:2");
    ASSERT_EQ(config()->instlRate().size(), 2u);
    EXPECT_EQ(config()->instlRate()[0]->rateValue(), 5); // "5" as text
    EXPECT_EQ(config()->videoRate().size(), 3u);
}

TEST_F(SdkAdConfig, CachesThatChangeNothing)
{
    config()->parseConfigFrom(sdkConfigJson(R"({"adConfig":{"iosad":{"config":[{"name":"A","type":1},{"name":"B","type":2}]}}})"));
    ASSERT_EQ(config()->netConfigs().size(), 2u);
    // A weak pointer, so the test itself does not keep the record alive and can see later when it
    // is released.
    std::weak_ptr<QZAdNetworkConfig> first = config()->netConfigs()[0];

    // Wrong containers at each level, missing members, and a config list with a single entry,
    // which is not enough to replace the two records.
    const char* unchanged[] = {
        R"({"adConfig":[1,2]})",
        R"({"adConfig":{"iosad":[{"config":[{},{}]}]}})",
        R"({"adConfig":{"iosad":{"config":[{"name":"only","type":1}]}}})",
        R"({"adConfig":{"iosad":{"config":{"a":{},"b":{}}}}})",
        R"({"adConfig":{"iosad":{}}})",
        R"({"other":{}})",
        R"([1])",
        R"("text")",
    };
    for (const char* root : unchanged) {
        config()->parseConfigFrom(sdkConfigJson(root));
        ASSERT_EQ(config()->netConfigs().size(), 2u) << root;
        // The count alone would not do: some of these inputs also hold two entries, such as the
        // object with a and b, so the name shows that the old records are still there.
        EXPECT_EQ(*config()->netConfigs()[0]->name, "A") << root;
    }

    // A damaged or missing cache file: a log line (damaged), nothing changes.
    corvid::test::LogCapture log;
    // No cache file has been written yet, so this call covers the missing file and the next one
    // the file cut off inside a key.
    config()->parseConfig();
    corvid::test::writeFile(QZConfigStore::configCachePath(), "<?xml version=\"1.0\"?><plist><dict><key>a");
    config()->parseConfig();
    EXPECT_TRUE(log.contains("cache file unreadable"));
    EXPECT_EQ(config()->netConfigs().size(), 2u);

    // A new parse replaces the records; the old ones are released.
    config()->parseConfigFrom(sdkConfigJson(R"({"adConfig":{"iosad":{"config":[{"name":"C"},{"name":"D"},{"name":"E"}]}}})"));
    EXPECT_EQ(config()->netConfigs().size(), 3u);
    EXPECT_TRUE(first.expired());
}

TEST_F(SdkAdConfig, RecordsSkipWrongTypesUnknownMembersAndNonObjects)
{
    // Five entries go in and two records come out: the string, the number and the empty list are
    // dropped, so nets[1] is the fifth entry.
    config()->parseConfigFrom(sdkConfigJson(R"({"adConfig":{"iosad":{
        "config":[
            {"name":7, "key":["k"], "type":"4", "rate":{"x":1}, "bannerID":"b", "InstlID":null, "videoID":2,
             "resultData":"text", "credentials":{"id":"c"}, "unknown":"skipped"},
            "not an object", 12, [],
            {"name":"InMobi", "type":3.9, "rate":"-3"}],
        "rate":{"banner":[{"name":"InMobi","rate":"2"}, 5, {"name":1,"rate":true}], "video":"not a list"}}}})"));
    const auto& nets = config()->netConfigs();
    ASSERT_EQ(nets.size(), 2u);
    EXPECT_FALSE(nets[0]->name.has_value());
    EXPECT_FALSE(nets[0]->key.has_value());
    // A number written as text is accepted: "4" gives 4, whereas the numeric name and videoID are
    // not turned into text and stay unset.
    EXPECT_EQ(nets[0]->typeValue(), 4);
    EXPECT_TRUE(nets[0]->rate.isNull());
    EXPECT_EQ(*nets[0]->bannerID, "b");
    EXPECT_FALSE(nets[0]->InstlID.has_value());
    EXPECT_FALSE(nets[0]->videoID.has_value());
    EXPECT_FALSE(nets[0]->resultData.has_value());
    EXPECT_EQ(nets[0]->credentials->at("id").asString(), "c");
    // Type 4 has a video adapter only.
    EXPECT_EQ(nets[0]->bannerClass, nullptr);
    EXPECT_EQ(nets[0]->instlClass, nullptr);
    EXPECT_EQ(nets[0]->videoClass->name, "QZAdVideoAdapterUnity");
    // The fraction is dropped, not rounded: 3.9 gives 3.
    EXPECT_EQ(nets[1]->typeValue(), 3);
    EXPECT_EQ(nets[1]->rateValue(), -3);
    EXPECT_EQ(nets[0]->description(), "name:(null) type:4 rate:(null) bannerID:b InstlID:(null) videoID:(null) key:(null) "
                                      "bannerClass:(null),instlClass:(null) videoClass:QZAdVideoAdapterUnity");

    // The bare 5 is dropped, but the object with a mistyped name and rate still counts as an
    // entry, with both fields empty.
    ASSERT_EQ(config()->bannerRate().size(), 2u);
    EXPECT_EQ(config()->bannerRate()[1]->description(), "name:(null) rate:(null)");
    // A missing or mistyped list is empty for that kind only.
    EXPECT_TRUE(config()->instlRate().empty());
    EXPECT_TRUE(config()->videoRate().empty());
}

TEST_F(SdkAdConfig, NoLookupInstalledMeansNoAdapterClasses)
{
    setAdapterClassLookup(nullptr);
    // Two entries, since a list of one would change nothing. With the fixture's lookup, type 1
    // would find all three classes and type 2 two of them, so the nulls below come from the lookup
    // being gone.
    config()->parseConfigFrom(sdkConfigJson(R"({"adConfig":{"iosad":{"config":[{"type":1},{"type":2}]}}})"));
    for (const auto& n : config()->netConfigs()) {
        EXPECT_EQ(n->bannerClass, nullptr);
        EXPECT_EQ(n->instlClass, nullptr);
        EXPECT_EQ(n->videoClass, nullptr);
    }
}

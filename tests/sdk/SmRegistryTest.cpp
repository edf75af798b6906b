// The adapter registry: what registerAdAdapters enters per kind (with the
// library classes present or absent), lookups through the configuration,
// replacement, the enable flags and the status texts.

#include "SmAdsTestSupport.h"

using namespace qz;

namespace {

// type -> adapter class name of a map.
std::map<int32_t, std::string> smNames(const QZAdNetworkRegistry::Dic* dic)
{
    // Copies the entries into a plain map so that tests can compare it whole: a missing, extra or
    // wrongly typed entry all fail. The map passed in must exist. Disabled entries are listed too,
    // since the enable flag is not looked at.
    std::map<int32_t, std::string> out;
    for (const auto& [type, wrapper] : *dic)
        out[type] = wrapper->theClass->name;
    return out;
}

// A private registry for each kind, so a test can disable, hide or replace entries without
// touching the shared ones. They are made at construction but filled by fill(), which lets a test
// change the library classes' presence in between.
struct SmRegistries {
    std::unique_ptr<QZAdNetworkRegistry> banner = QZAdNetworkRegistry::make(QZAdKind::BANNER);
    std::unique_ptr<QZAdNetworkRegistry> instl = QZAdNetworkRegistry::make(QZAdKind::INSTL);
    std::unique_ptr<QZAdNetworkRegistry> video = QZAdNetworkRegistry::make(QZAdKind::VIDEO);
    void fill() { registerAdAdaptersIn(banner.get(), instl.get(), video.get()); }
};

class SmRegistry : public smtest::SmAdsBase {
};

} // namespace

// With every library present each kind has four entries: type 4 (Unity) has just a video adapter,
// and type 2 (GDT) has none for video.
TEST_F(SmRegistry, RegistrationsPerKindAndLibraryPresence)
{
    SmRegistries all;
    all.fill();
    EXPECT_EQ(smNames(all.banner->bannerDic.get()),
              (std::map<int32_t, std::string> { { 1, "QZAdBannerAdapterAdMob" }, { 2, "QZAdBannerAdapterGDTMob" },
                                                { 3, "QZAdBannerAdapterInMobi" }, { 5, "QZAdBannerAdapterCS" } }));
    EXPECT_EQ(smNames(all.instl->instlDic.get()),
              (std::map<int32_t, std::string> { { 1, "QZAdInstlAdapterAdMob" }, { 2, "QZAdInstlAdapterGDTMob" },
                                                { 3, "QZAdInstlAdapterInMobi" }, { 5, "QZAdInstlAdapterCS" } }));
    EXPECT_EQ(smNames(all.video->videoDic.get()),
              (std::map<int32_t, std::string> { { 1, "QZAdVideoAdapterAdMob" }, { 3, "QZAdVideoAdapterInMobi" },
                                                { 4, "QZAdVideoAdapterUnity" }, { 5, "QZAdVideoAdapterCS" } }));
    // Each shared registry holds only its own kind's map.
    EXPECT_TRUE(all.banner->bannerDic && !all.banner->instlDic && !all.banner->videoDic);
    EXPECT_TRUE(QZAdNetworkRegistry::sharedVideoRegistry()->videoDic && !QZAdNetworkRegistry::sharedVideoRegistry()->bannerDic);

    // Without the libraries' interstitial classes, the conditional entries are missing.
    for (const char* cls : { fakenet::cls::ADMOB_INTERSTITIAL, fakenet::cls::GDT_INTERSTITIAL, fakenet::cls::INMOBI_INTERSTITIAL,
                             fakenet::cls::CHANCE_INTERSTITIAL })
        fakenet::setClassPresent(cls, false);
    // Has to be filled after the classes were taken away, because presence is looked at during
    // registration; the registries in `all` were filled earlier and would not show the change.
    SmRegistries without;
    without.fill();
    EXPECT_TRUE(without.instl->instlDic->empty());
    // Of the video entries just type 3 is gone: InMobi's video adapter depends on the library's
    // interstitial class, the other three do not.
    EXPECT_EQ(smNames(without.video->videoDic.get()),
              (std::map<int32_t, std::string> { { 1, "QZAdVideoAdapterAdMob" }, { 4, "QZAdVideoAdapterUnity" },
                                                { 5, "QZAdVideoAdapterCS" } }));
    EXPECT_EQ(without.banner->bannerDic->size(), 4u);
}

TEST_F(SmRegistry, ConfigurationRecordsTakeTheirClassesFromTheRegistry)
{
    writeConfig();
    QZAdViewConfig* config = QZAdViewConfig::sharedAdViewConfig();
    config->parseConfig();
    // Guards the indexing below, which reads entries 0 to 4.
    ASSERT_EQ(config->netConfigs().size(), 5u);
    struct Row {
        int type;
        const char* banner;
        const char* instl;
        const char* video;
    };
    const Row rows[] = { { 1, "QZAdBannerAdapterAdMob", "QZAdInstlAdapterAdMob", "QZAdVideoAdapterAdMob" },
                         { 2, "QZAdBannerAdapterGDTMob", "QZAdInstlAdapterGDTMob", nullptr },
                         { 3, "QZAdBannerAdapterInMobi", "QZAdInstlAdapterInMobi", "QZAdVideoAdapterInMobi" },
                         { 4, nullptr, nullptr, "QZAdVideoAdapterUnity" },
                         { 5, "QZAdBannerAdapterCS", "QZAdInstlAdapterCS", "QZAdVideoAdapterCS" } };
    // Turns a missing class into an empty string, so that a null in the table and a null in the
    // record compare equal.
    auto nameOf = [](const QZAdapterClass* c) { return c ? c->name : std::string(); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // Records are in type order from 1, so type 4 is read at index 3.
        const auto& rec = config->netConfigs()[row.type - 1];
        EXPECT_EQ(nameOf(rec->bannerClass), row.banner ? row.banner : "");
        EXPECT_EQ(nameOf(rec->instlClass), row.instl ? row.instl : "");
        EXPECT_EQ(nameOf(rec->videoClass), row.video ? row.video : "");
    }
}

TEST_F(SmRegistry, ReplaceEnableAndStatus)
{
    SmRegistries r;
    r.fill();
    QZAdNetworkRegistry::Dic* videos = r.video->videoDic.get();
    // Each text is the network's name and its enable flag, as in "CS,0" once type 5 is disabled.
    EXPECT_EQ(QZAdNetworkRegistry::getClassesStatusDic(videos),
              (std::map<int32_t, std::string> { { 1, "AdMob,1" }, { 3, "InMobi,1" }, { 4, "Unity,1" }, { 5, "CS,1" } }));

    // 0 disables, non-zero enables; absent values and unknown keys are skipped.
    QZAdNetworkRegistry::setClassesStatus({ { 5, cc::Value(0) }, { 4, cc::Value() }, { 2, cc::Value(0) }, { 1, cc::Value("7") } },
                                          videos);
    // The lookup finds nothing for a disabled entry although it remains in the map, as the status
    // and description below show. That is why it can be enabled again later.
    EXPECT_FALSE(QZAdNetworkRegistry::adapterClassFor(5, videos));
    EXPECT_TRUE(QZAdNetworkRegistry::adapterClassFor(4, videos));
    // The text "7" is read as a number, so any non-zero value enables, not just 1.
    EXPECT_TRUE(QZAdNetworkRegistry::adapterClassFor(1, videos));
    // Setting the status of an unregistered type must not create an entry for it.
    EXPECT_FALSE(videos->count(2));
    EXPECT_EQ(QZAdNetworkRegistry::getClassesStatusDic(videos).at(5), "CS,0");
    EXPECT_EQ(videos->at(5)->description(), "theClass:QZAdVideoAdapterCS theEnable:0 theHide:0");
    QZAdNetworkRegistry::setClassesStatus({ { 5, cc::Value(1) } }, videos);
    EXPECT_TRUE(QZAdNetworkRegistry::adapterClassFor(5, videos));

    // Hidden entries are left out of the status.
    videos->at(3)->theHide = true;
    EXPECT_FALSE(QZAdNetworkRegistry::getClassesStatusDic(videos).count(3));

    // A second class of the same type and kind replaces the first, enabled.
    static const QZAdapterClass other { "QZAdVideoAdapterOther" };
    // Disabled first, so that the successful lookup after the replacement proves that the new
    // entry starts enabled.
    QZAdNetworkRegistry::setClassesStatus({ { 4, cc::Value(0) } }, videos);
    r.video->registerVideoClass(&other, 4);
    ASSERT_TRUE(QZAdNetworkRegistry::adapterClassFor(4, videos));
    EXPECT_EQ(QZAdNetworkRegistry::adapterClassFor(4, videos)->theClass, &other);
    // A kind's map that the registry lacks takes nothing.
    r.video->registerBannerClass(&other, 4);
    // The missing map must not be created by the attempt; a lookup in a null map likewise gives
    // nothing.
    EXPECT_FALSE(r.video->bannerDic);
    EXPECT_FALSE(QZAdNetworkRegistry::adapterClassFor(4, nullptr));
}

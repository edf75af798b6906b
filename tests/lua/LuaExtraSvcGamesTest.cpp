// Small games run through the real launch with platform scripts: a shop
// (and its next run), a chained dialog, analytics calls. Each game lives in
// tests/fixtures/extra/services/<name>/ (main.lua, platform.json); its
// lines start with "SVC".
#include "LuaTestSupport.h"

#include "app/AppDelegate.h"
#include "app/ConfigParser.h"
#include "extra/Native.h"
#include "extra/Store.h"
#include "linux/DirectorCaller.h"
#include "linux/HostAlerts.h"
#include "linux/HostAnalytics.h"
#include "linux/HostPaymentQueue.h"
#include "linux/PlatformScript.h"
#include "support/TestSupport.h"

#include <cstdlib>

using namespace cc;

namespace {

// Holds one bundle folder and one data folder per test. SetUp points the host paths at them and
// resets the shared host objects, play packs and launches a game, and endRun tears down the
// process-wide objects so that play can be called again as if in a new process.
class LxSvcGamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The roots are in place before FileUtils and ConfigParser are dropped, so the instances
        // made next find the new folders.
        HostPaths::setBundleRoot(bundle.path());
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        ConfigParser::purge();
        HostAlerts::getInstance()->reset();
        HostAnalytics::getInstance()->reset();
        HostPaymentQueue::restart();
        // Must match the --key and --sign given to the packer in play.
        setenv("CORVID_SCRIPT_KEY", "svc-key", 1);
        setenv("CORVID_SCRIPT_SIGN", "SVC", 1);
    }
    void TearDown() override
    {
        // Runs first, while the folders and settings the game was launched with still stand.
        endRun();
        unsetenv("CORVID_SCRIPT_KEY");
        unsetenv("CORVID_SCRIPT_SIGN");
        HostAlerts::getInstance()->reset();
        ConfigParser::purge();
        FileUtils::destroyInstance();
        HostPaths::setBundleRoot("");
        HostPaths::setDataRoot("");
    }
    // Launches the game with its platform script and runs `frames` frames;
    // the game's SVC lines, one string each (tab-separated fields).
    std::vector<std::string> play(const std::string& game, int frames = 8)
    {
        std::string folder = corvid::test::fixture("extra/services/" + game);
        std::string error;
        // Applied before the launch, so that the host services already have their scripted answers
        // when the game asks.
        EXPECT_TRUE(PlatformScript::applyFile(folder + "/platform.json", error)) << error;
        std::string zip = bundle.file("res/game.zip");
        // The old archive is removed first, since a second play in the same test writes to the
        // same name. The && chain stops at the first step that fails, and the result is then not
        // 0.
        EXPECT_EQ(0, corvid::test::run("mkdir -p " + bundle.file("res") + " && rm -f " + zip + " && " + CORVID_PACK +
                                       " --key svc-key --sign SVC " + folder + " " + zip + " >/dev/null"));
        // Created before the app, so lines printed during the launch are caught too.
        corvid::test::LogCapture log;
        {
            AppDelegate app;
            EXPECT_TRUE(app.applicationDidFinishLaunching());
            // Steps the scheduler by hand with a fixed time, so the default 8 frames make 0.128
            // seconds of game time without any waiting.
            for (int i = 0; i < frames; ++i)
                Director::getInstance()->getScheduler()->update(0.016f);
        }
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(std::string::npos, line.find("LUA ERROR")) << line;
            size_t at = line.find("[LUA-print] SVC\t");
            // 16 is the length of the marker searched for, tab included, so "[LUA-print] SVC\tok
            // button\t1" leaves "ok button\t1".
            if (at != std::string::npos)
                lines.push_back(line.substr(at + 16));
        }
        return lines;
    }
    // The process ends: the next play is a new run over the same data folder.
    void endRun()
    {
        // The data folder is left alone, which is what carries state into the next run. The pool
        // is cleared last, to let go of objects still waiting in it after the others are torn
        // down. A test may call this itself before TearDown does, so it has to bear being
        // repeated.
        extra::Store::purgeSharedStore();
        extra::NativeIOS::purgeSharedInstance();
        HostPaymentQueue::restart();
        ScriptEngineManager::destroyInstance();
        DirectorCaller::destroy();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Comparing one joined string checks order and number of lines as well as their text.
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string s;
        for (const auto& l : lines)
            s += l + "\n";
        return s;
    }

    // Both last for the whole test, across endRun.
    corvid::test::TempDir bundle, data;
};

TEST_F(LxSvcGamesTest, ShopAndItsNextRun)
{
    auto lines = play("store");
    const std::vector<std::string> expected = {
        "products\tcoins@1,gems@5,sword@2,map@3\tbogus",
        "buy\ttrue\ttrue\ttrue\ttrue\tfalse",
        "tx\tpurchased\tcoins\t0\t-",
        "cancelled\t-1\tCCStoreProductsRequestErrorCancelled",
        "tx\tcancelled\tgems\t2\t-",
        "tx\tfailed\tsword\t0\t-",
        "tx\tpurchased\tmap\t0\t-",
        "tx\trestored\tcoins\t0\tpurchased:coins",
        "tx\trestored\tmap\t0\tpurchased:map",
    };
    EXPECT_EQ(joined(expected), joined(lines));
    EXPECT_FALSE(has(lines, "second load answered"));

    // Without this the second game would meet the live objects of the first and not a restarted
    // queue.
    endRun();
    auto next = play("store_next_run");
    // The map purchase is delivered again in the next run; the other transactions of the first run
    // are not.
    EXPECT_EQ("tx\tpurchased\tmap\n", joined(next));
    endRun();
    // Checked after another restart, so an empty list means that nothing is left to be delivered
    // to a third run.
    EXPECT_TRUE(HostPaymentQueue::getInstance()->unfinished().empty());
}

TEST_F(LxSvcGamesTest, ChainedDialog)
{
    auto lines = play("alerts");
    EXPECT_EQ("ok button\t1\nfirst\tclicked\t2\nsecond\tclicked\t1\n", joined(lines));
    // Stops the test here if an alert is missing, because the next line reads the second one.
    ASSERT_EQ(2u, HostAlerts::getInstance()->alerts().size());
    EXPECT_EQ("Saved", HostAlerts::getInstance()->alerts()[1].title);
}

TEST_F(LxSvcGamesTest, AnalyticsRecords)
{
    // The frame count is fixed at 5 because the number of updates checked at the end depends on
    // it.
    auto lines = play("analytics", 5);
    EXPECT_EQ("config\toff\nmismatch\t1\tyes\n", joined(lines));
    auto events = HostAnalytics::getInstance()->callsNamed("eventWithAttributesString");
    ASSERT_EQ(2u, events.size());
    // The attributes arrive as one string, with a comma between name and value and a bar between
    // pairs. A call without attributes gives an empty string, as the second event shows.
    EXPECT_EQ((std::vector<std::string>{"battle", "hero,knight|level,3"}), events[0].args);
    EXPECT_EQ((std::vector<std::string>{"battle", ""}), events[1].args);
    EXPECT_EQ((std::vector<std::string>{"gem", "2", "0.5", "1"}), HostAnalytics::getInstance()->callsNamed("bonus")[0].args);
    EXPECT_EQ(4, HostAnalytics::getInstance()->updates()); // the first frame starts the clock
}

} // namespace

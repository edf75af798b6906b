// Without --data every game keeps its data in folders of its own under the
// XDG homes (named after config.json's init_cfg name, else the bundle
// folder), so two games' settings stay apart; two bundles of one name share
// them, --data still puts everything under one folder, and settings a game
// kept in the shared folder of earlier runs are carried into its own.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

#ifndef CORVID_BINARY
#error "CORVID_BINARY must name the built corvid program"
#endif

using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// A game that logs the "best" it finds and stores its own.
void writeScoreGame(const std::string& bundle, int best, const std::string& config = "")
{
    ASSERT_EQ(0, corvid::test::run("mkdir -p " + corvid::test::shellQuote(bundle)));
    writeFile(bundle + "/main.lua", "local ud = cc.UserDefault:getInstance()\n"
                                    "release_print('best was ' .. ud:getIntegerForKey('best', -1))\n"
                                    "ud:setIntegerForKey('best', " + std::to_string(best) + ")\n");
    if (!config.empty())
        writeFile(bundle + "/config.json", config);
}

class GameDataFolderTest : public ::testing::Test {
protected:
    // Runs the game in `bundle` (from the folder `cwd`) with every XDG home
    // and HOME inside `home`; returns the best it found (-2 when it did not
    // say).
    int play(const std::string& bundle, const std::string& extra = "", const std::string& cwd = "/")
    {
        TempDir logs;
        std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + corvid::test::shellQuote(home.path()) +
                          " XDG_DATA_HOME=" + corvid::test::shellQuote(home.file("data")) + " XDG_CACHE_HOME=" +
                          corvid::test::shellQuote(home.file("cache")) + " XDG_CONFIG_HOME=" + corvid::test::shellQuote(home.file("config"));
        int status = corvid::test::run("cd " + corvid::test::shellQuote(cwd) + " && " + env + " " + corvid::test::shellQuote(CORVID_BINARY) +
                                       " --headless --frames 2 --fixed-dt 0.016 --res " + corvid::test::shellQuote(bundle) + " " + extra +
                                       " >" + corvid::test::shellQuote(logs.file("out")) + " 2>" + corvid::test::shellQuote(logs.file("err")));
        std::string out = readFile(logs.file("out"));
        EXPECT_EQ(0, status) << readFile(logs.file("err"));
        size_t at = out.find("best was ");
        return at == std::string::npos ? -2 : std::stoi(out.substr(at + 9));
    }
    bool isFile(const std::string& path) { return corvid::test::run("test -f " + corvid::test::shellQuote(path)) == 0; }

    TempDir home;
    TempDir games;
};

} // namespace

TEST_F(GameDataFolderTest, TwoGamesKeepTheirSettingsApartWithoutData)
{
    writeScoreGame(games.file("alpha"), 10);
    writeScoreGame(games.file("beta"), 20, R"({"init_cfg": {"name": "Beta Game!", "width": 64, "height": 48}})");

    EXPECT_EQ(-1, play(games.file("alpha")));
    EXPECT_EQ(-1, play(games.file("beta")));
    EXPECT_EQ(10, play(games.file("alpha")));
    EXPECT_EQ(20, play(games.file("beta")));

    // The folders: the bundle folder's name, and the configured name made safe.
    EXPECT_TRUE(isFile(home.file("config/corvid/alpha/UserDefault.settings")));
    EXPECT_TRUE(isFile(home.file("config/corvid/Beta_Game_/UserDefault.settings")));
    EXPECT_FALSE(isFile(home.file("config/corvid/UserDefault.settings")));
    for (const char* folder : {"data/corvid/alpha", "cache/corvid/alpha", "data/corvid/Beta_Game_", "cache/corvid/Beta_Game_"})
        EXPECT_EQ(0, corvid::test::run("test -d " + corvid::test::shellQuote(home.file(folder)))) << folder;

    // Another build of alpha (a bundle of the same name elsewhere) shares its
    // data; "--res ." names the folder itself.
    writeScoreGame(games.file("builds/alpha"), 11);
    EXPECT_EQ(10, play(games.file("builds/alpha")));
    EXPECT_EQ(11, play(".", "", games.file("builds/alpha")));

    // --data keeps everything under the folder given, as before.
    TempDir data;
    EXPECT_EQ(-1, play(games.file("alpha"), "--data " + corvid::test::shellQuote(data.path())));
    EXPECT_TRUE(isFile(data.file("Preferences/UserDefault.settings")));
    EXPECT_EQ(11, play(games.file("alpha")));
}

TEST_F(GameDataFolderTest, SettingsOfTheSharedFolderAreCarriedIntoAGamesOwn)
{
    // An earlier run kept every game's settings in corvid/ itself.
    writeScoreGame(games.file("old"), 5);
    TempDir data;
    EXPECT_EQ(-1, play(games.file("old"), "--data " + corvid::test::shellQuote(data.path())));
    ASSERT_EQ(0, corvid::test::run("mkdir -p " + corvid::test::shellQuote(home.file("config/corvid")) + " && cp " +
                                   corvid::test::shellQuote(data.file("Preferences/UserDefault.settings")) + " " +
                                   corvid::test::shellQuote(home.file("config/corvid/UserDefault.settings"))));

    EXPECT_EQ(5, play(games.file("old")));
    writeScoreGame(games.file("other"), 6);
    EXPECT_EQ(5, play(games.file("other")));
    // From then on each game has its own.
    EXPECT_EQ(5, play(games.file("old")));
    EXPECT_EQ(6, play(games.file("other")));
}

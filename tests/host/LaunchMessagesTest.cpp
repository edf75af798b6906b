// What the launch and the loaders tell a game's author: where the scripts
// come from, where a main module that is nowhere was looked for (with how
// archive entries are named), one line per picture or sound file that
// cannot be loaded, naming it and the reason, while the creators still give
// nil (and one decoder line per damaged picture, naming it), and nothing of
// the SDK but one line when it is off.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

#ifndef CORVID_BINARY
#error "CORVID_BINARY must name the built corvid program"
#endif
#ifndef CORVID_PACK
#error "CORVID_PACK must name the built script packer"
#endif

using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

struct LaunchRun {
    int status;
    std::string log; // standard output and error
};

// `env` is put before the program (VAR=value ...).
LaunchRun launch(const std::string& bundle, int frames = 3, const std::string& env = "")
{
    TempDir data;
    LaunchRun r;
    r.status = corvid::test::run("cd " + corvid::test::shellQuote(data.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + env + " " +
                                 corvid::test::shellQuote(CORVID_BINARY) + " --headless --frames " + std::to_string(frames) +
                                 " --fixed-dt 0.016 --res " + corvid::test::shellQuote(bundle) + " --data " + corvid::test::shellQuote(data.path()) +
                                 " >" + corvid::test::shellQuote(data.file("log")) + " 2>&1 </dev/null");
    r.log = readFile(data.file("log"));
    return r;
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace

TEST(LaunchMessages, AMissingOrBrokenPictureOrSoundIsNamedOnceWithItsReason)
{
    TempDir game;
    writeFile(game.file("bad.png"), "this is no picture\n");
    // A real PNG (made by ImageMagick) cut short: its decoder's reason.
    ASSERT_EQ(0, corvid::test::run("convert -size 64x64 plasma:fractal PNG24:" + corvid::test::shellQuote(game.file("whole.png")) +
                                   " && head -c 300 " + corvid::test::shellQuote(game.file("whole.png")) + " >" +
                                   corvid::test::shellQuote(game.file("cut.png"))));
    writeFile(game.file("main.lua"), R"(
for i = 1, 3 do
  release_print('sprite is nil: ' .. tostring(cc.Sprite:create('hero.png') == nil))
  release_print('bad is nil: ' .. tostring(cc.Sprite:create('bad.png') == nil))
  release_print('cut is nil: ' .. tostring(cc.Sprite:create('cut.png') == nil))
  cc.SimpleAudioEngine:getInstance():playEffect('boom.wav')
  cc.SimpleAudioEngine:getInstance():playMusic('theme.ogg')
  release_print('play2d: ' .. ccexp.AudioEngine:play2d('jingle.ogg'))
end
cc.SimpleAudioEngine:getInstance():preloadEffect('bad.png')
)");
    LaunchRun r = launch(game.path());
    ASSERT_EQ(0, r.status) << r.log;
    const std::string& log = r.log;
    EXPECT_EQ(1u, countOf(log, "corvid: scripts from the folder " + game.path() + "/ (no res/game.zip there)")) << log;
    // The creators still give nil, every time; the reason is logged once.
    EXPECT_EQ(3u, countOf(log, "sprite is nil: true")) << log;
    EXPECT_EQ(3u, countOf(log, "bad is nil: true")) << log;
    EXPECT_EQ(3u, countOf(log, "cut is nil: true")) << log;
    EXPECT_EQ(3u, countOf(log, "play2d: -1")) << log;
    const char* lines[] = {
        "cannot load texture \"hero.png\": file not found (searched ",
        "cannot load texture \"bad.png\": not an image format this engine reads",
        "cannot load sound \"boom.wav\": file not found",
        "cannot load sound \"theme.ogg\": file not found",
        "cannot load sound \"jingle.ogg\": file not found",
        "\": cannot decode it: ", // the text file given as a sound
        "cannot load texture \"cut.png\": damaged or unsupported PNG data",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, countOf(log, line)) << line << "\n" << log;
    // The decoder's own line names the file, once for the three attempts;
    // no decoder line goes out without a name.
    const std::string named[] = {
        "Image: cannot decode \"" + game.path() + "/bad.png\": ", // text read as a TGA header
        "Image: cannot decode \"" + game.path() + "/cut.png\": PNG decode failed: ",
    };
    for (const std::string& line : named)
        EXPECT_EQ(1u, countOf(log, line)) << line << "\n" << log;
    EXPECT_EQ(2u, countOf(log, "Image: ")) << log;
    EXPECT_NE(std::string::npos, log.find("file not found (searched " + game.path() + "/)")) << log;
    EXPECT_EQ(std::string::npos, log.find("LUA ERROR")) << log;
}

TEST(LaunchMessages, AMissingMainSaysWhereItWasLookedFor)
{
    // An archive of the folder one level too high: its main is src.main.
    TempDir sources, packed;
    ASSERT_EQ(0, corvid::test::run("mkdir -p " + corvid::test::shellQuote(sources.file("src/scenes")) + " " + corvid::test::shellQuote(packed.file("res"))));
    writeFile(sources.file("src/main.lua"), "require 'scenes.play'\n");
    writeFile(sources.file("src/scenes/play.lua"), "return {}\n");
    ASSERT_EQ(0, corvid::test::run(corvid::test::shellQuote(CORVID_PACK) + " " + corvid::test::shellQuote(sources.path()) + " " +
                                   corvid::test::shellQuote(packed.file("res/game.zip")) + " >/dev/null 2>&1"));
    LaunchRun r = launch(packed.path());
    EXPECT_EQ(1, r.status);
    const std::string archive = packed.path() + "/res/game.zip";
    EXPECT_NE(std::string::npos, r.log.find("corvid: scripts from the archive " + archive + " (2 chunks)")) << r.log;
    EXPECT_NE(std::string::npos,
              r.log.find("corvid: cannot find the main module: the archive " + archive +
                         " holds 2 modules (src.main, src.scenes.play) and none is main, and the bundle folder " +
                         packed.path() + "/ has no main.lua. Archive entries are named by module (main, scenes.play), "
                                         "not by file (main.lua)"))
        << r.log;

    // A zip of the files themselves (made by zip): the entry is main.lua.
    TempDir zipped;
    if (corvid::test::run("command -v zip >/dev/null") == 0) {
        ASSERT_EQ(0, corvid::test::run("mkdir -p " + corvid::test::shellQuote(zipped.file("res")) + " && cd " + corvid::test::shellQuote(sources.file("src")) +
                                       " && zip -q " + corvid::test::shellQuote(zipped.file("res/game.zip")) + " main.lua"));
        r = launch(zipped.path());
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.log.find("holds 1 module (main.lua) and none is main")) << r.log;
    }

    // No archive and no main.lua.
    TempDir empty;
    r = launch(empty.path());
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.log.find("corvid: scripts from the folder " + empty.path() + "/ (no res/game.zip there)"))
        << r.log;
    EXPECT_NE(std::string::npos, r.log.find("corvid: cannot find the main module: the bundle folder " + empty.path() +
                                            "/ has no main.lua and no res/game.zip."))
        << r.log;

    // A main that exists but fails is not reported as missing.
    writeFile(empty.file("main.lua"), "error('the nest is empty')\n");
    r = launch(empty.path());
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.log.find("the nest is empty")) << r.log;
    EXPECT_EQ(std::string::npos, r.log.find("cannot find the main module")) << r.log;
}

TEST(LaunchMessages, TheSdkOffSaysSoInOneLineAndNothingElse)
{
    TempDir game;
    writeFile(game.file("main.lua"), "release_print('main ran')\n");
    // On, without a server, the SDK logs its start (the lines checked
    // below), so their absence when off is no accident of this set-up.
    LaunchRun on = launch(game.path(), 2, "-u CORVID_SDK -u CORVID_SDK_SERVER");
    ASSERT_EQ(0, on.status) << on.log;
    EXPECT_NE(std::string::npos, on.log.find("\n== ")) << on.log;
    EXPECT_NE(std::string::npos, on.log.find("广告加载初始化")) << on.log;
    EXPECT_EQ(std::string::npos, on.log.find("the SDK is off")) << on.log;

    LaunchRun off = launch(game.path(), 2, "-u CORVID_SDK_SERVER CORVID_SDK=off");
    ASSERT_EQ(0, off.status) << off.log;
    EXPECT_EQ(1u, countOf(off.log, "AppDelegate: the SDK is off")) << off.log;
    EXPECT_EQ(1u, countOf(off.log, "[LUA-print] main ran")) << off.log;
    EXPECT_EQ(std::string::npos, off.log.find("== ")) << off.log;
    EXPECT_EQ(std::string::npos, off.log.find("广告")) << off.log;
}

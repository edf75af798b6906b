// The script packer as a new user runs it: the archive's folder is made, the
// game it packs starts, a chunk that does not compile is refused with its
// file and line and nothing written, a folder without main is packed with a
// warning, a write that still fails says why, --help prints the usage on
// standard output, and every entry is dated with its file's time.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

#ifndef CORVID_PACK
#error "CORVID_PACK must name the built script packer"
#endif

using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

struct PackerRun {
    int status;
    std::string out;
    std::string err;
};

// Runs a command from `cwd`, capturing its output.
PackerRun runIn(const std::string& cwd, const std::string& command)
{
    TempDir logs;
    PackerRun r;
    r.status = corvid::test::run("cd " + corvid::test::shellQuote(cwd) + " && " + command + " >" + corvid::test::shellQuote(logs.file("out")) + " 2>" +
                                 corvid::test::shellQuote(logs.file("err")) + " </dev/null");
    r.out = readFile(logs.file("out"));
    r.err = readFile(logs.file("err"));
    return r;
}

PackerRun pack(const std::string& cwd, const std::string& args)
{
    return runIn(cwd, corvid::test::shellQuote(CORVID_PACK) + " " + args);
}

bool exists(const std::string& path)
{
    return corvid::test::run("test -e " + corvid::test::shellQuote(path)) == 0;
}

// mygame/src with main.lua and scenes/play.lua (the module scenes.play).
void writeSources(const TempDir& dir, const std::string& play)
{
    ASSERT_EQ(0, corvid::test::run("mkdir -p " + corvid::test::shellQuote(dir.file("mygame/src/scenes"))));
    writeFile(dir.file("mygame/src/main.lua"), "local play = require 'scenes.play'\nprint(play.name)\n");
    writeFile(dir.file("mygame/src/scenes/play.lua"), play);
}

} // namespace

TEST(ScriptPacker, MakesTheArchiveFolderOfANewGameAndTheGameStarts)
{
    TempDir dir, data;
    writeSources(dir, "return {name = 'play'}\n");
    PackerRun r = pack(dir.path(), "mygame/src mygame/res/game.zip");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("2 chunks into mygame/res/game.zip")) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_FALSE(exists(dir.file("mygame/res/game.zip.tmp")));

    // The bundle runs from the archive (the sources are moved away).
    ASSERT_EQ(0, corvid::test::run("mv " + corvid::test::shellQuote(dir.file("mygame/src")) + " " + corvid::test::shellQuote(dir.file("elsewhere"))));
    PackerRun game = runIn(dir.path(), "env -u DISPLAY -u WAYLAND_DISPLAY " + corvid::test::shellQuote(CORVID_BINARY) +
                                           " --headless --frames 2 --fixed-dt 0.016 --res mygame --data " + corvid::test::shellQuote(data.path()));
    EXPECT_EQ(0, game.status) << game.err;
}

TEST(ScriptPacker, AChunkThatDoesNotCompileIsRefusedWithItsFileAndLine)
{
    TempDir dir;
    writeSources(dir, "local t = {\n  a = 1,\n  b = = 2,\n}\nreturn t\n");
    writeFile(dir.file("mygame/src/other.lua"), "return function( end\n");
    PackerRun r = pack(dir.path(), "mygame/src mygame/res/game.zip");
    EXPECT_EQ(1, r.status);
    // Every broken chunk is named, by the path given and the line.
    EXPECT_NE(std::string::npos, r.err.find("mygame/src/scenes/play.lua:3:")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("mygame/src/other.lua:1:")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("nothing written")) << r.err;
    EXPECT_FALSE(exists(dir.file("mygame/res/game.zip")));
    EXPECT_FALSE(exists(dir.file("mygame/res/game.zip.tmp")));

    // A precompiled chunk (luac's own output) is accepted as it is.
    writeFile(dir.file("mygame/src/other.lua"), "return 1\n");
    writeFile(dir.file("mygame/src/scenes/play.lua"), "return {name = 'play'}\n");
    if (corvid::test::run("command -v luac5.1 >/dev/null") == 0) {
        ASSERT_EQ(0, corvid::test::run("luac5.1 -o " + corvid::test::shellQuote(dir.file("mygame/src/compiled.lua")) + " " +
                                       corvid::test::shellQuote(dir.file("mygame/src/other.lua"))));
    }
    r = pack(dir.path(), "mygame/src mygame/res/game.zip");
    EXPECT_EQ(0, r.status) << r.err;
}

TEST(ScriptPacker, AFolderWithoutMainIsPackedWithAWarning)
{
    TempDir dir;
    writeSources(dir, "return {}\n");
    // The folder one level too high: main is the module src.main there.
    PackerRun r = pack(dir.path(), "mygame game.zip");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(exists(dir.file("game.zip")));
    EXPECT_NE(std::string::npos, r.err.find("warning: mygame has no main.lua")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("src.main")) << r.err;

    r = pack(dir.path(), "mygame/src game.zip");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(ScriptPacker, AWriteThatFailsSaysWhy)
{
    TempDir dir;
    writeSources(dir, "return {}\n");
    writeFile(dir.file("plainfile"), "x");
    ASSERT_EQ(0, corvid::test::run("mkdir -p " + corvid::test::shellQuote(dir.file("taken.zip"))));
    const struct {
        const char* output;
        const char* reason;
    } cases[] = {
        {"plainfile/res/game.zip", "Not a directory"}, // the folder cannot be made
        {"taken.zip", "Is a directory"},               // the archive's name is a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        PackerRun r = pack(dir.path(), std::string("mygame/src ") + c.output);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(c.reason)) << r.err;
        EXPECT_FALSE(exists(dir.file(std::string(c.output) + ".tmp")));
    }
}

TEST(ScriptPacker, HelpGoesToStandardOutputAndAMistakeToStandardError)
{
    TempDir dir;
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        PackerRun r = pack(dir.path(), flag);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(0u, r.out.find("usage: corvid_pack [--key K] [--sign S] [--plain] SOURCE_DIR OUTPUT.zip\n")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("--plain")) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    // The mistake is named first, then the usage follows.
    const struct {
        const char* args;
        const char* mistake;
    } mistakes[] = {
        {"--bogus src out.zip", "corvid_pack: unknown option \"--bogus\"\n"},
        {"", "corvid_pack: no SOURCE_DIR and OUTPUT.zip given\n"},
        {"only-one", "corvid_pack: no OUTPUT.zip given after \"only-one\"\n"},
        {"src out.zip extra", "corvid_pack: one SOURCE_DIR and one OUTPUT.zip expected; \"extra\" is one too many\n"},
        {"src out.zip --key", "corvid_pack: --key needs a value\n"},
        {"--sign '' src out.zip", "corvid_pack: --sign is empty; an enciphered archive needs a key and a signature"},
    };
    for (const auto& m : mistakes) {
        SCOPED_TRACE(m.args);
        PackerRun r = pack(dir.path(), m.args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(0u, r.err.find(m.mistake)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("\nusage: corvid_pack")) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(ScriptPacker, EveryEntryIsDatedWithItsFilesTime)
{
    // Read back by Python's zipfile: each entry's date as the archive holds
    // it (a zip date is local time, in steps of two seconds, from 1980).
    TempDir dir;
    writeSources(dir, "return {}\n");
    writeFile(dir.file("mygame/src/old.lua"), "return 1\n");
    const std::string src = dir.file("mygame/src/");
    ASSERT_EQ(0, corvid::test::run("touch -d '2021-03-04 05:06:08' " + corvid::test::shellQuote(src + "main.lua") +
                                   " && touch -d '2019-12-31 23:59:58' " + corvid::test::shellQuote(src + "scenes/play.lua") +
                                   " && touch -d '1975-06-01 12:00:00' " + corvid::test::shellQuote(src + "old.lua")));
    PackerRun r = pack(dir.path(), "--plain mygame/src game.zip");
    ASSERT_EQ(0, r.status) << r.err;
    PackerRun listed = runIn(dir.path(), "/usr/bin/python3 -c \"import sys, zipfile\n"
                                         "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                         "    print(i.filename, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time)\" game.zip");
    ASSERT_EQ(0, listed.status) << listed.err;
    EXPECT_EQ(listed.out, "main 2021-03-04 05:06:08\n"
                          "old 1980-01-01 00:00:00\n" // before the first date a zip can hold
                          "scenes.play 2019-12-31 23:59:58\n");
    // unzip tests the archive without a complaint.
    PackerRun tested = runIn(dir.path(), "unzip -tq game.zip");
    EXPECT_EQ(0, tested.status) << tested.out << tested.err;
}

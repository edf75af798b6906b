// The corvid program on script archives it cannot load, as a user meets
// them: an archive whose main is in bzip2 (made by zip -Z bzip2 and by
// python3's zipfile) or that is empty ends the run with status 1, says why,
// and runs neither main nor the loose main.lua beside it; a game whose main
// requires "scenes/play" runs loose and, packed by corvid_pack, fails with
// the dotted name to write.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

#ifndef CORVID_BINARY
#error "CORVID_BINARY must name the built corvid program"
#endif
#ifndef CORVID_PACK
#error "CORVID_PACK must name the built script packer"
#endif

using corvid::test::fixture;
using corvid::test::readFile;
using corvid::test::shellQuote;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Runs the built corvid binary on bundles laid out in temporary folders and judges it purely from
// outside, by exit status and captured text. Each test writes a bundle, hands its path to
// runArchiveGame, and searches the returned streams for fragments of the expected messages. The
// bundle must be complete before that call, since the program reads it in a separate process.
struct ArchiveRun {
    int status;
    std::string out;
    std::string err;
};

ArchiveRun runArchiveGame(const std::string& bundle)
{
    // One fresh folder serves as working folder, data folder and home of the captured streams.
    // Since it is not the bundle, the scripts can be reached only through --res.
    TempDir data;
    ArchiveRun r;
    // Three frames bound a run that does start, and with both display variables unset the result
    // does not depend on the machine's desktop.
    r.status = corvid::test::run("cd " + shellQuote(data.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                 shellQuote(CORVID_BINARY) + " --headless --frames 3 --res " + shellQuote(bundle) +
                                 " --data " + shellQuote(data.path()) + " >" + shellQuote(data.file("out")) + " 2>" +
                                 shellQuote(data.file("err")) + " </dev/null");
    r.out = readFile(data.file("out"));
    r.err = readFile(data.file("err"));
    return r;
}

} // namespace

TEST(ArchiveLaunchProgram, AnArchiveInAnotherMethodOrEmptyEndsTheRunWithStatusOneAndItsReason)
{
    const struct {
        const char* what;
        const char* fixture; // null: a 0-byte archive
        const char* reason;
    } cases[] = {
        {"main in bzip2 by zipfile", "bzip2-main.zip",
         "which cannot be loaded: its entry main is compressed with bzip2 (method 12)"},
        {"main in bzip2 by zip", "bzip2-zip-tool.zip",
         "which cannot be loaded: its entry main is compressed with bzip2 (method 12)"},
        {"main in lzma", "lzma-main.zip", "which cannot be loaded: its entry main is compressed with lzma (method 14)"},
        {"an empty archive", nullptr, "which is empty (0 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir res;
        ASSERT_EQ(corvid::test::run("mkdir -p " + shellQuote(res.file("res"))), 0);
        // A null fixture writes an empty string, which gives the 0-byte archive of the last case.
        writeFile(res.file("res/game.zip"), c.fixture ? readFile(fixture(std::string("compression/") + c.fixture)) : "");
        // A decoy: if the program fell back to loose scripts, this line would print and the "main
        // ran" checks below would catch it in either stream.
        writeFile(res.file("main.lua"), "release_print('loose main ran')\n");
        ArchiveRun r = runArchiveGame(res.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("corvid: the game did not start: its script archive could not be loaded"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("chunks)"), std::string::npos) << r.err;
        // This message would mean the run went on to look for main after the archive had failed,
        // burying the real reason.
        EXPECT_EQ(r.err.find("module 'main' not found"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("main ran"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("main ran"), std::string::npos) << r.err;
    }
}

TEST(ArchiveLaunchProgram, ASlashedRequireRunsLooseAndPackedSaysTheDottedName)
{
    TempDir src;
    ASSERT_EQ(corvid::test::run("mkdir -p " + shellQuote(src.file("scenes"))), 0);
    writeFile(src.file("scenes/play.lua"), "return { name = 'play' }\n");
    // The module's name field is 'play', so a working require prints "scene play".
    writeFile(src.file("main.lua"), "release_print('scene ' .. require('scenes/play').name)\n");

    // The loose run comes first to show that the game itself works, which leaves packing as the
    // cause of the later failure.
    ArchiveRun loose = runArchiveGame(src.path());
    EXPECT_EQ(loose.status, 0) << loose.err;
    EXPECT_NE(loose.out.find("scene play"), std::string::npos) << loose.out;

    TempDir packed;
    ASSERT_EQ(corvid::test::run(shellQuote(CORVID_PACK) + " " + shellQuote(src.path()) + " " +
                                shellQuote(packed.file("res/game.zip")) + " >/dev/null"),
              0);
    // This folder holds the archive but no loose scripts, so scenes/play.lua cannot satisfy the
    // slashed name from disk.
    ArchiveRun r = runArchiveGame(packed.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("module 'scenes/play' not found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the script archive holds it as 'scenes.play': archive chunks are named with dots, so "
                         "require 'scenes.play'"),
              std::string::npos)
        << r.err;
}

// The corvid program ends the sound it played: a headless game that plays
// through the audio engine (alone, or beside the simple audio engine) ends
// cleanly and leaves no OpenAL device open at exit, which OpenAL reports
// on stderr.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

#ifndef CORVID_BINARY
#error "CORVID_BINARY must name the built corvid program"
#endif

using corvid::test::fixture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

struct AudioExitRun {
    int status = -1;
    std::string played; // what the game wrote to played.txt
    std::string err;
};

// Writes the audio id of a looped play to played.txt (in the data folder,
// the program's working folder here).
const char* const kPlayAndRecord = "local f = io.open('played.txt', 'w')\n"
                                   "f:write(tostring(ccexp.AudioEngine:play2d('stereo.wav', true, 0.5)))\n"
                                   "f:close()\n";

AudioExitRun runAudioGame(const std::string& mainLua)
{
    TempDir data, res;
    writeFile(res.file("stereo.wav"), readFile(fixture("audio/stereo.wav")));
    writeFile(res.file("main.lua"), mainLua);
    const std::string command = "cd '" + data.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(CORVID_BINARY) +
        "' --headless --frames 20 --fixed-dt 0.016 --data '" + data.path() + "' --res '" + res.path() + "' >'" +
        data.file("out") + "' 2>'" + data.file("err") + "' </dev/null";
    AudioExitRun r;
    r.status = corvid::test::run(command);
    r.played = readFile(data.file("played.txt"));
    r.err = readFile(data.file("err"));
    return r;
}

} // namespace

TEST(AudioAtExit, AGameThatPlayedSoundLeavesNoDeviceOpen)
{
    const struct {
        const char* what;
        const char* main;
    } cases[] = {
        {"the audio engine", ""},
        {"both engines", "cc.SimpleAudioEngine:getInstance():playEffect('stereo.wav', true)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioExitRun r = runAudioGame(std::string(kPlayAndRecord) + c.main);
        ASSERT_EQ(r.status, 0) << r.err;
        // The sound did start (an id, not -1), so a device was opened.
        EXPECT_EQ(r.played, "0");
        EXPECT_EQ(r.err.find("device not closed"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("context"), std::string::npos) << r.err;
    }
}

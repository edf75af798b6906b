// The video player on its stand-in view: clips made by ffmpeg
// (tests/fixtures/ui/video/make_clips.sh) with the durations ffprobe read
// from them, playback states and their events on the director's clock,
// damaged headers, the view's frame, and handlers that drop the player.

#include "ControlStage.h"

#include "2d/actions/ActionInterval.h"
#include "platform/FileUtils.h"
#include "linux/HostView.h"
#include "ui/platform/Mp4Header.h"
#include "ui/platform/VideoPlayer.h"
#include "ui/platform/VideoPlayerView.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using cc::experimental::ui::Mp4Header;
using cc::experimental::ui::VideoPlayer;
using cc::experimental::ui::VideoPlayerView;
using corvid::test::ControlStage;

// The durations ffprobe printed for the committed clips.
std::map<std::string, double> videoProbeDurations()
{
    // Reads pairs of a clip name and its seconds, split by white space, until a pair fails to
    // parse. The map sorts by name, and that is the order in which the duration test plays the
    // clips.
    std::map<std::string, double> out;
    std::istringstream in(corvid::test::readFile(corvid::test::fixture("ui/video/durations.txt")));
    std::string name;
    double seconds;
    while (in >> name >> seconds)
        out[name] = seconds;
    return out;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stage.open());
        // FileUtils is one object for the whole process, so the old paths are saved before the
        // clip folder is added; TearDown puts them back for the tests that follow.
        searchPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->addSearchPath(corvid::test::fixture("ui/video"), true);
    }
    void TearDown() override
    {
        cc::FileUtils::getInstance()->setSearchPaths(searchPaths);
        // Names already resolved through the clip folder stay in the cache after the paths are
        // restored, so the cache is emptied too.
        cc::FileUtils::getInstance()->purgeCachedEntries();
        stage.close();
    }

    // A player in the scene whose events land in `events`.
    VideoPlayer* addPlayer()
    {
        VideoPlayer* player = VideoPlayer::create();
        // The codes as the tests see them: 0 after play or resume, 1 after pause, 2 after stop or
        // after playing an unreadable source, 3 at the end of the clip. The callback holds the
        // fixture's `this`, so the player must not report once the fixture is gone.
        player->addEventListener([this](cc::Ref*, VideoPlayer::EventType e) { events.push_back(int(e)); });
        stage.scene->addChild(player);
        return player;
    }

    ControlStage stage;
    // Codes in order of arrival. Tests clear it before a step whose events they compare as a
    // whole.
    std::vector<int> events;
    std::vector<std::string> searchPaths;
};

TEST_F(VideoPlayerTest, ClipDurationsEqualFfprobeAndCompleteAtTheFirstTickPastTheEnd)
{
    const auto probed = videoProbeDurations();
    // An unread list would leave the loop below with nothing to check and the test would pass, so
    // the count is asserted first.
    ASSERT_EQ(probed.size(), 2u);
    for (const auto& [name, seconds] : probed) {
        SCOPED_TRACE(name);
        events.clear();
        VideoPlayer* player = addPlayer();
        player->setFileName(name);
        VideoPlayerView* view = player->getVideoView();
        EXPECT_NEAR(view->getDuration(), seconds, 1e-6);

        player->play();
        EXPECT_TRUE(events.empty()); // reported on the next tick
        // Tick i has played i / 60 s; the clips end between two ticks.
        const int lastTick = int(std::ceil(seconds * 60));
        // The end must lie more than 0.05 tick from a whole tick, or rounding in the summed clock
        // could decide which tick completes. For example, 1.02 s is 61.2 ticks, so lastTick is 62:
        // after 61 frames the clip still plays, and the 62nd completes it.
        ASSERT_GT(std::fabs(seconds * 60 - std::round(seconds * 60)), 0.05);
        for (int i = 1; i < lastTick; ++i)
            stage.frame();
        EXPECT_EQ(events, (std::vector<int> { 0 }));
        EXPECT_TRUE(player->isPlaying());
        stage.frame();
        EXPECT_EQ(events, (std::vector<int> { 0, 3 }));
        EXPECT_FALSE(player->isPlaying());
        // Then stopped, silently.
        for (int i = 0; i < 10; ++i)
            stage.frame();
        EXPECT_EQ(events, (std::vector<int> { 0, 3 }));
        EXPECT_EQ(view->getPlaybackState(), VideoPlayerView::PlaybackState::STOPPED);
        // Playing again starts from the beginning.
        player->play();
        stage.frame();
        EXPECT_EQ(events.back(), 0);
        // One tick on the clock shows that it went back to 0; going on from the old position would
        // read past the end.
        EXPECT_NEAR(view->getCurrentTime(), 1.0 / 60, 1e-6);
        player->removeFromParent();
    }
}

TEST_F(VideoPlayerTest, CommandsFollowThePlaybackStates)
{
    VideoPlayer* player = addPlayer();
    // Nothing before a source.
    player->play();
    player->stop();
    stage.frame();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(player->getVideoView()->hasMovie());

    const std::string url = "http://127.0.0.1:9/stream.mp4";
    player->setURL(url);
    EXPECT_EQ(player->getFileName(), url); // one field for both
    // A stream's length is not known, which the view reports as a negative duration.
    EXPECT_LT(player->getVideoView()->getDuration(), 0.0);

    // (command, events after the next tick, playing after it)
    struct Step {
        const char* command;
        // Empty when the command must have no effect in the state it meets.
        std::vector<int> events;
        bool playing;
    };
    // The rows form one sequence: each starts in the state the row before it left, so they can't
    // be reordered freely. The last one leaves the stream playing, which the check after the loop
    // needs.
    const Step steps[] = {
        {"resume", {}, false},      // resume only after a pause
        {"play", {0}, true},
        {"play", {}, true},         // already playing
        {"pause", {1}, false},
        {"resume", {0}, true},
        {"stop", {2}, false},       // stopped, never completed
        {"stop", {}, false},
        {"resume", {}, false},      // not after a stop
        {"pause", {}, false},
        {"play", {0}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        events.clear();
        const std::string command = step.command;
        if (command == "play")
            player->play();
        else if (command == "pause")
            player->pause();
        else if (command == "resume")
            player->resume();
        else
            player->stop();
        // Commands queue their events and the next tick delivers them, so a frame has to pass
        // before the comparison.
        stage.frame();
        EXPECT_EQ(events, step.events);
        EXPECT_EQ(player->isPlaying(), step.playing);
    }
    // A stream never completes.
    events.clear();
    for (int i = 0; i < 120; ++i)
        stage.frame();
    EXPECT_TRUE(events.empty());
    // 121 ticks are the one after the last "play" step plus the 120 above. Ticks played before the
    // "stop" step don't count, because stopping sets the clock back.
    EXPECT_NEAR(player->getVideoView()->getCurrentTime(), 121.0 / 60, 1e-4);
}

TEST_F(VideoPlayerTest, SeekIsClampedToTheClip)
{
    VideoPlayer* player = addPlayer();
    player->seekTo(3); // no source: nothing
    player->setFileName("clip.mov");
    VideoPlayerView* view = player->getVideoView();
    // 0.25 is exact as a float and as a double, so the position can be compared without a
    // tolerance.
    player->seekTo(0.25f);
    EXPECT_DOUBLE_EQ(view->getCurrentTime(), 0.25);
    player->seekTo(100);
    EXPECT_DOUBLE_EQ(view->getCurrentTime(), view->getDuration());
    player->seekTo(-2);
    EXPECT_DOUBLE_EQ(view->getCurrentTime(), 0.0);
    // NaN fails every ordered comparison, so a clamp made of plain comparisons could let it
    // through; the position must still read 0.
    player->seekTo(std::nanf(""));
    EXPECT_DOUBLE_EQ(view->getCurrentTime(), 0.0);
}

TEST_F(VideoPlayerTest, UnreadableSourcesLogAndStop)
{
    const std::string clip = corvid::test::readFile(corvid::test::fixture("ui/video/clip.mp4"));
    ASSERT_GT(clip.size(), 100u);
    // A box starts with a 4-byte size followed by its 4-letter type, so its first byte lies 4
    // before the name found.
    const size_t moov = clip.find("moov") - 4;
    const size_t mvhd = clip.find("mvhd") - 4;
    ASSERT_LT(moov, mvhd);
    // Overwrites bytes without changing the length, so the other boxes keep their offsets and
    // sizes and just the patched field is wrong.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string out = clip;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    // Offsets within 'mvhd', version 0: 8 bytes of header, 4 of version and flags and two 4-byte
    // times put the time scale at 20 and the duration at 24. A duration with all bits set means
    // unknown. A box size of 3 can't hold the 8-byte header, and the cut file ends 40 bytes into
    // 'moov'.
    corvid::test::TempDir dir;
    // (name, bytes, reason in the log)
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"cut.mp4", clip.substr(0, moov + 40), "overruns"},
        {"no_moov.mp4", clip.substr(0, moov), "no 'moov'"},
        {"scale0.mp4", patched(mvhd + 20, std::string(4, '\0')), "time scale"},
        {"tiny_box.mp4", patched(0, std::string("\0\0\0\3", 4)), "smaller than its header"},
        {"unknown.mp4", patched(mvhd + 24, std::string(4, '\xff')), "unknown"},
    };
    for (const auto& [name, bytes, reason] : cases) {
        SCOPED_TRACE(name);
        corvid::test::writeFile(dir.file(name), bytes);
        events.clear();
        // Must exist before setFileName, which is where the message is logged, not at play.
        corvid::test::LogCapture log;
        VideoPlayer* player = addPlayer();
        player->setFileName(dir.file(name));
        EXPECT_TRUE(log.contains("VideoPlayer: cannot read the video")) << name;
        EXPECT_TRUE(log.contains(reason));
        player->play();
        stage.frame();
        // Playing a source that could not be read reports a stop and never a start.
        EXPECT_EQ(events, (std::vector<int> { 2 }));
        EXPECT_FALSE(player->isPlaying());
        player->removeFromParent();
    }
    // A name the search paths do not find.
    events.clear();
    corvid::test::LogCapture log;
    VideoPlayer* player = addPlayer();
    player->setFileName("missing.mp4");
    EXPECT_TRUE(log.contains("VideoPlayer: cannot read the video \"missing.mp4\""));
    player->play();
    stage.frame();
    EXPECT_EQ(events, (std::vector<int> { 2 }));
}

TEST(VideoMp4Header, VersionsAndBoxSizes)
{
    // Example: be(2500, 4) gives 00 00 09 C4. Widths over 8 are needed for the run of zero time
    // fields in the version 1 header; shifting a 64-bit value by 64 or more would be undefined.
    auto be = [](uint64_t v, int bytes) {
        std::string out;
        // Big-endian; bytes above the eighth are zero.
        for (int i = bytes - 1; i >= 0; --i)
            out += char(i >= 8 ? 0 : (v >> (8 * i)) & 0xff);
        return out;
    };
    // The size counts the 8 header bytes as well: box("free", "xx") states 10.
    auto box = [&](const std::string& type, const std::string& body) { return be(8 + body.size(), 4) + type + body; };
    // 2500 units at 1000 per second make 2.5 s. The whole box is 28 bytes: 8 of header and 20 of
    // body.
    const std::string mvhd0 = box("mvhd", std::string(4, '\0') + be(0, 8) + be(1000, 4) + be(2500, 4));
    // Version 1 widens both times and the duration to 8 bytes. The duration is 2^32, whose low 32
    // bits are all zero, so a reader that took just half of it would get 0.
    const std::string mvhd1 =
        box("mvhd", std::string("\1\0\0\0", 4) + be(0, 16) + be(600, 4) + be(0x1'0000'0000ull, 8));
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        double seconds;
    };
    // A stated size of 1 means that the real one follows the type in 8 bytes, making a 16-byte
    // header: 16 + 28 = 44 is valid, 12 is too small. A stated size of 0 runs to the end of the
    // file. The cut movie header states 28 bytes where its parent holds 20.
    const Case cases[] = {
        {"version 0 after a free box", box("free", "xx") + box("moov", box("trak", "") + mvhd0), true, 2.5},
        {"version 1, 64-bit duration", box("moov", mvhd1), true, 4294967296.0 / 600},
        {"64-bit box size", be(1, 4) + "moov" + be(16 + mvhd0.size(), 8) + mvhd0, true, 2.5},
        {"box to the end of the file", box("wide", "") + be(0, 4) + "moov" + mvhd0, true, 2.5},
        {"cut movie header", box("moov", mvhd0.substr(0, 20)), false, 0},
        {"movie header version 2", box("moov", box("mvhd", std::string("\2", 1) + std::string(40, '\0'))), false, 0},
        {"64-bit size below its header", be(1, 4) + "moov" + be(12, 8) + mvhd0, false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double seconds = -1;
        std::string error;
        EXPECT_EQ(Mp4Header::readDuration(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &seconds,
                                          &error),
                  c.ok)
            << error;
        if (c.ok)
            EXPECT_DOUBLE_EQ(seconds, c.seconds);
        else
            EXPECT_FALSE(error.empty());
    }
}

TEST_F(VideoPlayerTest, ViewFrameFollowsTheWidgetOnScreen)
{
    // Content scale 2, scale factors 1, window size = frame size.
    stage.view->getHostView()->setContentScaleFactor(2.0f);
    VideoPlayer* player = addPlayer();
    player->setAnchorPoint(cc::Vec2::ZERO);
    player->setContentSize(cc::Size(320, 180));
    player->setPosition(cc::Vec2(100, 200));
    stage.frame();
    const float frameHeight = stage.view->getFrameSize().height;
    ASSERT_EQ(stage.view->getScaleX(), 1.0f);
    ASSERT_EQ(stage.view->getContentScaleFactor(), 2.0f);
    auto frame = player->getVideoView()->getFrame();
    EXPECT_EQ(frame.left, 50);
    // The scene measures up from the bottom and the view down from the top. The widget's top edge
    // is at 200 + 180 = 380, so in a frame 256 high the result is -62: a view partly off the
    // screen is not clamped.
    EXPECT_EQ(frame.top, int((frameHeight - 380) / 2));
    EXPECT_EQ(frame.width, 160);
    EXPECT_EQ(frame.height, 90);

    // A parent's move and scale reach the view on the next drawn frame.
    cc::Node* parent = cc::Node::create();
    stage.scene->addChild(parent);
    // The scene's reference goes with the removal; this one keeps the player alive until the new
    // parent holds it.
    player->retain();
    player->removeFromParent();
    parent->addChild(player);
    player->release();
    parent->setPosition(cc::Vec2(20, -40));
    parent->setScale(0.5f);
    stage.frame();
    frame = player->getVideoView()->getFrame();
    // Bottom-left (70, 60), top-right (230, 150) in a 512 x 256 frame.
    EXPECT_EQ(frame.left, 35);
    // The parent halves the player's (100, 200) and adds (20, -40), giving (70, 60); the size
    // halves to 160 x 90. The content scale halves it all again, so the top is (256 - 150) / 2 =
    // 53.
    EXPECT_EQ(frame.top, int((frameHeight - 150) / 2));
    EXPECT_EQ(frame.width, 80);
    EXPECT_EQ(frame.height, 45);
    // The movie takes the frame when it plays.
    player->setURL("http://127.0.0.1:9/a.mp4");
    EXPECT_EQ(player->getVideoView()->getMovieFrame().width, 0);
    player->play();
    EXPECT_EQ(player->getVideoView()->getMovieFrame().width, 80);
    stage.view->getHostView()->setContentScaleFactor(1.0f);
}

TEST_F(VideoPlayerTest, SettingsAndClone)
{
    VideoPlayer* player = addPlayer();
    VideoPlayerView* view = player->getVideoView();
    // Settings without a movie: the keep-ratio flag is kept, full screen is not.
    player->setKeepAspectRatioEnabled(true);
    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isKeepAspectRatioEnabled());
    EXPECT_FALSE(player->isFullScreenEnabled());
    player->setVisible(false);
    EXPECT_FALSE(player->isVisible());
    // With no movie there is nothing to hide, so just the widget's own visibility has changed.
    EXPECT_FALSE(view->isMovieHidden());

    player->setFileName("clip.mp4");
    // The keep-ratio flag set before there was a movie is applied when the source creates one.
    EXPECT_EQ(view->getScalingMode(), VideoPlayerView::SCALING_ASPECT_FIT);
    player->setKeepAspectRatioEnabled(false);
    EXPECT_EQ(view->getScalingMode(), VideoPlayerView::SCALING_FILL);
    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isFullScreenEnabled());
    player->setVisible(false);
    EXPECT_TRUE(view->isMovieHidden());
    player->setVisible(true);
    EXPECT_FALSE(view->isMovieHidden());

    player->setKeepAspectRatioEnabled(true);
    player->play();
    stage.frame();
    auto* clone = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getFileName(), "clip.mp4");
    // The playing flag is copied, but the clone's view has no movie, so nothing runs behind it.
    EXPECT_TRUE(clone->isPlaying());
    EXPECT_TRUE(clone->isKeepAspectRatioEnabled());
    EXPECT_NE(clone->getVideoView(), view);
    EXPECT_FALSE(clone->getVideoView()->hasMovie());
    // The clone reports to the model's callback.
    events.clear();
    // Called directly because the clone has no movie to raise the event. It must reach the
    // listener and also clear the clone's own playing flag.
    clone->onPlayEvent(1);
    EXPECT_EQ(events, (std::vector<int> { 1 }));
    EXPECT_FALSE(clone->isPlaying());
}

TEST_F(VideoPlayerTest, LeavingTheScenePausesTheMovieAndEnteringResumesNodeAndMovie)
{
    // Built by hand instead of with addPlayer, which would put the player in the scene before the
    // action is run.
    VideoPlayer* player = VideoPlayer::create();
    player->addEventListener([this](cc::Ref*, VideoPlayer::EventType e) { events.push_back(int(e)); });
    // An action run before the player enters the scene starts when it enters.
    player->runAction(cc::MoveBy::create(1.0f, cc::Vec2(60, 0)));
    stage.scene->addChild(player);
    player->setURL("http://127.0.0.1:9/a.mp4");
    player->play();
    stage.frame();
    stage.frame();
    EXPECT_GT(player->getPositionX(), 0.5f);
    player->retain();
    // Without cleanup the node keeps its action, paused while it is outside; with cleanup the
    // action would be stopped and the position could not move on later.
    player->removeFromParentAndCleanup(false);
    stage.frame();
    // The pause raised by leaving is delivered on the next tick although the player is no longer
    // in the scene.
    EXPECT_EQ(events, (std::vector<int> { 0, 1 }));
    const float x = player->getPositionX();
    stage.scene->addChild(player);
    player->release();
    stage.frame();
    stage.frame();
    EXPECT_EQ(events, (std::vector<int> { 0, 1, 0 }));
    EXPECT_GT(player->getPositionX(), x);
}

// A player that records its destruction.
class VideoKeepAlivePlayer : public VideoPlayer {
public:
    explicit VideoKeepAlivePlayer(bool* destroyed) : _destroyed(destroyed) {}
    // Writes through a pointer the player doesn't own, so the flag must outlive the player.
    ~VideoKeepAlivePlayer() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

TEST_F(VideoPlayerTest, HandlersMayDropThePlayer)
{
    // (event whose handler drops the player, commands before the tick)
    for (int dropOn : {0, 3}) {
        SCOPED_TRACE(dropOn);
        bool destroyed = false;
        // Made with new, so it starts with one reference of its own and init has to be called by
        // hand.
        auto* player = new VideoKeepAlivePlayer(&destroyed);
        ASSERT_TRUE(player->init());
        stage.scene->addChild(player);
        player->release(); // the scene holds it alone
        player->setFileName("clip.mp4");
        std::vector<int> seen;
        // Copies the flag while the handler is still running, to show that the player dies after
        // the handler returns and not underneath it.
        bool destroyedInHandler = false;
        // 64 characters exceed the usual in-object string buffer, so the copy's text is on the
        // heap. Reading its size after the callback has been replaced checks that the running
        // callback's captures are still alive.
        const std::string tail(64, 'x'); // lives in the callback's heap copy
        player->addEventListener([&, tail](cc::Ref* sender, VideoPlayer::EventType e) {
            seen.push_back(int(e));
            if (int(e) != dropOn)
                return;
            auto* self = static_cast<VideoPlayer*>(sender);
            // Replacing the running callback and removing the player.
            self->addEventListener(nullptr);
            self->removeFromParent();
            destroyedInHandler = destroyed;
            seen.push_back(int(tail.size()));
        });
        player->play();
        player->pause(); // a second event queued behind the first
        player->play();
        // Dropping on 0 ends on an early tick; dropping on 3 has to wait for the clip's end, which
        // must come within these 40 ticks.
        for (int i = 0; i < 40 && !destroyed; ++i)
            stage.frame();
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(destroyedInHandler);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.back(), 64);
        // The handler pushes the event and then the 64, so these two must come last. With a drop
        // on 0, the events queued behind it must not arrive.
        EXPECT_EQ(seen[seen.size() - 2], dropOn);
        // Nothing more after the drop.
        stage.frame();
        EXPECT_EQ(seen.back(), 64);
    }
}

} // namespace

// Track state: the order of start, end, complete and user events, queued
// entries, crossfades, track index checks and listeners that change the
// state while it reports.

#include "spine/SpineTestSupport.h"

#include "spine/runtime/Animation.h"
#include "spine/runtime/AnimationState.h"

#include <gtest/gtest.h>

#include <functional>

using namespace spine;
using namespace corvid::test;

namespace {

// Records every event as text; an optional hook runs after recording.
struct StateRecorder {
    // One text line per event in arrival order, so a test can compare the whole sequence with a
    // literal list.
    std::vector<std::string> lines;
    // Lets a test call back into the state from inside an event, which is how changes made during
    // reporting are exercised.
    std::function<void(AnimationState*, int, EventType)> hook;
    int disposed = 0;
};
// The two callbacks below are free functions without a context argument, so they reach the running
// test's recorder through this pointer. SetUp sets it, and it must stay set for as long as a state
// can call them.
StateRecorder* gStateRecorder = nullptr;

// Builds "<type> <track> <animation>", adds the loop count for complete events, and adds name,
// int, float and string when an event object is given. Example: "event 0 walk step 1 0.50 left".
void stateRecord(AnimationState* state, TrackEntry* entry, int track, EventType type, const Event* event, int loops)
{
    // Indexed by the numeric value of EventType, so the order here must match that enum.
    static const char* const names[] = {"start", "end", "complete", "event"};
    std::string line = std::string(names[int(type)]) + " " + std::to_string(track) + " " + entry->animation->name;
    if (type == EventType::Complete)
        line += " " + std::to_string(loops);
    if (event) {
        // to_string gives six decimals and the cut keeps four characters: 0.5 becomes "0.500000",
        // then "0.50". A null string prints as "(none)".
        line += " " + event->data.name + " " + std::to_string(event->intValue) + " " +
                std::to_string(event->floatValue).substr(0, 4) + " " +
                (event->getStringValue() ? event->getStringValue() : "(none)");
    }
    // Stored before the hook runs, so events the hook causes are listed after the one that
    // triggered it. The entry is not read again after this point, because the hook may clear its
    // track.
    gStateRecorder->lines.push_back(line);
    if (gStateRecorder->hook)
        gStateRecorder->hook(state, track, type);
}

// Counts the disposal, then passes the entry on to be released; counting alone would leak it.
void stateCountDisposal(TrackEntry* entry)
{
    ++gStateRecorder->disposed;
    disposeTrackEntry(entry);
}

// Fixture that wires a fresh state to the recorder and the counting disposer. Members are
// destroyed in reverse order, so the hero data outlives everything built from it.
class AnimationStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hero.data);
        gStateRecorder = &recorder;
        stateData = std::make_unique<AnimationStateData>(*hero.data);
        state = std::make_unique<AnimationState>(*stateData);
        state->listener = stateRecord;
        state->disposer = stateCountDisposal;
        skeleton = std::make_unique<Skeleton>(*hero.data);
        walk = hero.data->findAnimation("walk");
        jump = hero.data->findAnimation("jump");
    }
    void TearDown() override
    {
        // The state goes first, while the recorder pointer is still set, since both callbacks
        // dereference it.
        state.reset();
        gStateRecorder = nullptr;
    }
    // One frame: advance time, then pose the skeleton. The expected lists depend on this pairing;
    // a one-shot that completes in one step leaves its track only in the next.
    void step(float delta)
    {
        state->update(delta);
        state->apply(*skeleton);
    }

    SpineHero hero;
    StateRecorder recorder;
    std::unique_ptr<AnimationStateData> stateData;
    std::unique_ptr<AnimationState> state;
    std::unique_ptr<Skeleton> skeleton;
    const Animation* walk = nullptr;
    const Animation* jump = nullptr;
};

TEST_F(AnimationStateTest, EventsArriveInTheOrderTheyHappen)
{
    state->setAnimation(0, walk, true);
    step(0.3f);  // step at 0.25
    step(0.5f);  // step at 0.75 (its own values)
    step(0.4f);  // 1.2: a loop completes
    step(0.1f);  // 1.3: step at 0.25 again
    state->setAnimation(0, jump, false);
    step(0.5f);  // shout at 0.5, the one-shot completes
    step(0.1f);  // finished: leaves the track
    EXPECT_EQ(nullptr, state->getCurrent(0));
    const std::vector<std::string> expected = {
        "start 0 walk",
        "event 0 walk step 1 0.50 left",
        "event 0 walk step 2 0.50 right",
        "complete 0 walk 1",
        "event 0 walk step 1 0.50 left",
        "end 0 walk",
        "start 0 jump",
        "event 0 jump shout 0 0.00 (none)",
        "complete 0 jump 1",
        "end 0 jump",
    };
    EXPECT_EQ(expected, recorder.lines);
    // Walk was disposed when jump replaced it, jump when it left the track.
    EXPECT_EQ(2, recorder.disposed);
}

TEST_F(AnimationStateTest, QueuedEntryFollowsAfterItsDelayAndLoopsCount)
{
    state->setAnimation(0, jump, false);
    TrackEntry* queued = state->addAnimation(0, walk, true, 0);
    ASSERT_TRUE(queued);
    // A delay of 0 is turned into the length of the entry before it: jump lasts 0.5 s and no mix
    // is set.
    EXPECT_FLOAT_EQ(0.5f, queued->delay);
    for (int i = 0; i < 4; ++i)
        step(0.2f);
    EXPECT_EQ(queued, state->getCurrent(0));
    // The expected 0.1 is 0.6 - 0.5, counted from jump's time after the third step, not the 0.3
    // that the full 0.8 s would suggest.
    EXPECT_NEAR(0.1f, queued->time, 1e-6);
    // Three more loops of walk.
    for (int i = 0; i < 15; ++i)
        step(0.2f);
    // Fifteen steps add 3.0 s, so walk stands at 3.1: three loops are complete, and the fourth has
    // not reached its event at 0.25.
    const std::vector<std::string> expected = {
        "start 0 jump",  "event 0 jump shout 0 0.00 (none)", "complete 0 jump 1", "end 0 jump", "start 0 walk",
        "event 0 walk step 1 0.50 left", "event 0 walk step 2 0.50 right", "complete 0 walk 1",
        "event 0 walk step 1 0.50 left", "event 0 walk step 2 0.50 right", "complete 0 walk 2",
        "event 0 walk step 1 0.50 left", "event 0 walk step 2 0.50 right", "complete 0 walk 3",
    };
    EXPECT_EQ(expected, recorder.lines);

    // Queued on an empty track, an entry starts at once.
    recorder.lines.clear();
    ASSERT_TRUE(state->addAnimation(2, jump, false, 0));
    EXPECT_EQ(std::vector<std::string>{"start 2 jump"}, recorder.lines);
}

TEST_F(AnimationStateTest, CrossfadeBlendsFromThePreviousAnimation)
{
    ASSERT_TRUE(stateData->setMixByName("walk", "jump", 0.2f));
    EXPECT_FLOAT_EQ(0.2f, stateData->getMix(walk, jump));
    // A mix belongs to one direction only; jump to walk keeps the default of 0.
    EXPECT_FLOAT_EQ(0.0f, stateData->getMix(jump, walk));
    {
        LogCapture log;
        EXPECT_FALSE(stateData->setMixByName("walk", "fly", 1));
        EXPECT_TRUE(log.contains("Spine: Animation not found: fly"));
    }

    state->setAnimation(0, walk, true);
    step(0.5f);
    TrackEntry* entry = state->setAnimation(0, jump, false);
    ASSERT_TRUE(entry);
    EXPECT_FLOAT_EQ(0.2f, entry->mixDuration);
    // Walk has been replaced but is still needed as the source of the blend, so it is not disposed
    // yet.
    EXPECT_EQ(0, recorder.disposed);

    Bone* arm = skeleton->findBone("arm");
    Bone* hip = skeleton->findBone("hip");
    step(0.1f);
    // Half way: arm (keyed by jump only) moves half way from 90 to 90 + 12;
    // walk still drives the hip at its own time (0.6).
    EXPECT_NEAR(96.0f, arm->rotation, 1e-3);
    // A second skeleton posed by walk alone at 0.5 + 0.1 gives the hip value to compare with.
    Skeleton reference(*hero.data);
    walk->apply(reference, -1, 0.6f, true, nullptr);
    EXPECT_NEAR(reference.findBone("hip")->rotation, hip->rotation, 1e-3);

    step(0.1f);
    // Mixed in: jump alone, the walk entry disposed.
    EXPECT_NEAR(114.0f, arm->rotation, 1e-3);
    EXPECT_EQ(1, recorder.disposed);
}

TEST_F(AnimationStateTest, TrackIndicesAreChecked)
{
    LogCapture log;
    for (int track : {-1, AnimationState::kMaxTracks, 1 << 30}) {
        EXPECT_EQ(nullptr, state->setAnimation(track, walk, true)) << track;
        EXPECT_EQ(nullptr, state->addAnimation(track, walk, true, 0)) << track;
        state->clearTrack(track);
        EXPECT_EQ(nullptr, state->getCurrent(track));
    }
    EXPECT_TRUE(log.contains("Spine: Track index out of range: -1"));
    // Rejected indices must not grow the track list, not even one as large as 1 << 30.
    EXPECT_EQ(0, state->getTrackCount());
    EXPECT_TRUE(recorder.lines.empty());

    ASSERT_TRUE(state->setAnimation(AnimationState::kMaxTracks - 1, walk, true));
    ASSERT_TRUE(state->setAnimation(1, jump, true));
    state->clearTrack(1);
    EXPECT_EQ(nullptr, state->getCurrent(1));
    EXPECT_NE(nullptr, state->getCurrent(AnimationState::kMaxTracks - 1));
    state->clearTracks();
    EXPECT_EQ(nullptr, state->getCurrent(AnimationState::kMaxTracks - 1));
    EXPECT_EQ(2, recorder.disposed);
}

TEST_F(AnimationStateTest, ListenersMayChangeTracksWhileTheStateReports)
{
    // Each start of jump replaces it with walk; each walk completion clears
    // every track and queues two entries.
    recorder.hook = [this](AnimationState* s, int track, EventType type) {
        // The walk started here reports its own start, but the animation test then fails, so the
        // recursion ends after one level.
        if (type == EventType::Start && s->getCurrent(track) && s->getCurrent(track)->animation == jump)
            s->setAnimation(track, walk, false);
        else if (type == EventType::Complete) {
            // Clearing first leaves the track empty, so walk starts at once and only jump waits in
            // the queue.
            s->clearTracks();
            s->addAnimation(track, walk, false, 0);
            s->addAnimation(track, jump, false, 0.1f);
        }
    };
    state->setAnimation(0, jump, false);
    // The hook ran inside setAnimation, so walk is already current when the call returns.
    EXPECT_EQ(walk, state->getCurrent(0)->animation);
    for (int i = 0; i < 12; ++i)
        step(0.25f);
    // Guards the iterator range below. Only the first eight lines are compared, as the hook keeps
    // the cycle going.
    ASSERT_GE(recorder.lines.size(), 8u);
    const std::vector<std::string> head(recorder.lines.begin(), recorder.lines.begin() + 8);
    const std::vector<std::string> expected = {
        "start 0 jump", "end 0 jump",  "start 0 walk", "event 0 walk step 1 0.50 left",
        "event 0 walk step 2 0.50 right", "complete 0 walk 1", "end 0 walk", "start 0 walk",
    };
    EXPECT_EQ(expected, head);
    // An end heard from clearTracks may start the track again; that stays.
    bool restarted = false;
    // The flag allows one restart only. It is captured by reference, so the state is destroyed
    // below while the flag still exists.
    recorder.hook = [&](AnimationState* s, int track, EventType type) {
        if (type == EventType::End && !restarted) {
            restarted = true;
            s->setAnimation(track, jump, true);
        }
    };
    state->clearTracks();
    ASSERT_TRUE(state->getCurrent(0));
    EXPECT_EQ(jump, state->getCurrent(0)->animation);
    state.reset();
    // Every entry made was disposed exactly once (the sanitizers check the rest).
    int starts = 0;
    for (const std::string& line : recorder.lines)
        starts += line.rfind("start", 0) == 0;
    // At least, not equal: an entry cleared while still queued is disposed without ever reporting
    // a start.
    EXPECT_GE(recorder.disposed, starts);
}

} // namespace

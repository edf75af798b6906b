// Poses and events of three-bone armatures against an independent
// transcription (tests/studio/arm_pose_reference.py, numpy): every bone's
// tween data and world transform after every frame, and the frame and
// movement events each frame delivers, over blends, easings (custom and
// elastic parameters included), skews across the half turn, whole turns,
// colour, untweened and hidden keyframes, delays, speed scales, jumps and a
// movement list.

#include "studio/ArmTestSupport.h"

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

using namespace corvid::test;

namespace {

// A row's position in the table is the bone's number: samples and events refer to bones by that
// index, so rows can't be reordered alone.
struct ArmPoseBone {
    const char* name;
    const char* parent;
    float x, y;
    int zOrder;
    float skewX, skewY, scaleX, scaleY;
};
struct ArmPoseMovement {
    const char* name;
    int duration;
    float scale;
    int durationTo, durationTween;
    bool loop;
    int tweenEasing;
};
// Joins a movement to a bone by name. A bone without a row here gets no keyframes in that
// movement.
struct ArmPoseMovementBone {
    const char* movement;
    const char* bone;
    float delay, scale;
};
// One keyframe, matched by movement and bone name. Rows are added in table order, and paramCount
// may not exceed the 8 slots of params, because build copies that many floats out of it.
struct ArmPoseFrame {
    const char* movement;
    const char* bone;
    int frameIndex, tweenEasing, paramCount;
    float params[8];
    bool tweened;
    int displayIndex;
    float x, y, skewX, skewY, scaleX, scaleY, tweenRotation;
    bool useColor;
    int a, r, g, b;
    const char* event;
};
struct ArmPoseScenario {
    const char* description;
    float dataVersion;
    int frames;
};
// The kind decides which fields count: "play" takes text, a and b, "speed" only c, "goto" only a,
// and "names" a comma-separated text with a and b.
struct ArmPoseAction {
    int scenario, step;
    const char* kind;
    const char* text;
    int a, b;
    float c;
};
// Expected state of one bone after one step. The tween values are x, y, skew x, skew y, scale x,
// scale y; the colour is a, r, g, b; world holds matrix entries 0, 1, 4, 5, 12 and 13, the two
// axes and then the translation.
struct ArmPoseSample {
    int scenario, step, bone;
    float tween[6];
    int colour[4];
    float world[6];
};
// For kind 0, a frame event, origin and current are the two frame indices. For a movement event,
// origin holds the event type as a number, and bone and current are not read.
struct ArmPoseEvent {
    int scenario, step, kind, bone;
    const char* name;
    int origin, current;
};

struct ArmTeamScenario {
    const char* file;
    const char* description;
    int frames;
};

#include "ArmPoseReference.inc"
#include "ArmTeamReference.inc"

constexpr int kArmPoseBoneCount = int(sizeof(kArmPoseBones) / sizeof(kArmPoseBones[0]));

// Turns the flat tables into armature and animation data by nested name matching: movements, then
// their bones, then each bone's keyframes.
class ArmPoseTest : public ArmTest {
protected:
    // Registers the armature of the tables under `name`.
    void build(const std::string& name, float dataVersion)
    {
        ccs::ArmatureData* armature = ccs::ArmatureData::create();
        armature->name = name;
        armature->dataVersion = dataVersion;
        for (const ArmPoseBone& b : kArmPoseBones) {
            ccs::BoneData* data = bone(armature, b.name, b.parent, b.x, b.y);
            data->zOrder = b.zOrder;
            data->skewX = b.skewX;
            data->skewY = b.skewY;
            data->scaleX = b.scaleX;
            data->scaleY = b.scaleY;
        }
        ccs::AnimationData* animation = ccs::AnimationData::create();
        animation->name = name;
        for (const ArmPoseMovement& m : kArmPoseMovements) {
            ccs::MovementData* movement = ccs::MovementData::create();
            movement->name = m.name;
            movement->duration = m.duration;
            movement->scale = m.scale;
            movement->durationTo = m.durationTo;
            movement->durationTween = m.durationTween;
            movement->loop = m.loop;
            movement->tweenEasing = m.tweenEasing;
            for (const ArmPoseMovementBone& mb : kArmPoseMovementBones) {
                // The names come from separate tables, so their characters are compared, not their
                // pointers.
                if (std::strcmp(mb.movement, m.name) != 0)
                    continue;
                ccs::MovementBoneData* keys = ccs::MovementBoneData::create();
                keys->name = mb.bone;
                keys->delay = mb.delay;
                keys->scale = mb.scale;
                for (const ArmPoseFrame& f : kArmPoseFrames) {
                    if (std::strcmp(f.movement, m.name) != 0 || std::strcmp(f.bone, mb.bone) != 0)
                        continue;
                    ccs::FrameData* frame = ccs::FrameData::create();
                    frame->frameIndex = f.frameIndex;
                    frame->tweenEasing = f.tweenEasing;
                    frame->easingParamCount = f.paramCount;
                    // The table row is constant, so the frame gets its own heap array of exactly
                    // paramCount floats. Without parameters the pointer stays as create left it.
                    if (f.paramCount > 0) {
                        frame->easingParams = new float[size_t(f.paramCount)];
                        std::memcpy(frame->easingParams, f.params, sizeof(float) * size_t(f.paramCount));
                    }
                    frame->tweened = f.tweened;
                    frame->displayIndex = f.displayIndex;
                    frame->x = f.x;
                    frame->y = f.y;
                    frame->skewX = f.skewX;
                    frame->skewY = f.skewY;
                    frame->scaleX = f.scaleX;
                    frame->scaleY = f.scaleY;
                    frame->tweenRotation = f.tweenRotation;
                    frame->useColor = f.useColor;
                    frame->a = f.a;
                    frame->r = f.r;
                    frame->g = f.g;
                    frame->b = f.b;
                    frame->event = f.event;
                    keys->addFrameData(frame);
                }
                movement->addMovementBoneData(keys);
            }
            animation->addMovement(movement);
        }
        // Both records go in under the one name that the test then hands to Armature::create.
        manager()->addArmatureData(name, armature);
        manager()->addAnimationData(name, animation);
    }
};

// Within float rounding of the transcription's, relative to the size.
::testing::AssertionResult armClose(float actual, float expected)
{
    // The fixed part covers values near zero and the relative part large ones: 0 allows 0.0002,
    // 100 allows 0.0022. A NaN fails, since its comparison is false.
    const float tolerance = 2e-4f + 2e-5f * std::fabs(expected);
    if (std::fabs(actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " against " << expected;
}

// Takes the array by reference, so passing a plain pointer fails to compile instead of giving a
// wrong count.
template <class T, size_t N>
constexpr size_t armCount(const T (&)[N])
{
    return N;
}

// A table of expected values and events for a set of scenarios.
struct ArmPoseTables {
    // The tables are only pointed to, so the arrays behind these pointers must outlive the struct.
    // The index into bones is the bone number used in samples and events.
    const ArmPoseAction* actions;
    size_t actionCount;
    const ArmPoseSample* samples;
    size_t sampleCount;
    const ArmPoseEvent* events;
    size_t eventCount;
    const char* const* bones;
    int boneCount;
};

// Plays scenario s on the armature, frame by frame, comparing every bone
// after every frame (from samples[sampleAt] on) and the events heard.
void armPlayScenario(const ArmPoseTables& t, int s, int frames, ccs::Armature* armature, size_t& sampleAt)
{
    ccs::ArmatureAnimation* animation = armature->getAnimation();

    // Events heard: (step, bone) -> the bone's frame events in order; step
    // -> movement events in order. Bones of one update raise their events
    // in the armature's bone order, which has no meaning.
    int step = 0;
    std::map<std::pair<int, int>, std::vector<std::string>> frameEvents;
    std::map<int, std::vector<std::string>> movementEvents;
    // Per step, the kinds heard in order (0 frame, 1 movement event).
    std::map<int, std::vector<int>> kinds;
    // Gives -1 for a bone outside the table, so its event is still recorded and takes part in the
    // comparison.
    auto boneIndex = [&t](ccs::Bone* b) {
        for (int i = 0; i < t.boneCount; ++i)
            if (b->getName() == t.bones[i])
                return i;
        return -1;
    };
    // Events are kept as text, so an event "hit" with origin 3 and current 4 becomes "hit 3 4".
    // The expected side below must build its strings in the same form.
    animation->setFrameEventCallFunc([&](ccs::Bone* b, const std::string& event, int origin, int current) {
        kinds[step].push_back(0);
        frameEvents[{step, boneIndex(b)}].push_back(event + " " + std::to_string(origin) + " " +
                                                    std::to_string(current));
    });
    animation->setMovementEventCallFunc([&](ccs::Armature* a, ccs::MovementEventType type, const std::string& id) {
        EXPECT_EQ(a, armature);
        kinds[step].push_back(1);
        movementEvents[step].push_back(id + " " + std::to_string(int(type)));
    });

    std::vector<ccs::Bone*> bones;
    for (int b = 0; b < t.boneCount; ++b) {
        bones.push_back(armature->getBone(t.bones[b]));
        ASSERT_TRUE(bones.back()) << t.bones[b];
    }

    // Step 0 checks the pose before any update, so 10 frames give 11 checks. The loop must run on
    // the outer step, which the callbacks capture by reference; a new variable here would file
    // every event under step 0.
    for (step = 0; step <= frames; ++step) {
        // Actions run in table order ahead of the step's update, so an action at step 5 already
        // shapes the fifth update and the pose compared after it.
        for (size_t i = 0; i < t.actionCount; ++i) {
            const ArmPoseAction& action = t.actions[i];
            if (action.scenario != s || action.step != step)
                continue;
            const std::string kind = action.kind;
            if (kind == "play") {
                animation->play(action.text, action.a, action.b);
            } else if (kind == "speed") {
                animation->setSpeedScale(action.c);
            } else if (kind == "goto") {
                animation->gotoAndPlay(action.a);
            } else if (kind == "names") {
                std::vector<std::string> names;
                // "a,b" gives two names, and an empty text gives none. For this kind b becomes a
                // bool, so any value but 0 counts as true, whereas "play" passes it on as an int.
                std::stringstream list(action.text);
                for (std::string item; std::getline(list, item, ',');)
                    names.push_back(item);
                animation->playWithNames(names, action.a, action.b != 0);
            }
        }
        if (step > 0)
            armature->update(1.0f / 60.0f);

        // Samples are read in sequence, by step and then by bone: with three bones, step 2 of bone
        // 1 in the first scenario is row 2 * 3 + 1 = 7. The assertions stop at the first row out
        // of place, before values of different bones or steps are compared.
        for (int b = 0; b < t.boneCount; ++b, ++sampleAt) {
            ASSERT_LT(sampleAt, t.sampleCount);
            const ArmPoseSample& expected = t.samples[sampleAt];
            ASSERT_EQ(expected.scenario, s);
            ASSERT_EQ(expected.step, step);
            ASSERT_EQ(expected.bone, b);
            SCOPED_TRACE("step " + std::to_string(step) + ", bone " + t.bones[b]);
            const ccs::FrameData* data = bones[size_t(b)]->getTweenData();
            const float tween[6] = {data->x, data->y, data->skewX, data->skewY, data->scaleX, data->scaleY};
            for (int i = 0; i < 6; ++i)
                EXPECT_TRUE(armClose(tween[i], expected.tween[i])) << "tween field " << i;
            const int colour[4] = {data->a, data->r, data->g, data->b};
            // Channels are whole numbers, so a difference of 1 from rounding passes: 127 matches
            // 128, 126 does not.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(colour[i], expected.colour[i], 1) << "colour channel " << i;
            const cc::Mat4 m = bones[size_t(b)]->getNodeToArmatureTransform();
            const float world[6] = {m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]};
            for (int i = 0; i < 6; ++i)
                EXPECT_TRUE(armClose(world[i], expected.world[i])) << "world entry " << i;
        }
    }

    // Entries appear only when something is pushed, so quiet steps have no key on either side.
    // Comparing whole maps then catches missing and extra events as well as those at the wrong
    // step.
    std::map<std::pair<int, int>, std::vector<std::string>> expectedFrameEvents;
    std::map<int, std::vector<std::string>> expectedMovementEvents;
    std::map<int, std::vector<int>> expectedKinds;
    for (size_t i = 0; i < t.eventCount; ++i) {
        const ArmPoseEvent& e = t.events[i];
        if (e.scenario != s)
            continue;
        expectedKinds[e.step].push_back(e.kind);
        if (e.kind == 0)
            expectedFrameEvents[{e.step, e.bone}].push_back(std::string(e.name) + " " + std::to_string(e.origin) +
                                                            " " + std::to_string(e.current));
        else
            expectedMovementEvents[e.step].push_back(std::string(e.name) + " " + std::to_string(e.origin));
    }
    EXPECT_EQ(frameEvents, expectedFrameEvents);
    EXPECT_EQ(movementEvents, expectedMovementEvents);
    // Frame events of an update come before its movement events (a
    // movement started inside an update delivers its own first).
    EXPECT_EQ(kinds, expectedKinds);
    // The callbacks refer to this function's locals, while the armature lives on in the test, so
    // they are removed before those locals go.
    animation->setFrameEventCallFunc(nullptr);
    animation->setMovementEventCallFunc(nullptr);
}

TEST_F(ArmPoseTest, PosesAndEventsFollowTheTranscription)
{
    // The tables point into this vector, so it must stay alive and unchanged while they are in
    // use.
    std::vector<const char*> boneNames;
    for (const ArmPoseBone& b : kArmPoseBones)
        boneNames.push_back(b.name);
    const ArmPoseTables tables = {kArmPoseActions, armCount(kArmPoseActions), kArmPoseSamples,
                                  armCount(kArmPoseSamples), kArmPoseEvents, armCount(kArmPoseEvents),
                                  boneNames.data(), kArmPoseBoneCount};
    // Runs on across scenarios, since all of them share one sample table: three bones over 10
    // frames move it by 33 rows.
    size_t sampleAt = 0;
    for (int s = 0; s < int(armCount(kArmPoseScenarios)); ++s) {
        const ArmPoseScenario& scenario = kArmPoseScenarios[s];
        SCOPED_TRACE(scenario.description);
        // A separate name per scenario registers the same bones again with that scenario's data
        // version.
        const std::string name = "pose" + std::to_string(s);
        build(name, scenario.dataVersion);
        ccs::Armature* armature = keep(ccs::Armature::create(name));
        ASSERT_TRUE(armature);
        armPlayScenario(tables, s, scenario.frames, armature, sampleAt);
        // A failed ASSERT leaves only the helper, so the test has to stop here itself; going on
        // would start the next scenario at the wrong sample.
        if (HasFailure())
            return;
    }
    // Rows left over would mean that expected poses were never compared.
    EXPECT_EQ(sampleAt, armCount(kArmPoseSamples));
}

// The team's test armature read from its JSON (data versions 0.2 and 1.2:
// skews unwrapped by the reader, or not) and compact binary (raw and
// compressed) files plays as the transcription plays the records those
// forms read to.
TEST_F(ArmPoseTest, TeamArmatureFilesPlayAsTranscribed)
{
    const ArmPoseTables tables = {kArmTeamActions, armCount(kArmTeamActions), kArmTeamSamples,
                                  armCount(kArmTeamSamples), kArmTeamEvents, armCount(kArmTeamEvents),
                                  kArmTeamBones, int(armCount(kArmTeamBones))};
    size_t sampleAt = 0;
    for (int s = 0; s < int(armCount(kArmTeamScenarios)); ++s) {
        const ArmTeamScenario& scenario = kArmTeamScenarios[s];
        SCOPED_TRACE(std::string(scenario.file) + ": " + scenario.description);
        // Each file is loaded to supply an armature called "hero", so the manager starts afresh
        // and the name can't resolve to the previous file's data.
        ccs::ArmatureDataManager::destroyInstance();
        manager()->addArmatureFileInfo(fixture(std::string("studio/armature/") + scenario.file));
        ccs::Armature* armature = keep(ccs::Armature::create("hero"));
        ASSERT_TRUE(armature);
        armPlayScenario(tables, s, scenario.frames, armature, sampleAt);
        if (HasFailure())
            return;
    }
    EXPECT_EQ(sampleAt, armCount(kArmTeamSamples));
}

} // namespace

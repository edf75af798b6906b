// UI action lists: the fixture's animations played and scrubbed against the
// numpy model of make_fixtures.py, in both file forms; the end callback,
// looping, pause and stop; the registry's keys and reloads; and animations
// that outlive their widgets' owners or are released while playing.

#include "studio/UaTestSupport.h"

#include "2d/actions/ActionInstant.h"

using namespace corvid::test;

namespace {

struct UaState {
    int n;
    float x, y, sx, sy, rot, opacity, r, g, b, spin;
};

#include "studio/UaActionReference.inc"

void uaExpectState(const UaState& s, cc::Node* mover, cc::Node* spinner, const std::string& where)
{
    EXPECT_NEAR(mover->getPositionX(), s.x, 0.01f) << where;
    EXPECT_NEAR(mover->getPositionY(), s.y, 0.01f) << where;
    EXPECT_NEAR(mover->getScaleX(), s.sx, 1e-4f) << where;
    EXPECT_NEAR(mover->getScaleY(), s.sy, 1e-4f) << where;
    EXPECT_NEAR(mover->getRotation(), s.rot, 0.01f) << where;
    // Colours and opacity are bytes: the model's value cut or rounded.
    EXPECT_NEAR(mover->getOpacity(), s.opacity, 1.0f) << where;
    EXPECT_NEAR(mover->getColor().r, s.r, 1.0f) << where;
    EXPECT_NEAR(mover->getColor().g, s.g, 1.0f) << where;
    EXPECT_NEAR(mover->getColor().b, s.b, 1.0f) << where;
    EXPECT_NEAR(spinner->getRotation(), s.spin, 0.01f) << where;
}

using UaActionTest = UaTest;

TEST_F(UaActionTest, PlayMovesWidgetsAsTheModelPredictsInBothForms)
{
    for (const char* form : {"json", "compact"}) {
        SCOPED_TRACE(form);
        // Scattered start values: play puts every widget into its time-0 state.
        mover->setPosition(cc::Vec2(-500, 3));
        mover->setOpacity(3);
        spinner->setRotation(200);
        if (std::strcmp(form, "json") == 0)
            ASSERT_TRUE(loadJson("ui/anim.json", fixtureText("anim.json"), root));
        else
            ASSERT_TRUE(loadCompact("ui/anim.json", fixtureText("anim.csb"), root));

        int ended = 0;
        int endedAtStep = 0;
        int stepNo = 0;
        ccs::ActionObject* walk = manager()->playActionByName("anim.json", "walk", cc::CallFunc::create([&] {
            ++ended;
            endedAtStep = stepNo;
        }));
        ASSERT_NE(walk, nullptr);
        EXPECT_TRUE(walk->isPlaying());
        EXPECT_FLOAT_EQ(walk->getTotalTime(), 3.0f);
        for (const UaState& s : kUaPlayStates) {
            stepNo = s.n;
            step(kUaStepDt);
            uaExpectState(s, mover, spinner, "step " + std::to_string(s.n));
        }
        // One end, once the longest list (3 s) has run: 90 steps of time
        // after the step that starts the actions.
        EXPECT_EQ(ended, 1);
        EXPECT_GE(endedAtStep, 90);
        EXPECT_LE(endedAtStep, 92);
        EXPECT_FALSE(walk->isPlaying());
    }
}

TEST_F(UaActionTest, ScrubbingShowsTheStateAtATime)
{
    ASSERT_TRUE(loadJson("anim.json", fixtureText("anim.json"), root));
    ccs::ActionObject* walk = manager()->getActionByName("anim.json", "walk");
    ASSERT_NE(walk, nullptr);
    for (const UaState& s : kUaScrubStates) {
        const float t = static_cast<float>(s.n) / 1000.0f;
        walk->updateToFrameByTime(t);
        EXPECT_FLOAT_EQ(walk->getCurrentTime(), t);
        uaExpectState(s, mover, spinner, "t " + std::to_string(t));
    }
    // Nothing runs: a frame later the widgets are where scrubbing left them.
    const cc::Vec2 at = mover->getPosition();
    step(0.1f, 3);
    EXPECT_EQ(mover->getPosition(), at);
    EXPECT_FALSE(walk->isPlaying());
}

TEST_F(UaActionTest, LoopingRestartsAndCallsBackAtEveryEnd)
{
    ASSERT_TRUE(loadJson("anim.json", fixtureText("anim.json"), root));
    int ended = 0;
    float scaleAtEnd = 0;
    ccs::ActionObject* pulse = manager()->playActionByName("anim.json", "pulse", cc::CallFunc::create([&] {
        ++ended;
        scaleAtEnd = spinner->getScaleX();
    }));
    ASSERT_NE(pulse, nullptr);
    // 0.4 s a round at 1/16 s a step: 7 steps of time, and the step that
    // starts each round.
    bool restarted = false;
    for (int i = 0; i < 40; ++i) {
        const int before = ended;
        step(0.0625f);
        if (ended > before)
            restarted = restarted || spinner->getScaleX() == 1.0f;
    }
    EXPECT_EQ(ended, 5);
    EXPECT_FLOAT_EQ(scaleAtEnd, 2.0f);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(pulse->isPlaying());

    pulse->stop();
    EXPECT_FALSE(pulse->isPlaying());
    const float scale = spinner->getScaleX();
    step(0.0625f, 20);
    EXPECT_EQ(ended, 5);
    EXPECT_EQ(spinner->getScaleX(), scale);
}

TEST_F(UaActionTest, PauseLeavesWidgetsMovingStopStopsThem)
{
    ASSERT_TRUE(loadJson("anim.json", fixtureText("anim.json"), root));
    int ended = 0;
    ccs::ActionObject* walk =
        manager()->playActionByName("anim.json", "walk", cc::CallFunc::create([&] { ++ended; }));
    step(kUaStepDt, 5);
    walk->pause();
    EXPECT_FALSE(walk->isPlaying());
    const float x = mover->getPositionX();
    step(kUaStepDt, 5);
    EXPECT_GT(mover->getPositionX(), x);
    // The per-frame check still runs: the end still calls back.
    step(kUaStepDt, 100);
    EXPECT_EQ(ended, 1);

    walk->play();
    step(kUaStepDt, 5);
    walk->stop();
    const cc::Vec2 at = mover->getPosition();
    step(kUaStepDt, 10);
    EXPECT_EQ(mover->getPosition(), at);
}

TEST_F(UaActionTest, RegistryFilesByLastPathComponent)
{
    ASSERT_TRUE(loadJson("ui/a/anim.json", fixtureText("anim.json"), root));
    ccs::ActionObject* walk = manager()->getActionByName("anim.json", "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(manager()->getActionByName("other/anim.json", "walk"), walk);
    // Two animations named "walk": the first (unit time 0.1, not 0.5).
    EXPECT_FLOAT_EQ(walk->getUnitTime(), 0.1f);
    EXPECT_EQ(manager()->getActionByName("anim.json", "Walk"), nullptr);
    EXPECT_EQ(manager()->getActionByName("anim", "walk"), nullptr);
    EXPECT_EQ(manager()->playActionByName("nofile.json", "walk"), nullptr);

    // A reload replaces the file's animations.
    walk->retain();
    ASSERT_TRUE(loadJson("b/anim.json", fixtureText("anim.json"), root));
    ccs::ActionObject* again = manager()->getActionByName("anim.json", "walk");
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, walk);
    walk->release();

    // A section without "actionlist" files an empty list.
    ASSERT_TRUE(loadJson("anim.json", R"({"animation": {"other": []}})", root));
    EXPECT_EQ(manager()->getActionByName("anim.json", "walk"), nullptr);
    ASSERT_TRUE(loadJson("none.json", R"({"version": "1.6.0.0"})", root));
    EXPECT_EQ(manager()->getActionByName("none.json", ""), nullptr);
}

TEST_F(UaActionTest, ReleaseActionsStopsWidgetsAndEmptiesTheRegistry)
{
    ASSERT_TRUE(loadJson("anim.json", fixtureText("anim.json"), root));
    ccs::ActionObject* walk = manager()->playActionByName("anim.json", "walk");
    walk->retain();
    step(kUaStepDt, 5);
    manager()->releaseActions();
    EXPECT_FALSE(walk->isPlaying());
    EXPECT_EQ(manager()->getActionByName("anim.json", "walk"), nullptr);
    const cc::Vec2 at = mover->getPosition();
    step(kUaStepDt, 10);
    EXPECT_EQ(mover->getPosition(), at);
    walk->release();
}

// A file loaded again while its animation plays (a second copy of a panel):
// the released animation leaves the scheduler, so its per-frame check and
// end callback never run on the freed object, but the first copy's widgets
// keep moving to the end as the model predicts.
TEST_F(UaActionTest, ReloadWhilePlayingLeavesTheEarlierCopyRunning)
{
    for (const char* form : {"json", "compact"}) {
        SCOPED_TRACE(form);
        auto load = [&](cc::Ref* under) {
            return std::strcmp(form, "json") == 0 ? loadJson("anim.json", fixtureText("anim.json"), under)
                                                  : loadCompact("anim.json", fixtureText("anim.csb"), under);
        };
        mover->stopAllActions();
        spinner->stopAllActions();
        ASSERT_TRUE(load(root));
        int ended = 0;
        manager()->playActionByName("anim.json", "walk", cc::CallFunc::create([&] { ++ended; }));
        const size_t half = sizeof kUaPlayStates / sizeof kUaPlayStates[0] / 2;
        for (size_t i = 0; i < half; ++i)
            step(kUaStepDt);

        // The second copy, on the stage beside the first.
        cc::ui::Layout* second = cc::ui::Layout::create();
        second->retain();
        UaProbeWidget* mover2 = UaProbeWidget::create(7);
        second->addChild(mover2);
        second->addChild(UaProbeWidget::create(8));
        second->onEnter();
        ASSERT_TRUE(load(second));
        drain();
        ASSERT_NE(manager()->playActionByName("anim.json", "walk"), nullptr);
        for (size_t i = half; i < sizeof kUaPlayStates / sizeof kUaPlayStates[0]; ++i) {
            step(kUaStepDt);
            uaExpectState(kUaPlayStates[i], mover, spinner, "step " + std::to_string(kUaPlayStates[i].n));
        }
        EXPECT_EQ(ended, 0);
        EXPECT_NE(mover2->getPosition(), cc::Vec2::ZERO);
        manager()->releaseActions();
        second->onExit();
        second->release();
    }
}

// The game drops its UI tree while the animations are still registered (the
// normal case before a reload): the action nodes keep their widgets alive
// until the animations go, so playing never reaches freed memory.
TEST_F(UaActionTest, DroppedTreeLivesUntilItsAnimationsGo)
{
    bool destroyed = false;
    cc::ui::Layout* tree = cc::ui::Layout::create();
    tree->retain();
    tree->addChild(UaProbeWidget::create(7, &destroyed));
    tree->onEnter();
    ASSERT_TRUE(loadJson("anim.json", fixtureText("anim.json"), tree));
    tree->onExit();
    tree->release();
    drain();
    EXPECT_FALSE(destroyed);

    // Played and scrubbed on the dropped widget.
    ccs::ActionObject* walk = manager()->playActionByName("anim.json", "walk");
    ASSERT_NE(walk, nullptr);
    step(kUaStepDt, 20);
    walk->updateToFrameByTime(1.0f);
    ASSERT_TRUE(loadJson("anim.json", fixtureText("anim.json"), root));
    step(kUaStepDt);
    EXPECT_TRUE(destroyed);
}

TEST_F(UaActionTest, JsonNodesAndTimes)
{
    // Tag 7 spans frames 0 to 10 and tag 8 frames 5 to 30; tag 9 has no
    // widget. No "unittime" first: every keyframe sits at time 0.
    const std::string text = R"({"animation": {"actionlist": [
        {"name": "a", "actionnodelist": [
          {"ActionTag": 7, "actionframelist": [
            {"frameid": 0, "tweenType": 2, "positionx": 4, "opacity": 300},
            {"frameid": 10, "positionx": 8, "positiony": 9, "colorr": 258}]},
          {"ActionTag": 8, "actionframelist": [{"frameid": 5, "rotation": 1}, {"frameid": 30, "rotation": 2}]},
          {"ActionTag": 9, "actionframelist": [{"frameid": 0, "scalex": 2}, {"frameid": 40, "scalex": 3}]}]}]}})";
    ASSERT_TRUE(loadJson("t.json", text, root));
    ccs::ActionObject* a = manager()->getActionByName("t.json", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->getLoop());
    EXPECT_EQ(a->getUnitTime(), 0.0f);
    EXPECT_EQ(a->getTotalTime(), 0.0f);
    a->setUnitTime(0.1f);
    ASSERT_EQ(a->getActionNodes().size(), 3);
    // The widgetless node spans 40 frames but counts like the others.
    const ccs::ActionNode* node = a->getActionNodes().at(0);
    EXPECT_EQ(node->getObject(), mover);
    EXPECT_EQ(a->getActionNodes().at(2)->getObject(), nullptr);

    // One element, two kinds: same frame index and easing type.
    const auto& moves = node->getFrames(ccs::kKeyframeMove);
    const auto& fades = node->getFrames(ccs::kKeyframeFade);
    ASSERT_EQ(moves.size(), 2);
    ASSERT_EQ(fades.size(), 1);
    EXPECT_EQ(fades.at(0)->getFrameIndex(), 0);
    EXPECT_EQ(fades.at(0)->getEasingType(), 2);
    EXPECT_EQ(moves.at(0)->getEasingType(), 2);
    EXPECT_EQ(static_cast<ccs::ActionFadeFrame*>(fades.at(0))->getOpacity(), 300);
    // Absent partners read 0; colours keep their low 8 bits.
    EXPECT_EQ(static_cast<ccs::ActionMoveFrame*>(moves.at(0))->getPosition(), cc::Vec2(4, 0));
    const auto& tints = node->getFrames(ccs::kKeyframeTint);
    ASSERT_EQ(tints.size(), 1);
    const cc::Color3B tint = static_cast<ccs::ActionTintFrame*>(tints.at(0))->getColor();
    EXPECT_EQ(tint.r, 2);
    EXPECT_EQ(tint.g, 0);
    EXPECT_EQ(tint.b, 0);

    // Play: the widgetless node is done from the start; a single-keyframe
    // list plays nothing but shows its keyframe.
    int ended = 0;
    a->play(cc::CallFunc::create([&] { ++ended; }));
    EXPECT_EQ(mover->getOpacity(), 44);
    EXPECT_EQ(mover->getPosition(), cc::Vec2(4, 0));
    step(0.25f, 6);
    EXPECT_EQ(mover->getPosition(), cc::Vec2(8, 9));
    // Tag 8 turns for 2.5 s.
    EXPECT_EQ(ended, 0);
    step(0.25f, 6);
    EXPECT_EQ(ended, 1);
}

TEST_F(UaActionTest, TotalTimeSpansTheWidestNode)
{
    const std::string text = R"({"animation": {"actionlist": [
        {"name": "a", "unittime": 0.5, "loop": true, "actionnodelist": [
          {"ActionTag": 7, "actionframelist": [{"frameid": 0, "rotation": 1}, {"frameid": 10, "rotation": 2}]},
          {"ActionTag": 8, "actionframelist": [{"frameid": 5, "rotation": 1}, {"frameid": 30, "opacity": 2}]}]},
        {"name": "b", "unittime": 0.5}]}})";
    ASSERT_TRUE(loadJson("t.json", text, root));
    ccs::ActionObject* a = manager()->getActionByName("t.json", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->getLoop());
    EXPECT_FLOAT_EQ(a->getTotalTime(), 12.5f);
    EXPECT_EQ(manager()->getActionByName("t.json", "b")->getTotalTime(), 0.0f);
}

// The compact form reads a frame's keys in their stored order: the frame
// index, easing and remembered x and scale x carry over to the next frame;
// green and blue start at 255 in every frame.
TEST_F(UaActionTest, CompactFramesCarryValuesOver)
{
    const std::string bytes = fixtureText("compact_frames.csb");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(loadCompact("c.json", bytes, root));
    ccs::ActionObject* a = manager()->getActionByName("c.json", "carry");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->getLoop());
    EXPECT_FLOAT_EQ(a->getUnitTime(), 0.25f);
    ASSERT_EQ(a->getActionNodes().size(), 1);
    const ccs::ActionNode* node = a->getActionNodes().at(0);
    EXPECT_EQ(node->getObject(), mover);

    const auto& tints = node->getFrames(ccs::kKeyframeTint);
    ASSERT_EQ(tints.size(), 2);
    const cc::Color3B first = static_cast<ccs::ActionTintFrame*>(tints.at(0))->getColor();
    EXPECT_EQ(first.r, 40);
    EXPECT_EQ(first.g, 255);
    EXPECT_EQ(first.b, 255);
    const cc::Color3B second = static_cast<ccs::ActionTintFrame*>(tints.at(1))->getColor();
    EXPECT_EQ(second.g, 7);
    EXPECT_EQ(second.b, 255);

    const auto& moves = node->getFrames(ccs::kKeyframeMove);
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves.at(0)->getFrameIndex(), 2);
    EXPECT_EQ(moves.at(0)->getEasingType(), 1);
    EXPECT_EQ(static_cast<ccs::ActionMoveFrame*>(moves.at(0))->getPosition(), cc::Vec2(5, 6));
    EXPECT_EQ(moves.at(1)->getFrameIndex(), 9);
    EXPECT_EQ(moves.at(1)->getEasingType(), 1);
    EXPECT_EQ(static_cast<ccs::ActionMoveFrame*>(moves.at(1))->getPosition(), cc::Vec2(5, 8));
    EXPECT_EQ(moves.at(1)->getEasingParameter(), std::vector<float>({0.25f, 0.5f}));
    // A frame index beyond int saturates.
    const auto& rotations = node->getFrames(ccs::kKeyframeRotate);
    ASSERT_EQ(rotations.size(), 1);
    EXPECT_EQ(rotations.at(0)->getFrameIndex(), 2147483647);
}

} // namespace

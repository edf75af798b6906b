// The armature animation: requests it cannot play, the clock's edges (stalls,
// speed, one-frame and empty movements, jumps), queued events without a
// listener, and listeners that remove or rebuild their armature while its
// animation delivers their events.

#include "studio/ArmTestSupport.h"

#include "2d/Node.h"

#include <cmath>

using namespace corvid::test;

namespace {

// Tells when it is destroyed.
class ArmLifeProbe : public cc::Ref {
public:
    explicit ArmLifeProbe(bool* destroyed) : _destroyed(destroyed) {}
    ~ArmLifeProbe() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

class ArmArmatureProbe : public ccs::Armature {
public:
    ~ArmArmatureProbe() override { *destroyed = true; }
    bool* destroyed = nullptr;
};

class ArmAnimationTest : public ArmTest {
protected:
    // "walker": one bone "body" with "walk" (31 frames, passes of 30,
    // looping, keyframes at 0, 10 and 20 with events, x equal to the frame
    // up to 20), "jump" (10 frames, once), "blink" (one frame) and "pose"
    // (duration 0).
    ccs::Armature* walker()
    {
        if (!manager()->getArmatureData("walker")) {
            registerArmature("walker", {{"body", ""}});
            movement("walker", "walk", 31, true, 0, {"body"},
                     {frame(0, 0, 0, "left"), frame(10, 10, 0, "right"), frame(20, 20, 0, "left"),
                      frame(29, 0, 0)})
                ->durationTween = 30;
            movement("walker", "jump", 10, false, 1, {"body"}, {frame(0, 0, 0), frame(9, 0, 9)});
            movement("walker", "blink", 1, false, 0, {"body"}, {frame(0, 3, 3)});
            movement("walker", "pose", 0, false, 0, {"body"}, {frame(0, 40, 50)});
        }
        return keep(ccs::Armature::create("walker"));
    }
};

TEST_F(ArmAnimationTest, RequestsThatCannotPlayAreLoggedAndIgnored)
{
    ccs::Armature* armature = walker();
    ASSERT_TRUE(armature);
    ccs::ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    const float x = armature->getBone("body")->getTweenData()->x;

    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"unknown name", [&] { animation->play("fly"); }},
        {"empty name", [&] { animation->play(""); }},
        {"negative index", [&] { animation->playWithIndex(-1); }},
        {"index past the list", [&] { animation->playWithIndex(4); }},
        {"indexes with one past the list", [&] { animation->playWithIndexes({0, 7}, -1, false); }},
        {"empty looping list", [&] { animation->playWithNames({}, -1, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.call();
        EXPECT_FALSE(log.lines().empty());
        EXPECT_EQ(animation->getCurrentMovementID(), "walk");
        EXPECT_TRUE(animation->isPlaying());
        armature->update(1.0f / 60);
    }
    EXPECT_NE(armature->getBone("body")->getTweenData()->x, x);

    // An empty list that does not loop plays nothing.
    animation->playWithNames({}, -1, false);
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");

    // Without animation data nothing can be played.
    animation->setAnimationData(nullptr);
    LogCapture log;
    animation->play("walk");
    animation->playWithIndex(0);
    animation->playWithIndexes({0});
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(animation->getMovementCount(), 0);
}

TEST_F(ArmAnimationTest, ClockEdges)
{
    ccs::Armature* armature = walker();
    ASSERT_TRUE(armature);
    ccs::ArmatureAnimation* animation = armature->getAnimation();
    ccs::Bone* body = armature->getBone("body");

    // Linear from x 0 at frame 0 to 10 at frame 10: x counts the frames.
    animation->play("walk", 0);
    armature->update(1.0f / 60);
    EXPECT_NEAR(body->getTweenData()->x, 1.0f, 1e-4f);
    armature->update(1.5f); // a stall: skipped
    EXPECT_NEAR(body->getTweenData()->x, 1.0f, 1e-4f);
    animation->setSpeedScale(2);
    EXPECT_FLOAT_EQ(body->getTween()->getProcessScale(), 2.0f);
    armature->update(1.0f / 60);
    EXPECT_NEAR(body->getTweenData()->x, 3.0f, 1e-4f);

    // A movement of duration 0 never steps: with no blend the bone takes its
    // frame at once, with a blend it keeps its pose.
    animation->setSpeedScale(1);
    animation->play("pose", 0);
    EXPECT_FLOAT_EQ(body->getTweenData()->x, 40.0f);
    EXPECT_FLOAT_EQ(body->getTweenData()->y, 50.0f);
    animation->play("walk", 0);
    animation->gotoAndPlay(5);
    EXPECT_NEAR(body->getTweenData()->x, 5.0f, 1e-4f);
    animation->play("pose", 4);
    for (int i = 0; i < 10; ++i)
        armature->update(1.0f / 60);
    EXPECT_NEAR(body->getTweenData()->x, 5.0f, 1e-4f);
    EXPECT_FALSE(animation->isComplete());

    // A one-frame movement jumped to its only frame stands at its start.
    animation->play("blink", 0);
    animation->gotoAndPlay(0);
    EXPECT_EQ(animation->getCurrentPercent(), 0.0f);
    EXPECT_EQ(body->getTween()->getCurrentPercent(), 0.0f);
    EXPECT_TRUE(std::isfinite(body->getTweenData()->x));
    armature->update(1.0f / 60);
    EXPECT_FLOAT_EQ(body->getTweenData()->x, 3.0f);

    // Jumps outside the movement do nothing; a jump revives a completed one.
    animation->play("jump", 0);
    for (int i = 0; i < 20; ++i)
        armature->update(1.0f / 60);
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    animation->gotoAndPlay(10);
    animation->gotoAndPlay(-1);
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    animation->gotoAndPlay(5);
    EXPECT_EQ(animation->getCurrentMovementID(), "jump");
    EXPECT_NEAR(body->getTweenData()->y, 5.0f, 1e-4f);
}

TEST_F(ArmAnimationTest, NoListenerQueuesNothing)
{
    ccs::Armature* armature = walker();
    ASSERT_TRUE(armature);
    ccs::ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk", 0);
    for (int i = 0; i < 45; ++i)
        armature->update(1.0f / 60);

    std::vector<std::string> heard;
    animation->setFrameEventCallFunc([&](ccs::Bone*, const std::string& e, int, int) { heard.push_back(e); });
    animation->setMovementEventCallFunc(
        [&](ccs::Armature*, ccs::MovementEventType, const std::string& id) { heard.push_back(id); });
    armature->update(0);
    EXPECT_TRUE(heard.empty());
    // Frame 45 is frame 15 of the second pass: the next keyframe event is
    // the one at 20.
    for (int i = 0; i < 5; ++i)
        armature->update(1.0f / 60);
    EXPECT_EQ(heard, std::vector<std::string>{"left"});
}

TEST_F(ArmAnimationTest, ListenerRemovingItsArmature)
{
    walker(); // registers the data
    bool destroyed = false;
    auto* armature = new ArmArmatureProbe();
    armature->destroyed = &destroyed;
    ASSERT_TRUE(armature->init("walker"));
    cc::Node* parent = keep(cc::Node::create());
    parent->addChild(armature);
    armature->release(); // the parent holds the only reference

    std::vector<std::string> heard;
    ccs::ArmatureAnimation* animation = armature->getAnimation();
    animation->setFrameEventCallFunc([&](ccs::Bone* bone, const std::string& e, int, int) {
        heard.push_back(e);
        if (bone->getArmature()->getParent())
            bone->getArmature()->removeFromParent();
        EXPECT_FALSE(destroyed);
    });
    animation->setMovementEventCallFunc([&](ccs::Armature* a, ccs::MovementEventType, const std::string& id) {
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(a->getAnimation(), animation);
        heard.push_back(id);
    });
    animation->play("walk", 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"left", "walk"}));
    EXPECT_FALSE(destroyed);
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(destroyed);
}

TEST_F(ArmAnimationTest, ListenerRebuildingItsArmature)
{
    ccs::Armature* armature = walker();
    ASSERT_TRUE(armature);
    ccs::ArmatureAnimation* first = armature->getAnimation();
    bool firstDestroyed = false;
    auto* probe = new ArmLifeProbe(&firstDestroyed);
    first->setUserObject(probe);
    probe->release();
    bool bodyDestroyed = false;
    probe = new ArmLifeProbe(&bodyDestroyed);
    armature->getBone("body")->setUserObject(probe);
    probe->release();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();

    // At 25 frames a step the head passes the keyframes at 10 and 20 in one
    // update: the first event rebuilds the armature, the second still
    // reaches the listener with its (old) bone.
    std::vector<std::string> heard;
    first->setFrameEventCallFunc([&](ccs::Bone* bone, const std::string& e, int origin, int) {
        EXPECT_FALSE(bodyDestroyed);
        EXPECT_FALSE(firstDestroyed);
        heard.push_back(e + " " + std::to_string(origin) + " " + bone->getName());
        if (e == "right") {
            armature->init("walker");
            EXPECT_NE(armature->getAnimation(), first);
        }
    });
    first->setSpeedScale(25);
    first->play("walk", 0);
    armature->update(1.0f / 60);
    EXPECT_EQ(heard, (std::vector<std::string>{"left 0 body", "right 10 body", "left 20 body"}));
    // The old animation and bone went once the update returned.
    EXPECT_TRUE(firstDestroyed);
    EXPECT_TRUE(bodyDestroyed);

    ASSERT_NE(armature->getAnimation(), nullptr);
    armature->getAnimation()->play("walk", 0);
    armature->update(1.0f / 60);
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 1.0f, 1e-4f);
}

} // namespace

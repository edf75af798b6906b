// A JSON timeline read through the cache and played in a loop on a node tree,
// stepped 110 times at 60 steps a second: after every step the nodes hold
// exactly what the numpy reading of the same keyframes predicts
// (tests/fixtures/studio/timeline/make_reference.py).
#include "studio/TlTestSupport.h"

#include "base/RapidJson.h"

using namespace ccs::timeline;
using corvid::test::fixture;
using corvid::test::TlTest;

namespace {

// Plays one action through step() with a fixed time, so the run does not depend on a clock. The
// expected values are looked up by step, then by action tag, then by keyframe class. They are
// compared without a tolerance, so a change in the order of the float arithmetic can fail the test
// even when the result looks the same.
class TlReferenceTest : public TlTest {};

// JSON numbers are read as doubles. Narrowing them to float first is what makes an exact
// comparison with the node's floats possible.
float tlF(const rapidjson::Value& v, unsigned i)
{
    return float(v[i].GetDouble());
}

} // namespace

TEST_F(TlReferenceTest, SteppedNodesMatchTheNumpyReading)
{
    rapidjson::Document reference;
    ASSERT_TRUE(cc::parseJsonDocument(reference, corvid::test::readFile(fixture("studio/timeline/reference.json"))));
    const rapidjson::Value& steps = reference["steps"];
    ASSERT_EQ(steps.Size(), 110u);

    cc::Node* root = keep(tagged(0));
    cc::Node* walker = tagged(1, root);
    cc::Node* tinted = tagged(2, root);
    // This node sits two levels below the root, so binding by action tag has to search deeper than
    // the direct children.
    cc::Node* skewed = tagged(3, walker);
    ActionTimeline* action = ActionTimelineCache::createAction(fixture("studio/timeline/walk.json"));
    ASSERT_NE(action, nullptr);
    keep(action);
    ASSERT_EQ(action->getTimelines().size(), 5);
    root->runAction(action);
    action->gotoFrameAndPlay(0);
    int loops = 0;
    action->setLastFrameCallFunc([&] { ++loops; });

    for (rapidjson::SizeType i = 0; i < steps.Size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        action->step(1.0f / 60.0f);
        const rapidjson::Value& step = steps[i];
        // A wrong frame ends the test at once, since the node values after it would be compared
        // with the wrong row.
        ASSERT_EQ(action->getCurrentFrame(), step["frame"].GetInt());
        const rapidjson::Value& n1 = step["nodes"]["1"];
        const rapidjson::Value& n2 = step["nodes"]["2"];
        const rapidjson::Value& n3 = step["nodes"]["3"];
        EXPECT_EQ(walker->getPositionX(), tlF(n1["PositionFrame"], 0));
        EXPECT_EQ(walker->getPositionY(), tlF(n1["PositionFrame"], 1));
        EXPECT_EQ(walker->getRotation(), tlF(n1["RotationFrame"], 0));
        EXPECT_EQ(tinted->getScaleX(), tlF(n2["ScaleFrame"], 0));
        EXPECT_EQ(tinted->getScaleY(), tlF(n2["ScaleFrame"], 1));
        // The order is alpha, red, green, blue: entry 0 is the opacity and entries 1 to 3 make up
        // the colour.
        const rapidjson::Value& argb = n2["ColorFrame"];
        EXPECT_EQ(tinted->getOpacity(), argb[0].GetInt());
        EXPECT_EQ(tinted->getColor(), cc::Color3B(uint8_t(argb[1].GetInt()), uint8_t(argb[2].GetInt()),
                                                  uint8_t(argb[3].GetInt())));
        EXPECT_EQ(skewed->getRotationSkewX(), tlF(n3["RotationSkewFrame"], 0));
        EXPECT_EQ(skewed->getRotationSkewY(), tlF(n3["RotationSkewFrame"], 1));
    }
    EXPECT_EQ(loops, 2);
    root->stopAllActions();
}

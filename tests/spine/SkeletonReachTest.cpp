// IK constraints and bone flips of tests/fixtures/spine/reach.json: world
// transforms against numpy's closed-form solution (expected_reach.py),
// and the pose drawn by the animation node on Mesa against the region
// corners numpy computed.

#include "spine/SpineNodeSupport.h"
#include "spine/SpineTestSupport.h"

#include "spine/SkeletonAnimation.h"
#include "spine/runtime/Animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

using namespace spine;
using namespace corvid::test;

namespace {

// There is no loop flag here; the test applies every step without looping.
struct ReachStep {
    std::string animation;
    float time, alpha;
};

// Expected world position and the four matrix values of one bone.
struct ReachBone {
    std::string name;
    float values[6]; // worldX, worldY, a, b, c, d
};

// One pose to check: flips of the whole skeleton, animations in the order they are applied, and
// the result for each bone.
struct ReachCase {
    std::string name;
    bool flipX = false, flipY = false;
    std::vector<ReachStep> steps;
    std::vector<ReachBone> bones;
};

// The corners are listed around the border, so neighbours in the arrays, and the last with the
// first, form its edges. reachInsideBy depends on that.
struct ReachQuad {
    std::string slot;
    uint32_t colour;
    float x[4], y[4];
};

// The cases serve the pose test; the picture and its quads, listed in draw order, serve the
// drawing test.
struct ReachExpected {
    std::vector<ReachCase> cases;
    std::string pictureAnimation;
    float pictureTime = 0, pictureX = 0, pictureY = 0;
    std::vector<ReachQuad> quads;
};

// Goes by keywords. "apply" and "bone" entries belong to the case last opened, so a "case" has to
// come before them.
ReachExpected reachReadExpected()
{
    std::istringstream in(readFile(fixture("spine/expected_reach.txt")));
    ReachExpected out;
    std::string word;
    while (in >> word) {
        if (word == "case") {
            out.cases.emplace_back();
            // The step count is read only to get past it; the flips are numbers in the file and
            // become bools below.
            int fx, fy, steps;
            in >> out.cases.back().name >> fx >> fy >> steps;
            out.cases.back().flipX = fx != 0;
            out.cases.back().flipY = fy != 0;
        } else if (word == "apply") {
            ReachStep step;
            in >> step.animation >> step.time >> step.alpha;
            out.cases.back().steps.push_back(step);
        } else if (word == "bone") {
            ReachBone bone;
            in >> bone.name;
            for (float& v : bone.values)
                in >> v;
            out.cases.back().bones.push_back(bone);
        } else if (word == "picture") {
            in >> out.pictureAnimation >> out.pictureTime >> out.pictureX >> out.pictureY;
        } else if (word == "quad") {
            ReachQuad q;
            // Read as ints because a stream would take a uint8_t as a single character, not as a
            // number.
            int r, g, b;
            in >> q.slot >> r >> g >> b;
            q.colour = rgba(uint8_t(r), uint8_t(g), uint8_t(b));
            for (int i = 0; i < 4; ++i)
                in >> q.x[i] >> q.y[i];
            out.quads.push_back(q);
        }
    }
    return out;
}

// The atlas may be null, as in the setup pose test. If `error` is given it receives the reader's
// message, copied out before the reader goes away.
std::unique_ptr<SkeletonData> reachData(const Atlas* atlas, std::string* error = nullptr)
{
    SkeletonJson json(atlas);
    const std::string text = readFile(fixture("spine/reach.json"));
    std::unique_ptr<SkeletonData> data = json.readSkeletonData(text.data(), text.size());
    if (error)
        *error = json.getError();
    return data;
}

TEST(SkeletonReachTest, PosesMatchTheClosedFormSolution)
{
    const ReachExpected expected = reachReadExpected();
    ASSERT_GE(expected.cases.size(), 12u);
    // Declared before the data so that it is destroyed after it: region attachments point to
    // regions the atlas owns.
    SpineHero hero; // for its atlas
    ASSERT_TRUE(hero.atlas);
    std::string error;
    const std::unique_ptr<SkeletonData> data = reachData(hero.atlas.get(), &error);
    ASSERT_TRUE(data) << error;
    for (const ReachCase& c : expected.cases) {
        SCOPED_TRACE(c.name);
        // All cases share one SkeletonData; what a case changes is in its own Skeleton.
        Skeleton skeleton(*data);
        skeleton.flipX = c.flipX;
        skeleton.flipY = c.flipY;
        for (const ReachStep& step : c.steps) {
            const Animation* animation = data->findAnimation(step.animation);
            ASSERT_TRUE(animation);
            animation->apply(skeleton, -1, step.time, false, nullptr, step.alpha);
        }
        // Solves the constraints and works out the world transforms, so flips and animations have
        // to be set before it.
        skeleton.updateWorldTransform();
        // Equal counts make sure the expected file leaves no bone of the skeleton unchecked.
        ASSERT_EQ(skeleton.bones.size(), c.bones.size());
        for (const ReachBone& e : c.bones) {
            const Bone* bone = skeleton.findBone(e.name);
            ASSERT_TRUE(bone) << e.name;
            // Same order as ReachBone::values. The first two are positions and get the wider
            // tolerance, as they are larger numbers than the matrix values.
            const float actual[6] = {bone->worldX, bone->worldY, bone->a, bone->b, bone->c, bone->d};
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(actual[i], e.values[i], i < 2 ? 2e-3 : 2e-4) << e.name << " value " << i;
        }
    }
}

// Signed distance of p from the quad's border: positive inside.
float reachInsideBy(const ReachQuad& q, float px, float py)
{
    // The shoelace sum gives twice the signed area. Its sign alone is used, to tell which way
    // round the corners run.
    float area = 0;
    for (int i = 0; i < 4; ++i)
        area += q.x[i] * q.y[(i + 1) % 4] - q.x[(i + 1) % 4] * q.y[i];
    // Turns the edge distances so that inside is positive for either direction.
    const float sign = area > 0 ? 1.0f : -1.0f;
    float least = FLT_MAX;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const float ex = q.x[j] - q.x[i], ey = q.y[j] - q.y[i];
        // The cross product divided by the edge's length is the distance to that edge's line, and
        // the least of the four decides. In a square from 0, 0 to 10, 10 the point 3, 5 has
        // distances 5, 7, 5 and 3, giving 3; the point -2, 5 gives -2. This holds for convex quads
        // whose edges all have a length.
        least = std::min(least, sign * (ex * (py - q.y[i]) - ey * (px - q.x[i])) / std::hypot(ex, ey));
    }
    return least;
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F under the same suite name.
class SkeletonReachDrawTest : public SpineNodeTest {};

TEST_F(SkeletonReachDrawTest, AnimationNodeDrawsTheSolvedPose)
{
    const ReachExpected expected = reachReadExpected();
    ASSERT_EQ(4u, expected.quads.size());
    SkeletonAnimation* node = keep(SkeletonAnimation::createWithFile(fixture("spine/reach.json"), heroAtlas()));
    ASSERT_TRUE(node);
    node->setPosition(expected.pictureX, expected.pictureY);
    ASSERT_TRUE(node->setAnimation(0, expected.pictureAnimation, false));
    // The track starts at 0, so one update of this length brings it to the time of the picture.
    node->update(expected.pictureTime);
    frame(node);

    // Each pixel shows the last quad (in draw order) that covers it, or
    // the black background; pixels within a pixel of an edge are skipped.
    std::vector<int> checked(expected.quads.size() + 1, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Pixels are judged at their centres.
            const float cx = x + 0.5f, cy = y + 0.5f;
            uint32_t want = rgba(0, 0, 0);
            // One past the last quad stands for the background, which is why `checked` has an
            // extra place.
            size_t kind = expected.quads.size();
            bool nearEdge = false;
            for (size_t i = 0; i < expected.quads.size(); ++i) {
                const float inside = reachInsideBy(expected.quads[i], cx, cy);
                // A border less than a pixel away leaves the colour open, unless a later quad
                // covers the pixel by at least one and settles it. With quad 1 at 0.4 and quad 3
                // at 5, the pixel must show quad 3. With those two distances swapped, it is
                // skipped.
                if (std::fabs(inside) < 1)
                    nearEdge = true;
                else if (inside >= 1)
                    want = expected.quads[i].colour, kind = i, nearEdge = false;
            }
            if (nearEdge)
                continue;
            ++checked[kind];
            // ASSERT stops at the first wrong pixel, where EXPECT could print up to 4096 failures.
            ASSERT_EQ(want, px(x, y)) << "pixel " << x << ", " << y;
        }
    }
    // Every quad and the background must have been compared at more than 8 pixels, so the test
    // cannot pass by skipping or by a quad being covered completely.
    for (size_t i = 0; i < checked.size(); ++i)
        EXPECT_GT(checked[i], 8) << (i < expected.quads.size() ? expected.quads[i].slot : "background");
}

TEST(SkeletonReachTest, SetupPoseRestoresFlipsAndConstraints)
{
    const std::unique_ptr<SkeletonData> data = reachData(nullptr);
    ASSERT_TRUE(data);
    Skeleton skeleton(*data);
    IkConstraint* leg = skeleton.findIkConstraint("leg");
    IkConstraint* point = skeleton.findIkConstraint("point");
    ASSERT_TRUE(leg && point);
    EXPECT_EQ(nullptr, skeleton.findIkConstraint("missing"));
    // These are the values set in the skeleton file. They differ from 1 and 1, so a reset to fixed
    // defaults would be noticed below.
    EXPECT_FLOAT_EQ(0.5f, point->mix);
    EXPECT_EQ(-1, point->bendDirection);
    EXPECT_TRUE(skeleton.findBone("tail")->flipY);
    skeleton.updateWorldTransform();
    // Kept as a plain number, since the bone's own value is overwritten by later updates.
    const float setupArm = skeleton.findBone("arm")->a;

    // Two animations on one skeleton: the checks that follow need the changes of both, to
    // constraints as well as to bone flips.
    data->findAnimation("reach")->apply(skeleton, -1, 0.75f, false, nullptr);
    data->findAnimation("flip")->apply(skeleton, -1, 0.7f, false, nullptr);
    EXPECT_EQ(-1, leg->bendDirection);
    EXPECT_NEAR(0.75f, point->mix, 1e-6);
    EXPECT_EQ(1, point->bendDirection);
    EXPECT_TRUE(skeleton.findBone("upper")->flipX);
    EXPECT_TRUE(skeleton.findBone("lower")->flipY);
    skeleton.updateWorldTransform();
    // The pose must have moved clearly, or finding the old value again at the end would prove
    // nothing.
    EXPECT_GT(std::fabs(skeleton.findBone("arm")->a - setupArm), 0.1f);

    // Resetting the bones brings the constraints' mix and bend direction back too; the slots are
    // not involved.
    skeleton.setBonesToSetupPose();
    EXPECT_FLOAT_EQ(1.0f, leg->mix);
    EXPECT_EQ(1, leg->bendDirection);
    EXPECT_FLOAT_EQ(0.5f, point->mix);
    EXPECT_EQ(-1, point->bendDirection);
    EXPECT_FALSE(skeleton.findBone("upper")->flipX);
    EXPECT_FALSE(skeleton.findBone("lower")->flipY);
    // The tail is flipped in the setup pose, so restoring means going back to the data's value,
    // not to false.
    EXPECT_TRUE(skeleton.findBone("tail")->flipY);
    // The animated rotation is kept apart from what the constraint solved.
    EXPECT_FLOAT_EQ(60.0f, skeleton.findBone("upper")->rotation);
    // The arm's matrix still belongs to the animated pose until this call solves the constraints
    // again.
    skeleton.updateWorldTransform();
    EXPECT_FLOAT_EQ(setupArm, skeleton.findBone("arm")->a);
}

TEST(SkeletonReachTest, DamagedConstraintsAreRefused)
{
    // A plain chain, root to a to b to c, shared by all cases, so each fault lies in the part
    // added to it.
    const std::string bones = R"("bones": [{"name": "root"}, {"name": "a", "parent": "root"},
        {"name": "b", "parent": "a"}, {"name": "c", "parent": "b"}])";
    // `rest` is added after the bones, and `error` is a fragment of the message. Two constrained
    // bones must be a parent and its direct child in that order: "a", "c" skips b, and "b", "a" is
    // reversed. The number 1 is not taken for true, neither in bendPositive nor in a flip frame.
    // The animated "k" fails because that document defines no constraint, and the flipY frames
    // because their times run from 1 back to 0.
    const struct {
        const char* rest;
        const char* error;
    } cases[] = {
        {R"("ik": [{"name": "k", "bones": [], "target": "root"}])", "one or two bones"},
        {R"("ik": [{"name": "k", "bones": ["a", "b", "c"], "target": "root"}])", "one or two bones"},
        {R"("ik": [{"name": "k", "bones": ["a", "c"], "target": "root"}])", "child of its first"},
        {R"("ik": [{"name": "k", "bones": ["b", "a"], "target": "root"}])", "child of its first"},
        {R"("ik": [{"name": "k", "bones": ["a"], "target": "nowhere"}])", "ik target not found: nowhere"},
        {R"("ik": [{"name": "k", "bones": ["x"], "target": "root"}])", "ik bone not found: x"},
        {R"("ik": [{"name": "k", "bones": ["a"]}])", "missing target"},
        {R"("ik": [{"name": "k", "bones": ["a"], "target": "b"}, {"name": "k", "bones": ["b"], "target": "a"}])",
         "duplicate ik constraint k"},
        {R"("ik": [{"name": "k", "bones": ["a"], "target": "b", "bendPositive": 1}])", "bendPositive"},
        {R"("ik": {"name": "k"})", "ik must be an array"},
        {R"("animations": {"x": {"ik": {"k": [{"time": 0, "mix": 0}]}}})", "animated ik constraint not found: k"},
        {R"("animations": {"x": {"bones": {"a": {"flipX": [{"time": 0, "x": 1}]}}}})", "x must be true or false"},
        {R"("animations": {"x": {"bones": {"a": {"flipY": [{"time": 1}, {"time": 0}]}}}})", "ascend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        const std::string text = "{" + bones + ", " + c.rest + "}";
        // A new reader for each case, so the error read below cannot be left over from the one
        // before.
        SkeletonJson json(nullptr);
        EXPECT_EQ(nullptr, json.readSkeletonData(text.data(), text.size()));
        // Looks for the fragment anywhere in the message, and prints the whole message when it is
        // not there.
        EXPECT_NE(std::string::npos, json.getError().find(c.error)) << json.getError();
    }
}

} // namespace

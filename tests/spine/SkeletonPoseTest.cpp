// Poses of the test skeleton against numpy's computation of the same bone
// hierarchy (tests/fixtures/spine/expected_pose.py), plus skins and the
// setup pose.

#include "spine/SpineTestSupport.h"

#include "spine/runtime/Animation.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace spine;
using namespace corvid::test;

namespace {

// One animation laid over the pose so far; alpha is the strength handed to apply.
struct PoseStep {
    std::string animation;
    float time;
    bool loop;
    float alpha;
};

// One pose to check: the scale to load at, the animations to apply in order, and the expected
// world vertices as flat x, y lists under their attachment names.
struct PoseCase {
    std::string name;
    float scale = 1;
    std::vector<PoseStep> steps;
    std::vector<std::pair<std::string, std::vector<float>>> vertices;
};

// Reads the file word by word, each keyword deciding what follows it. A "case" must come before
// its "apply" and "vertices" entries, since those are added to cases.back(), which needs a case to
// exist.
std::vector<PoseCase> poseReadExpected()
{
    std::istringstream in(readFile(fixture("spine/expected_pose.txt")));
    std::vector<PoseCase> cases;
    std::string word;
    while (in >> word) {
        if (word == "case") {
            cases.emplace_back();
            // Read to step over the number in the file; the "apply" entries themselves fill the
            // list.
            int steps;
            in >> cases.back().name >> cases.back().scale >> steps;
        } else if (word == "apply") {
            PoseStep step;
            // The file writes the flag as a number, so it is read as an int and compared with
            // zero.
            int loop;
            in >> step.animation >> step.time >> loop >> step.alpha;
            step.loop = loop != 0;
            cases.back().steps.push_back(step);
        } else if (word == "vertices") {
            std::string name;
            // Counts floats, not points: a region with four corners has 8.
            int count;
            in >> name >> count;
            std::vector<float> values(static_cast<size_t>(count));
            for (float& v : values)
                in >> v;
            cases.back().vertices.emplace_back(name, values);
        }
    }
    return cases;
}

// World vertices of the default skin's attachment of that name.
std::vector<float> poseWorldVertices(const Skeleton& skeleton, const std::string& name)
{
    // Entries are keyed by slot index and attachment name. Going through the skin rather than the
    // slots finds an attachment even when an animation has hidden it.
    for (const auto& entry : skeleton.data.defaultSkin->entries()) {
        if (entry.first.second != name)
            continue;
        // The index counts in skeleton.slots, whose order is apart from drawOrder, so a changed
        // draw order does not matter here.
        const Slot& slot = *skeleton.slots[size_t(entry.first.first)];
        const Attachment* a = entry.second.get();
        std::vector<float> out;
        switch (a->type) {
        case AttachmentType::Region:
            // Four corners with x and y each.
            out.resize(8);
            static_cast<const RegionAttachment*>(a)->computeWorldVertices(slot.bone, out.data());
            break;
        case AttachmentType::BoundingBox: {
            auto* box = static_cast<const BoundingBoxAttachment*>(a);
            out.resize(box->vertices.size());
            box->computeWorldVertices(slot.bone, out.data());
            break;
        }
        case AttachmentType::Mesh: {
            auto* mesh = static_cast<const MeshAttachment*>(a);
            out.resize(size_t(mesh->verticesCount));
            mesh->computeWorldVertices(slot, out.data());
            break;
        }
        case AttachmentType::SkinnedMesh: {
            auto* mesh = static_cast<const SkinnedMeshAttachment*>(a);
            // Sized by the uvs, which have two values per point just like the result. A skinned
            // mesh's own vertex data also carries bone counts, indices and weights, so its length
            // would not fit.
            out.resize(size_t(mesh->uvsCount));
            mesh->computeWorldVertices(slot, out.data());
            break;
        }
        }
        return out;
    }
    // An unknown name gives an empty list, which the size check in the comparison test then
    // reports.
    return {};
}

TEST(SkeletonPoseTest, WorldVerticesMatchAnIndependentComputation)
{
    const std::vector<PoseCase> cases = poseReadExpected();
    // Guards against an empty or shortened file, with which the loop would pass without comparing
    // enough.
    ASSERT_GE(cases.size(), 10u);
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The scale takes effect while the skeleton is loaded, so each case loads its own data.
        SpineHero hero(c.scale);
        ASSERT_TRUE(hero.data);
        // A new skeleton for each case, so no pose leaks into the next. Within a case the steps
        // build on one another, and their order counts.
        Skeleton skeleton(*hero.data);
        for (const PoseStep& step : c.steps) {
            const Animation* animation = hero.data->findAnimation(step.animation);
            ASSERT_TRUE(animation);
            animation->apply(skeleton, -1, step.time, step.loop, nullptr, step.alpha);
        }
        // The animations change local values; the world vertices follow them after this call.
        skeleton.updateWorldTransform();
        ASSERT_EQ(c.vertices.size(), 5u);
        for (const auto& expected : c.vertices) {
            const std::vector<float> actual = poseWorldVertices(skeleton, expected.first);
            // Must stop the test on a mismatch, because the loop below indexes both lists by the
            // length of one.
            ASSERT_EQ(actual.size(), expected.second.size()) << expected.first;
            for (size_t i = 0; i < actual.size(); ++i)
                EXPECT_NEAR(actual[i], expected.second[i], 2e-3) << expected.first << " value " << i;
        }
    }
}

TEST(SkeletonPoseTest, SetupPoseRestoresWhatAnimationsChanged)
{
    SpineHero hero;
    ASSERT_TRUE(hero.data);
    Skeleton skeleton(*hero.data);
    skeleton.updateWorldTransform();
    const std::vector<float> setupFlag = poseWorldVertices(skeleton, "flag");

    // Both are applied to the same skeleton. Walk comes second and leaves jump's hidden head and
    // draw order in place, so the checks below see the work of both.
    hero.data->findAnimation("jump")->apply(skeleton, -1, 0.3f, false, nullptr);
    hero.data->findAnimation("walk")->apply(skeleton, -1, 1.0f, false, nullptr);
    // Jump hid the head at 0.25 and moved the body three places up the
    // draw order.
    EXPECT_EQ(nullptr, skeleton.findSlot("head")->attachment);
    std::vector<std::string> order;
    for (const Slot* slot : skeleton.drawOrder)
        order.push_back(slot->data.name);
    // Body started in front at index 0 and now stands at 0 + 3 = 3; the other slots keep their
    // order among themselves.
    EXPECT_EQ((std::vector<std::string>{"cape", "flag", "head", "body", "hitbox"}), order);
    EXPECT_FLOAT_EQ(128.0f / 255, skeleton.findSlot("body")->a);
    skeleton.updateWorldTransform();
    EXPECT_NE(setupFlag, poseWorldVertices(skeleton, "flag"));

    // Resets the local pose only; the world transforms are still those of the animated pose until
    // the next call recomputes them.
    skeleton.setToSetupPose();
    skeleton.updateWorldTransform();
    // Compared exactly, without a tolerance: the same setup values through the same computation
    // must give the same floats.
    EXPECT_EQ(setupFlag, poseWorldVertices(skeleton, "flag"));
    EXPECT_NE(nullptr, skeleton.findSlot("head")->attachment);
    EXPECT_EQ("body", skeleton.drawOrder.front()->data.name);
    EXPECT_FLOAT_EQ(1.0f, skeleton.findSlot("body")->a);
    // The cape slot keeps its setup colour.
    EXPECT_NEAR(0.8f, skeleton.findSlot("cape")->a, 1e-6);
}

TEST(SkeletonPoseTest, SkinsSwapAttachmentsByName)
{
    SpineHero hero;
    ASSERT_TRUE(hero.data);
    Skeleton skeleton(*hero.data);
    // The slot stays the same while skins change, so its attachment is read again through this
    // pointer after each step.
    const Slot* head = skeleton.findSlot("head");
    ASSERT_TRUE(head->attachment);
    EXPECT_EQ("head", head->attachment->name);

    // The swap happens within this call; the slots need no reset to show the new head.
    EXPECT_TRUE(skeleton.setSkinByName("alt"));
    ASSERT_TRUE(head->attachment);
    EXPECT_EQ("redhead", head->attachment->name);
    // The alternative head draws the body's region.
    EXPECT_EQ(hero.atlas->findRegion("body"),
              static_cast<const RegionAttachment*>(head->attachment)->rendererObject);
    // Slots the skin lacks keep the default skin's attachments.
    EXPECT_EQ("flag", skeleton.findSlot("flag")->attachment->name);

    // An unknown skin is refused with false, and the current one stays in use.
    EXPECT_FALSE(skeleton.setSkinByName("missing"));
    EXPECT_EQ("redhead", head->attachment->name);

    // An empty name counts as success and leaves the skeleton with no skin of its own.
    EXPECT_TRUE(skeleton.setSkinByName(""));
    EXPECT_EQ(nullptr, skeleton.getSkin());
    // Puts the setup attachment back in each slot, now found in the default skin.
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ("head", head->attachment->name);
}

TEST(SkeletonPoseTest, AtlasRegionsGetTheirTextureCoordinates)
{
    SpineHero hero;
    ASSERT_TRUE(hero.atlas);
    const AtlasRegion* body = hero.atlas->findRegion("body");
    const AtlasRegion* head = hero.atlas->findRegion("head");
    ASSERT_TRUE(body && head);
    EXPECT_EQ(64, body->page->width);
    EXPECT_EQ(16, body->page->height);
    // The body takes 12 pixels of the 64 wide page and 12 of its 16 rows.
    EXPECT_FLOAT_EQ(12.0f / 64, body->u2);
    EXPECT_FLOAT_EQ(12.0f / 16, body->v2);
    EXPECT_EQ(16, body->originalWidth);
    // The image was 16 wide before it was trimmed to 12, so an offset of 2 leaves another 2 on the
    // far side.
    EXPECT_FLOAT_EQ(2.0f, body->offsetX);
    // A rotated region covers height x width pixels of its page.
    EXPECT_TRUE(head->rotate);
    // From 16 to 24 is 8 pixels across, and v2 of 1 reaches the page's last row: the head is
    // stored on its side.
    EXPECT_FLOAT_EQ(16.0f / 64, head->u);
    EXPECT_FLOAT_EQ(24.0f / 64, head->u2);
    EXPECT_FLOAT_EQ(1.0f, head->v2);
    EXPECT_EQ(AtlasFilter::Nearest, body->page->minFilter);
}

} // namespace

namespace {

TEST(SkeletonPoseTest, ConstraintsThatAreNotAppliedAreReported)
{
    // Three kinds of constraint on the same small skeleton. It has no attachments, so the reader
    // can do without an atlas.
    const std::string text = R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"}],
        "ik": [{"name": "reach", "bones": ["a"], "target": "root"}],
        "transform": [{"name": "follow", "bones": ["a"], "target": "root"}],
        "path": [{"name": "along", "bones": ["a"], "target": "root"}]})";
    LogCapture log;
    SkeletonJson json(nullptr);
    std::unique_ptr<SkeletonData> data = json.readSkeletonData(text.data(), text.size());
    // Transform and path constraints are reported but do not make the load fail.
    ASSERT_TRUE(data);
    EXPECT_EQ(2u, data->bones.size());
    EXPECT_EQ(1u, data->ikConstraints.size());
    EXPECT_TRUE(log.contains("Spine: The skeleton's transform constraints are not applied"));
    EXPECT_TRUE(log.contains("Spine: The skeleton's path constraints are not applied"));
    // IK constraints are applied, so they must not turn up among the reports.
    EXPECT_FALSE(log.contains("ik constraints"));
}

} // namespace

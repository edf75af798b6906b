// A document's timelines played through the reader, the loaders and the
// animation manager: the "intro" of tests/fixtures/builder/animation/anim.ccbi
// stepped at 60 frames a second against numpy's prediction
// (BaAnimReference.inc, written by make_fixtures.py), its owner callbacks
// and sound keyframe, and its chain into "outro".
#include "BaTestSupport.h"

#include "support/GLTestContext.h"

#include "builder/CCBFile.h"
#include "builder/CCBReader.h"
#include "builder/CCBSelectorResolver.h"
#include "builder/NodeLoaderLibrary.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Data.h"
#include "platform/FileUtils.h"

#include <AL/al.h>

using namespace cc;
using namespace ccb;

namespace {

// Inclusive bounds for one predicted value. The reference gives a span, so a reading that rounding
// or summed frame times shift slightly can still match; baExpectIn widens both ends by its slack.
struct BaRange {
    double lo, hi;
};

// One line of the reference table kBaIntroFrames. The types stand before the include of
// BaAnimReference.inc because the table is built from them, so the field order here and the
// generated initialisers must change together.
struct BaFrameRow {
    // Number of frames played before the values are compared; the row for step 0 is checked before
    // the first update.
    int step;
    BaRange x, y, rotation, opacity, r, g, b;
};

#include "BaAnimReference.inc"

// Stands in for the document's owner. The reader gets it as a plain Ref, and its handlers are
// found by name through the resolver interface; a name it does not know resolves to null.
class BaDocOwner : public Ref, public CCBSelectorResolver {
public:
    SEL_MenuHandler resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    SEL_ControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    SEL_CallFuncN resolveCallFuncSelector(Ref*, const char* name) override
    {
        if (std::string(name) == "onQuarter")
            return static_cast<SEL_CallFuncN>(&BaDocOwner::onQuarter);
        if (std::string(name) == "onThreeQuarters")
            return static_cast<SEL_CallFuncN>(&BaDocOwner::onThreeQuarters);
        return nullptr;
    }
    // Stores the test's frame counter as it stands when the handler runs. The counter is read
    // through a pointer, so step must be set before the document can call back; a null one would
    // be dereferenced.
    void onQuarter(Node*) { calls.emplace_back("onQuarter", *step); }
    void onThreeQuarters(Node*) { calls.emplace_back("onThreeQuarters", *step); }

    std::vector<std::pair<std::string, int>> calls;
    const int* step = nullptr;
};

// Counts the OpenAL sources that have a buffer attached, whatever their play state. It probes the
// ids 1 to 255 instead of asking the audio engine, so it sees what really reached OpenAL, provided
// source ids stay in that range.
int baSourcesPlaying()
{
    int n = 0;
    for (ALuint id = 1; id < 256; ++id) {
        // Querying an id that is not a source would raise an OpenAL error, so gaps in the
        // numbering are passed over.
        if (!alIsSource(id))
            continue;
        ALint buffer = 0;
        alGetSourcei(id, AL_BUFFER, &buffer);
        n += buffer != 0;
    }
    return n;
}

// Accepts values on the bounds themselves. With range [49.9, 50.1] and slack 0.001 the reading may
// lie from 49.899 to 50.101; a slack of 0 leaves the range as predicted. A NaN fails, since both
// comparisons are false.
void baExpectIn(const char* what, int step, double value, const BaRange& range, double slack)
{
    EXPECT_TRUE(value >= range.lo - slack && value <= range.hi + slack)
        << what << " at step " << step << ": " << value << " outside [" << range.lo << ", " << range.hi << "]";
}

class BaDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The GL context comes first because the director and the document's nodes are created
        // after it, and it is dropped last in TearDown.
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        SimpleAudio::SimpleAudioEngine::end(); // a fresh device: no source left from earlier tests
        Director::getInstance();
        // Remembered before the fixture folders are added, so that TearDown can put the shared
        // FileUtils back as it was for later tests.
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(corvid::test::fixture("audio"));
        FileUtils::getInstance()->addSearchPath(corvid::test::fixture("builder/animation"));
        // The stage is retained because create() returns an autoreleased node that a drain would
        // free. Entering it by hand makes it a running parent, so nodes added later enter too and
        // their actions advance.
        stage = Node::create();
        stage->retain();
        stage->onEnter();
    }
    // Takes things down in the reverse order of dependence: the stage leaves and frees its nodes,
    // the pool is drained, the director goes, and a second drain frees what that left in the pool.
    // The GL context is reset last so that textures can still be deleted.
    void TearDown() override
    {
        stage->onExit();
        stage->cleanup();
        stage->release();
        SimpleAudio::SimpleAudioEngine::end();
        drain();
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        Director::destroyInstance();
        drain();
        gl.reset();
    }
    // Empties the current autorelease pool, which no main loop does for these tests.
    static void drain() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // Advances the actions by one sixtieth of a second without drawing or running the scheduler.
    static void frame() { cc::Director::getInstance()->getActionManager()->update(1.0f / 60.0f); }

    // The fixture document read with the default loaders and put on the
    // running stage (auto-played actions start with the scene).
    Node* read(const char* name, Ref* owner)
    {
        NodeLoaderLibrary* library = NodeLoaderLibrary::createWithDefaultNodeLoaders();
        auto* reader = new CCBReader(library);
        const std::string bytes = corvid::test::readFile(corvid::test::fixture(std::string("builder/animation/") + name));
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value. The caller asserts on the returned root instead.
        EXPECT_FALSE(bytes.empty()) << name;
        auto data = std::make_shared<Data>();
        data->copy(reinterpret_cast<const unsigned char*>(bytes.data()), ssize_t(bytes.size()));
        Node* root = reader->readNodeGraphFromData(data, owner, Size(480, 320));
        // The reader was made with new, so this gives up the reference held here; the returned
        // root is then kept alive by the stage.
        reader->release();
        if (root)
            stage->addChild(root);
        return root;
    }

    std::unique_ptr<corvid::test::GLTestContext> gl;
    std::vector<std::string> searchPaths;
    Node* stage = nullptr;
};

TEST_F(BaDocumentTest, IntroPlaysAsPredictedThenChainsIntoOutro)
{
    int step = 0;
    auto* owner = new BaDocOwner();
    owner->step = &step;
    Node* root = read("anim.ccbi", owner);
    ASSERT_NE(root, nullptr);

    // The document's animation manager travels as the user object of its root node.
    auto* manager = dynamic_cast<CCBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    ASSERT_EQ(root->getChildrenCount(), 2);
    Node* mover = root->getChildren().at(0);
    Node* fader = root->getChildren().at(1);

    for (const BaFrameRow& row : kBaIntroFrames) {
        // Row 0 is compared before a frame is played, so it checks the first frame that reading
        // the document puts in place.
        if (row.step > 0) {
            ++step;
            frame();
        }
        // Guards the pairing of frames and rows: a gap in the table would otherwise compare values
        // with the wrong moment.
        ASSERT_EQ(step, row.step);
        baExpectIn("x", step, mover->getPositionX(), row.x, 1e-3);
        baExpectIn("y", step, mover->getPositionY(), row.y, 1e-3);
        baExpectIn("rotation", step, mover->getRotation(), row.rotation, 1e-3);
        // Opacity and colour are whole bytes, so they get no slack beyond the predicted range.
        baExpectIn("opacity", step, fader->getOpacity(), row.opacity, 0);
        const Color3B c = fader->getColor();
        baExpectIn("r", step, c.r, row.r, 0);
        baExpectIn("g", step, c.g, row.g, 0);
        baExpectIn("b", step, c.b, row.b, 0);
        // Step 30 shows 29/60 s, about 0.483 s, which is just before the sound keyframe at 0.5 s,
        // so no source may have a buffer yet.
        if (step == 30) {
            EXPECT_EQ(baSourcesPlaying(), 0);
        }
    }

    // Callbacks at 0.25 s and 0.75 s (step n shows (n - 1) / 60 s); the
    // sound at 0.5 s reached OpenAL.
    ASSERT_EQ(owner->calls.size(), 2u);
    EXPECT_EQ(owner->calls[0].first, "onQuarter");
    // Step 16 shows 15/60 = 0.25 s and step 46 shows 45/60 = 0.75 s. The tolerance of one frame
    // covers summed frame times that fall just short.
    EXPECT_NEAR(owner->calls[0].second, 16, 1);
    EXPECT_EQ(owner->calls[1].first, "onThreeQuarters");
    EXPECT_NEAR(owner->calls[1].second, 46, 1);
    EXPECT_EQ(baSourcesPlaying(), 1);

    // The chain: "outro" moves the node to (0, 0) from the top-left corner.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_STREQ(manager->getRunningSequenceName(), "outro");
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "intro");
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "outro");
    // An offset of (0, 0) from the top-left corner lands at y = container height - 0, here 100.
    EXPECT_EQ(mover->getPosition(), Vec2(0, 100));
    owner->release();
}

TEST_F(BaDocumentTest, NestedRootTakesThePlaceholdersKeyframesAndKeepsItsOwnManager)
{
    Node* root = read("nested_parent.ccbi", nullptr);
    ASSERT_NE(root, nullptr);
    auto* manager = dynamic_cast<CCBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    Node* nestedRoot = root->getChildren().at(0);
    EXPECT_EQ(dynamic_cast<CCBFile*>(nestedRoot), nullptr); // the nested root replaced the placeholder
    auto* nested = dynamic_cast<CCBAnimationManager*>(nestedRoot->getUserObject());
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(nested, manager);
    EXPECT_EQ(nested->getRootNode(), nestedRoot);
    ASSERT_EQ(nestedRoot->getChildrenCount(), 1);
    Node* spinner = nestedRoot->getChildren().at(0);

    // The placeholder's base value and keyframes now belong to the nested root.
    const Value& base = manager->getBaseValue(nestedRoot, "position");
    // The type is asserted first because the next line reads the value as a vector.
    ASSERT_EQ(base.getType(), Value::Type::VECTOR);
    EXPECT_EQ(base.asValueVector().at(0).asFloat(), 10.0f);
    EXPECT_STREQ(manager->getRunningSequenceName(), "slide");
    EXPECT_STREQ(nested->getRunningSequenceName(), "spin");

    // The first update starts the actions at time 0 and 30 more reach 0.5 s. Halfway from 10 to
    // 110 is 60, and half a turn is 180 degrees, so both managers advance together.
    for (int i = 0; i < 1 + 30; ++i)
        frame();
    EXPECT_NEAR(nestedRoot->getPositionX(), 60.0f, 1e-3);
    EXPECT_NEAR(spinner->getRotation(), 180.0f, 1e-3);
    // That makes 63 updates, or 62/60 s, past the end of both one-second moves, so the final
    // values are compared exactly.
    for (int i = 0; i < 32; ++i)
        frame();
    EXPECT_EQ(nestedRoot->getPosition(), Vec2(110, 10));
    EXPECT_EQ(spinner->getRotation(), 360.0f);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "slide");
}

TEST_F(BaDocumentTest, KeyframesWhoseTypesDoNotFitTheirNamesChangeNothing)
{
    // Capturing starts before the read, because the document's sequence may already set its first
    // frames while it is loaded.
    corvid::test::LogCapture log;
    Node* root = read("mistyped.ccbi", nullptr);
    ASSERT_NE(root, nullptr);
    auto* manager = dynamic_cast<CCBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    Node* node = root->getChildren().at(0);
    for (int i = 0; i < 40; ++i)
        frame();
    // The sequence still runs to its end although none of its keyframes could be applied.
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "odd");
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_EQ(node->getRotation(), 0.0f);
    EXPECT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    EXPECT_TRUE(node->isVisible());
    for (const char* name : {"position", "rotation", "color", "visible", "scale"})
        EXPECT_TRUE(log.contains(std::string("property ") + name + " has the wrong shape")) << name;
}

} // namespace

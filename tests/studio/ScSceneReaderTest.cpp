// The scene reader over scenes written by tests/fixtures/studio/scene/
// make_scenes.py: one scene with every component kind as JSON and as compact
// binary gives the tree the script predicts; the two attach modes; the
// target callback; getNodeByTag on a root the reader holds; and damaged
// scenes (short positional members, deep nesting, truncated and bit-flipped
// compact files), which give a log line and no node.

#include "studio/ScTestSupport.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "audio/SimpleAudioEngine.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ComAttribute.h"
#include "studio/ComAudio.h"
#include "studio/ComController.h"
#include "studio/ComRender.h"
#include "studio/SerializeData.h"
#include "ui/Widget.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

using namespace corvid::test;
using ccs::AttachComponentType;
using ccs::SceneReader;

namespace {

class ScReaderTest : public ScSceneTest {
};

// The depth of the deepest chain of scene-object nodes under `node`
// (render nodes are not scene objects: they have no components).
int scObjectDepth(cc::Node* node)
{
    int deepest = 0;
    for (cc::Node* child : node->getChildren())
        deepest = std::max(deepest, scObjectDepth(child));
    return deepest + 1;
}

// Compares the scene-object nodes under `node`, depth first, with the
// records of onetree_expected.json; `at` walks the records. "CanvasSize" is
// read from JSON only: a compact tree keeps content size 0.
void scCheckTree(cc::Node* node, const rapidjson::Value& records, rapidjson::SizeType& at, int depth, bool compact)
{
    ASSERT_LT(at, records.Size());
    const rapidjson::Value& want = records[at++];
    const std::string name = want["name"].GetString();
    SCOPED_TRACE(name);
    EXPECT_EQ(want["depth"].GetInt(), depth);
    EXPECT_EQ(node->getName(), name);
    EXPECT_EQ(node->getTag(), want["tag"].GetInt());
    EXPECT_FLOAT_EQ(node->getPositionX(), float(want["x"].GetDouble()));
    EXPECT_FLOAT_EQ(node->getPositionY(), float(want["y"].GetDouble()));
    EXPECT_FLOAT_EQ(node->getScaleX(), float(want["scalex"].GetDouble()));
    EXPECT_FLOAT_EQ(node->getScaleY(), float(want["scaley"].GetDouble()));
    EXPECT_FLOAT_EQ(node->getRotation(), float(want["rotation"].GetDouble()));
    EXPECT_EQ(node->getLocalZOrder(), want["zorder"].GetInt());
    EXPECT_EQ(node->isVisible(), want["visible"].GetBool());
    EXPECT_FLOAT_EQ(node->getContentSize().width, compact ? 0.0f : float(want["width"].GetDouble()));
    EXPECT_FLOAT_EQ(node->getContentSize().height, compact ? 0.0f : float(want["height"].GetDouble()));

    const rapidjson::Value& names = want["components"];
    for (const rapidjson::Value& com : names.GetArray()) {
        cc::Component* component = node->getComponent(com.GetString());
        ASSERT_NE(component, nullptr) << com.GetString();
        EXPECT_EQ(component->getOwner(), node);
    }
    // A render component's node stands first among the children.
    size_t first = 0;
    if (want["rendered"].GetBool()) {
        auto* render = dynamic_cast<ccs::ComRender*>(node->getComponent(names[names.Size() - 1].GetString()));
        ASSERT_NE(render, nullptr);
        ASSERT_NE(render->getNode(), nullptr);
        ASSERT_FALSE(node->getChildren().empty());
        EXPECT_EQ(node->getChildren().at(0), render->getNode());
        first = 1;
    }
    ASSERT_EQ(node->getChildrenCount(), ssize_t(first + want["objects"].GetUint()));
    for (size_t i = first; i < size_t(node->getChildrenCount()); ++i)
        scCheckTree(node->getChildren().at(ssize_t(i)), records, at, depth + 1, compact);
}

cc::Node* scRenderNodeOf(cc::Node* holder, const char* componentName)
{
    auto* render = dynamic_cast<ccs::ComRender*>(holder ? holder->getComponent(componentName) : nullptr);
    return render ? render->getNode() : nullptr;
}

} // namespace

TEST_F(ScReaderTest, OneSceneAsJsonAndCompactGivesThePredictedTree)
{
    rapidjson::Document expected;
    ASSERT_TRUE(cc::parseJsonDocument(expected, readFile(fixture("studio/scene/onetree_expected.json"))));
    for (const char* file : {"onetree.json", "onetree.csb"}) {
        SCOPED_TRACE(file);
        SceneReader* reader = SceneReader::getInstance();
        cc::Node* root = reader->createNodeWithSceneFile(file);
        ASSERT_NE(root, nullptr);
        rapidjson::SizeType at = 0;
        scCheckTree(root, expected, at, 0, std::string(file).find(".csb") != std::string::npos);
        EXPECT_EQ(at, expected.Size());

        // The root's sprite is never shown; its music plays from the read.
        EXPECT_EQ(root->getComponent("hidden"), nullptr);
        EXPECT_NE(dynamic_cast<ccs::ComAudio*>(root->getComponent("music")), nullptr);
        EXPECT_TRUE(SimpleAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());

        // Each render component made its kind of node.
        cc::Node* group = reader->getNodeByTag(80);
        ASSERT_NE(group, nullptr);
        EXPECT_NE(dynamic_cast<cc::Sprite*>(scRenderNodeOf(reader->getNodeByTag(10), "spriteRender")), nullptr);
        EXPECT_NE(dynamic_cast<cc::TMXTiledMap*>(scRenderNodeOf(reader->getNodeByTag(20), "mapRender")), nullptr);
        auto* sparks = dynamic_cast<cc::ParticleSystemQuad*>(scRenderNodeOf(reader->getNodeByTag(30), "sparks"));
        ASSERT_NE(sparks, nullptr);
        EXPECT_EQ(sparks->getPosition(), cc::Vec2(0, 0));
        EXPECT_NE(dynamic_cast<cc::ui::Widget*>(scRenderNodeOf(reader->getNodeByTag(50), "panel")), nullptr);
        const struct {
            int tag;
            const char* component;
            const char* movement;
        } armatures[] = {{40, "heroArmature", "walk"}, {41, "heroBinArmature", "wave"}};
        for (const auto& a : armatures) {
            auto* armature = dynamic_cast<ccs::Armature*>(scRenderNodeOf(reader->getNodeByTag(a.tag), a.component));
            ASSERT_NE(armature, nullptr) << a.component;
            EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), a.movement);
        }

        // Attributes read their file; of two components named "same" the
        // first stays.
        auto* stats = dynamic_cast<ccs::ComAttribute*>(reader->getNodeByTag(10)->getComponent("stats"));
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(stats->getInt("hp"), 12);
        EXPECT_EQ(stats->getString("title"), "knight");
        auto* same = dynamic_cast<ccs::ComAttribute*>(reader->getNodeByTag(60)->getComponent("same"));
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(same->getInt("hp"), 12);
        EXPECT_NE(dynamic_cast<ccs::ComController*>(reader->getNodeByTag(10)->getComponent("CCComController")),
                  nullptr);
        // The object of another class was left out with its subtree.
        EXPECT_EQ(reader->getNodeByTag(70), nullptr);

        // Without a script engine the triggers were built.
        ccs::TriggerMng* triggers = ccs::TriggerMng::getInstance();
        EXPECT_EQ(triggers->getTriggerCount(), 3u);
        EXPECT_NE(triggers->getTriggerObj(5), nullptr);
        SceneReader::destroyInstance();
        drainPool();
    }
}

TEST_F(ScReaderTest, ExtensionsAndRootsOfAnotherClass)
{
    LogCapture log;
    SceneReader* reader = SceneReader::getInstance();
    EXPECT_STREQ(SceneReader::sceneReaderVersion(), "1.0.0.0");
    cc::Node* level = reader->createNodeWithSceneFile("level.Json");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getName(), "level");
    ASSERT_EQ(level->getChildrenCount(), 1);
    EXPECT_EQ(level->getChildren().at(0)->getName(), "child");

    EXPECT_EQ(reader->createNodeWithSceneFile("level.scene"), nullptr);
    EXPECT_TRUE(log.contains("read file [level.scene] error!"));
    EXPECT_EQ(reader->createNodeWithSceneFile("noextension"), nullptr);
    EXPECT_TRUE(log.contains("read file [noextension] error!"));
    EXPECT_EQ(reader->createNodeWithSceneFile("missing.json"), nullptr);
    EXPECT_EQ(reader->createNodeWithSceneFile("missing.csb"), nullptr);

    // A root of another class gives no node, but its triggers are read.
    EXPECT_EQ(reader->createNodeWithSceneFile("notnode.json"), nullptr);
    EXPECT_EQ(reader->getNodeByTag(9), nullptr);
    ASSERT_NE(ccs::TriggerMng::getInstance()->getTriggerObj(7), nullptr);
    dispatch("0");
    EXPECT_EQ(ScJournal::get().steps, 100);
}

TEST_F(ScReaderTest, AttachModesAndTheRootsRenderComponent)
{
    struct Case {
        const char* file;
        AttachComponentType mode;
    };
    const Case cases[] = {{"modes.json", AttachComponentType::EMPTY_NODE},
                          {"modes.json", AttachComponentType::RENDER_NODE},
                          {"modes.csb", AttachComponentType::EMPTY_NODE},
                          {"modes.csb", AttachComponentType::RENDER_NODE}};
    for (const Case& c : cases) {
        const bool renderNode = c.mode == AttachComponentType::RENDER_NODE;
        SCOPED_TRACE(std::string(c.file) + (renderNode ? " RENDER_NODE" : " EMPTY_NODE"));
        SceneReader* reader = SceneReader::getInstance();
        cc::Node* root = reader->createNodeWithSceneFile(c.file, c.mode);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(reader->getAttachComponentType(), AttachComponentType::EMPTY_NODE);
        // The root shows none of its sprites and keeps no render component.
        EXPECT_EQ(dynamic_cast<cc::Sprite*>(root), nullptr);
        EXPECT_EQ(root->getComponent("rootSprite"), nullptr);
        ASSERT_EQ(root->getChildrenCount(), 1);

        cc::Node* hero = root->getChildren().at(0);
        EXPECT_EQ(hero->getTag(), 11);
        EXPECT_EQ(hero->getName(), "hero");
        EXPECT_EQ(hero->getPosition(), cc::Vec2(30, 40));
        EXPECT_NE(dynamic_cast<ccs::ComAttribute*>(hero->getComponent("stats")), nullptr);
        cc::Node* badge = reader->getNodeByTag(12);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->getParent(), hero);
        if (renderNode) {
            EXPECT_NE(dynamic_cast<cc::Sprite*>(hero), nullptr);
            EXPECT_EQ(hero->getComponent("heroSprite"), nullptr);
            EXPECT_EQ(hero->getChildrenCount(), 1);
        } else {
            EXPECT_EQ(dynamic_cast<cc::Sprite*>(hero), nullptr);
            ASSERT_EQ(hero->getChildrenCount(), 2);
            cc::Node* sprite = hero->getChildren().at(0);
            EXPECT_NE(dynamic_cast<cc::Sprite*>(sprite), nullptr);
            EXPECT_EQ(scRenderNodeOf(hero, "heroSprite"), sprite);
            EXPECT_EQ(hero->getChildren().at(1), badge);
        }
        SceneReader::destroyInstance();
        drainPool();
    }
}

TEST_F(ScReaderTest, TargetCallbackSeesEveryComponentEntry)
{
    struct Seen {
        std::string name; // empty for a null component
        bool data;
        bool compact;
    };
    std::vector<Seen> seen;
    SceneReader* reader = SceneReader::getInstance();
    reader->setTarget([&seen](cc::Ref* obj, void* doc) {
        auto* com = dynamic_cast<cc::Component*>(obj);
        auto* data = static_cast<ccs::SerializeData*>(doc);
        seen.push_back({com ? com->getName() : std::string(), doc != nullptr,
                        data && data->_compactLoader && data->_compactNode && !data->_rData});
    });

    // JSON: every created component is passed, also one whose reading
    // failed; no data record.
    ASSERT_NE(reader->createNodeWithSceneFile("modes.json"), nullptr);
    const std::vector<std::string> jsonNames = {"rootSprite", "badSprite", "", "heroSprite", "stats"};
    ASSERT_EQ(seen.size(), jsonNames.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, jsonNames[i]) << i;
        EXPECT_FALSE(seen[i].data) << i;
    }

    // Compact: a failed reading passes null, always with the record.
    seen.clear();
    ASSERT_NE(reader->createNodeWithSceneFile("modes.csb"), nullptr);
    const std::vector<std::string> compactNames = {"rootSprite", "", "", "heroSprite", "stats"};
    ASSERT_EQ(seen.size(), compactNames.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, compactNames[i]) << i;
        EXPECT_TRUE(seen[i].compact) << i;
    }

    seen.clear();
    reader->setTarget(nullptr);
    ASSERT_NE(reader->createNodeWithSceneFile("modes.csb"), nullptr);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ScReaderTest, GetNodeByTagSearchesTheHeldRoot)
{
    SceneReader* reader = SceneReader::getInstance();
    EXPECT_EQ(reader->getNodeByTag(-1), nullptr);

    // A root without "objecttag" has the tag -1.
    cc::Node* plain = reader->createNodeWithSceneFile("no_triggers.json");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(reader->getNodeByTag(-1), plain);

    // The caller lets the scene go: the reader still holds its root.
    ASSERT_NE(reader->createNodeWithSceneFile("modes.json"), nullptr);
    drainPool();
    cc::Node* badge = reader->getNodeByTag(12);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getName(), "badge");
    EXPECT_EQ(reader->getNodeByTag(1)->getName(), "modes");
    EXPECT_EQ(reader->getNodeByTag(999), nullptr);

    // The next read replaces the root searched.
    ASSERT_NE(reader->createNodeWithSceneFile("onetree.json"), nullptr);
    EXPECT_EQ(reader->getNodeByTag(40)->getName(), "hero");
    EXPECT_EQ(reader->getNodeByTag(12), nullptr);

    // A failed read clears it; so does destroyInstance.
    EXPECT_EQ(reader->createNodeWithSceneFile("short_root.csb"), nullptr);
    EXPECT_EQ(reader->getNodeByTag(1), nullptr);
    ASSERT_NE(reader->createNodeWithSceneFile("modes.csb"), nullptr);
    SceneReader::destroyInstance();
    EXPECT_EQ(SceneReader::getInstance()->getNodeByTag(1), nullptr);
}

TEST_F(ScReaderTest, ShortPositionalMembersAreRefusedWithALogLine)
{
    SceneReader* reader = SceneReader::getInstance();
    {
        LogCapture log;
        EXPECT_EQ(reader->createNodeWithSceneFile("short_root.csb"), nullptr);
        EXPECT_TRUE(log.contains("members where 16 are expected"));
    }
    {
        // The cut object is left out; its siblings are read.
        LogCapture log;
        cc::Node* root = reader->createNodeWithSceneFile("short_object.csb");
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(log.contains("members where 14 are expected"));
        ASSERT_EQ(root->getChildrenCount(), 2);
        EXPECT_EQ(root->getChildren().at(0)->getName(), "kept");
        EXPECT_EQ(root->getChildren().at(1)->getName(), "after");
    }
    {
        // The cut render component is dropped; the attribute stays.
        LogCapture log;
        cc::Node* root = reader->createNodeWithSceneFile("short_component.csb");
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(log.contains("component CCSprite has 4 members where 5 are expected"));
        cc::Node* holder = reader->getNodeByTag(2);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->getComponent("cutSprite"), nullptr);
        EXPECT_EQ(holder->getChildrenCount(), 0);
        EXPECT_NE(holder->getComponent("stats"), nullptr);
    }
    {
        // Components under another member name are not read; the rest is.
        cc::Node* root = reader->createNodeWithSceneFile("nameless_components.csb");
        ASSERT_NE(root, nullptr);
        cc::Node* nameless = reader->getNodeByTag(2);
        ASSERT_NE(nameless, nullptr);
        EXPECT_EQ(nameless->getComponent("stats"), nullptr);
        EXPECT_EQ(nameless->getPosition(), cc::Vec2(7, 8));
        // 0.123456789: "scalex" keeps seven decimals, "scaley" all nine.
        EXPECT_EQ(nameless->getScaleX(), 0.1234567f);
        EXPECT_EQ(nameless->getScaleY(), 0.123456789f);
        ASSERT_EQ(nameless->getChildrenCount(), 1);
        EXPECT_EQ(nameless->getChildren().at(0)->getName(), "kid");
    }
}

TEST_F(ScReaderTest, ObjectsNestedTooDeepAreLeftOut)
{
    for (const char* file : {"deep.json", "deep.csb"}) {
        SCOPED_TRACE(file);
        LogCapture log;
        cc::Node* root = SceneReader::getInstance()->createNodeWithSceneFile(file);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(scObjectDepth(root), SceneReader::kMaxObjectDepth);
        EXPECT_TRUE(log.contains("nested deeper than 128 levels"));
    }
}

TEST_F(ScReaderTest, TruncatedAndBitFlippedCompactScenes)
{
    const std::string whole = readFile(fixture("studio/scene/modes_raw.csb"));
    ASSERT_GT(whole.size(), 200u);
    // Thousands of small rewrites: in memory when the machine has a tmpfs.
    std::string folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/corvid-sc-XXXXXX" : "";
    std::unique_ptr<TempDir> fallback;
    if (folder.empty() || !mkdtemp(&folder[0])) {
        fallback = std::make_unique<TempDir>();
        folder = fallback->path();
    }
    struct ScRemove {
        std::string path;
        ~ScRemove()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } remove{folder};
    SceneReader* reader = SceneReader::getInstance();
    const std::string path = folder + "/cut.csb";
    writeFile(path, whole);
    ASSERT_NE(reader->createNodeWithSceneFile(path), nullptr);

    // Every cut: no node and a log line (a cut at 0 leaves no data at all).
    for (size_t length = 1; length < whole.size(); ++length) {
        LogCapture log;
        writeFile(path, whole.substr(0, length));
        ASSERT_EQ(reader->createNodeWithSceneFile(path), nullptr) << length;
        ASSERT_FALSE(log.lines().empty()) << length;
        drainPool();
    }
    // A bit of every byte of the header, descriptors and nodes flipped (the
    // bit turns with the offset): a node or none, never a crash; some flips
    // must be refused.
    int refused = 0;
    uint32_t stringPool = 0;
    std::memcpy(&stringPool, whole.data() + 84, 4);
    ASSERT_LT(88 + size_t(stringPool), whole.size());
    for (size_t at = 64; at < 88 + size_t(stringPool); ++at) {
        std::string flipped = whole;
        flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
        writeFile(path, flipped);
        if (!reader->createNodeWithSceneFile(path))
            ++refused;
        drainPool();
    }
    EXPECT_GT(refused, 0);
    ccs::TriggerMng::getInstance()->removeAll();
}

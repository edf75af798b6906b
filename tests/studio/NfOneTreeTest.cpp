// One tree in the three forms of node files: JSON, the XML source (read as a
// preview) and FlatBuffers (the XML converted, then loaded as a file). Plain
// nodes, a sheet sprite, a particle system, a tile map, a nested node file,
// an audio node and the four widgets come out the same but for the defaults
// each form keeps; the timelines of every keyframe type move the nodes alike
// in the three forms, as numpy predicts.

#include "NfTestSupport.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "studio/ComAudio.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/ActionTimelineCache.h"
#include "studio/timeline/Frame.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvid::test {
namespace {

using ccs::CSLoader;
using NfFields = std::map<std::string, std::string>;
// Each node by its child-index path from the root ("", "0", "4/0" ...).
using NfTreeRows = std::map<std::string, NfFields>;

// Six significant digits of "%g" decide when two floats count as equal in the text comparisons:
// 0.1f gives "0.1" and 100.0f gives "100", so rounding noise in the last bits does not part the
// three forms. The longest such text fits well within 32 characters.
std::string nfText(float a)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", a);
    return text;
}

// Joins a pair with a bare comma, the shape the expected values use: 5 and 6 give "5,6".
std::string nfText(float a, float b)
{
    return nfText(a) + "," + nfText(b);
}

// Walks the tree depth first and files one row per node under its child-index path. The root has
// the path "", its fifth child "4", and that child's first child "4/0". Because the path is built
// from child order, two trees compare equal only if their nodes also stand in the same order.
void nfDescribe(cc::Node* node, const std::string& path, NfTreeRows& rows)
{
    NfFields& f = rows[path];
    f["name"] = node->getName();
    f["tag"] = std::to_string(node->getTag());
    // The action tag is read from the node's user object. "none" keeps a node without such data
    // apart from one whose tag is 0; the tile map shows the difference, with "none" from JSON and
    // "0" from the binary form.
    auto* data = dynamic_cast<ccs::timeline::ActionTimelineData*>(node->getUserObject());
    f["actionTag"] = data ? std::to_string(data->getActionTag()) : "none";
    f["position"] = nfText(node->getPositionX(), node->getPositionY());
    f["scale"] = nfText(node->getScaleX(), node->getScaleY());
    f["anchor"] = nfText(node->getAnchorPoint().x, node->getAnchorPoint().y);
    f["visible"] = node->isVisible() ? "yes" : "no";
    f["opacity"] = std::to_string(node->getOpacity());
    const cc::Color3B color = node->getColor();
    f["color"] = std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b);
    f["z"] = std::to_string(node->getLocalZOrder());
    f["children"] = std::to_string(node->getChildrenCount());

    // The order of these casts matters. Button, CheckBox, ImageView and LoadingBar are widgets
    // themselves, so the plain Widget branch has to come after them; placed earlier it would catch
    // all four and their own fields would never be recorded.
    if (auto* button = dynamic_cast<cc::ui::Button*>(node)) {
        f["class"] = "Button";
        f["title"] = button->getTitleText();
        f["titleSize"] = nfText(button->getTitleFontSize());
        const cc::Color3B title = button->getTitleColor();
        f["titleColor"] = std::to_string(title.r) + "," + std::to_string(title.g) + "," + std::to_string(title.b);
    } else if (auto* check = dynamic_cast<cc::ui::CheckBox*>(node)) {
        f["class"] = "CheckBox";
        f["selected"] = check->isSelected() ? "yes" : "no";
    } else if (auto* image = dynamic_cast<cc::ui::ImageView*>(node)) {
        f["class"] = "ImageView";
        f["scale9"] = image->isScale9Enabled() ? "yes" : "no";
        const cc::Rect caps = image->getCapInsets();
        f["caps"] = nfText(caps.origin.x, caps.origin.y) + "," + nfText(caps.size.width, caps.size.height);
    } else if (auto* bar = dynamic_cast<cc::ui::LoadingBar*>(node)) {
        f["class"] = "LoadingBar";
        f["percent"] = nfText(bar->getPercent());
        f["direction"] = std::to_string(static_cast<int>(bar->getDirection()));
    } else if (auto* widget = dynamic_cast<cc::ui::Widget*>(node)) {
        f["class"] = "Widget";
        (void)widget;
    } else if (auto* particles = dynamic_cast<cc::ParticleSystemQuad*>(node)) {
        f["class"] = "Particles";
        f["total"] = std::to_string(particles->getTotalParticles());
    } else if (auto* map = dynamic_cast<cc::TMXTiledMap*>(node)) {
        f["class"] = "TileMap";
        f["mapSize"] = nfText(map->getMapSize().width, map->getMapSize().height);
    } else if (auto* sprite = dynamic_cast<cc::Sprite*>(node)) {
        f["class"] = "Sprite";
        const cc::Rect rect = sprite->getTextureRect();
        f["frame"] = nfText(rect.origin.x, rect.origin.y) + "," + nfText(rect.size.width, rect.size.height);
        f["flipX"] = sprite->isFlippedX() ? "yes" : "no";
    } else {
        // The content size is recorded for plain nodes only, so a size that differs on a widget,
        // sprite or tile map does not show up in the rows.
        f["class"] = "Node";
        f["size"] = nfText(node->getContentSize().width, node->getContentSize().height);
    }
    // Stands outside the chain above because a component hangs on a node whatever its class. It is
    // looked up by the component name "sound", and a looping one reads "audio/voice24.wav loop".
    if (auto* audio = dynamic_cast<ccs::ComAudio*>(node->getComponent("sound")))
        f["audio"] = std::string(audio->getFile()) + (audio->isLoop() ? " loop" : "");

    int index = 0;
    // Just one arm of the conditional runs for each child, so index moves on by one per child in
    // spite of the two increments.
    for (cc::Node* child : node->getChildren())
        nfDescribe(child, path.empty() ? std::to_string(index++) : path + "/" + std::to_string(index++), rows);
}

// What the mover (and the sprite's frame) look like after each step.
// When `reference` is given, the mover is checked against numpy's reading of
// the timelines after every step (tests/fixtures/studio/nodefile/make_fixtures.py).
std::vector<std::string> nfPlay(cc::Node* root, ccs::timeline::ActionTimeline* action, int frames,
                                std::vector<std::string>& events, const rapidjson::Document* reference = nullptr)
{
    std::vector<std::string> states;
    // Notes each event with the frame the action stands on when it fires, as "name@frame", so
    // comparing the lists covers names, timing and order. Frames of other kinds that reach the
    // callback are ignored.
    action->setFrameEventCallFunc([&events, action](ccs::timeline::Frame* frame) {
        if (auto* event = dynamic_cast<ccs::timeline::EventFrame*>(frame))
            events.push_back(event->getEvent() + "@" + std::to_string(action->getCurrentFrame()));
    });
    // The action gets its target node before playback is started at frame 0 with looping on.
    root->runAction(action);
    action->gotoFrameAndPlay(0, true);
    // The mover and the sprite are taken by position, children 0 and 1 of the root. Reordering the
    // fixture's first two nodes would make the checks watch the wrong ones.
    cc::Node* mover = root->getChildren().at(0);
    auto* sprite = dynamic_cast<cc::Sprite*>(root->getChildren().at(1));
    for (int i = 0; i < frames; ++i) {
        // The action is stepped by hand with a fixed sixtieth of a second. Nothing in this loop
        // runs the director, so the outcome does not depend on real time.
        action->step(1.0f / 60);
        if (reference) {
            // Record i holds the state after i + 1 steps: record 0 is compared once the first step
            // is done, and the trace counts from 1 to match.
            const rapidjson::Value& step = (*reference)["steps"][rapidjson::SizeType(i)];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            EXPECT_EQ(action->getCurrentFrame(), step["frame"].GetInt());
            // The reference's doubles are narrowed to float and compared exactly, without a
            // tolerance, so the script has to arrive at the very floats the engine computes.
            EXPECT_EQ(mover->getPositionX(), float(step["position"][0].GetDouble()));
            EXPECT_EQ(mover->getPositionY(), float(step["position"][1].GetDouble()));
            EXPECT_EQ(mover->getScaleX(), float(step["scale"][0].GetDouble()));
            EXPECT_EQ(mover->getScaleY(), float(step["scale"][1].GetDouble()));
            // Alpha comes first in the record: element 0 is checked against the opacity, elements
            // 1 to 3 against red, green and blue.
            const rapidjson::Value& argb = step["argb"];
            EXPECT_EQ(mover->getOpacity(), argb[0].GetInt());
            EXPECT_EQ(mover->getColor(), cc::Color3B(uint8_t(argb[1].GetInt()), uint8_t(argb[2].GetInt()),
                                                     uint8_t(argb[3].GetInt())));
        }
        const cc::Color3B c = mover->getColor();
        // If child 1 were not a sprite the rectangle stays empty and the state ends in "f0,0".
        // Only the origin goes into the text, which is enough to show a change to a frame
        // elsewhere in the texture.
        const cc::Rect rect = sprite ? sprite->getTextureRect() : cc::Rect();
        // One line per step: position, s scale, k the two rotation skews, a anchor, c colour, o
        // opacity, v or h for visible or hidden, z local order, f frame origin. A node left at
        // rest might read "10,20 s1,1 k0,0 a0,0 c255,255,255 o255 v z0 f0,0".
        states.push_back(nfText(mover->getPositionX(), mover->getPositionY()) + " s" +
                         nfText(mover->getScaleX(), mover->getScaleY()) + " k" +
                         nfText(mover->getRotationSkewX(), mover->getRotationSkewY()) + " a" +
                         nfText(mover->getAnchorPoint().x, mover->getAnchorPoint().y) + " c" +
                         std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + " o" +
                         std::to_string(mover->getOpacity()) + (mover->isVisible() ? " v" : " h") + " z" +
                         std::to_string(mover->getLocalZOrder()) + " f" + nfText(rect.origin.x, rect.origin.y));
    }
    // The looping action holds the tree's nodes, and every node the action
    // manager: stopped here, as leaving a running scene would.
    root->stopAllActions();
    return states;
}

class NfOneTree : public NfTest {
protected:
    void SetUp() override
    {
        // The base set-up saves the old search paths and installs the fixture folders, so it must
        // run before the list is extended here; its TearDown then restores the saved list.
        NfTest::SetUp();
        std::vector<std::string> paths = cc::FileUtils::getInstance()->getSearchPaths();
        // The temporary folder goes to the front so that "onetree.csb" resolves to the file
        // converted just now, while the XML and JSON sources are still found in the fixture
        // folders behind it.
        paths.insert(paths.begin(), dir.path());
        cc::FileUtils::getInstance()->setSearchPaths(paths);
        // The binary form: the converter's output of the XML, as files.
        convertTo("onetree_fb.csd", "onetree.csb");
        convertTo("onetree_nested.csd", "onetree_nested.csb");
    }

    // The assertion leaves only this helper, not SetUp. After a failed conversion the target file
    // is not written and the failure is already recorded against the test.
    void convertTo(const std::string& source, const std::string& target)
    {
        auto* converter = ccs::XmlToFlatBuffersSerializer::getInstance();
        flatbuffers::FlatBufferBuilder* builder = converter->createBuilderFromXmlFile(source);
        ASSERT_NE(builder, nullptr) << source;
        // The length is passed explicitly because the buffer is binary and may hold zero bytes.
        // The copy has to be made before deleteBuilder, as the pointer leads into the builder's
        // own memory.
        writeFile(dir.file(target),
                  std::string(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize()));
        converter->deleteBuilder();
    }
};

TEST_F(NfOneTree, ThreeFormsGiveOneTreeButForTheirDefaults)
{
    // Three sources must describe the same tree: SetUp converts onetree_fb.csd into this binary,
    // the preview reads onetree.csd, and JSON has onetree.json. A node changed in one of them has
    // to be changed in the others.
    cc::Node* fromBinary = keep(CSLoader::createNode("onetree.csb"));
    cc::Node* fromJson = keep(CSLoader::createNode("onetree.json"));
    cc::Node* fromXml = keep(CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator("onetree.csd"));
    ASSERT_TRUE(fromBinary && fromJson && fromXml);

    NfTreeRows binary, json, xml;
    nfDescribe(fromBinary, "", binary);
    nfDescribe(fromJson, "", json);
    nfDescribe(fromXml, "", xml);
    ASSERT_EQ(binary.size(), 13u) << "the root, ten nodes and the nested file's two";

    // The preview reads the same converted tree.
    EXPECT_EQ(xml, binary);

    // Where JSON keeps other defaults than the binary form.
    struct Difference {
        const char* path;
        const char* field;
        const char* json;
        const char* binary;
    } const differences[] = {
        // JSON names only widgets; tile maps take none of the common keys.
        {"", "name", "", "Scene"}, {"0", "name", "", "mover"}, {"1", "name", "", "sprite"},
        {"2", "name", "", "sparks"}, {"3", "name", "", "map"}, {"3", "tag", "-1", "5"},
        {"3", "actionTag", "none", "0"}, {"4", "name", "", "nested"}, {"4/0", "name", "", "leaf"},
        {"5", "name", "", "sound"},
        // JSON has no checked state; the bar's percent without a value; the
        // image view's cap insets when nine-slicing has none.
        {"7", "selected", "no", "yes"}, {"9", "percent", "100", "80"}, {"8", "caps", "0,0,1,1", "0,0,0,0"},
    };
    // JSON is expected to equal the binary form unless a row of the table names that path and
    // field. Additional JSON nodes are caught as well, since each parent's "children" count is
    // among the compared fields.
    for (const auto& [path, fields] : binary) {
        ASSERT_TRUE(json.count(path)) << "JSON has no node " << path;
        for (const auto& [field, value] : fields) {
            std::string expectJson = value;
            for (const Difference& d : differences) {
                if (path == d.path && field == d.field) {
                    // A listed difference pins both sides. For node 9 the binary percent must be
                    // 80 and the JSON one 100, so a row that no longer holds fails instead of
                    // hiding a change.
                    EXPECT_EQ(value, d.binary) << path << " " << field;
                    expectJson = d.json;
                }
            }
            // A field JSON lacks is created here as an empty string, so it fails against a
            // non-empty expectation.
            EXPECT_EQ(json[path][field], expectJson) << "node " << path << " field " << field;
        }
    }

    // A few values straight from the sources.
    EXPECT_EQ(binary["0"]["color"], "255,128,64");
    // Literal values catch an error that all three forms share, which the comparisons above cannot
    // see.
    EXPECT_EQ(binary["1"]["class"], "Sprite");
    EXPECT_EQ(binary["1"]["flipX"], "yes");
    EXPECT_EQ(binary["2"]["total"], "77");
    EXPECT_EQ(binary["4"]["position"], "5,6");
    EXPECT_EQ(binary["5"]["audio"], "audio/voice24.wav loop");
    EXPECT_EQ(binary["6"]["title"], "Go");
    EXPECT_EQ(binary["6"]["titleColor"], "10,20,30");
    EXPECT_EQ(binary["6"]["titleSize"], "14");
    EXPECT_EQ(binary["7"]["selected"], "yes");
    EXPECT_EQ(binary["9"]["direction"], "1");
}

TEST_F(NfOneTree, TimelinesMoveTheTreesAlike)
{
    cc::Node* fromBinary = keep(CSLoader::createNode("onetree.csb"));
    cc::Node* fromJson = keep(CSLoader::createNode("onetree.json"));
    cc::Node* fromXml = keep(CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator("onetree.csd"));
    ASSERT_TRUE(fromBinary && fromJson && fromXml);

    rapidjson::Document reference;
    ASSERT_TRUE(cc::parseJsonDocument(reference, readFile(nodefile("onetree_reference.json"))));
    // nfPlay indexes the steps without a bounds check, so the reference needs one record for each
    // of the 50 frames played below.
    ASSERT_EQ(reference["steps"].Size(), 50u);

    ccs::timeline::ActionTimeline* binaryAction = CSLoader::createTimeline("onetree.csb");
    // Every call gives an action of its own.
    ccs::timeline::ActionTimeline* clone = CSLoader::createTimeline("onetree.csb");
    ASSERT_TRUE(clone && clone != binaryAction);
    // Separate timeline objects matter because playing one action must not disturb the other's
    // progress.
    EXPECT_NE(clone->getTimelines().at(0), binaryAction->getTimelines().at(0));
    ccs::timeline::ActionTimeline* jsonAction = CSLoader::createTimeline("onetree.json");
    ccs::timeline::ActionTimeline* xmlAction =
        ccs::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator("onetree.csd");
    ASSERT_TRUE(binaryAction && jsonAction && xmlAction);
    for (auto* action : {binaryAction, jsonAction, xmlAction}) {
        EXPECT_EQ(action->getDuration(), 40);
        EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1.0f);
        EXPECT_EQ(action->getTimelines().size(), 9u);
    }

    int binaryLoops = 0, jsonLoops = 0, xmlLoops = 0;
    // The counters are captured by reference. They outlive the playback, which nfPlay stops before
    // it returns.
    binaryAction->setLastFrameCallFunc([&binaryLoops] { ++binaryLoops; });
    jsonAction->setLastFrameCallFunc([&jsonLoops] { ++jsonLoops; });
    xmlAction->setLastFrameCallFunc([&xmlLoops] { ++xmlLoops; });

    // Past the end once, so the loop shows too.
    const int frames = 50;
    std::vector<std::string> binaryEvents, jsonEvents, xmlEvents;
    // Only the binary run is held against the reference; the other two are compared with its
    // states afterwards, which carries the check over to them.
    const auto binaryStates = nfPlay(fromBinary, binaryAction, frames, binaryEvents, &reference);
    const auto jsonStates = nfPlay(fromJson, jsonAction, frames, jsonEvents);
    const auto xmlStates = nfPlay(fromXml, xmlAction, frames, xmlEvents);
    ASSERT_EQ(binaryStates.size(), size_t(frames));
    // With a duration of 40 frames, 50 steps pass the end once; a second pass would need about 80.
    EXPECT_EQ(binaryLoops, 1);
    EXPECT_EQ(jsonLoops, 1);
    EXPECT_EQ(xmlLoops, 1);
    // Indices 5 and 25 are the states after steps 6 and 26, both in the first pass. Without this
    // check three trees that never moved would agree.
    EXPECT_NE(binaryStates[5], binaryStates[25]) << "the timelines move the mover";
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(jsonStates[i], binaryStates[i]) << "step " << i;
        EXPECT_EQ(xmlStates[i], binaryStates[i]) << "step " << i;
    }
    // Three empty lists would also compare equal, so at least one event has to have fired.
    EXPECT_FALSE(binaryEvents.empty());
    EXPECT_EQ(jsonEvents, binaryEvents);
    EXPECT_EQ(xmlEvents, binaryEvents);
}

} // namespace
} // namespace corvid::test

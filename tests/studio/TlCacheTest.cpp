// The timeline cache: choosing the form by suffix, one parse per file name
// with a clone per caller, the JSON vocabulary and its defaults, the action
// section of binary node files (built here with the generated builder), and
// damaged or partial files.
#include "studio/TlTestSupport.h"

#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/CSLoader.h"

#include <flatbuffers/flatbuffers.h>

#include <cstring>

using namespace ccs::timeline;
using corvid::test::TempDir;
using corvid::test::TlTest;
using corvid::test::writeFile;
namespace fb = ccs::fb;

namespace {

// Feeds the cache with files and buffers built on the spot and reads the resulting timelines and
// keyframes back. JSON comes from literal text; binary node files are put together by the two
// helpers below, where tlOneTimeline wraps its keyframes and hands the action on to tlNodeFile for
// the root table. The cache is one shared instance that remembers actions by name, so a test that
// wants a second parse under the same name has to remove that name or purge first.
class TlCacheTest : public TlTest {
protected:
    static ActionTimelineCache* cache() { return ActionTimelineCache::getInstance(); }

    // A node file whose action section the callback writes.
    template <class WriteAction>
    static std::string tlNodeFile(WriteAction writeAction)
    {
        flatbuffers::FlatBufferBuilder b;
        // The action is written before the root table is opened, because FlatBuffers does not
        // allow a table, string or vector to be started inside another table under construction.
        flatbuffers::Offset<fb::NodeAction> action = writeAction(b);
        fb::NodeFileRootBuilder root(b);
        // A null offset leaves the field out altogether, which is how a node file without an
        // action section is made.
        if (!action.IsNull())
            root.add_action(action);
        b.Finish(root.Finish());
        // The bytes are copied out with an explicit length, since the buffer contains zeros and
        // goes away with the builder.
        return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
    }

    // One timeline of the frame type holding the keyframes the callback writes.
    template <class WriteFrames>
    static std::string tlOneTimeline(const char* frameType, int actionTag, WriteFrames writeFrames,
                                     bool withSpeed = false)
    {
        return tlNodeFile([&](flatbuffers::FlatBufferBuilder& b) {
            // The type string, the keyframes and the vectors all have to be complete before the
            // action's builder opens its table further down.
            auto type = b.CreateString(frameType);
            std::vector<flatbuffers::Offset<fb::TimeLineFrame>> frames = writeFrames(b);
            auto timeline = fb::CreateTimeLine(b, type, actionTag, b.CreateVector(frames));
            auto timelines = b.CreateVector(std::vector<flatbuffers::Offset<fb::TimeLine>>{timeline});
            // The table is filled field by field so that the speed can really be absent, which one
            // of the tests depends on.
            fb::NodeActionBuilder action(b);
            action.add_duration(30);
            if (withSpeed)
                action.add_speed(0.5f);
            action.add_timeLines(timelines);
            return action.Finish();
        });
    }

    // Lists the frame indexes in the order the timeline holds them, so one comparison checks the
    // number of keyframes, their sorting and their clamping.
    static std::vector<unsigned> tlIndices(Timeline* t)
    {
        std::vector<unsigned> out;
        for (Frame* f : t->getFrames())
            out.push_back(f->getFrameIndex());
        return out;
    }
};

// One timeline for each frame type plus two that must be dropped: an unknown type and a missing
// one. Tests address the loaded timelines by position, so adding or moving an entry shifts their
// indexes; the colour timeline, fourth in the text, is loaded as index 1. Left-out values and
// out-of-range numbers are deliberate, as they pin down the defaults and conversions.
const char* const kTlJsonAction = R"({"action": {"duration": 40, "timelines": [
  {"frameType": "PositionFrame", "actionTag": 3, "frames": [
    {"frameIndex": 10, "tween": true, "x": 5, "y": 6},
    {"frameIndex": -4, "tween": true, "x": 1, "y": 2},
    {"frameIndex": 20, "x": 9}]},
  {"frameType": "NoSuchFrame", "actionTag": 4, "frames": [{"frameIndex": 0}]},
  {"actionTag": 5, "frames": [{"frameIndex": 0}]},
  {"frameType": "ColorFrame", "actionTag": 3, "frames": [
    {"frameIndex": 0, "alpha": 300, "red": 256, "green": -1, "blue": 7}]},
  {"frameType": "ScaleFrame", "actionTag": 3, "frames": [{"frameIndex": 0}]},
  {"frameType": "TextureFrame", "actionTag": 3, "frames": [{"frameIndex": 0, "value": "pics/hero.png"},
                                                          {"frameIndex": 1}]},
  {"frameType": "EventFrame", "actionTag": 3, "frames": [{"frameIndex": 2, "value": "bang"}]},
  {"frameType": "VisibleFrame", "actionTag": 3, "frames": [{"frameIndex": 0, "value": true}, {"frameIndex": 1}]},
  {"frameType": "ZOrderFrame", "actionTag": 3, "frames": [{"frameIndex": 0, "value": 1e12}]},
  {"frameType": "RotationFrame", "actionTag": 3, "frames": [{"frameIndex": 0, "rotation": 33.5}]},
  {"frameType": "SkewFrame", "actionTag": 3, "frames": [{"frameIndex": 0, "x": 2, "y": 3}]},
  {"frameType": "RotationSkewFrame", "actionTag": 3, "frames": [{"frameIndex": 0, "x": 4, "y": 5}]},
  {"frameType": "AnchorPointFrame", "actionTag": 3, "frames": [{"frameIndex": 0}]},
  {"frameType": "InnerActionFrame", "actionTag": 3, "frames": [{"frameIndex": 0, "innerActionType": 2,
                                                               "startFrame": 8}]}
]}})";

// Gives null when the keyframe is of another class, so a test can check the type and the values
// with one call. The timeline and the keyframe asked for must exist.
template <class F>
F* tlFrameOf(ActionTimeline* action, size_t timeline, size_t frame = 0)
{
    return dynamic_cast<F*>(action->getTimelines().at(ssize_t(timeline))->getFrames().at(ssize_t(frame)));
}

} // namespace

TEST_F(TlCacheTest, TheSuffixChoosesTheForm)
{
    TempDir dir;
    writeFile(dir.file("a.json"), R"({"action": {"duration": 7}})");
    writeFile(dir.file("a.ExportJson"), R"({"action": {"duration": 8}})");
    writeFile(dir.file("a.csb"), tlNodeFile([](flatbuffers::FlatBufferBuilder& b) {
                  return fb::CreateNodeAction(b, 9, 1.0f, b.CreateVector(std::vector<flatbuffers::Offset<fb::TimeLine>>{}));
              }));
    // This file exists and holds valid JSON, so the null expected for it comes from the suffix
    // alone: the comparison is case-sensitive.
    writeFile(dir.file("a.JSON"), R"({"action": {"duration": 7}})");
    struct Case {
        std::string name;
        int duration; // -1: no action
    } cases[] = {{dir.file("a.json"), 7},   {dir.file("a.ExportJson"), 8}, {dir.file("a.csb"), 9},
                 {dir.file("a.JSON"), -1},  {dir.file("a.xml"), -1},
                 // No "." at all: the whole name is the suffix. There is no
                 // such file, so the JSON form gives an empty action.
                 {"json", 0},               {"csb.nope", -1}};
    // A null action and an empty one are different outcomes here: -1 stands for a refused suffix,
    // while 0 is an action that was created without content.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionTimeline* action = ActionTimelineCache::createAction(c.name);
        if (c.duration < 0) {
            EXPECT_EQ(action, nullptr);
        } else {
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->getDuration(), c.duration);
        }
    }
}

TEST_F(TlCacheTest, AFileIsReadOnceAndEachCallerGetsItsOwnClone)
{
    TempDir dir;
    const std::string name = dir.file("walk.json");
    writeFile(name, kTlJsonAction);
    ActionTimeline* first = ActionTimelineCache::createAction(name);
    // The file changes on disk between the two calls, so the second caller's duration of 40 can
    // only come from the cached parse.
    writeFile(name, R"({"action": {"duration": 1}})");
    ActionTimeline* second = ActionTimelineCache::createAction(name);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->getDuration(), 40);
    ASSERT_EQ(first->getTimelines().size(), second->getTimelines().size());
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));

    // The prototype is the cached object; new text for a cached name is ignored.
    ActionTimeline* prototype = cache()->loadAnimationActionWithContent(name, R"({"action": {"duration": 2}})");
    // The load functions return the cached object itself, unlike createAction, which hands out a
    // clone; hence equal pointers here and different ones above.
    EXPECT_EQ(prototype, cache()->loadAnimationActionWithFile(name));
    EXPECT_EQ(prototype->getDuration(), 40);

    // Removed, the file is read again.
    cache()->removeAction(name);
    // The duration is 1, from the text written to the file earlier. The 2 offered as content for a
    // cached name was never stored.
    EXPECT_EQ(ActionTimelineCache::createAction(name)->getDuration(), 1);
    // Purging forgets names without being told them, so the rewritten file is read afresh and
    // gives 3.
    cache()->purge();
    writeFile(name, R"({"action": {"duration": 3}})");
    EXPECT_EQ(ActionTimelineCache::createAction(name)->getDuration(), 3);
}

TEST_F(TlCacheTest, JsonVocabularyAndDefaults)
{
    // With no sprite frames cached, "pics/hero.png" cannot match one and has to be taken as a file
    // path.
    cc::SpriteFrameCache::getInstance()->removeSpriteFrames();
    // The path is prefixed while the text is parsed, so it can be reset right after the load and
    // the stored texture name still begins with "ui/".
    ccs::CSLoader::getInstance()->setJsonPath("ui/");
    ActionTimeline* action = cache()->loadAnimationActionWithContent("vocabulary", kTlJsonAction);
    ccs::CSLoader::getInstance()->setJsonPath("");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 40);
    EXPECT_EQ(action->getTimeSpeed(), 1.0f);
    // The timeline of an unknown frame type and the one without a type are
    // skipped.
    ASSERT_EQ(action->getTimelines().size(), 12);

    // Keyframes in frame order, a negative index read as 0; "tween" absent
    // is false.
    Timeline* positions = action->getTimelines().at(0);
    // The text gives the indexes as 10, -4, 20. The negative one becomes 0 and sorts to the front,
    // so keyframe 0 is the one with position (1, 2).
    EXPECT_EQ(tlIndices(positions), (std::vector<unsigned>{0, 10, 20}));
    auto* p0 = tlFrameOf<PositionFrame>(action, 0, 0);
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(p0->getPosition(), cc::Vec2(1, 2));
    EXPECT_FALSE(tlFrameOf<PositionFrame>(action, 0, 2)->isTween());
    // The keyframe gives only x, and the missing y is read as 0.
    EXPECT_EQ(tlFrameOf<PositionFrame>(action, 0, 2)->getPosition(), cc::Vec2(9, 0));

    auto* color = tlFrameOf<ColorFrame>(action, 1);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getAlpha(), 44); // 300, low eight bits
    // The colour channels wrap in the same way as alpha: 256 becomes 0 and -1 becomes 255, while 7
    // fits and stays.
    EXPECT_EQ(color->getColor(), cc::Color3B(0, 255, 7));

    auto* scale = tlFrameOf<ScaleFrame>(action, 2);
    ASSERT_NE(scale, nullptr);
    // Missing scale values are read as 0, not as the neutral 1. The end of this test shows what
    // that does to a node.
    EXPECT_EQ(scale->getScaleX(), 0.0f);
    EXPECT_EQ(scale->getScaleY(), 0.0f);

    // Not a cached sprite-frame name: a file beside the node file.
    EXPECT_EQ(tlFrameOf<TextureFrame>(action, 3, 0)->getTextureName(), "ui/pics/hero.png");
    // A keyframe without a value keeps an empty name; the path prefix is not put in front of it.
    EXPECT_EQ(tlFrameOf<TextureFrame>(action, 3, 1)->getTextureName(), "");

    auto* event = tlFrameOf<EventFrame>(action, 4);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getEvent(), "bang");
    EXPECT_EQ(event->getFrameIndex(), 2u);
    // Loaded event keyframes are marked to fire when the play head passes over them, not only when
    // it comes to rest on them.
    EXPECT_TRUE(event->isEnterWhenPassed());

    EXPECT_TRUE(tlFrameOf<VisibleFrame>(action, 5, 0)->isVisible());
    EXPECT_FALSE(tlFrameOf<VisibleFrame>(action, 5, 1)->isVisible());
    EXPECT_EQ(tlFrameOf<ZOrderFrame>(action, 6)->getZOrder(), 2147483647); // saturated
    EXPECT_EQ(tlFrameOf<RotationFrame>(action, 7)->getRotation(), 33.5f);
    EXPECT_EQ(tlFrameOf<SkewFrame>(action, 8)->getSkewY(), 3.0f);
    EXPECT_NE(dynamic_cast<RotationSkewFrame*>(action->getTimelines().at(9)->getFrames().at(0)), nullptr);
    EXPECT_EQ(tlFrameOf<RotationSkewFrame>(action, 9)->getSkewX(), 4.0f);
    EXPECT_EQ(tlFrameOf<AnchorPointFrame>(action, 10)->getAnchorPoint(), cc::Vec2(0, 0));
    EXPECT_EQ(tlFrameOf<InnerActionFrame>(action, 11)->getInnerActionType(), 2);
    EXPECT_EQ(tlFrameOf<InnerActionFrame>(action, 11)->getStartFrameIndex(), 8);

    // A JSON scale keyframe without values scales its node to 0.
    cc::Node* root = keep(tagged(3));
    // The loaded action is the cache's own object, so a clone is attached to the node and the
    // cached one stays unbound.
    ActionTimeline* copy = keep(action->clone());
    copy->startWithTarget(root);
    copy->gotoFrameAndPause(0);
    EXPECT_EQ(root->getScaleX(), 0.0f);
    // The alpha of a colour keyframe ends up as the node's opacity, here with the wrapped value
    // 44.
    EXPECT_EQ(root->getOpacity(), 44);
}

TEST_F(TlCacheTest, UnreadableJsonGivesAnEmptyCachedAction)
{
    TempDir dir;
    // Four different failures: text that does not parse, no text, a root that is not an object,
    // and an "action" that is not an object.
    for (const char* text : {"{ not json", "", "[1, 2]", R"({"action": 5})"}) {
        SCOPED_TRACE(text);
        // The texts share one name, so without this purge the later ones would be ignored in
        // favour of the first cached result.
        cache()->purge();
        ActionTimeline* action = cache()->loadAnimationActionWithContent("broken.json", text);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->getDuration(), 0);
        EXPECT_EQ(action->getTimeSpeed(), 1.0f);
        EXPECT_EQ(action->getTimelines().size(), 0);
        // The empty action is stored under the name as well: valid text offered afterwards returns
        // the same object and is not parsed.
        EXPECT_EQ(cache()->loadAnimationActionWithContent("broken.json", kTlJsonAction), action);
    }
    // A missing JSON file also gives an empty action, whereas a missing binary file gives null, as
    // the last test in this file checks.
    ActionTimeline* missing = cache()->createActionFromJson(dir.file("missing.json"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTimelines().size(), 0);
}

TEST_F(TlCacheTest, FlatBuffersSpeedAndKeyframes)
{
    TempDir dir;
    // No speed field: time speed 0.
    writeFile(dir.file("slow.csb"), tlOneTimeline("PositionFrame", 6, [](flatbuffers::FlatBufferBuilder& b) {
                  fb::FloatPair far(30, 40), near(1, 2);
                  return std::vector<flatbuffers::Offset<fb::TimeLineFrame>>{
                      fb::CreateTimeLineFrame(b, 0, 0, 0, 0, 0, fb::CreateTimeLinePointFrame(b, 12, false, &far)),
                      fb::CreateTimeLineFrame(b, 0, 0, 0, 0, 0, fb::CreateTimeLinePointFrame(b, -3, true, &near)),
                      // The wrong field for the type: left out.
                      fb::CreateTimeLineFrame(b, 0, 0, 0, 0, 0, 0, fb::CreateTimeLinePointFrame(b, 5, true, &near)),
                  };
              }));
    ActionTimeline* action = ActionTimelineCache::createAction(dir.file("slow.csb"));
    ASSERT_NE(action, nullptr);
    // The binary form differs from JSON here: a missing speed gives 0, which stops the clock,
    // while JSON falls back to 1.
    EXPECT_EQ(action->getTimeSpeed(), 0.0f);
    EXPECT_EQ(action->getDuration(), 30);
    ASSERT_EQ(action->getTimelines().size(), 1);
    Timeline* t = action->getTimelines().at(0);
    EXPECT_EQ(t->getActionTag(), 6);
    // Three keyframes were written as 12, -3 and 5. The index -3 becomes 0 and moves to the front,
    // and 5 is gone because its data sits in a field that position timelines do not read.
    EXPECT_EQ(tlIndices(t), (std::vector<unsigned>{0, 12}));
    EXPECT_EQ(tlFrameOf<PositionFrame>(action, 0, 0)->getPosition(), cc::Vec2(1, 2));
    // After sorting, the second keyframe is the one written first, at 12, with its tween flag off.
    EXPECT_FALSE(tlFrameOf<PositionFrame>(action, 0, 1)->isTween());

    writeFile(dir.file("fast.csb"), tlOneTimeline("ColorFrame", 1, [](flatbuffers::FlatBufferBuilder& b) {
                  // The first of the four numbers is alpha and the colour follows, so 10, 20, 30,
                  // 40 must be read as alpha 10 and colour (20, 30, 40).
                  fb::ColorQuad quad(10, 20, 30, 40);
                  return std::vector<flatbuffers::Offset<fb::TimeLineFrame>>{
                      fb::CreateTimeLineFrame(b, 0, 0, 0, 0, 0, 0, 0, fb::CreateTimeLineColorFrame(b, 0, true, &quad))};
              }, true));
    action = ActionTimelineCache::createAction(dir.file("fast.csb"));
    ASSERT_NE(action, nullptr);
    // This file does carry the speed field, through the helper's last argument, so its 0.5 is
    // used.
    EXPECT_EQ(action->getTimeSpeed(), 0.5f);
    auto* color = tlFrameOf<ColorFrame>(action, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getAlpha(), 10);
    EXPECT_EQ(color->getColor(), cc::Color3B(20, 30, 40));
}

TEST_F(TlCacheTest, FlatBuffersTypesWithoutAFieldAndEmptyTypes)
{
    TempDir dir;
    writeFile(dir.file("kinds.csb"), tlNodeFile([](flatbuffers::FlatBufferBuilder& b) {
                  fb::FloatPair pair(1, 1);
                  std::vector<flatbuffers::Offset<fb::TimeLine>> timelines;
                  // The first three types have no keyframe field in the binary form, the empty
                  // string names no type, and scale is there as the control that does load.
                  for (const char* type : {"RotationFrame", "SkewFrame", "InnerActionFrame", "", "ScaleFrame"}) {
                      auto name = b.CreateString(type);
                      // The same keyframe is written for each type and fills two point fields.
                      // Timelines that stay empty therefore do so because of their type, not for
                      // lack of data.
                      std::vector<flatbuffers::Offset<fb::TimeLineFrame>> frames{fb::CreateTimeLineFrame(
                          b, 0, 0, fb::CreateTimeLinePointFrame(b, 0, true, &pair), 0, 0, 0,
                          fb::CreateTimeLinePointFrame(b, 0, true, &pair))};
                      timelines.push_back(fb::CreateTimeLine(b, name, 2, b.CreateVector(frames)));
                  }
                  // A timeline without a type string and one without frames.
                  timelines.push_back(fb::CreateTimeLine(b, 0, 3));
                  // The string is an argument and so is finished before CreateTimeLine opens its
                  // table, which keeps the two from nesting.
                  timelines.push_back(fb::CreateTimeLine(b, b.CreateString("ZOrderFrame"), 4));
                  return fb::CreateNodeAction(b, 10, 1.0f, b.CreateVector(timelines));
              }));
    ActionTimeline* action = ActionTimelineCache::createAction(dir.file("kinds.csb"));
    ASSERT_NE(action, nullptr);
    // Seven timelines are written and two are dropped, the one with an empty type and the one
    // without any. Scale thus moves to index 3 and the z-order timeline to index 4.
    ASSERT_EQ(action->getTimelines().size(), 5);
    // A known type without readable keyframes still gives a timeline, only an empty one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(action->getTimelines().at(i)->getFrames().size(), 0) << i;
    auto* scale = tlFrameOf<ScaleFrame>(action, 3);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getScaleX(), 1.0f);
    EXPECT_EQ(action->getTimelines().at(4)->getActionTag(), 4);
    EXPECT_EQ(action->getTimelines().at(4)->getFrames().size(), 0);
}

TEST_F(TlCacheTest, FlatBuffersTextureNames)
{
    TempDir dir;
    // The contents do not matter for these two files: loading an action only needs them to exist,
    // and the sheet is not searched for the sprite's name.
    writeFile(dir.file("img.png"), "not really a picture");
    writeFile(dir.file("sheet.plist"), "<plist/>");
    const std::string img = dir.file("img.png");
    const std::string sheet = dir.file("sheet.plist");
    writeFile(dir.file("tex.csb"), tlOneTimeline("TextureFrame", 1, [&](flatbuffers::FlatBufferBuilder& b) {
                  auto entry = [&](const std::string& path, const std::string& plist, int type) {
                      // The resource entry is a table of its own and has to be finished before the
                      // keyframe tables that refer to it.
                      auto r = fb::CreateResourceEntry(b, b.CreateString(path), b.CreateString(plist), type);
                      return fb::CreateTimeLineFrame(b, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     fb::CreateTimeLineTextureFrame(b, 0, true, r));
                  };
                  return std::vector<flatbuffers::Offset<fb::TimeLineFrame>>{
                      entry(img, "", 0),
                      entry(dir.file("gone.png"), "", 0),
                      entry("hero.png", sheet, 1),
                      entry("hero.png", dir.file("gone.plist"), 1),
                      entry(img, sheet, 2),
                      fb::CreateTimeLineFrame(b, 0, 0, 0, 0, 0, 0, 0, 0, fb::CreateTimeLineTextureFrame(b, 0)),
                  };
              }));
    ActionTimeline* action = ActionTimelineCache::createAction(dir.file("tex.csb"));
    ASSERT_NE(action, nullptr);
    std::vector<std::string> names;
    for (Frame* f : action->getTimelines().at(0)->getFrames())
        names.push_back(static_cast<TextureFrame*>(f)->getTextureName());
    // In order: an existing file, a missing file, a sprite with its sheet present, a sprite whose
    // sheet is missing, an entry of type 2, and a keyframe without a resource. The ones that
    // cannot be resolved stay as keyframes with an empty name. All six share frame 0, so the
    // result also shows that equal indexes keep the order of the file.
    EXPECT_EQ(names, (std::vector<std::string>{img, "", "hero.png", "", "", ""}));
}

TEST_F(TlCacheTest, DamagedNodeFilesGiveNoActionAndALogLine)
{
    TempDir dir;
    // An intact file that the damaged versions below are cut or changed from; it is also used at
    // the end, where it has to load.
    const std::string good = tlOneTimeline("PositionFrame", 1, [](flatbuffers::FlatBufferBuilder& b) {
        fb::FloatPair pair(1, 2);
        return std::vector<flatbuffers::Offset<fb::TimeLineFrame>>{
            fb::CreateTimeLineFrame(b, 0, 0, 0, 0, 0, fb::CreateTimeLinePointFrame(b, 0, true, &pair))};
    });
    const std::string noAction = tlNodeFile([](flatbuffers::FlatBufferBuilder&) {
        return flatbuffers::Offset<fb::NodeAction>();
    });

    corvid::test::LogCapture log;
    struct Case {
        std::string name;
        std::string bytes;
    };
    // Nothing at all, too few bytes for a root offset, and a well-formed file that merely has no
    // action section; the last is refused like the damaged ones.
    std::vector<Case> cases{{"empty", ""}, {"short", "ab"}, {"no-action", noAction}};
    // (The last bytes may be a string's alignment padding, which nothing reads.)
    for (size_t cut = 4; cut + 4 < good.size(); cut += 7)
        cases.push_back({"cut" + std::to_string(cut), good.substr(0, cut)});
    // Root offset pointing outside the buffer.
    std::string outside = good;
    // A FlatBuffer begins with the offset of its root table in four little-endian bytes, so these
    // give 0x7fffffff, far past the end.
    outside.replace(0, 4, "\xff\xff\xff\x7f");
    cases.push_back({"outside", outside});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a line logged for an earlier one cannot satisfy the check
        // below.
        log.clear();
        EXPECT_EQ(cache()->createActionWithFlatBuffersData(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                                           c.bytes.size()),
                  nullptr);
        EXPECT_TRUE(log.contains("ActionTimelineCache")) << c.name;
    }
    // Every single-bit flip either verifies and reads, or is refused.
    for (size_t i = 0; i < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            // Starts from the intact bytes each time, so exactly one bit differs. The return value
            // is left unchecked, because a flip in a plain number still gives a readable file;
            // what counts is that no read goes out of bounds.
            std::string flipped = good;
            flipped[i] = char(flipped[i] ^ (1 << bit));
            cache()->createActionWithFlatBuffersData(reinterpret_cast<const uint8_t*>(flipped.data()),
                                                     flipped.size());
        }
    }
    // Flips that still load leave actions waiting in the autorelease pool; draining it destroys
    // them here, so their teardown is exercised too.
    drain();

    // A missing file: null and nothing cached.
    EXPECT_EQ(ActionTimelineCache::createAction(dir.file("missing.csb")), nullptr);
    // The same name loads as soon as the file exists, which shows that the failed attempt left no
    // entry behind.
    writeFile(dir.file("missing.csb"), good);
    EXPECT_NE(ActionTimelineCache::createAction(dir.file("missing.csb")), nullptr);
}

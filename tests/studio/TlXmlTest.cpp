// The XML timeline written as the action section of a node file: equal byte
// for byte to what Python's flatbuffers module builds from the same source
// (tests/fixtures/studio/timeline/make_action.py), read back by that script
// by vtable offset, and read by the timeline cache into keyframes.
#include "studio/TlTestSupport.h"

#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/timeline/ActionTimelineXml.h"

#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

using namespace ccs::timeline;
using corvid::test::fixture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::TlTest;

namespace {

// Turns an XML document into the bytes of a finished node file and checks them from several sides.
// One case compares the buffer with a stored one and hands it to a script, one reads it back into
// keyframes through the timeline cache, and one lets the cache do the conversion from a file on
// disk. The simulator flag changes how resources are written, so it is passed along with the
// matching expected file.
class TlXmlTest : public TlTest {
protected:
    // The node file the converter writes around the action section: the
    // sprite sheets as textures, no images, no node tree.
    static std::string tlConvert(const std::string& xml, bool simulator)
    {
        tinyxml2::XMLDocument doc;
        EXPECT_EQ(doc.Parse(xml.data(), xml.size()), tinyxml2::XML_SUCCESS);
        // Each lookup is called on the result of the one before, so the outer three elements have
        // to be present in the source.
        const tinyxml2::XMLElement* animation = doc.FirstChildElement("GameFile")
                                                    ->FirstChildElement("Content")
                                                    ->FirstChildElement("Content")
                                                    ->FirstChildElement("Animation");
        EXPECT_NE(animation, nullptr);
        flatbuffers::FlatBufferBuilder b(1024);
        std::vector<flatbuffers::Offset<flatbuffers::String>> sheets;
        // This call comes first because it fills the list of sheets that the next line writes out.
        // The order of the calls also decides the byte layout, as a FlatBuffers buffer grows from
        // back to front and a table's children must be finished before it is started.
        auto action = createNodeActionFromXml(b, animation, simulator, sheets);
        auto textures = b.CreateVector(sheets);
        // An empty vector is still written to the buffer, whereas the 0 passed for the node tree
        // below leaves that field out. The two give different bytes.
        auto png = b.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>{});
        b.Finish(ccs::fb::CreateNodeFileRoot(b, textures, png, 0, action));
        // The bytes are copied because the builder frees its buffer on return. The size is given
        // explicitly since the data contains zero bytes.
        return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
    }
};

} // namespace

TEST_F(TlXmlTest, ConvertedBytesEqualPythonsBuildAndReadBack)
{
    const std::string xml = readFile(fixture("studio/timeline/action.xml"));
    ASSERT_FALSE(xml.empty());
    struct Case {
        bool simulator;
        const char* expected;
        const char* flag;
    } cases[] = {{false, "studio/timeline/action.bin", ""}, {true, "studio/timeline/action_sim.bin", " --simulator"}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string ours = tlConvert(xml, c.simulator);
        const std::string theirs = readFile(fixture(c.expected));
        // An unreadable fixture stops the test here instead of showing up as a difference in the
        // converter.
        ASSERT_FALSE(theirs.empty());
        // The sizes are compared apart from the contents, so a failure reports two numbers rather
        // than dumping binary data.
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs) << "the converted buffer differs from Python's build";

        corvid::test::writeFile(dir.file("ours.bin"), ours);
        // The script gets the same simulator flag as the conversion, and its exit code of 0 means
        // that its own reading agreed.
        EXPECT_EQ(corvid::test::run("/usr/bin/python3 " + fixture("studio/timeline/make_action.py") + " --check " +
                                    dir.file("ours.bin") + c.flag),
                  0);
    }
}

TEST_F(TlXmlTest, TheConvertedActionReadsIntoKeyframes)
{
    const std::string xml = readFile(fixture("studio/timeline/action.xml"));
    const std::string bytes = tlConvert(xml, false);
    // The reader gets a bare pointer into the string, which therefore has to live through the
    // call.
    ActionTimeline* action = ActionTimelineCache::getInstance()->createActionWithFlatBuffersData(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 48);
    EXPECT_EQ(action->getTimeSpeed(), 0.0f); // no "Speed"
    // The timeline without a frame type is skipped; the rotation timeline
    // has no binary keyframes.
    ASSERT_EQ(action->getTimelines().size(), 10);

    Timeline* positions = action->getTimelines().at(0);
    ASSERT_EQ(positions->getFrames().size(), 4);
    std::vector<unsigned> indices;
    for (Frame* f : positions->getFrames())
        indices.push_back(f->getFrameIndex());
    EXPECT_EQ(indices, (std::vector<unsigned>{0, 0, 10, 24})); // -3 read as 0, in order
    auto* p10 = static_cast<PositionFrame*>(positions->getFrames().at(2));
    EXPECT_EQ(p10->getPosition(), cc::Vec2(100, 22.5f));
    EXPECT_FALSE(p10->isTween());
    EXPECT_FALSE(positions->getFrames().at(1)->isTween()); // Tween="0"

    Timeline* colors = action->getTimelines().at(7);
    auto* c16 = static_cast<ColorFrame*>(colors->getFrames().at(1));
    EXPECT_EQ(c16->getAlpha(), 44);
    EXPECT_EQ(c16->getColor(), cc::Color3B(255, 0, 12));

    Timeline* zorders = action->getTimelines().at(5);
    // This is the largest 32-bit signed integer, so the value has to pass through the conversion
    // without wrapping or going through a float. The -7 does the same for the sign.
    EXPECT_EQ(static_cast<ZOrderFrame*>(zorders->getFrames().at(1))->getZOrder(), 2147483647);
    EXPECT_EQ(static_cast<ZOrderFrame*>(zorders->getFrames().at(2))->getZOrder(), -7);

    // A timeline without keyframes is kept as an empty one, unlike the timeline without a frame
    // type, so the later indices do not shift.
    EXPECT_EQ(action->getTimelines().at(9)->getFrames().size(), 0);
}

TEST_F(TlXmlTest, PreviewActionsAreConvertedFromTheXmlFileEachTime)
{
    // A sprite-frame resource of type "MarkedSubImage" is a file in preview
    // mode: an existing file gives its full path.
    TempDir dir;
    // The contents need not be a real picture, because the keyframe is never entered on a sprite
    // and the file just has to exist. The plist named below is not written at all.
    corvid::test::writeFile(dir.file("run_1.png"), "picture");
    const std::string xml = "<GameFile><Content ctype=\"GameProjectContent\"><Content>"
                            "<Animation Duration=\"6\" Speed=\"0.5\">"
                            "<Timeline ActionTag=\"2\" FrameType=\"TextureFrame\"><TextureFrame FrameIndex=\"1\">"
                            "<TextureFile Type=\"MarkedSubImage\" Path=\"" + dir.file("run_1.png") +
                            "\" Plist=\"" + dir.file("run.plist") + "\" /></TextureFrame></Timeline>"
                            "</Animation><ObjectData Name=\"Node\" /></Content></Content></GameFile>";
    corvid::test::writeFile(dir.file("walk.csd"), xml);
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    ActionTimeline* first = cache->createActionWithFlatBuffersForSimulator(dir.file("walk.csd"));
    ActionTimeline* second = cache->createActionWithFlatBuffersForSimulator(dir.file("walk.csd"));
    ActionTimeline* missing = cache->createActionWithFlatBuffersForSimulator(dir.file("none.csd"));
    // The serializer is a shared instance, so its flag is put back for later tests. This stands
    // ahead of the asserts because a failing one returns from the test at once.
    ccs::XmlToFlatBuffersSerializer::getInstance()->setSimulator(false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both actions are still alive in the pool, so differing pointers prove that the second call
    // built a new action.
    EXPECT_NE(first, second);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(first->getDuration(), 6);
    EXPECT_EQ(first->getTimeSpeed(), 0.5f);
    ASSERT_EQ(first->getTimelines().size(), 1);
    ASSERT_EQ(first->getTimelines().at(0)->getFrames().size(), 1);
    auto* texture = static_cast<TextureFrame*>(first->getTimelines().at(0)->getFrames().at(0));
    // The name is the picture's full path, not a frame name to be looked up in the sheet.
    EXPECT_EQ(texture->getTextureName(), dir.file("run_1.png"));
    EXPECT_EQ(texture->getFrameIndex(), 1u);
}

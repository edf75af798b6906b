// The node readers of node files: plain nodes, sprites (sheet frames, image
// files, the colour's alpha byte, flips), particle systems and tile maps
// made from their files or not at all, nested project file names, audio
// components, and the readers' registration by name.

#include "studio/WrTestSupport.h"

#include "studio/ComAudio.h"
#include "studio/reader/ButtonReader.h"
#include "studio/reader/CheckBoxReader.h"
#include "studio/reader/ComAudioReader.h"
#include "studio/reader/GameMapReader.h"
#include "studio/reader/ImageViewReader.h"
#include "studio/reader/LoadingBarReader.h"
#include "studio/reader/ParticleReader.h"
#include "studio/reader/ProjectNodeReader.h"
#include "studio/reader/SingleNodeReader.h"
#include "studio/reader/SpriteReader.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "base/ObjectFactory.h"

#include <climits>

using namespace corvid::test;

namespace {

// Feeds options tables to the node readers and checks the nodes, components or nulls that come
// back. The tables come from three places: the converted nodes.csd through child(), short XML
// texts through wrOptions(), and buffers built by hand for entries that the XML route does not
// give. A table is only a pointer into its bytes, so the vector or builder behind it must stay
// alive while a reader uses it. Tests that look at the conversion alone read the fields back
// through wrAs() and make no node.
class WrNodeReaderTest : public WrTest {
protected:
    // The options table of child `index` of a converted fixture source.
    const flatbuffers::Table* child(unsigned index)
    {
        // The conversion runs on the first call in a test and is reused after that, so tables
        // handed out earlier stay valid.
        if (converted.empty()) {
            ccs::XmlToFlatBuffersSerializer* converter = ccs::XmlToFlatBuffersSerializer::getInstance();
            flatbuffers::FlatBufferBuilder* builder =
                converter->createBuilderFromXmlFile(fixture("studio/widgets/nodes.csd"));
            // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a
            // value; the null check below does the stopping.
            EXPECT_NE(builder, nullptr);
            if (!builder)
                return nullptr;
            // Copied out before deleteBuilder(), because the builder owns the finished buffer.
            converted.assign(builder->GetBufferPointer(), builder->GetBufferPointer() + builder->GetSize());
            converter->deleteBuilder();
        }
        // The order of the children in nodes.csd fixes the indexes the tests use: 0 plain node, 1
        // sprite, 2 particle system, 3 tile map, 4 audio. Inserting a child before these shifts
        // them.
        auto* root = flatbuffers::GetRoot<ccs::fb::NodeFileRoot>(converted.data());
        return reinterpret_cast<const flatbuffers::Table*>(
            root->nodeTree()->children()->Get(index)->options()->data());
    }

    std::vector<uint8_t> converted;
};

TEST_F(WrNodeReaderTest, ReadersAreRegisteredByName)
{
    cc::ObjectFactory* factory = cc::ObjectFactory::getInstance();
    const std::pair<const char*, cc::Ref*> readers[] = {
        {"SingleNodeReader", ccs::SingleNodeReader::getInstance()},
        {"SpriteReader", ccs::SpriteReader::getInstance()},
        {"ParticleReader", ccs::ParticleReader::getInstance()},
        {"GameMapReader", ccs::GameMapReader::getInstance()},
        {"ButtonReader", ccs::ButtonReader::getInstance()},
        {"CheckBoxReader", ccs::CheckBoxReader::getInstance()},
        {"ImageViewReader", ccs::ImageViewReader::getInstance()},
        {"LoadingBarReader", ccs::LoadingBarReader::getInstance()},
    };
    // Compares pointers: the factory must hand out the reader's single instance, not a new object.
    for (const auto& r : readers)
        EXPECT_EQ(factory->createObject(r.first), r.second) << r.first;
    // ComAudio is a component, not a reader with a shared instance, so only the type of the
    // created object is checked.
    EXPECT_NE(dynamic_cast<ccs::ComAudio*>(factory->createObject("ComAudio")), nullptr);
    // Calling again changes nothing.
    ccs::registerWidgetReaderClasses();
    EXPECT_EQ(factory->createObject("ButtonReader"), ccs::ButtonReader::getInstance());
}

TEST_F(WrNodeReaderTest, PlainNodeTakesTheCommonOptions)
{
    cc::Node* node = ccs::SingleNodeReader::getInstance()->createNodeWithFlatBuffers(child(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "Single");
    EXPECT_EQ(node->getTag(), 3);
    EXPECT_EQ(node->getLocalZOrder(), 2);
    EXPECT_EQ(node->getPosition(), cc::Vec2(5, 6));
}

TEST_F(WrNodeReaderTest, SpriteFrameColourAndFlip)
{
    auto* sprite = dynamic_cast<cc::Sprite*>(ccs::SpriteReader::getInstance()->createNodeWithFlatBuffers(child(1)));
    ASSERT_NE(sprite, nullptr);
    // Comes from the sheet that WrTest::SetUp() put into the cache; the sprite must show this same
    // frame.
    cc::SpriteFrame* frame = cc::SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png");
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // "Alpha" 200, but the colour's own alpha byte (128) wins.
    EXPECT_EQ(sprite->getOpacity(), 128);
    EXPECT_EQ(sprite->getColor(), cc::Color3B(255, 0, 0));
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getPosition(), cc::Vec2(20, 20));
}

TEST_F(WrNodeReaderTest, SpriteImageByResourceType)
{
    struct Case {
        const char* xml;
        bool textured; // an image other than the empty sprite's
    };
    const Case cases[] = {
        {R"(<S><FileData Type="Normal" Path="widgets/image.png" Plist="" /></S>)", true},
        {R"(<S><FileData Type="Normal" Path="" Plist="" /></S>)", false},
        {R"(<S />)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Kept in a local, because wrTable() returns a pointer into these bytes and the reader
        // uses it in the next statement.
        std::vector<uint8_t> buffer = wrOptions(ccs::SpriteReader::getInstance(), c.xml);
        auto* sprite = dynamic_cast<cc::Sprite*>(ccs::SpriteReader::getInstance()->createNodeWithFlatBuffers(
            wrTable(ccs::SpriteReader::getInstance(), buffer)));
        ASSERT_NE(sprite, nullptr);
        // (The content size is the common options' size, (0, 0) here.)
        cc::Texture2D* texture = sprite->getTexture();
        // The image is recognised by its size of 10 x 10, since a sprite without an image may
        // still have a texture and a non-null pointer would prove nothing.
        const bool image = texture && texture->getContentSize().width == 10 && texture->getContentSize().height == 10;
        EXPECT_EQ(image, c.textured);
        // Opaque white: no colour or alpha change from the defaults.
        EXPECT_EQ(sprite->getOpacity(), 255);
    }
}

TEST_F(WrNodeReaderTest, ParticleAndTileMapFromTheirFilesOrNoNode)
{
    // The particle element's "Type" is not kept: the entry is a file.
    auto* particle = ccs::ParticleReader::getInstance()->createNodeWithFlatBuffers(child(2));
    ASSERT_NE(dynamic_cast<cc::ParticleSystemQuad*>(particle), nullptr);
    EXPECT_EQ(particle->getName(), "Particle");
    auto* map = ccs::GameMapReader::getInstance()->createNodeWithFlatBuffers(child(3));
    ASSERT_NE(dynamic_cast<cc::TMXTiledMap*>(map), nullptr);
    EXPECT_EQ(map->getName(), "Map");

    struct Case {
        ccs::NodeReaderProtocol* reader;
        int type;
        const char* path;
    };
    // Each row must give null for its own reason: an empty path, a resource type of 1 although a
    // path is given, a file that is not there, or one that is cut short.
    const Case none[] = {
        {ccs::ParticleReader::getInstance(), 0, ""},
        {ccs::ParticleReader::getInstance(), 1, "particles/full.plist"},
        {ccs::ParticleReader::getInstance(), 0, "particles/missing.plist"},
        {ccs::ParticleReader::getInstance(), 0, "particles/bad_truncated.bplist"},
        {ccs::GameMapReader::getInstance(), 0, ""},
        {ccs::GameMapReader::getInstance(), 1, "tmx/desert.tmx"},
        {ccs::GameMapReader::getInstance(), 0, "tmx/missing.tmx"},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.path);
        flatbuffers::FlatBufferBuilder b;
        // The strings and the entry are finished before the options builder starts, as FlatBuffers
        // does not allow another object to be built inside an open table.
        auto entry = ccs::fb::CreateResourceEntry(b, b.CreateString(c.path), b.CreateString(""), c.type);
        ccs::fb::ParticleReaderOptionsBuilder options(b); // same layout as the tile map's
        options.add_fileNameData(entry);
        b.Finish(options.Finish());
        EXPECT_EQ(c.reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer())),
                  nullptr);
    }
    EXPECT_EQ(ccs::ParticleReader::getInstance()->createNodeWithFlatBuffers(nullptr), nullptr);
}

TEST_F(WrNodeReaderTest, ProjectNodeNamesTheBinaryFile)
{
    // The name is cut at its last dot and ".csb" is added: "a.b.csd" loses ".csd" and becomes
    // "a.b.csb", while "scenes/menu" has no dot and is kept whole. The dot is searched for in the
    // whole path, so in "scenes.v2/menu" the cut falls after "scenes".
    const std::pair<const char*, const char*> cases[] = {
        {"scenes/menu.csd", "scenes/menu.csb"},
        {"scenes/menu", "scenes/menu.csb"},
        {"scenes.v2/menu", "scenes.csb"},
        {"a.b.csd", "a.b.csb"},
    };
    ccs::ProjectNodeReader* reader = ccs::ProjectNodeReader::getInstance();
    for (const auto& c : cases) {
        std::string xml = std::string(R"(<P Name="Nested"><FileData Type="Normal" Path=")") + c.first + R"(" /></P>)";
        std::vector<uint8_t> buffer = wrOptions(reader, xml.c_str());
        // Reads the written options back without making a node, so the scene files named here need
        // not exist.
        auto* options = wrAs<ccs::fb::ProjectNodeReaderOptions>(buffer);
        ASSERT_NE(options->fileName(), nullptr);
        EXPECT_EQ(options->fileName()->str(), c.second) << c.first;
        EXPECT_EQ(options->commonOptions()->name()->str(), "Nested");
    }
    EXPECT_EQ(reader->createNodeWithFlatBuffers(nullptr), nullptr);
}

TEST_F(WrNodeReaderTest, AudioVolumeIsTruncatedAndSaturated)
{
    // Fractions are dropped towards zero, so "-2.7" gives -2 and not -3. 1e12 does not fit an int
    // and ends at the nearest limit; a plain cast of it, or of NaN, would be undefined in C++.
    // Text that is no number gives 0.
    const std::pair<const char*, int> cases[] = {
        {"0.9", 0}, {"1.5", 1}, {"-2.7", -2}, {"1e12", INT_MAX}, {"-1e12", INT_MIN}, {"nan", 0}, {"loud", 0},
    };
    for (const auto& c : cases) {
        std::string xml = std::string(R"(<A Name="S" Volume=")") + c.first + R"(" />)";
        std::vector<uint8_t> buffer = wrOptions(ccs::ComAudioReader::getInstance(), xml.c_str());
        EXPECT_EQ(wrAs<ccs::fb::ComAudioReaderOptions>(buffer)->volume(), c.second) << c.first;
    }
}

TEST_F(WrNodeReaderTest, AudioComponentFromItsTable)
{
    ccs::ComAudioReader* reader = ccs::ComAudioReader::getInstance();
    ccs::ComAudio* audio = reader->createComAudio(child(4));
    ASSERT_NE(audio, nullptr);
    // The path is kept as the table has it, relative and not resolved against the search paths.
    EXPECT_STREQ(audio->getFile(), "audio/voice.ogg");
    EXPECT_TRUE(audio->isLoop());
    EXPECT_EQ(audio->getName(), "Sound");
    // Audio is a component and not a node, so the general entry point yields null even for a valid
    // table; callers have to use createComAudio().
    EXPECT_EQ(reader->createNodeWithFlatBuffers(child(4)), nullptr);

    // "Loop" only for "True"; a sheet-frame entry sets no file.
    std::vector<uint8_t> buffer = wrOptions(reader, R"(<A Name="Fx" Loop="true" />)");
    auto* options = wrAs<ccs::fb::ComAudioReaderOptions>(buffer);
    EXPECT_FALSE(options->loop());

    flatbuffers::FlatBufferBuilder b;
    // The offset 0 leaves the second string out of the entry, and the last argument makes its type
    // 1 although the path names a sound file.
    auto entry = ccs::fb::CreateResourceEntry(b, b.CreateString("audio/voice.ogg"), 0, 1);
    // The first field is left out as well, so the name "Fx" checked below must come from the audio
    // table's own name field.
    b.Finish(ccs::fb::CreateComAudioReaderOptions(b, 0, b.CreateString("Fx"), true, false, 80, entry));
    ccs::ComAudio* frame = reader->createComAudio(flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer()));
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(frame->getFile(), "");
    EXPECT_EQ(frame->getName(), "Fx");

    // No table: a component with its defaults.
    ccs::ComAudio* bare = reader->createComAudio(nullptr);
    // Differs from the particle and project node readers above, which answer a null table with
    // null.
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getName(), "CCComAudio");
}

} // namespace

// The XML source of node files converted to FlatBuffers: byte for byte the
// buffer Python's flatbuffers module builds in the writers' add order, read
// back by Python without the schema, and the converter's state between files.

#include "NfTestSupport.h"

#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/WidgetReader.h"

#include <string>

namespace corvid::test {
namespace {

std::string nfBufferBytes(flatbuffers::FlatBufferBuilder* builder)
{
    return std::string(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize());
}

cc::Ref* nfCreatePlainNode()
{
    return cc::Node::create();
}

class NfConvert : public NfTest {
protected:
    ccs::XmlToFlatBuffersSerializer* converter() { return ccs::XmlToFlatBuffersSerializer::getInstance(); }

    // The "textures" of the conversion of an XML text.
    std::vector<std::string> convertTextures(const std::string& xml)
    {
        writeFile(dir.file("sheet.xml"), xml);
        std::vector<std::string> names;
        flatbuffers::FlatBufferBuilder* builder = converter()->createBuilderFromXmlFile(dir.file("sheet.xml"));
        EXPECT_NE(builder, nullptr);
        if (!builder)
            return names;
        const ccs::fb::NodeFileRoot* root = ccs::fb::GetNodeFileRoot(builder->GetBufferPointer());
        EXPECT_TRUE(ccs::CSLoader::verifyNodeFile(builder->GetBufferPointer(), builder->GetSize(), false));
        if (!root->nodeTree() || !root->nodeTree()->children() || root->nodeTree()->children()->size() != 1) {
            ADD_FAILURE() << "no sprite node converted";
            converter()->deleteBuilder();
            return names;
        }
        for (const flatbuffers::String* plist : *root->textures())
            names.push_back(plist->str());
        const auto* sprite = reinterpret_cast<const ccs::fb::SpriteReaderOptions*>(
            root->nodeTree()->children()->Get(0)->options()->data());
        lastResourceType = sprite->fileNameData()->resourceType();
        converter()->deleteBuilder();
        return names;
    }

    static std::string spriteXml(const std::string& type, const std::string& plist)
    {
        return "<GameFile><Content ctype=\"GameProjectContent\"><Content><ObjectData Name=\"Scene\"><Children>"
               "<AbstractNodeData Name=\"s\" ctype=\"SpriteObjectData\">"
               "<FileData Type=\"" + type + "\" Path=\"frame.png\" Plist=\"" + plist + "\" />"
               "</AbstractNodeData></Children></ObjectData></Content></Content></GameFile>";
    }

    int lastResourceType = -1;
};

TEST_F(NfConvert, XmlSourceGivesPythonsBufferByteForByte)
{
    // A factory object under a reader's name that is no reader: its node
    // gets a holder without data, like a class without a reader.
    cc::ObjectFactory::getInstance()->registerType(cc::ObjectFactory::TInfo("BogusReader", &nfCreatePlainNode));

    flatbuffers::FlatBufferBuilder* builder = converter()->createBuilderFromXmlFile("convert.xml");
    ASSERT_NE(builder, nullptr);
    const std::string ours = nfBufferBytes(builder);
    converter()->deleteBuilder();

    const std::string expected = readFile(nodefile("convert_expected.bin"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ours.size(), expected.size());
    EXPECT_TRUE(ours == expected) << "the conversion differs from the buffer make_fixtures.py built";

    // Python reads our buffer by vtable offset alone.
    writeFile(dir.file("ours.bin"), ours);
    EXPECT_EQ(run("/usr/bin/python3 " + nodefile("read_converted.py") + " " + dir.file("ours.bin")), 0);
}

TEST_F(NfConvert, ResourceEntryMatchesPython)
{
    flatbuffers::FlatBufferBuilder builder(64);
    builder.Finish(ccs::buildResourceEntry(builder, "frame.png", "sheet.plist", 1));
    EXPECT_TRUE(nfBufferBytes(&builder) == readFile(nodefile("resource_entry.bin")));
}

TEST_F(NfConvert, SourcesWithoutContentGiveNoBuilder)
{
    const char* const sources[] = {
        "",
        "not xml at all <",
        "<GameFile><Content ctype=\"x\"><ObjectData /></Content></GameFile>",
        // The search goes down and on, never back up: this Content is not found.
        "<GameFile><A><B /></A><C><Content><ObjectData /></Content></C></GameFile>",
    };
    for (const char* source : sources) {
        writeFile(dir.file("bad.xml"), source);
        EXPECT_EQ(converter()->createBuilderFromXmlFile(dir.file("bad.xml")), nullptr) << source;
    }
    EXPECT_EQ(converter()->createBuilderFromXmlFile("no_such_file.xml"), nullptr);
}

TEST_F(NfConvert, SpriteSheetsBelongToOneConversion)
{
    EXPECT_EQ(convertTextures(spriteXml("PlistSubImage", "a.plist")), std::vector<std::string>{"a.plist"});
    EXPECT_EQ(lastResourceType, 1);
    // The next file lists only its own sheet.
    EXPECT_EQ(convertTextures(spriteXml("MarkedSubImage", "b.plist")), std::vector<std::string>{"b.plist"});
    EXPECT_EQ(lastResourceType, 1);
    EXPECT_EQ(convertTextures(spriteXml("Normal", "c.plist")), std::vector<std::string>{});
    EXPECT_EQ(lastResourceType, 0);

    // Previews read marked sub-images as files and list no sheet for them.
    converter()->setSimulator(true);
    EXPECT_EQ(convertTextures(spriteXml("MarkedSubImage", "d.plist")), std::vector<std::string>{});
    EXPECT_EQ(lastResourceType, 0);
}

} // namespace
} // namespace corvid::test

// The node-file form of the button, check box, image view and loading bar,
// and of the plain node, sprite, particle, tile map and audio readers: the
// hand-written XML sources of tests/fixtures/studio/widgets converted by the
// XML converter equal, byte for byte, the buffers widgets.py builds with
// Python's flatbuffers module in the writers' add order, and Python reads
// the engine's buffers by vtable offset alone; the tables applied to
// widgets, including tables that lack fields.

#include "studio/WrTestSupport.h"

#include "studio/reader/ButtonReader.h"
#include "studio/reader/CheckBoxReader.h"
#include "studio/reader/ImageViewReader.h"
#include "studio/reader/LoadingBarReader.h"

#include "base/ObjectFactory.h"

#include <cstring>

using namespace corvid::test;
using cc::ui::Widget;

namespace {

class WrWidgetTableTest : public WrTest {
protected:
    // The converter's buffer of one fixture source.
    std::string convert(const std::string& name)
    {
        ccs::XmlToFlatBuffersSerializer* converter = ccs::XmlToFlatBuffersSerializer::getInstance();
        flatbuffers::FlatBufferBuilder* builder =
            converter->createBuilderFromXmlFile(fixture("studio/widgets/" + name + ".csd"));
        EXPECT_NE(builder, nullptr) << name;
        std::string bytes;
        if (builder)
            bytes.assign(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize());
        converter->deleteBuilder();
        return bytes;
    }

    // The options table of child `index` of a converted file's root node.
    static const flatbuffers::Table* childOptions(const std::string& bytes, unsigned index)
    {
        auto* root = flatbuffers::GetRoot<ccs::fb::NodeFileRoot>(bytes.data());
        return reinterpret_cast<const flatbuffers::Table*>(
            root->nodeTree()->children()->Get(index)->options()->data());
    }
};

TEST_F(WrWidgetTableTest, ConverterWritesThePythonBuildByteForByte)
{
    for (const char* name : {"button", "checkbox", "imagebar", "nodes"}) {
        SCOPED_TRACE(name);
        const std::string ours = convert(name);
        const std::string python = readFile(fixture(std::string("studio/widgets/") + name + ".expected.csb"));
        ASSERT_FALSE(python.empty());
        EXPECT_EQ(ours.size(), python.size());
        EXPECT_TRUE(ours == python) << "the buffers differ";

        TempDir dir;
        writeFile(dir.file("ours.csb"), ours);
        EXPECT_EQ(run("/usr/bin/python3 " + fixture("studio/widgets/widgets.py") + " check " + name + " " +
                      dir.file("ours.csb")),
                  0);
    }
}

TEST_F(WrWidgetTableTest, ResourceTypeTextsByReaderAndPreviewMode)
{
    struct Case {
        const char* text;
        bool preview;
        int widget;   // button, image view and loading bar
        int checkBox; // the check box's own mapping
    };
    const Case cases[] = {
        {"Normal", false, 0, 0},         {"Default", false, 0, 0},       {"MarkedSubImage", false, 1, 0},
        {"MarkedSubImage", true, 0, 0},  {"PlistSubImage", false, 1, 1}, {"PlistSubImage", true, 1, 1},
        {"normal", false, 1, 1},         {"", false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.preview ? " preview" : ""));
        ccs::XmlToFlatBuffersSerializer::getInstance()->setSimulator(c.preview);
        EXPECT_EQ(ccs::ButtonReader::getInstance()->getResourceType(c.text), c.widget);
        EXPECT_EQ(ccs::ImageViewReader::getInstance()->getResourceType(c.text), c.widget);
        EXPECT_EQ(ccs::LoadingBarReader::getInstance()->getResourceType(c.text), c.widget);
        EXPECT_EQ(ccs::CheckBoxReader::getInstance()->getResourceType(c.text), c.checkBox);
    }
}

// In preview mode a "MarkedSubImage" image is a file and its sheet is not
// recorded; other sheet kinds still are.
TEST_F(WrWidgetTableTest, PreviewConversionKeepsMarkedSubImagesAsFiles)
{
    ccs::XmlToFlatBuffersSerializer::getInstance()->setSimulator(true);
    const std::string bytes = convert("button");
    ASSERT_FALSE(bytes.empty());
    auto* root = flatbuffers::GetRoot<ccs::fb::NodeFileRoot>(bytes.data());
    ASSERT_NE(root->textures(), nullptr);
    EXPECT_EQ(root->textures()->size(), 1u);
    auto* button = reinterpret_cast<const ccs::fb::ButtonReaderOptions*>(childOptions(bytes, 0));
    EXPECT_EQ(button->pressedData()->resourceType(), 0);
    EXPECT_EQ(button->disabledData()->resourceType(), 1);
}

TEST_F(WrWidgetTableTest, ButtonTableAppliedToAButton)
{
    const std::string bytes = convert("button");
    ASSERT_FALSE(bytes.empty());
    ccs::ButtonReader* reader = ccs::ButtonReader::getInstance();

    WrButton* first = wrMake<WrButton>();
    reader->setPropsWithFlatBuffers(first, childOptions(bytes, 0));
    EXPECT_EQ(first->normal(), "widgets/btn_normal.png");
    EXPECT_EQ(first->pressed(), "a.png");
    EXPECT_EQ(first->pressedType(), Widget::TextureResType::PLIST);
    EXPECT_TRUE(first->isNormalImageLoaded());
    EXPECT_TRUE(first->isPressedImageLoaded());
    EXPECT_TRUE(first->isDisabledImageLoaded());
    EXPECT_EQ(first->getTitleText(), "Play");
    EXPECT_EQ(first->getTitleColor(), cc::Color3B(10, 44, 255));
    EXPECT_EQ(first->getTitleFontSize(), 18.0f);
    // The font resource replaces the font name.
    EXPECT_EQ(first->getTitleFontName(), "fonts/DejaVuSans.ttf");
    EXPECT_FALSE(first->isBright());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_TRUE(first->isScale9Enabled());
    EXPECT_FALSE(first->isUnifySizeEnabled());
    EXPECT_FALSE(first->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(wrRect(first->getCapInsetsNormalRenderer(), 2, 3, 12, 2.5f));
    EXPECT_TRUE(wrSize(first->getContentSize(), 40, 20));
    EXPECT_EQ(first->getName(), "Button_1");
    EXPECT_EQ(first->getCallbackName(), "onPlay");

    // No "ButtonText", "Scale9Enable" or "DisplayState": an empty title, no
    // nine-slicing, bright and enabled.
    WrButton* second = wrMake<WrButton>();
    second->setTitleText("before");
    reader->setPropsWithFlatBuffers(second, childOptions(bytes, 1));
    EXPECT_EQ(second->getTitleText(), "");
    EXPECT_EQ(second->getTitleFontSize(), 14.0f);
    EXPECT_FALSE(second->isScale9Enabled());
    EXPECT_TRUE(second->isBright());
    EXPECT_TRUE(second->isEnabled());
    EXPECT_EQ(second->getTitleFontName(), "");
}

// Tables written by other writers may leave out any field: absent scalars
// take the table defaults, absent entries and strings read as empty and
// absent structs leave the widget's value alone.
TEST_F(WrWidgetTableTest, TablesWithoutFieldsReadAsDefaults)
{
    flatbuffers::FlatBufferBuilder b;
    b.Finish(ccs::fb::ButtonReaderOptionsBuilder(b).Finish());
    std::vector<uint8_t> empty(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());

    WrButton* button = wrMake<WrButton>();
    button->setTitleFontSize(20);
    button->setTitleColor(cc::Color3B(1, 2, 3));
    button->setBright(false);
    ccs::ButtonReader::getInstance()->setPropsWithFlatBuffers(button, wrTable(ccs::ButtonReader::getInstance(), empty));
    EXPECT_EQ(button->getTitleFontSize(), 0.0f);
    EXPECT_EQ(button->getTitleColor(), cc::Color3B(1, 2, 3));
    EXPECT_TRUE(button->isBright());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isNormalImageLoaded());

    WrCheckBox* box = wrMake<WrCheckBox>();
    box->setSelected(false);
    ccs::CheckBoxReader::getInstance()->setPropsWithFlatBuffers(box, wrTable(ccs::CheckBoxReader::getInstance(), empty));
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->isEnabled());

    WrLoadingBar* bar = wrMake<WrLoadingBar>();
    ccs::LoadingBarReader::getInstance()->setPropsWithFlatBuffers(bar,
                                                                   wrTable(ccs::LoadingBarReader::getInstance(), empty));
    EXPECT_EQ(bar->getPercent(), 80.0f);
    EXPECT_EQ(bar->getDirection(), cc::ui::LoadingBar::Direction::LEFT);

    WrImageView* image = wrMake<WrImageView>();
    image->setContentSize(cc::Size(7, 9));
    ccs::ImageViewReader::getInstance()->setPropsWithFlatBuffers(image,
                                                                 wrTable(ccs::ImageViewReader::getInstance(), empty));
    EXPECT_FALSE(image->isScale9Enabled());
    EXPECT_EQ(image->file(), "");

    // A node without an options table at all still makes its widget.
    for (const char* reader : {"ButtonReader", "CheckBoxReader", "ImageViewReader", "LoadingBarReader"}) {
        auto* protocol = dynamic_cast<ccs::NodeReaderProtocol*>(cc::ObjectFactory::getInstance()->createObject(reader));
        ASSERT_NE(protocol, nullptr) << reader;
        EXPECT_NE(dynamic_cast<Widget*>(protocol->createNodeWithFlatBuffers(nullptr)), nullptr) << reader;
    }
}

TEST_F(WrWidgetTableTest, CheckBoxTablesAppliedToCheckBoxes)
{
    const std::string bytes = convert("checkbox");
    ASSERT_FALSE(bytes.empty());
    ccs::CheckBoxReader* reader = ccs::CheckBoxReader::getInstance();

    WrCheckBox* first = wrMake<WrCheckBox>();
    first->setSelected(false);
    reader->setPropsWithFlatBuffers(first, childOptions(bytes, 0));
    const std::vector<std::string> names = {"widgets/box.png", "widgets/box_pressed.png", "c.png", "d.png",
                                            "widgets/cross_disabled.png"};
    EXPECT_EQ(first->names(), names);
    using T = Widget::TextureResType;
    // "MarkedSubImage" is a file to the check box, whatever the mode.
    const std::vector<T> types = {T::LOCAL, T::LOCAL, T::LOCAL, T::PLIST, T::LOCAL};
    EXPECT_EQ(first->types(), types);
    EXPECT_TRUE(first->isSelected());
    EXPECT_TRUE(first->isBright());
    EXPECT_EQ(first->getTag(), 5);

    // "CheckedState" "true" is not "True"; "DisplayState" "False".
    WrCheckBox* second = wrMake<WrCheckBox>();
    reader->setPropsWithFlatBuffers(second, childOptions(bytes, 1));
    EXPECT_FALSE(second->isSelected());
    EXPECT_FALSE(second->isBright());
    EXPECT_FALSE(second->isEnabled());
}

TEST_F(WrWidgetTableTest, ImageViewAndLoadingBarTablesApplied)
{
    const std::string bytes = convert("imagebar");
    ASSERT_FALSE(bytes.empty());

    WrImageView* sliced = wrMake<WrImageView>();
    ccs::ImageViewReader::getInstance()->setPropsWithFlatBuffers(sliced, childOptions(bytes, 0));
    EXPECT_EQ(sliced->file(), "a.png");
    EXPECT_EQ(sliced->type(), Widget::TextureResType::PLIST);
    EXPECT_TRUE(sliced->isScale9Enabled());
    EXPECT_FALSE(sliced->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(wrSize(sliced->getContentSize(), 30, 20));
    EXPECT_TRUE(wrRect(sliced->getCapInsets(), 1, 2, 3, 4));

    WrImageView* plain = wrMake<WrImageView>();
    ccs::ImageViewReader::getInstance()->setPropsWithFlatBuffers(plain, childOptions(bytes, 1));
    EXPECT_EQ(plain->file(), "widgets/image.png");
    EXPECT_FALSE(plain->isScale9Enabled());

    WrLoadingBar* right = wrMake<WrLoadingBar>();
    ccs::LoadingBarReader::getInstance()->setPropsWithFlatBuffers(right, childOptions(bytes, 2));
    EXPECT_EQ(right->file(), "widgets/bar.png");
    EXPECT_EQ(right->getPercent(), 35.0f);
    EXPECT_EQ(right->getDirection(), cc::ui::LoadingBar::Direction::RIGHT);
    EXPECT_FALSE(right->isScale9Enabled());

    WrLoadingBar* left = wrMake<WrLoadingBar>();
    left->setScale9Enabled(true);
    ccs::LoadingBarReader::getInstance()->setPropsWithFlatBuffers(left, childOptions(bytes, 3));
    EXPECT_EQ(left->getPercent(), 80.0f);
    EXPECT_EQ(left->getDirection(), cc::ui::LoadingBar::Direction::LEFT);
    EXPECT_EQ(left->type(), Widget::TextureResType::PLIST);
}

// A table is checked as its reader's own type before anything reads it:
// offsets that leave the buffer fail.
TEST_F(WrWidgetTableTest, VerificationRefusesOffsetsOutsideTheBuffer)
{
    ccs::ButtonReader* reader = ccs::ButtonReader::getInstance();
    std::vector<uint8_t> buffer = wrOptions(reader, R"(<A Name="b" ButtonText="Go">
        <NormalFileData Type="Normal" Path="widgets/btn_normal.png" Plist="" /></A>)");
    ASSERT_FALSE(buffer.empty());
    auto verify = [&](const std::vector<uint8_t>& bytes) {
        flatbuffers::Verifier verifier(bytes.data(), bytes.size());
        return reader->verifyOptionsWithFlatBuffers(verifier,
                                                    flatbuffers::GetRoot<flatbuffers::Table>(bytes.data()));
    };
    EXPECT_TRUE(verify(buffer));
    {
        flatbuffers::Verifier verifier(buffer.data(), buffer.size());
        EXPECT_TRUE(reader->verifyOptionsWithFlatBuffers(verifier, nullptr));
    }

    // Point the text field's offset past the end.
    auto* table = wrAs<ccs::fb::ButtonReaderOptions>(buffer);
    const uint8_t* text = reinterpret_cast<const uint8_t*>(table) +
                          reinterpret_cast<const flatbuffers::Table*>(table)->GetOptionalFieldOffset(
                              ccs::fb::ButtonReaderOptions::VT_TEXT);
    ASSERT_NE(text, reinterpret_cast<const uint8_t*>(table));
    std::vector<uint8_t> broken = buffer;
    const size_t at = size_t(text - buffer.data());
    const uint32_t far = uint32_t(broken.size() * 4);
    std::memcpy(&broken[at], &far, 4);
    EXPECT_FALSE(verify(broken));

    // Cut short: the tables the root points at are gone.
    std::vector<uint8_t> cut(buffer.begin(), buffer.begin() + long(buffer.size() / 2));
    EXPECT_FALSE(verify(cut));
}

// A table carries no type of its own: another class's table may pass a
// reader's check when the layouts happen to agree. Whatever passes is read
// inside the buffer (clean under the sanitizers) and still makes the
// reader's own widget.
TEST_F(WrWidgetTableTest, OtherClassesTablesAreReadInsideTheirBuffer)
{
    const char* readers[] = {"ButtonReader",   "CheckBoxReader", "ImageViewReader", "LoadingBarReader",
                             "SpriteReader",   "ParticleReader", "GameMapReader",   "SingleNodeReader"};
    int checked = 0;
    for (const char* name : {"button", "checkbox", "imagebar", "nodes"}) {
        const std::string bytes = readFile(fixture(std::string("studio/widgets/") + name + ".expected.csb"));
        auto* root = flatbuffers::GetRoot<ccs::fb::NodeFileRoot>(bytes.data());
        for (unsigned i = 0; i < root->nodeTree()->children()->size(); ++i) {
            const flatbuffers::Table* options = childOptions(bytes, i);
            for (const char* readerName : readers) {
                auto* reader =
                    dynamic_cast<ccs::NodeReaderProtocol*>(cc::ObjectFactory::getInstance()->createObject(readerName));
                ASSERT_NE(reader, nullptr) << readerName;
                flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                if (!reader->verifyOptionsWithFlatBuffers(verifier, options))
                    continue;
                ++checked;
                // Particles and maps may find no file under a foreign path.
                cc::Node* node = reader->createNodeWithFlatBuffers(options);
                if (std::string(readerName) != "ParticleReader" && std::string(readerName) != "GameMapReader") {
                    EXPECT_NE(node, nullptr) << readerName << " on " << name << " child " << i;
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

} // namespace

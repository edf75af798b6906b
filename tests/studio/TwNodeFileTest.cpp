// The node-file form of the slider, text, text atlas, bitmap-font text and
// text field: the hand-written XML sources of tests/fixtures/studio/
// textwidgets converted by the XML converter equal, byte for byte, the
// buffers textwidgets.py builds with Python's flatbuffers module, and Python
// reads the engine's buffers by vtable offset alone; the converted files
// load into widgets through the node file loader (a text atlas drawn on
// Mesa shows its char map's cells); tables are applied to widgets,
// including tables without fields.

#include "studio/TwTestSupport.h"

#include "base/ObjectFactory.h"
#include "studio/reader/CSLoader.h"
#include "ui/UIHelper.h"

#include <climits>

using namespace corvid::test;
using cc::ui::Widget;

namespace {

const char* const kTwSources[] = {"slider", "text", "textatlas", "textbmfont", "textfield"};

class TwNodeFileTest : public TwTest {
protected:
    void TearDown() override
    {
        ccs::CSLoader::destroyInstance();
        TwTest::TearDown();
    }

    // The converter's buffer of one fixture source.
    std::string convert(const std::string& name)
    {
        ccs::XmlToFlatBuffersSerializer* converter = ccs::XmlToFlatBuffersSerializer::getInstance();
        flatbuffers::FlatBufferBuilder* builder = converter->createBuilderFromXmlFile(twFixture(name + ".csd"));
        EXPECT_NE(builder, nullptr) << name;
        std::string bytes;
        if (builder)
            bytes.assign(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize());
        converter->deleteBuilder();
        return bytes;
    }

    // The options table of child `index` of a converted file's root node.
    template <class T>
    static const T* child(const std::string& bytes, unsigned index)
    {
        auto* root = flatbuffers::GetRoot<ccs::fb::NodeFileRoot>(bytes.data());
        return reinterpret_cast<const T*>(root->nodeTree()->children()->Get(index)->options()->data());
    }

    // A converted source written out and read back by the node file loader.
    Widget* load(const std::string& name, const char* widgetName)
    {
        writeFile(dir.file(name + ".csb"), convert(name));
        cc::Node* root = ccs::CSLoader::createNode(dir.file(name + ".csb"));
        EXPECT_NE(root, nullptr) << name;
        if (!root)
            return nullptr;
        for (cc::Node* node : root->getChildren()) {
            if (node->getName() == widgetName)
                return dynamic_cast<Widget*>(node);
        }
        ADD_FAILURE() << "no " << widgetName << " in " << name;
        return nullptr;
    }

    TempDir dir;
};

TEST_F(TwNodeFileTest, ConverterWritesThePythonBuildByteForByte)
{
    for (const char* name : kTwSources) {
        SCOPED_TRACE(name);
        const std::string ours = convert(name);
        const std::string python = readFile(twFixture(std::string(name) + ".expected.csb"));
        ASSERT_FALSE(python.empty());
        EXPECT_EQ(ours.size(), python.size());
        EXPECT_TRUE(ours == python) << "the buffers differ";
        EXPECT_TRUE(ccs::CSLoader::verifyNodeFile(reinterpret_cast<const uint8_t*>(ours.data()), ours.size()));

        writeFile(dir.file("ours.csb"), ours);
        EXPECT_EQ(run("/usr/bin/python3 " + twFixture("textwidgets.py") + " check " + name + " " +
                      dir.file("ours.csb")),
                  0);
    }
}

TEST_F(TwNodeFileTest, SliderFromTheNodeFile)
{
    auto* slider = dynamic_cast<cc::ui::Slider*>(load("slider", "Slider_1"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(TwSliderPeek::files(slider), (std::vector<std::string>{"textwidgets/slider_bar.png", "a.png", "b.png",
                                                       "textwidgets/ball_disabled.png",
                                                       "textwidgets/slider_progress.png"}));
    EXPECT_EQ(TwSliderPeek::types(slider)[1], Widget::TextureResType::PLIST);
    EXPECT_EQ(TwSliderPeek::types(slider)[2], Widget::TextureResType::PLIST);
    EXPECT_EQ(slider->getPercent(), 35);
    EXPECT_FALSE(slider->isBright());
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getActionTag(), 11);
    EXPECT_EQ(slider->getTag(), 31);
    EXPECT_EQ(slider->getPosition(), cc::Vec2(32, 20));

    // "PercentInfo" 50 is left out of the table and read back as 50; no
    // "DisplayState" is bright and enabled.
    auto* half = dynamic_cast<cc::ui::Slider*>(load("slider", "Slider_3"));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getPercent(), 50);
    EXPECT_TRUE(half->isBright());
    EXPECT_TRUE(half->isEnabled());
}

TEST_F(TwNodeFileTest, TextFromTheNodeFile)
{
    auto* text = dynamic_cast<cc::ui::Text*>(load("text", "Text_1"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Hello");
    EXPECT_EQ(text->getFontSize(), 24);
    // The font resource wins over "FontName".
    EXPECT_EQ(text->getFontName(), "fonts/DejaVuSans.ttf");
    EXPECT_EQ(text->getType(), cc::ui::Text::Type::TTF);
    EXPECT_TRUE(wrSize(text->getTextAreaSize(), 120, 40));
    EXPECT_EQ(text->getTextHorizontalAlignment(), cc::TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), cc::TextVAlignment::CENTER);
    EXPECT_TRUE(text->isTouchScaleChangeEnabled());
    // A custom size: the common size is the content size.
    EXPECT_FALSE(text->isIgnoreContentAdaptWithSize());
    EXPECT_FALSE(text->isUnifySizeEnabled());
    EXPECT_TRUE(wrSize(text->getContentSize(), 100, 30));
    EXPECT_EQ(text->getColor(), cc::Color3B(200, 100, 50));

    // No custom size: the text follows its label, whatever the common size.
    auto* plain = dynamic_cast<cc::ui::Text*>(load("text", "Text_2"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getString(), "Text Label");
    EXPECT_EQ(plain->getFontSize(), 20);
    EXPECT_TRUE(plain->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(plain->getContentSize().equals(plain->getVirtualRendererSize()));
    EXPECT_FALSE(plain->getContentSize().equals(cc::Size(77, 11)));
    EXPECT_EQ(plain->getTextHorizontalAlignment(), cc::TextHAlignment::LEFT);
    EXPECT_EQ(plain->getTextVerticalAlignment(), cc::TextVAlignment::BOTTOM);
    EXPECT_FALSE(plain->isTouchScaleChangeEnabled());
}

TEST_F(TwNodeFileTest, GlyphTextsFromTheNodeFile)
{
    auto* atlas = dynamic_cast<cc::ui::TextAtlas*>(load("textatlas", "Atlas_1"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "0123");
    EXPECT_EQ(TwAtlasPeek::charMap(atlas), "textwidgets/digits.png");
    EXPECT_EQ(TwAtlasPeek::itemWidth(atlas), 6);
    EXPECT_EQ(TwAtlasPeek::itemHeight(atlas), 8);
    EXPECT_EQ(TwAtlasPeek::startChar(atlas), "0");
    // Four 6 x 8 cells of the char map.
    EXPECT_TRUE(wrSize(atlas->getVirtualRendererSize(), 24, 8));

    // The old class name; the source's defaults.
    auto* bare = dynamic_cast<cc::ui::TextAtlas*>(load("textatlas", "Atlas_2"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getString(), "0123456789");
    EXPECT_EQ(TwAtlasPeek::itemWidth(bare), 0);
    EXPECT_EQ(TwAtlasPeek::charMap(bare), "");

    auto* font = dynamic_cast<cc::ui::TextBMFont*>(load("textbmfont", "Font_1"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(TwFontPeek::fntFile(font), "textwidgets/glyphs.fnt");
    EXPECT_EQ(font->getString(), "ABBA");
    // Four glyphs advancing 9 pixels each.
    EXPECT_EQ(font->getVirtualRendererSize().width, 36.0f);

    auto* unnamed = dynamic_cast<cc::ui::TextBMFont*>(load("textbmfont", "Font_2"));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->getString(), "Fnt Text Label");
    EXPECT_EQ(TwFontPeek::fntFile(unnamed), "");
}

TEST_F(TwNodeFileTest, TextFieldFromTheNodeFile)
{
    auto* field = dynamic_cast<cc::ui::TextField*>(load("textfield", "Field_1"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "Name");
    EXPECT_EQ(field->getString(), "Bob");
    EXPECT_EQ(field->getFontSize(), 18);
    EXPECT_EQ(field->getFontName(), "fonts/DejaVuSans.ttf");
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 8);
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_STREQ(field->getPasswordStyleText(), "#");
    EXPECT_TRUE(wrSize(field->getContentSize(), 90, 24));
    EXPECT_TRUE(TwLabelPeek::lineBreakWithoutSpaces(field->getVirtualRenderer()));

    // Without "IsCustomSize" the field still takes the common size; the
    // maximum length and password style are not applied while their modes
    // are off.
    auto* plain = dynamic_cast<cc::ui::TextField*>(load("textfield", "Field_2"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPlaceHolder(), "Text Field");
    EXPECT_EQ(plain->getString(), "");
    EXPECT_EQ(plain->getFontSize(), 20);
    EXPECT_FALSE(plain->isMaxLengthEnabled());
    EXPECT_NE(plain->getMaxLength(), 3);
    EXPECT_STRNE(plain->getPasswordStyleText(), "+");
    EXPECT_FALSE(plain->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(wrSize(plain->getContentSize(), 50, 20));
    EXPECT_TRUE(TwLabelPeek::lineBreakWithoutSpaces(plain->getVirtualRenderer()));
}

// Tables of other writers may leave out any field: absent scalars take the
// table defaults, absent strings read as empty, a text atlas without its
// char-map entry is left alone. A node without options still makes its
// widget.
TEST_F(TwNodeFileTest, TablesWithoutFields)
{
    flatbuffers::FlatBufferBuilder b;
    b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(b.StartTable())));
    const std::vector<uint8_t> empty(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());

    auto* slider = wrMake<cc::ui::Slider>();
    slider->setBright(false);
    ccs::SliderReader* sliderReader = ccs::SliderReader::getInstance();
    sliderReader->setPropsWithFlatBuffers(slider, wrTable(sliderReader, empty));
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_TRUE(slider->isBright());
    EXPECT_EQ(TwSliderPeek::files(slider), std::vector<std::string>(5));

    auto* atlas = wrMake<cc::ui::TextAtlas>();
    atlas->setProperty("77", "textwidgets/digits.png", 6, 8, "0");
    ccs::TextAtlasReader* atlasReader = ccs::TextAtlasReader::getInstance();
    atlasReader->setPropsWithFlatBuffers(atlas, wrTable(atlasReader, empty));
    EXPECT_EQ(atlas->getString(), "77");
    EXPECT_EQ(TwAtlasPeek::charMap(atlas), "textwidgets/digits.png");

    auto* text = wrMake<cc::ui::Text>();
    text->setContentSize(cc::Size(5, 6));
    ccs::TextReader* textReader = ccs::TextReader::getInstance();
    textReader->setPropsWithFlatBuffers(text, wrTable(textReader, empty));
    EXPECT_EQ(text->getString(), "");
    EXPECT_EQ(text->getFontSize(), 0);
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());

    // A custom size without common options keeps the current size.
    flatbuffers::FlatBufferBuilder custom;
    ccs::fb::TextReaderOptionsBuilder customOptions(custom);
    customOptions.add_isCustomSize(true);
    custom.Finish(customOptions.Finish());
    const std::vector<uint8_t> customBytes(custom.GetBufferPointer(), custom.GetBufferPointer() + custom.GetSize());
    auto* sized = wrMake<cc::ui::Text>();
    sized->ignoreContentAdaptWithSize(false);
    sized->setContentSize(cc::Size(15, 16));
    textReader->setPropsWithFlatBuffers(sized, wrTable(textReader, customBytes));
    EXPECT_TRUE(wrSize(sized->getContentSize(), 15, 16));

    auto* field = wrMake<cc::ui::TextField>();
    field->ignoreContentAdaptWithSize(false);
    field->setContentSize(cc::Size(7, 8));
    ccs::TextFieldReader* fieldReader = ccs::TextFieldReader::getInstance();
    fieldReader->setPropsWithFlatBuffers(field, wrTable(fieldReader, empty));
    EXPECT_EQ(field->getPlaceHolder(), "");
    EXPECT_FALSE(field->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(wrSize(field->getContentSize(), 7, 8));

    for (const char* reader : {"SliderReader", "TextReader", "TextAtlasReader", "TextBMFontReader", "TextFieldReader"}) {
        auto* protocol = dynamic_cast<ccs::NodeReaderProtocol*>(cc::ObjectFactory::getInstance()->createObject(reader));
        ASSERT_NE(protocol, nullptr) << reader;
        EXPECT_NE(dynamic_cast<Widget*>(protocol->createNodeWithFlatBuffers(nullptr)), nullptr) << reader;
    }
}

// Alignment numbers outside their sets, written by another writer, keep
// the text's current alignment.
TEST_F(TwNodeFileTest, TableAlignmentsOutsideTheirSetsKeepTheCurrentOnes)
{
    flatbuffers::FlatBufferBuilder b;
    ccs::fb::TextReaderOptionsBuilder options(b);
    options.add_hAlignment(3);
    options.add_vAlignment(-1);
    b.Finish(options.Finish());
    const std::vector<uint8_t> bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());

    auto* text = wrMake<cc::ui::Text>();
    text->setTextHorizontalAlignment(cc::TextHAlignment::CENTER);
    text->setTextVerticalAlignment(cc::TextVAlignment::BOTTOM);
    ccs::TextReader::getInstance()->setPropsWithFlatBuffers(text, wrTable(ccs::TextReader::getInstance(), bytes));
    EXPECT_EQ(text->getTextHorizontalAlignment(), cc::TextHAlignment::CENTER);
    EXPECT_EQ(text->getTextVerticalAlignment(), cc::TextVAlignment::BOTTOM);
}

// The XML texts of a text's area and alignments as the converter writes
// them: area sizes keep their integer part and saturate, alignment names
// outside their sets leave 0.
TEST_F(TwNodeFileTest, TextXmlAreaAndAlignmentTexts)
{
    const struct {
        const char* attributes;
        int areaWidth;
        int hAlignment;
        int vAlignment;
    } rows[] = {
        {R"(AreaWidth="120.75" HorizontalAlignmentType="HT_Center" VerticalAlignmentType="VT_Bottom")", 120, 1, 2},
        {R"(AreaWidth="-7.5" HorizontalAlignmentType="HT_Right" VerticalAlignmentType="VT_Top")", -7, 2, 0},
        {R"(AreaWidth="1e30" HorizontalAlignmentType="ht_right" VerticalAlignmentType="2")", INT_MAX, 0, 0},
        {R"(AreaWidth="-1e30")", INT_MIN, 0, 0},
        {R"(AreaWidth="wide" HorizontalAlignmentType="HT_Right" HorizontalAlignmentType2="HT_Left")", 0, 2, 0},
    };
    ccs::TextReader* reader = ccs::TextReader::getInstance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attributes);
        const std::vector<uint8_t> bytes =
            wrOptions(reader, (std::string("<AbstractNodeData ") + row.attributes + "/>").c_str());
        ASSERT_NE(wrTable(reader, bytes), nullptr);
        auto* options = wrAs<ccs::fb::TextReaderOptions>(bytes);
        EXPECT_EQ(options->areaWidth(), row.areaWidth);
        EXPECT_EQ(options->hAlignment(), row.hAlignment);
        EXPECT_EQ(options->vAlignment(), row.vAlignment);
    }
}

// In preview mode a slider's "MarkedSubImage" ball is a file and its sheet
// is not recorded; the other sheet image still is.
TEST_F(TwNodeFileTest, SliderPreviewConversionKeepsMarkedSubImagesAsFiles)
{
    ccs::XmlToFlatBuffersSerializer::getInstance()->setSimulator(true);
    const std::string bytes = convert("slider");
    ASSERT_FALSE(bytes.empty());
    auto* root = flatbuffers::GetRoot<ccs::fb::NodeFileRoot>(bytes.data());
    ASSERT_NE(root->textures(), nullptr);
    EXPECT_EQ(root->textures()->size(), 1u);
    auto* slider = child<ccs::fb::SliderReaderOptions>(bytes, 0);
    EXPECT_EQ(slider->ballNormalData()->resourceType(), 1);
    EXPECT_EQ(slider->ballPressedData()->resourceType(), 0);
}

// The converted text atlas drawn: "0123" from the char map's 6 x 8 cells
// (red, green, blue, yellow from "0"), from the origin, and nothing else.
// (The atlas without a char map is hidden: its label falls back to text in
// a system font.)
TEST_F(TwNodeFileTest, TextAtlasDrawsItsCells)
{
    writeFile(dir.file("atlas.csb"), convert("textatlas"));
    cc::Node* root = keep(ccs::CSLoader::createNode(dir.file("atlas.csb")));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2);
    ASSERT_NE(root->getChildByName("Atlas_2"), nullptr);
    root->getChildByName("Atlas_2")->setVisible(false);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    root->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
    renderer->render();

    const uint32_t cells[] = {rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), rgba(255, 255, 0)};
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t want = x < 24 && y < 8 ? cells[x / 6] : kBackground;
            const uint32_t got = fx->ctx.pixel(x, y);
            if (got != want && ++wrong <= 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << ", expected " << want
                              << std::dec;
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace

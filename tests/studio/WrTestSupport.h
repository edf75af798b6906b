#pragma once
// Shared set-up of the node and widget reader tests: the sprite tests' GL
// surface and director (widgets load real images), search paths under which
// the fixtures' relative names resolve ("widgets/..." in
// tests/fixtures/studio, "sprites/...", "tmx/...", "particles/..." and
// "audio/..." in tests/fixtures), the sprite sheet sprites/sheet1.plist in
// the sprite-frame cache, the readers registered, and widgets that show
// which image names their loaders took.

#include "2d/SpriteTestSupport.h"

#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"
#include "studio/CompactLoader.h"
#include "studio/GUIReader.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/NodeReaderProtocol.h"
#include "studio/reader/WidgetReaderRegistry.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"

#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

namespace corvid::test {

class WrTest : public SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        cc::FileUtils* files = cc::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(fixture("studio"));
        files->addSearchPath(fixture("."));
        cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprites/sheet1.plist");
        ASSERT_NE(cc::SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"), nullptr);
        ccs::registerWidgetReaderClasses();
    }
    void TearDown() override
    {
        ccs::XmlToFlatBuffersSerializer::destroyInstance();
        ccs::GUIReader::getInstance()->setFilePath("");
        cc::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        cc::FileUtils::getInstance()->purgeCachedEntries();
        SpriteRenderTest::TearDown();
    }

    std::vector<std::string> savedSearchPaths;
};

// A finished buffer whose root is the options table `reader` writes for the
// first element of the XML text.
inline std::vector<uint8_t> wrOptions(ccs::NodeReaderProtocol* reader, const char* xml)
{
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.Parse(xml), tinyxml2::XML_SUCCESS) << xml;
    flatbuffers::FlatBufferBuilder builder;
    if (!doc.RootElement())
        return {};
    builder.Finish(reader->createOptionsWithFlatBuffers(doc.RootElement(), &builder));
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// The root table of a finished buffer, checked as `reader`'s options.
inline const flatbuffers::Table* wrTable(ccs::NodeReaderProtocol* reader, const std::vector<uint8_t>& buffer)
{
    if (buffer.empty())
        return nullptr;
    flatbuffers::Verifier verifier(buffer.data(), buffer.size());
    auto* table = flatbuffers::GetRoot<flatbuffers::Table>(buffer.data());
    EXPECT_TRUE(reader->verifyOptionsWithFlatBuffers(verifier, table));
    return table;
}

template <class T>
const T* wrAs(const std::vector<uint8_t>& buffer)
{
    return flatbuffers::GetRoot<T>(buffer.data());
}

// A bound compact document of tests/fixtures/studio/widgets; the loader
// keeps the bytes it was bound to.
struct WrCompact {
    explicit WrCompact(const std::string& name)
        : bytes(readFile(fixture("studio/widgets/" + name)))
    {
        EXPECT_TRUE(loader.bindBuffer(bytes.data(), bytes.size())) << name;
    }
    ccs::stExpCompactNode* root() const { return loader.getRootNode(); }

    std::string bytes;
    ccs::CompactLoader loader;
};

// Widgets that tell which names and types their loaders kept.
template <class T>
T* wrMake()
{
    T* widget = new T();
    widget->init();
    widget->autorelease();
    return widget;
}

// Protected state of widgets. The static forms read any widget of the base
// class (one a reader made is not of these classes) through pointers to
// members; the member forms serve widgets made as these classes.
struct WrButton : cc::ui::Button {
    static const std::string& normal(const Button* b) { return b->*&WrButton::_normalFileName; }
    static const std::string& pressed(const Button* b) { return b->*&WrButton::_clickedFileName; }
    static TextureResType pressedType(const Button* b) { return b->*&WrButton::_pressedTexType; }
    const std::string& normal() const { return _normalFileName; }
    const std::string& pressed() const { return _clickedFileName; }
    const std::string& disabled() const { return _disabledFileName; }
    TextureResType pressedType() const { return _pressedTexType; }
};

struct WrCheckBox : cc::ui::CheckBox {
    static std::vector<std::string> names(const CheckBox* c)
    {
        return {c->*&WrCheckBox::_backGroundFileName, c->*&WrCheckBox::_backGroundSelectedFileName,
                c->*&WrCheckBox::_frontCrossFileName, c->*&WrCheckBox::_backGroundDisabledFileName,
                c->*&WrCheckBox::_frontCrossDisabledFileName};
    }
    std::vector<std::string> names() const { return names(this); }
    std::vector<TextureResType> types() const
    {
        return {_backGroundTexType, _backGroundSelectedTexType, _frontCrossTexType, _backGroundDisabledTexType,
                _frontCrossDisabledTexType};
    }
};

struct WrImageView : cc::ui::ImageView {
    static const std::string& file(const ImageView* v) { return v->*&WrImageView::_textureFile; }
    static TextureResType type(const ImageView* v) { return v->*&WrImageView::_imageTexType; }
    const std::string& file() const { return _textureFile; }
    TextureResType type() const { return _imageTexType; }
};

struct WrLoadingBar : cc::ui::LoadingBar {
    static const std::string& file(const LoadingBar* b) { return b->*&WrLoadingBar::_textureFile; }
    const std::string& file() const { return _textureFile; }
    TextureResType type() const { return _renderBarTexType; }
};

inline ::testing::AssertionResult wrSize(const cc::Size& got, float width, float height)
{
    if (got.width == width && got.height == height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "size " << got.width << " x " << got.height << ", expected " << width
                                         << " x " << height;
}

inline ::testing::AssertionResult wrRect(const cc::Rect& got, float x, float y, float w, float h)
{
    if (got.origin.x == x && got.origin.y == y && got.size.width == w && got.size.height == h)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rect (" << got.origin.x << ", " << got.origin.y << ", "
                                         << got.size.width << ", " << got.size.height << "), expected (" << x
                                         << ", " << y << ", " << w << ", " << h << ")";
}

} // namespace corvid::test

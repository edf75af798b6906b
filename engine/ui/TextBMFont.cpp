/*
 * Shows text in a bitmap font through one label, with the font and the text accepted in either
 * order. setString stores the text and goes on to the label only once setFntFile has set
 * _fntFileHasInit; setFntFile then sends the stored text through setString itself. New text
 * updates the widget's size and sets the dirty flag, and adaptRenderers later scales and positions
 * the label.
 */
#include "ui/TextBMFont.h"

#include "2d/text/Label.h"

namespace cc::ui {

TextBMFont::TextBMFont() = default;

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create()
{
    return createWith<TextBMFont>([](TextBMFont* t) { return t->init(); });
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename)
{
    return createWith<TextBMFont>([&](TextBMFont* t) {
        if (!t->init())
            return false;
        t->setFntFile(filename);
        t->setString(text);
        return true;
    });
}

Ref* TextBMFont::createInstance() { return create(); }

std::string TextBMFont::getDescription() const { return "TextBMFont"; }

void TextBMFont::createRenderers()
{
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, -1, -1);
}

void TextBMFont::setFntFile(const std::string& fileName)
{
    if (fileName.empty())
        return;
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
    // Must be set before the setString call below, which would otherwise stop after storing the
    // text.
    _fntFileHasInit = true;
    // Shows the text given before the font.
    const std::string text = _stringValue;
    setString(text);
}

void TextBMFont::setString(const std::string& value)
{
    if (value == _labelBMFontRenderer->getString())
        return;
    _stringValue = value;
    // Without a font there is nothing to measure, so the label, the widget's size and the dirty
    // flag stay untouched.
    if (!_fntFileHasInit)
        return;
    _labelBMFontRenderer->setString(value);
    updateContentSizeForRenderer(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

// Counts what the label holds: text still waiting for a font is not included, although getString
// returns it.
int TextBMFont::getStringLength() const { return _labelBMFontRenderer->getStringLength(); }

Node* TextBMFont::getVirtualRenderer() { return _labelBMFontRenderer; }

Size TextBMFont::getVirtualRendererSize() const { return _labelBMFontRenderer->getContentSize(); }

void TextBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers()
{
    if (!_labelBMFontRendererAdaptDirty)
        return;
    _labelBMFontRendererAdaptDirty = false;
    if (_ignoreSize) {
        _labelBMFontRenderer->setScale(1.0f);
    } else {
        const Size textureSize = _labelBMFontRenderer->getContentSize();
        // Guards the divisions below; the label keeps scale 1 and its old position.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _labelBMFontRenderer->setScale(1.0f);
            return;
        }
        _labelBMFontRenderer->setScaleX(_contentSize.width / textureSize.width);
        _labelBMFontRenderer->setScaleY(_contentSize.height / textureSize.height);
    }
    _labelBMFontRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Widget* TextBMFont::createCloneInstance() { return TextBMFont::create(); }

void TextBMFont::copyClassProperties(Widget* widget)
{
    auto* model = dynamic_cast<TextBMFont*>(widget);
    if (!model)
        return;
    // The font goes first so the text can be shown at once. If the model has no font, the empty
    // name is ignored and the text waits in the clone as well.
    setFntFile(model->_fntFileName);
    setString(model->_stringValue);
}

} // namespace cc::ui

/*
 * Shows text through one label that draws from a character map and fits that label to the widget.
 * setProperty and setString pass the text to the label, take the widget's size from the result and
 * set the dirty flag; adaptRenderers later scales and centres the label. The values given to
 * setProperty are also stored, because cloning replays them through the same method.
 */
#include "ui/TextAtlas.h"

#include "2d/text/Label.h"

namespace cc::ui {

TextAtlas::TextAtlas() = default;

TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create()
{
    return createWith<TextAtlas>([](TextAtlas* t) { return t->init(); });
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    return createWith<TextAtlas>([&](TextAtlas* t) {
        // The label pointer is null until createRenderers has run and setProperty uses it
        // unchecked, so a failed init stops here.
        if (!t->init())
            return false;
        t->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
        return true;
    });
}

Ref* TextAtlas::createInstance() { return create(); }

std::string TextAtlas::getDescription() const { return "TextAtlas"; }

void TextAtlas::createRenderers()
{
    _labelAtlasRenderer = Label::create();
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, -1, -1);
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap)
{
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // "0" gives 48. Going through signed char makes bytes from 0x80 up negative whatever the
    // platform's plain char is: 0xE9 gives -23.
    const int startChar = startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startChar);
    _labelAtlasRenderer->setString(stringValue);
    // Measured after both the map and the text are set, since the size depends on the two
    // together.
    updateContentSizeForRenderer(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value)
{
    // Compared with what the label holds; equal text skips the new layout.
    if (value == _labelAtlasRenderer->getString())
        return;
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateContentSizeForRenderer(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const { return _labelAtlasRenderer->getString(); }

int TextAtlas::getStringLength() const { return _labelAtlasRenderer->getStringLength(); }

Node* TextAtlas::getVirtualRenderer() { return _labelAtlasRenderer; }

Size TextAtlas::getVirtualRendererSize() const { return _labelAtlasRenderer->getContentSize(); }

void TextAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers()
{
    if (!_labelAtlasRendererAdaptDirty)
        return;
    // Cleared before the early return below, so a label without a size is not tried again until
    // something marks it dirty.
    _labelAtlasRendererAdaptDirty = false;
    if (_ignoreSize) {
        _labelAtlasRenderer->setScale(1.0f);
    } else {
        const Size textureSize = _labelAtlasRenderer->getContentSize();
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _labelAtlasRenderer->setScale(1.0f);
            return;
        }
        // A 60 x 20 label in a 120 x 20 widget is scaled by 2 and 1, so the text may be stretched
        // unevenly.
        _labelAtlasRenderer->setScaleX(_contentSize.width / textureSize.width);
        _labelAtlasRenderer->setScaleY(_contentSize.height / textureSize.height);
    }
    _labelAtlasRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Widget* TextAtlas::createCloneInstance() { return TextAtlas::create(); }

void TextAtlas::copyClassProperties(Widget* widget)
{
    auto* model = dynamic_cast<TextAtlas*>(widget);
    if (!model)
        return;
    // Uses the stored values, not the label's, and sets map, text and size in one step.
    setProperty(model->_stringValue, model->_charMapFileName, model->_itemWidth, model->_itemHeight,
                model->_startCharMap);
}

} // namespace cc::ui

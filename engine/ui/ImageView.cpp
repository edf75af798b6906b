/*
 * Shows one image through a single nine-slice sprite that doubles as a plain sprite while slicing
 * is off. Loading a texture records its natural size, offers that size to the widget and marks the
 * renderer dirty. Size changes set the same mark, and adaptRenderers later fits the sprite to the
 * widget in one pass. Slicing and taking the size from the image exclude each other, so switching
 * slicing on suspends the latter and switching it off brings it back.
 */
#include "ui/ImageView.h"

#include "2d/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetTextures.h"

namespace cc::ui {

// The base class is built before the members, so its content size can be read here.
ImageView::ImageView() : _imageTextureSize(_contentSize) {}

ImageView::~ImageView() = default;

ImageView* ImageView::create()
{
    return createWith<ImageView>([](ImageView* w) { return w->init(); });
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType)
{
    return createWith<ImageView>([&](ImageView* w) { return w->init(imageFileName, texType); });
}

Ref* ImageView::createInstance() { return create(); }

bool ImageView::init()
{
    if (!Widget::init())
        return false;
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType)
{
    if (!Widget::init())
        return false;
    // An empty name loads nothing and still counts as success: the result tells only whether the
    // widget was set up.
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::createRenderers()
{
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setScale9Enabled(false);
    // Order -1 draws the image behind children added at 0 or above.
    addProtectedChild(_imageRenderer, -1, -1);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType)
{
    // The type is compared too, since one name can mean a file or a sprite frame. A repeated call
    // also leaves a rectangle from setTextureRect alone.
    if (fileName.empty() || (_textureFile == fileName && _imageTexType == texType))
        return;
    _textureFile = fileName;
    _imageTexType = texType;
    loadWidgetTexture(_imageRenderer, fileName, texType);
    _imageTextureSize = _imageRenderer->getContentSize();
    refreshDisplayedColorAndOpacity();
    updateContentSizeForRenderer(_imageTextureSize);
    // Marked here as well as in onSizeChanged: a widget of fixed size keeps its size, yet the new
    // texture needs a new scale.
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect)
{
    if (_scale9Enabled)
        return;
    if (Sprite* source = _imageRenderer->getSprite())
        source->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    _imageRenderer->setScale9Enabled(enabled);
    if (enabled) {
        const bool ignoreBefore = isIgnoreContentAdaptWithSize();
        ignoreContentAdaptWithSize(false);
        // The call above has just overwritten the remembered setting with false, so the value read
        // before it is put back for the day slicing is switched off.
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Hands over insets that were only stored while slicing was off.
    setCapInsets(_capInsets);
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    _capInsets = capInsets;
    if (_scale9Enabled)
        _imageRenderer->setCapInsets(capInsets);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    // A nine-sliced image always follows the widget's size.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

std::string ImageView::getDescription() const { return "ImageView"; }

Node* ImageView::getVirtualRenderer() { return _imageRenderer; }

Size ImageView::getVirtualRendererSize() const { return _imageTextureSize; }

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers()
{
    if (_imageRendererAdaptDirty) {
        imageTextureScaleChangedWithSize();
        _imageRendererAdaptDirty = false;
    }
}

void ImageView::imageTextureScaleChangedWithSize()
{
    const Size& size = _contentSize;
    if (isIgnoreContentAdaptWithSize()) {
        if (!_scale9Enabled)
            _imageRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        _imageRenderer->setPreferredSize(size);
    } else {
        const Size textureSize = _imageRenderer->getContentSize();
        // Nothing to divide by without a texture size. The early return leaves the sprite's
        // position as it was.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _imageRenderer->setScale(1.0f);
            return;
        }
        // Each axis scales alone, without keeping proportions: a 100 by 50 texture in a 200 by 200
        // widget gets 2 and 4.
        _imageRenderer->setScaleX(size.width / textureSize.width);
        _imageRenderer->setScaleY(size.height / textureSize.height);
    }
    _imageRenderer->setPosition(size.width / 2.0f, size.height / 2.0f);
}

Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::copyClassProperties(Widget* widget)
{
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model)
        return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    loadTexture(model->_textureFile, model->_imageTexType);
    // Needed even with slicing off, so the clone has the insets ready if it is switched on later.
    setCapInsets(model->_capInsets);
}

} // namespace cc::ui

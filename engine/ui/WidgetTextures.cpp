/*
 * Points a widget's renderer at a new image, with one overload for nine-slice renderers and one
 * for plain sprites. Each branches on whether the name means a file or a cached frame and hands it
 * to the renderer's matching loader.
 */
#include "ui/WidgetTextures.h"

#include "2d/Sprite.h"
#include "ui/Scale9Sprite.h"

namespace cc::ui {

void loadWidgetTexture(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type)
{
    switch (type) {
    case Widget::TextureResType::LOCAL:
        renderer->initWithFile(name);
        break;
    case Widget::TextureResType::PLIST:
        renderer->initWithSpriteFrameName(name);
        break;
    default:
        break;
    }
}

void loadWidgetTexture(Sprite* sprite, const std::string& name, Widget::TextureResType type)
{
    switch (type) {
    case Widget::TextureResType::LOCAL:
        sprite->setTexture(name);
        break;
    case Widget::TextureResType::PLIST:
        sprite->setSpriteFrame(name);
        break;
    default:
        break;
    }
}

} // namespace cc::ui

#pragma once
// Loading a widget's image the way every widget names one: a file (LOCAL) or
// a frame of the sprite-frame cache (PLIST).

#include "ui/Widget.h"

#include <string>

namespace cc {
class Sprite;
}

namespace cc::ui {

class Scale9Sprite;

// A frame the cache does not hold leaves the renderer as it was; any other
// kind does nothing.
void loadWidgetTexture(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type);
void loadWidgetTexture(Sprite* sprite, const std::string& name, Widget::TextureResType type);

} // namespace cc::ui

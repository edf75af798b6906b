#pragma once
// A progress bar: a share (0 to 100 percent) of a bar image, filling from
// the left or from the right. Without nine-slicing the image's source sprite
// is cut to the share of its width; with nine-slicing the bar is given a
// shorter preferred width instead.

#include "ui/Widget.h"

#include <string>

namespace cc {
class Sprite;
}

namespace cc::ui {

class Scale9Sprite;

// Cuts a bar image's source sprite to a share of the image's width. The cut
// never leaves the sprite's own frame rectangle as it was when the sprite
// was loaded: a trimmed or packed frame is narrower than the image's
// natural size, and a wider cut (the plain share of the natural width, with
// no bound) would show its neighbours in the texture.
// The loading bar and the slider's progress image share it.
class BarImageCut {
public:
    BarImageCut() = default;
    ~BarImageCut();
    BarImageCut(const BarImageCut&) = delete;
    BarImageCut& operator=(const BarImageCut&) = delete;

    // The renderer's source sprite (when it has one) gets the width
    // share x naturalWidth, origin and height unchanged.
    void apply(Scale9Sprite* renderer, float share, float naturalWidth);

private:
    Sprite* _source = nullptr; // retained: the sprite _frame was read from
    Rect _frame;
};

class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    LoadingBar();
    ~LoadingBar() override;

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    // The object factory's maker: create().
    static Ref* createInstance();

    // Loads the bar image (every time, even under the same name) and fits
    // it; the share is cut at the next percent change.
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    // Clamped to 0..100 (NaN is 0); an unchanged value does nothing.
    void setPercent(float percent);
    float getPercent() const { return _percent; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    std::string getDescription() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    void onSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    // Shows the stored percent (no change test).
    void updateProgressBar();
    void barRendererScaleChangedWithSize();
    void placeBar();

    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Scale9Sprite* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty = true;
    BarImageCut _cut;
};

} // namespace cc::ui

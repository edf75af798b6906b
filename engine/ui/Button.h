#pragma once
// The push button: normal, pressed and disabled looks, each an image file or
// a sprite-frame name drawn by a nine-slice sprite (optionally nine-sliced),
// and a title label. Pressing swaps to the pressed image (with a short zoom
// when the pressed action is on) or, without a pressed image, enlarges the
// normal image (greys it when nine-sliced). Touch handling and the bright and
// highlight states come from the widget base.

#include "base/Types.h"
#include "math/Geometry.h"
#include "ui/Widget.h"

#include <cstdint>
#include <string>

namespace cc {
class Label;
}

namespace cc::ui {

class Scale9Sprite;

class Button : public Widget {
public:
    enum class FontType : int32_t {
        SYSTEM = 0,
        TTF = 1,
    };

    Button();
    ~Button() override;

    static Button* create();
    // Loads the three images with one texture type; the images never make
    // the creation fail.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    // The object factory's maker: create().
    static Ref* createInstance();

    // The three loaders in the order normal, pressed, disabled.
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    // Each ignores an empty name and the name and type already loaded. Only
    // the normal image changes the content size.
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    // The three inset setters with one rect.
    void setCapInsets(const Rect& capInsets);
    // An inset larger than the image on an axis is dropped on that axis;
    // the renderer takes the stored rect only while nine-slicing is on.
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    virtual void setScale9Enabled(bool enable);
    bool isScale9Enabled() const { return _scale9Enabled; }

    // Store only; they take effect at the next press.
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // ---- title ----
    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const;
    // Stored truncated towards zero; a system-font label takes the size as
    // given.
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return float(_fontSize); }
    // A name that is an existing file is a TrueType font, any other a system
    // font name.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return _fontName; }
    Label* getTitleRenderer() const { return _titleRenderer; }

    // ---- Widget overrides ----
    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType = TextureResType::LOCAL);
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    // The larger, per side, of the title's and the normal image's sizes.
    virtual Size getUnifiedSize() const;

    // ---- inspection ----
    Scale9Sprite* getNormalRenderer() const { return _buttonNormalRenderer; }
    Scale9Sprite* getPressedRenderer() const { return _buttonClickedRenderer; }
    Scale9Sprite* getDisabledRenderer() const { return _buttonDisableRenderer; }
    // True when the look's renderer holds an image: a name whose image could
    // not be read leaves it absent.
    bool isNormalImageLoaded() const { return _normalTextureLoaded; }
    bool isPressedImageLoaded() const { return _pressedTextureLoaded; }
    bool isDisabledImageLoaded() const { return _disabledTextureLoaded; }

protected:
    void onSizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    // Fits each look to the content size: scaled, or sized when
    // nine-sliced; an image with a zero side stays at scale 1.
    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();
    // Keeps the content size in step with the title or the unified size.
    void updateContentSize();

    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisableRenderer = nullptr;
    Label* _titleRenderer = nullptr;

    float _zoomScale = 0.1f;

    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;

    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;

    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;

    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;

    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;

    bool _pressedActionEnabled = false;

    float _normalTextureScaleXInSize = 1.0f;
    float _normalTextureScaleYInSize = 1.0f;
    float _pressedTextureScaleXInSize = 1.0f;
    float _pressedTextureScaleYInSize = 1.0f;

    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;

    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;

    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    FontType _type = FontType::SYSTEM;
};

} // namespace cc::ui

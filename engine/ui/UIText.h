#pragma once
// A widget showing text through one label: a TrueType font file or a
// system font. Its size follows the label's unless it has a custom size, in
// which case the label is scaled to fill it; pressing can enlarge the label.

#include "base/Types.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "platform/FontDefinition.h"
#include "ui/Widget.h"

#include <cstdint>
#include <string>

namespace cc {
class Label;
}

namespace cc::ui {

class Text : public Widget {
public:
    enum class Type : int32_t {
        SYSTEM = 0,
        TTF = 1,
    };

    Text();
    ~Text() override;

    static Text* create();
    // setString, setFontName and setFontSize in that order.
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    // The object factory's maker: create().
    static Ref* createInstance();

    void setString(const std::string& text);
    const std::string& getString() const;
    // The label's length in UTF-16 units.
    int getStringLength() const;

    // A name that is an existing file is a TrueType font, any other a system
    // font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    // The label's dimensions; negative sides count as 0.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;

    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TrueType fonts only: a system-font label is left as it is.
    void enableGlow(const Color4B& glowColor);
    void disableEffect();

    Label* getLabelRenderer() const { return _labelRenderer; }

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    void onSizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    void labelScaleChangedWithSize();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

} // namespace cc::ui

/*
 * Declares a text node whose getters read back from the inner label, so there is no second copy of
 * the text or font settings to keep in step. The only state added here is the pointer to that
 * label and a flag saying that this node's size may lag behind it.
 */
#pragma once
// The older system-font label: a node owning one inner Label, forwarding
// text, font, size, dimensions, alignment, definition, effects, colour and
// blending to the inner label's system-font operations and taking over its
// content size lazily.

#include "2d/text/Label.h"

namespace cc {

class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& string, FontDefinition& textDefinition);

    LabelTTF();
    ~LabelTTF() override;

    // The horizontal default here is left, while create defaults to centre and passes its own
    // value down, so this default counts only for direct calls.
    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& string, FontDefinition& textDefinition);

    void setTextDefinition(const FontDefinition& theDefinition);
    // Returns a copy, so editing it has no effect until it is handed to setTextDefinition.
    FontDefinition getTextDefinition() const { return _renderLabel->getFontDefinition(); }
    // The definitions of the five effect and fill methods leave mustUpdateTexture unnamed, so its
    // value changes nothing.
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);

    void setString(const std::string& label) override;
    const std::string& getString() const override;
    TextHAlignment getHorizontalAlignment() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    const Size& getDimensions() const;
    void setDimensions(const Size& dim);
    float getFontSize() const;
    void setFontSize(float fontSize);
    const std::string& getFontName() const;
    void setFontName(const std::string& fontName);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);

    using Node::visit;
    // An override hides the base class's other visit overloads; the using declaration keeps them
    // callable.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    std::string getDescription() const override;
    // Changes made directly through this pointer do not set _contentDirty, so this node's size
    // follows only at the next getContentSize or after a setter that sets the flag.
    Label* getRenderLabel() const { return _renderLabel; }

protected:
    // Set in the constructor, where it is also added as a child. The methods use it without a null
    // check.
    Label* _renderLabel;
    // True while the inner label may have a size that visit has not yet copied.
    bool _contentDirty = false;
};

} // namespace cc

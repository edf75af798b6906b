/*
 * Drives an inner Label through its system-font operations and keeps no text or font state of its
 * own. Setters that can change the measured size write to the inner label and set _contentDirty
 * instead of measuring at once. The next visit copies the size and clears the flag before drawing,
 * so a run of setters costs one copy there. getContentSize and getBoundingBox do not wait for a
 * visit and copy the size whenever they are called.
 */
#include "2d/text/LabelTTF.h"

#include "base/StringUtils.h"
#include "math/NumberRange.h"

namespace cc {

LabelTTF* LabelTTF::create()
{
    auto* label = new (std::nothrow) LabelTTF();
    if (label)
        label->autorelease();
    return label;
}

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return createWith<LabelTTF>([&](LabelTTF* label) {
        return label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, FontDefinition& textDefinition)
{
    return createWith<LabelTTF>(
        [&](LabelTTF* label) { return label->initWithStringAndTextDefinition(string, textDefinition); });
}

LabelTTF::LabelTTF()
{
    _renderLabel = Label::create();
    // With the inner label anchored at its lower-left corner, its box and this node's box share an
    // origin.
    _renderLabel->setAnchorPoint(Vec2::ZERO);
    Node::addChild(_renderLabel);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The inner label does the drawing, so a colour or opacity set on this node has to cascade to
    // reach it.
    _cascadeColorEnabled = true;
    _cascadeOpacityEnabled = true;
}

LabelTTF::~LabelTTF() = default;

// Returns true whatever the font name is, so a result of true says nothing about whether the font
// was found.
bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    _renderLabel->setString(string);
    _renderLabel->setSystemFontSize(fontSize);
    // Sides judged as floats: negative and NaN give 0, huge ones the largest side.
    _renderLabel->setDimensions(truncateSaturated<unsigned>(double(dimensions.width)),
                                truncateSaturated<unsigned>(double(dimensions.height)));
    _renderLabel->setAlignment(hAlignment, vAlignment);
    _renderLabel->setSystemFontName(fontName);
    // The size is not read here. The flag leaves that to the next visit, or to a call of
    // getContentSize.
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, FontDefinition& textDefinition)
{
    _renderLabel->setFontDefinition(textDefinition);
    _renderLabel->setString(string);
    _contentDirty = true;
    return true;
}

void LabelTTF::setString(const std::string& string)
{
    _renderLabel->setString(string);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const
{
    return _renderLabel->getString();
}

TextHAlignment LabelTTF::getHorizontalAlignment() const
{
    return _renderLabel->getHorizontalAlignment();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    // Both axes go through one inner setter, so the vertical alignment is read back and passed on
    // unchanged.
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const
{
    return _renderLabel->getVerticalAlignment();
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment)
{
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), verticalAlignment);
    _contentDirty = true;
}

const Size& LabelTTF::getDimensions() const
{
    return _renderLabel->getDimensions();
}

void LabelTTF::setDimensions(const Size& dim)
{
    // Fractions are cut off: a width of 120.7 becomes 120.
    _renderLabel->setDimensions(truncateSaturated<unsigned>(double(dim.width)),
                                truncateSaturated<unsigned>(double(dim.height)));
    _contentDirty = true;
}

float LabelTTF::getFontSize() const
{
    return _renderLabel->getSystemFontSize();
}

void LabelTTF::setFontSize(float fontSize)
{
    _renderLabel->setSystemFontSize(fontSize);
    _contentDirty = true;
}

const std::string& LabelTTF::getFontName() const
{
    return _renderLabel->getSystemFontName();
}

void LabelTTF::setFontName(const std::string& fontName)
{
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
}

// The shadow is black, and the opacity, meant to run from 0 to 1, becomes its alpha: 0.5 gives
// 127.5, which is cut to 127. The unnamed last argument is ignored.
void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool)
{
    // Judged as floats: an opacity or blur no int holds saturates instead of an undefined conversion.
    const uint8_t alpha = uint8_t(truncateSaturated<int>(double(shadowOpacity * 255)));
    _renderLabel->enableShadow(Color4B(0, 0, 0, alpha), shadowOffset, truncateSaturated<int>(double(shadowBlur)));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool)
{
    // disableStroke makes this same call, and neither passes on which effect is meant.
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool)
{
    // The outline is fully opaque, and its size is cut to a whole number: 2.9 gives 2.
    _renderLabel->enableOutline(Color4B(strokeColor.r, strokeColor.g, strokeColor.b, 255),
                                truncateSaturated<int>(double(strokeSize)));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool)
{
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool)
{
    // A fill colour does not change the layout, so _contentDirty is left alone. The alpha is fixed
    // at 255.
    _renderLabel->setTextColor(Color4B(tintColor.r, tintColor.g, tintColor.b, 255));
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition)
{
    _renderLabel->setFontDefinition(theDefinition);
    _contentDirty = true;
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc)
{
    _renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const
{
    return _renderLabel->getBlendFunc();
}

void LabelTTF::setFlippedX(bool flippedX)
{
    // The qualified call uses Node's version and bypasses any override in Label. The inner label's
    // horizontal scale is replaced by 1 or -1, not multiplied.
    _renderLabel->Node::setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY)
{
    _renderLabel->Node::setScaleY(flippedY ? -1.0f : 1.0f);
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The size must be in place before Node::visit, because the centre anchor is a fraction of it:
    // for a 100 by 20 label the anchor point lies at (50, 10).
    if (_contentDirty) {
        Node::setContentSize(_renderLabel->getContentSize());
        _contentDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

const Size& LabelTTF::getContentSize() const
{
    // The getter is const but has to refresh the cached size. It leaves _contentDirty set, so the
    // next visit may copy the same size once more.
    const_cast<LabelTTF*>(this)->setContentSize(_renderLabel->getContentSize());
    return _contentSize;
}

Rect LabelTTF::getBoundingBox() const
{
    // Called for its side effect: it brings _contentSize up to date before Node computes the box
    // from it.
    getContentSize();
    return Node::getBoundingBox();
}

std::string LabelTTF::getDescription() const
{
    return StringUtils::format("<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>",
                               _renderLabel->getSystemFontName().c_str(), double(_renderLabel->getSystemFontSize()),
                               _renderLabel->getString().c_str());
}

} // namespace cc

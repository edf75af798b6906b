/*
 * Passes a bitmap-font label's work on to one inner Label child and keeps the outer node's content
 * size equal to that child's. The child is made in the constructor, so every forwarding method has
 * a target even before initWithString runs. Setters for text, alignment, width and line breaking
 * change the child first and then copy its new size. getContentSize copies the size again on every
 * read, which also covers changes made by methods that do not copy it themselves.
 */
#include "2d/text/LabelBMFont.h"

#include "2d/Sprite.h"
#include "base/StringUtils.h"
#include "math/NumberRange.h"

namespace cc {

LabelBMFont* LabelBMFont::create()
{
    // The nothrow form gives null when memory runs out, so autorelease is called only on a real
    // object.
    auto* label = new (std::nothrow) LabelBMFont();
    if (label)
        label->autorelease();
    return label;
}

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    return createWith<LabelBMFont>(
        [&](LabelBMFont* label) { return label->initWithString(str, fntFile, width, alignment, imageOffset); });
}

LabelBMFont::LabelBMFont()
{
    _label = Label::create();
    // The inner label is anchored at its lower-left corner so that its box starts at this node's
    // origin, while this node itself is anchored at its centre.
    _label->setAnchorPoint(Vec2::ZERO);
    Node::addChild(_label);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cascadeOpacityEnabled = true;
}

LabelBMFont::~LabelBMFont() = default;

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    // The font is loaded first: when that fails, the path, width, alignment and text are all left
    // as they were.
    if (!_label->setBMFontFilePath(fntFile, imageOffset))
        return false;
    _fntFile = fntFile;
    // The width is usually converted as it is; a negative or NaN one (undefined as unsigned) is taken as 0,
    // a huge one as the largest width.
    _label->setMaxLineWidth(truncateSaturated<unsigned>(double(width)));
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(str);
    // Copied last, because width, alignment and text all affect the size.
    setContentSize(_label->getContentSize());
    return true;
}

void LabelBMFont::setString(const std::string& newString)
{
    _label->setString(newString);
    setContentSize(_label->getContentSize());
}

const std::string& LabelBMFont::getString() const
{
    return _label->getString();
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    // The inner setter takes both axes, so the current vertical alignment is passed back to keep
    // it.
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setWidth(float width)
{
    _label->setMaxLineWidth(truncateSaturated<unsigned>(double(width)));
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset)
{
    // A path equal to the stored one changes nothing, so imageOffset takes effect only together
    // with a different path.
    if (fntFile != _fntFile) {
        _fntFile = fntFile;
        _label->setBMFontFilePath(fntFile, imageOffset);
    }
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc)
{
    _label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const
{
    return _label->getBlendFunc();
}

Sprite* LabelBMFont::getLetter(int id)
{
    return _label->getLetter(id);
}

// The tag is used as a letter index into the inner label, so this finds letter sprites and not
// children that carry the tag.
Node* LabelBMFont::getChildByTag(int tag) const
{
    return _label->getLetter(tag);
}

void LabelBMFont::setColor(const Color3B& color)
{
    _label->setColor(color);
}

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    _label->setOpacityModifyRGB(isOpacityModifyRGB);
    for (Node* child : _children)
        child->setOpacityModifyRGB(isOpacityModifyRGB);
}

bool LabelBMFont::isOpacityModifyRGB() const
{
    return _label->isOpacityModifyRGB();
}

const Size& LabelBMFont::getContentSize() const
{
    // The cast lets a const getter refresh the cached _contentSize, and the reference returned is
    // to that member.
    const_cast<LabelBMFont*>(this)->setContentSize(_label->getContentSize());
    return _contentSize;
}

Rect LabelBMFont::getBoundingBox() const
{
    return Node::getBoundingBox();
}

std::string LabelBMFont::getDescription() const
{
    return StringUtils::format("<LabelBMFont | Tag = %d, Label = '%s'>", _tag, _label->getString().c_str());
}

} // namespace cc

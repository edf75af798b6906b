/*
 * Turns the property records of a system font label into calls on a Label that starts empty. Each
 * handler picks out the names it knows and leaves the rest to the NodeLoader handler of the same
 * kind. Numbers from the document are brought into range before the label sees them: dimensions
 * are converted by toDimension, and alignments are compared with the ends of their enumerations.
 */
#include "builder/LabelTTFLoader.h"

#include "2d/text/Label.h"
#include "base/Log.h"

#include <cmath>
#include <limits>

using cc::Node;

namespace ccb {

LabelTTFLoader* LabelTTFLoader::create()
{
    return createNodeLoader<LabelTTFLoader>();
}

unsigned int LabelTTFLoader::toDimension(float value)
{
    // Written as a negated comparison so that NaN lands here too: every comparison with NaN is
    // false, while a plain "value <= 0" would let it through to the cast.
    if (!(value > 0.0f))
        return 0;
    // The limit is 2^32, which a float holds exactly; the largest 32-bit unsigned value,
    // 4294967295, has no float of its own. From this limit on, the cast below would be undefined.
    if (value >= 4294967296.0f)
        return std::numeric_limits<unsigned int>::max();
    // The value is now above 0 and below 2^32, so the cast just drops the fraction: 120.9 gives
    // 120 and 0.4 gives 0.
    return static_cast<unsigned int>(value);
}

Node* LabelTTFLoader::createNode(Node*, CCBReader*)
{
    return cc::Label::create();
}

void LabelTTFLoader::applyColor3Property(Node* node, Node* parent, const std::string& propertyName,
                                         const cc::Color3B& color, CCBReader* reader)
{
    if (propertyName == "color")
        node->setColor(color);
    else
        NodeLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

void LabelTTFLoader::applyByteProperty(Node* node, Node* parent, const std::string& propertyName,
                                       unsigned char byte, CCBReader* reader)
{
    if (propertyName == "opacity")
        node->setOpacity(byte);
    else
        NodeLoader::applyByteProperty(node, parent, propertyName, byte, reader);
}

void LabelTTFLoader::applyBlendModeProperty(Node* node, Node* parent, const std::string& propertyName,
                                            const cc::BlendFunc& blendFunc, CCBReader* reader)
{
    auto* label = dynamic_cast<cc::Label*>(node);
    if (label && propertyName == "blendFunc")
        label->setBlendFunc(blendFunc);
    else
        NodeLoader::applyBlendModeProperty(node, parent, propertyName, blendFunc, reader);
}

void LabelTTFLoader::applyFontTTFProperty(Node* node, Node* parent, const std::string& propertyName,
                                          const std::string& fontTTF, CCBReader* reader)
{
    // A node that is no Label gives null here, and the property is then treated like an unknown
    // name and logged by NodeLoader.
    auto* label = dynamic_cast<cc::Label*>(node);
    if (label && propertyName == "fontName")
        label->setSystemFontName(fontTTF);
    else
        NodeLoader::applyFontTTFProperty(node, parent, propertyName, fontTTF, reader);
}

void LabelTTFLoader::applyTextProperty(Node* node, Node* parent, const std::string& propertyName,
                                       const std::string& text, CCBReader* reader)
{
    auto* label = dynamic_cast<cc::Label*>(node);
    if (label && propertyName == "string")
        label->setString(text);
    else
        NodeLoader::applyTextProperty(node, parent, propertyName, text, reader);
}

void LabelTTFLoader::applyFloatScaleProperty(Node* node, Node* parent, const std::string& propertyName,
                                             float value, CCBReader* reader)
{
    auto* label = dynamic_cast<cc::Label*>(node);
    if (label && propertyName == "fontSize")
        label->setSystemFontSize(value);
    else
        NodeLoader::applyFloatScaleProperty(node, parent, propertyName, value, reader);
}

void LabelTTFLoader::applyIntegerLabeledProperty(Node* node, Node* parent, const std::string& propertyName,
                                                 int value, CCBReader* reader)
{
    auto* label = dynamic_cast<cc::Label*>(node);
    if (label && propertyName == "horizontalAlignment") {
        // The range is tested while the value is still an int, so that no number outside the
        // enumeration is ever cast to it.
        if (value < static_cast<int>(cc::TextHAlignment::LEFT) || value > static_cast<int>(cc::TextHAlignment::RIGHT)) {
            cc::log("CCLabelTTF: horizontal alignment %d is not one of 0 to 2; kept", value);
            return;
        }
        // The setter takes both alignments at once, so the current vertical one is handed back
        // unchanged. The two alignment records can therefore come in either order.
        label->setAlignment(static_cast<cc::TextHAlignment>(value), label->getVerticalAlignment());
    } else if (label && propertyName == "verticalAlignment") {
        if (value < static_cast<int>(cc::TextVAlignment::TOP) || value > static_cast<int>(cc::TextVAlignment::BOTTOM)) {
            cc::log("CCLabelTTF: vertical alignment %d is not one of 0 to 2; kept", value);
            return;
        }
        // The mirror case: the horizontal alignment already on the label is passed back in, or
        // this record would overwrite it.
        label->setAlignment(label->getHorizontalAlignment(), static_cast<cc::TextVAlignment>(value));
    } else {
        NodeLoader::applyIntegerLabeledProperty(node, parent, propertyName, value, reader);
    }
}

void LabelTTFLoader::applySizeProperty(Node* node, Node* parent, const std::string& propertyName,
                                       const cc::Size& size, CCBReader* reader)
{
    auto* label = dynamic_cast<cc::Label*>(node);
    // A negative or NaN side becomes 0, and each side is converted on its own: a size of -5 x 40.7
    // reaches the label as 0 x 40.
    if (label && propertyName == "dimensions")
        label->setDimensions(toDimension(size.width), toDimension(size.height));
    else
        NodeLoader::applySizeProperty(node, parent, propertyName, size, reader);
}

} // namespace ccb

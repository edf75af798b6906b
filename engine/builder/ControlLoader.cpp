/*
 * Applies property values from builder documents to controls and control buttons. Each apply
 * override casts the node and tests the property name; on a match it handles the value itself,
 * otherwise it hands the same arguments to its base class. An unmatched name thus travels from
 * ControlButtonLoader through ControlLoader to NodeLoader. Button properties that differ by state
 * carry the state as a suffix of the name, which stateForName turns into a Control::State value.
 */
#include "builder/ControlLoader.h"

#include "ui/extension/ControlButton.h"

#include <cstring>

using cc::Node;
using cc::extension::Control;
using cc::extension::ControlButton;

namespace ccb {

void ControlLoader::applyCheckProperty(Node* node, Node* parent, const std::string& propertyName, bool check,
                                       CCBReader* reader)
{
    // The cast gives null for a node that is not a control, and the property then goes to the base
    // loader.
    auto* control = dynamic_cast<Control*>(node);
    if (control && propertyName == "enabled")
        control->setEnabled(check);
    else if (control && propertyName == "selected")
        control->setSelected(check);
    else
        NodeLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

void ControlLoader::applyBlockControlProperty(Node* node, Node* parent, const std::string& propertyName,
                                              BlockControlData* blockControlData, CCBReader* reader)
{
    auto* control = dynamic_cast<Control*>(node);
    if (control && propertyName == "ccControl") {
        // The name counts as handled even without a target or handler: nothing is registered and
        // the base loader is not asked.
        if (!blockControlData || !blockControlData->target || !blockControlData->selControlHandler)
            return;
        control->addTargetAction(blockControlData->target, blockControlData->selControlHandler,
                                 static_cast<Control::EventType>(blockControlData->controlEvents));
    } else {
        NodeLoader::applyBlockControlProperty(node, parent, propertyName, blockControlData, reader);
    }
}

ControlButtonLoader* ControlButtonLoader::create()
{
    return createNodeLoader<ControlButtonLoader>();
}

// Splits a name made of the base, a bar and one digit: "title|2" with base "title" gives
// HIGHLIGHTED. The result 0 means no match, and callers test it as false to fall back to the base
// loader, so this relies on no State value used here being 0.
int ControlButtonLoader::stateForName(const std::string& propertyName, const char* base)
{
    const size_t baseLength = std::strlen(base);
    // The exact length keeps bases that share a prefix apart: "titleTTF|1" has 10 characters,
    // while base "title" accepts only 7. Testing it first also keeps both index reads below inside
    // the string.
    if (propertyName.size() != baseLength + 2 || propertyName.compare(0, baseLength, base) != 0 ||
        propertyName[baseLength] != '|')
        return 0;
    switch (propertyName[baseLength + 1]) {
    case '1':
        return static_cast<int>(Control::State::NORMAL);
    case '2':
        return static_cast<int>(Control::State::HIGHLIGHTED);
    case '3':
        return static_cast<int>(Control::State::DISABLED);
    // A well-formed name with another digit, such as "title|4", is treated as no match as well.
    default:
        return 0;
    }
}

// Parent and reader are not used; the button's properties are set afterwards through the apply
// overrides.
Node* ControlButtonLoader::createNode(Node*, CCBReader*)
{
    return ControlButton::create();
}

void ControlButtonLoader::applyCheckProperty(Node* node, Node* parent, const std::string& propertyName, bool check,
                                             CCBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    if (button && propertyName == "zoomOnTouchDown")
        button->setZoomOnTouchDown(check);
    else
        ControlLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

void ControlButtonLoader::applyStringProperty(Node* node, Node* parent, const std::string& propertyName,
                                              const std::string& value, CCBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    // A node that is not a button yields 0 without parsing the name, so button is non-null
    // whenever state is non-zero.
    const int state = button ? stateForName(propertyName, "title") : 0;
    if (state)
        button->setTitleForState(value, static_cast<Control::State>(state));
    else
        ControlLoader::applyStringProperty(node, parent, propertyName, value, reader);
}

void ControlButtonLoader::applyFontTTFProperty(Node* node, Node* parent, const std::string& propertyName,
                                               const std::string& fontTTF, CCBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    const int state = button ? stateForName(propertyName, "titleTTF") : 0;
    if (state)
        button->setTitleTTFForState(fontTTF, static_cast<Control::State>(state));
    else
        ControlLoader::applyFontTTFProperty(node, parent, propertyName, fontTTF, reader);
}

void ControlButtonLoader::applyFloatScaleProperty(Node* node, Node* parent, const std::string& propertyName,
                                                  float value, CCBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    // "titleTTFSize|1" sets the size for NORMAL; the same name fails the "titleTTF" base by its
    // length.
    const int state = button ? stateForName(propertyName, "titleTTFSize") : 0;
    if (state)
        button->setTitleTTFSizeForState(value, static_cast<Control::State>(state));
    else
        ControlLoader::applyFloatScaleProperty(node, parent, propertyName, value, reader);
}

void ControlButtonLoader::applyPointProperty(Node* node, Node* parent, const std::string& propertyName,
                                             const cc::Vec2& point, CCBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    if (button && propertyName == "labelAnchorPoint")
        button->setLabelAnchorPoint(point);
    else
        ControlLoader::applyPointProperty(node, parent, propertyName, point, reader);
}

void ControlButtonLoader::applySizeProperty(Node* node, Node* parent, const std::string& propertyName,
                                            const cc::Size& size, CCBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    // The key must match letter for letter, so respelling it here would send the property to the
    // base loader.
    if (button && propertyName == "preferedSize")
        button->setPreferredSize(size);
    else
        ControlLoader::applySizeProperty(node, parent, propertyName, size, reader);
}

void ControlButtonLoader::applySpriteFrameProperty(Node* node, Node* parent, const std::string& propertyName,
                                                   cc::SpriteFrame* spriteFrame, CCBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    const int state = button ? stateForName(propertyName, "backgroundSpriteFrame") : 0;
    if (state) {
        // A null frame is dropped, leaving the button's background for that state as it was; the
        // name still counts as handled and does not reach the base loader.
        if (spriteFrame)
            button->setBackgroundSpriteFrameForState(spriteFrame, static_cast<Control::State>(state));
    } else {
        ControlLoader::applySpriteFrameProperty(node, parent, propertyName, spriteFrame, reader);
    }
}

void ControlButtonLoader::applyColor3Property(Node* node, Node* parent, const std::string& propertyName,
                                              const cc::Color3B& color, CCBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    // "titleColor|3" sets the colour for DISABLED, while a plain "titleColor" without a suffix
    // gives 0 and goes to the base loader.
    const int state = button ? stateForName(propertyName, "titleColor") : 0;
    if (state)
        button->setTitleColorForState(color, static_cast<Control::State>(state));
    else
        ControlLoader::applyColor3Property(node, parent, propertyName, color, reader);
}

} // namespace ccb

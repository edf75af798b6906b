/*
 * A push button that shows a title over a nine-slice background and can look different in each
 * state. Titles, colours, label nodes and backgrounds sit in tables keyed by state, and a state
 * without an entry falls back to NORMAL. needsLayout picks the entries of the current state, shows
 * those nodes and fits the button's size around them; the per-state setters call it when they
 * change the state on display. The touch methods switch the highlight, which changes the state and
 * so the layout, and then send the matching control event. Nodes in the tables are retained and
 * are also children, while _titleLabel and _backgroundSprite hold a second reference to the pair
 * in use.
 */
#include "ui/extension/ControlButton.h"

#include "2d/actions/ActionInterval.h"
#include "2d/text/Label.h"
#include "base/Log.h"
#include "ui/Scale9Sprite.h"

namespace cc::extension {

using ui::Scale9Sprite;

namespace {

// Gives null for a null node as well as for one that is not a label.
LabelProtocol* labelProtocolOf(Node* node)
{
    return dynamic_cast<LabelProtocol*>(node);
}

Label* systemFontLabel(const std::string& text, const std::string& font, float size)
{
    return Label::createWithSystemFont(text, font, size, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
}

// Gives the font getters, which return references, a string that outlives the call.
const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

} // namespace

ControlButton* ControlButton::create()
{
    return createWith<ControlButton>([](ControlButton* b) { return b->init(); });
}

ControlButton* ControlButton::create(Scale9Sprite* backgroundSprite)
{
    return createWith<ControlButton>([&](ControlButton* b) { return b->initWithBackground(backgroundSprite); });
}

ControlButton* ControlButton::create(Node* label, Scale9Sprite* backgroundSprite)
{
    return createWith<ControlButton>(
        [&](ControlButton* b) { return b->initWithLabelAndBackground(label, backgroundSprite); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize)
{
    return createWith<ControlButton>(
        [&](ControlButton* b) { return b->initWithTitleFont(title, fontName, fontSize); });
}

ControlButton::ControlButton() = default;

// The nodes in use carry two references from the button, one from the current pointer and one from
// the table, so both are given back.
ControlButton::~ControlButton()
{
    swapRetained(_titleLabel, static_cast<Node*>(nullptr));
    swapRetained(_backgroundSprite, static_cast<Scale9Sprite*>(nullptr));
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->release();
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->release();
}

bool ControlButton::init()
{
    return initWithLabelAndBackground(systemFontLabel("", "Helvetica", 12), Scale9Sprite::create());
}

bool ControlButton::initWithBackground(Scale9Sprite* sprite)
{
    return initWithLabelAndBackground(systemFontLabel("", "Arial", 30), sprite);
}

bool ControlButton::initWithTitleFont(const std::string& title, const std::string& fontName, float fontSize)
{
    return initWithLabelAndBackground(systemFontLabel(title, fontName, fontSize), Scale9Sprite::create());
}

bool ControlButton::initWithLabelAndBackground(Node* node, Scale9Sprite* backgroundSprite)
{
    // The title is read and written through the label protocol; the plain
    // steps use it unchecked, so a node without one fails the button here.
    LabelProtocol* label = labelProtocolOf(node);
    // Tested before Control::init, so a refused node fails the button before a touch listener is
    // registered.
    if (!label) {
        log("ControlButton: the title node is missing or has no label protocol");
        return false;
    }
    if (!Control::init())
        return false;
    // A missing background stands as an empty nine-slice, where the plain
    // steps would store and lay out a null one.
    if (!backgroundSprite)
        backgroundSprite = Scale9Sprite::create();
    if (!backgroundSprite)
        return false;

    _isPushed = false;
    // Opens needsLayout, which returned at once during Control::init. The tables are still empty
    // here, so the first layouts find no nodes and fall back to null.
    _parentInited = true;
    _doesAdjustBackgroundImage = true;
    needsLayout();
    setPreferredSize(Size::ZERO);
    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);
    // The node is not in the label table yet, so this white does not overwrite the label's own
    // colour, which is read below as the NORMAL title colour.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The string is copied: setting the NORMAL node below may lay out and
    // write to the label.
    const std::string title = label->getString();
    // Title and colour go in before the node. Setting the node lays the button out, and without a
    // stored colour that layout would paint the label in the white fallback.
    setTitleForState(title, State::NORMAL);
    setTitleColorForState(node->getColor(), State::NORMAL);
    setTitleLabelForState(node, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);
    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

void ControlButton::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected)
{
    Control::setSelected(selected);
    needsLayout();
}

// _state is set before the base setter because that one ends in needsLayout, which reads it to
// choose title and background.
void ControlButton::setHighlighted(bool highlighted)
{
    _state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);
    // A zoom still running from the last change is stopped first; otherwise a quick press and
    // release would leave two actions driving the scale at once.
    if (getActionByTag(kZoomActionTag))
        stopActionByTag(kZoomActionTag);
    needsLayout();
    if (_zoomOnTouchDown) {
        // The button grows to _scaleRatio, 1.1 after initialisation, while pressed. ScaleTo aims
        // at an absolute scale, so leaving the highlight ends at 1.0 whatever scale the button had
        // before.
        const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        if (Action* zoom = ScaleTo::create(0.05f, scale)) {
            zoom->setTag(kZoomActionTag);
            runAction(zoom);
        }
    }
}

// Nodes of the states not on display are updated too, so a later state change does not bring up an
// old opacity. The loop needs no null check because the per-state setters insert only non-null
// nodes.
void ControlButton::setOpacity(uint8_t opacity)
{
    Control::setOpacity(opacity);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->setOpacity(opacity);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Control::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
}

// As with opacity, the hidden nodes follow as well. For the title in use, the next layout puts the
// state's title colour back.
void ControlButton::setColor(const Color3B& color)
{
    Control::setColor(color);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->setColor(color);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor)
{
    Control::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
}

std::string ControlButton::getTitleForState(State state)
{
    auto it = _titleDispatchTable.find(int(state));
    if (it != _titleDispatchTable.end())
        return it->second;
    it = _titleDispatchTable.find(int(State::NORMAL));
    return it != _titleDispatchTable.end() ? it->second : std::string();
}

// An empty title removes the entry, so the state shows the NORMAL title again. When NORMAL has
// none either, the label keeps the text it already has.
void ControlButton::setTitleForState(const std::string& title, State state)
{
    _titleDispatchTable.erase(int(state));
    if (!title.empty())
        _titleDispatchTable[int(state)] = title;
    if (getState() == state)
        needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const
{
    auto it = _titleColorDispatchTable.find(int(state));
    if (it != _titleColorDispatchTable.end())
        return it->second;
    it = _titleColorDispatchTable.find(int(State::NORMAL));
    return it != _titleColorDispatchTable.end() ? it->second : Color3B::WHITE;
}

// There is no value that clears a colour: once set, a state keeps its own entry and no longer
// follows NORMAL.
void ControlButton::setTitleColorForState(const Color3B& color, State state)
{
    _titleColorDispatchTable[int(state)] = color;
    if (getState() == state)
        needsLayout();
}

// Null comes back when neither the state nor NORMAL has a node; the layout copes with that.
Node* ControlButton::getTitleLabelForState(State state)
{
    auto it = _titleLabelDispatchTable.find(int(state));
    if (it != _titleLabelDispatchTable.end() && it->second)
        return it->second;
    it = _titleLabelDispatchTable.find(int(State::NORMAL));
    return it != _titleLabelDispatchTable.end() ? it->second : nullptr;
}

// Replaces the state's node; null clears it, so the state falls back to NORMAL. Each state needs a
// node of its own: replacing one removes it from the children, even if another state's entry still
// pointed to it.
void ControlButton::setTitleLabelForState(Node* titleLabel, State state)
{
    auto it = _titleLabelDispatchTable.find(int(state));
    if (it != _titleLabelDispatchTable.end()) {
        // The node it already holds: removing it first would free it.
        if (it->second == titleLabel) {
            if (getState() == state)
                needsLayout();
            return;
        }
        Node* previous = it->second;
        _titleLabelDispatchTable.erase(it);
        // The table's reference is released last, so the pointer is still valid while the node is
        // removed from the children.
        removeChild(previous, true);
        previous->release();
    }
    if (titleLabel) {
        titleLabel->retain();
        _titleLabelDispatchTable[int(state)] = titleLabel;
        // Stays hidden until needsLayout chooses it, so nodes of other states do not show through.
        titleLabel->setVisible(false);
        titleLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(titleLabel, 1);
    }
    if (getState() == state)
        needsLayout();
}

// Builds a new label at size 12 with the state's current title, so a size chosen earlier is lost.
// Call setTitleTTFSizeForState after this, not before.
void ControlButton::setTitleTTFForState(const std::string& fontName, State state)
{
    setTitleLabelForState(systemFontLabel(getTitleForState(state), fontName, 12), state);
}

// Through the fallback, a state without a label of its own reports the NORMAL label's font. A node
// that is not a Label gives the empty string.
const std::string& ControlButton::getTitleTTFForState(State state)
{
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state)))
        return label->getSystemFontName();
    return emptyString();
}

// A state without its own label resolves to the NORMAL one, and the new size then applies to each
// state that shares it.
void ControlButton::setTitleTTFSizeForState(float size, State state)
{
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state)))
        label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state)
{
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state)))
        return label->getSystemFontSize();
    return 0;
}

// Like the system font variant, this replaces the state's node rather than changing the existing
// label.
void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state)
{
    setTitleLabelForState(Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0,
                                                  Vec2::ZERO),
                          state);
}

const std::string& ControlButton::getTitleBMFontForState(State state)
{
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state)))
        return label->getBMFontFilePath();
    return emptyString();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state)
{
    auto it = _backgroundSpriteDispatchTable.find(int(state));
    if (it != _backgroundSpriteDispatchTable.end() && it->second)
        return it->second;
    it = _backgroundSpriteDispatchTable.find(int(State::NORMAL));
    return it != _backgroundSpriteDispatchTable.end() ? it->second : nullptr;
}

// Follows the same ownership steps as setTitleLabelForState: one reference for the table, hidden
// until chosen, null to clear the state.
void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, State state)
{
    const Size preferred = _preferredSize;
    auto it = _backgroundSpriteDispatchTable.find(int(state));
    if (it != _backgroundSpriteDispatchTable.end()) {
        // The sprite it already holds: removing it first would free it.
        if (it->second == sprite) {
            if (getState() == state)
                needsLayout();
            return;
        }
        Scale9Sprite* previous = it->second;
        _backgroundSpriteDispatchTable.erase(it);
        removeChild(previous, true);
        previous->release();
    }
    if (sprite) {
        sprite->retain();
        _backgroundSpriteDispatchTable[int(state)] = sprite;
        sprite->setVisible(false);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Backgrounds keep their own z-order while titles are added at 1, so a background with a
        // higher order would cover the title.
        addChild(sprite, sprite->getLocalZOrder());
        // setPreferredSize reaches the sprites in the table at the time of its call, so a sprite
        // arriving later gets the stored size here. Zero by zero means that none was set.
        if (preferred.width != 0 || preferred.height != 0) {
            // A different size first, so that the slices are always recomputed.
            sprite->setPreferredSize(Size(preferred.width + 1, preferred.height + 1));
            sprite->setPreferredSize(preferred);
        }
    }
    if (getState() == state)
        needsLayout();
}

// A null frame clears the state's background.
void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state)
{
    setBackgroundSpriteForState(spriteFrame ? Scale9Sprite::createWithSpriteFrame(spriteFrame) : nullptr, state);
}

// The margins count while the background is fitted to the title; with a preferred size set they
// have no effect.
void ControlButton::setMargins(int marginH, int marginV)
{
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

// Changes the current pointer alone, not the table or the children. The next needsLayout replaces
// it with the table's choice, so use setTitleLabelForState for a lasting change.
void ControlButton::setTitleLabel(Node* label)
{
    swapRetained(_titleLabel, label);
}

void ControlButton::setBackgroundSprite(Scale9Sprite* sprite)
{
    swapRetained(_backgroundSprite, sprite);
}

// Zero by zero returns to fitting the background around the title. Any other size, even with one
// side zero, turns the fitting off and is handed to the background of every state.
void ControlButton::setPreferredSize(const Size& size)
{
    if (size.width == 0 && size.height == 0) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        for (auto& entry : _backgroundSpriteDispatchTable)
            entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& point)
{
    _labelAnchorPoint = point;
    if (_titleLabel)
        _titleLabel->setAnchorPoint(point);
}

// A later setPreferredSize overwrites this flag according to the size it is given.
void ControlButton::setAdjustBackgroundImage(bool adjust)
{
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

// Hides the nodes of the old state, takes those of the current one, fills in the text, sizes the
// background, fits the button around both and centres them. The old nodes must be hidden before
// the pointers change, since afterwards nothing here refers to them. Until _parentInited is set it
// does nothing.
void ControlButton::needsLayout()
{
    if (!_parentInited)
        return;
    if (_titleLabel)
        _titleLabel->setVisible(false);
    if (_backgroundSprite)
        _backgroundSprite->setVisible(false);
    setLabelAnchorPoint(_labelAnchorPoint);

    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);
    setTitleLabel(getTitleLabelForState(_state));

    // Both nodes get the same centre before they are measured; at different positions the union
    // further down would include the distance between them.
    const Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    if (_titleLabel) {
        // An empty title leaves the node's own text.
        LabelProtocol* label = labelProtocolOf(_titleLabel);
        if (label && !_currentTitle.empty())
            label->setString(_currentTitle);
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(centre);
    }
    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite)
        _backgroundSprite->setPosition(centre);

    // Measured after text and colour are set, as a new string changes the width. The bounding box
    // also takes the label's scale into account.
    const Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite) {
        if (_doesAdjustBackgroundImage) {
            // A 60 by 20 title with margins 8 and 4 gives a background of 76 by 28.
            _backgroundSprite->setContentSize(
                Size(titleSize.width + float(_marginH) * 2.0f, titleSize.height + float(_marginV) * 2.0f));
        } else {
            // A side of zero or less is taken from the title: a preferred 100 by 0 with a 60 by 20
            // title becomes 100 by 20.
            Size size = _backgroundSprite->getPreferredSize();
            if (size.width <= 0)
                size.width = titleSize.width;
            if (size.height <= 0)
                size.height = titleSize.height;
            _backgroundSprite->setContentSize(size);
        }
    }

    const Rect titleRect = _titleLabel ? _titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect backgroundRect = _backgroundSprite ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    const Rect enclosing = ControlMath::boundingUnion(titleRect, backgroundRect);
    setContentSize(enclosing.size);

    // The content size has just changed, so the centre used for measuring no longer fits and both
    // nodes are moved again before they are shown.
    const Vec2 newCentre(getContentSize().width / 2, getContentSize().height / 2);
    if (_titleLabel) {
        _titleLabel->setPosition(newCentre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(newCentre);
        _backgroundSprite->setVisible(true);
    }
}

// Claims the touch when it lands on an enabled button that is visible along with its ancestors.
// _isPushed then marks the press as this button's own until the touch ends or is cancelled.
bool ControlButton::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    _isPushed = true;
    setHighlighted(true);
    // A target may drop the last reference to the button, and the hold inside the send ends with
    // it. Members must therefore not be touched after this call, here or in the other touch
    // methods.
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*)
{
    // A button disabled or selected in the middle of a press loses its highlight and sends no drag
    // events.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    // The highlight doubles as the memory of whether the last move was inside. Sliding out sends
    // DRAG_EXIT once and then DRAG_OUTSIDE for each further move; coming back sends DRAG_ENTER
    // once and then DRAG_INSIDE.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        // Switched before the event goes out, so the targets already see the new state.
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

// The press is cleared and the NORMAL layout applied before the release point is tested, so the
// test uses the content size of that layout and the targets find the button already released.
void ControlButton::onTouchEnded(Touch* touch, Event*)
{
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch*, Event*)
{
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

} // namespace cc::extension

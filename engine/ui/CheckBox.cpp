/*
 * Draws a two-state toggle by showing and hiding five sprites and flips its state when a touch
 * release is reported. A loader records the image name and type, fills its sprite and marks it for
 * refitting; adaptRenderers later scales the marked sprites to the content size. The show methods
 * choose the visible box and mark from _isSelected, which setSelected changes silently and
 * reportTouchReleased changes with an event. The sprites come from createRenderers and are used
 * without null checks, so it must have run before the loaders, setSelected or the show methods.
 */
#include "ui/CheckBox.h"

#include "2d/Sprite.h"
#include "ui/WidgetTextures.h"

namespace cc::ui {

namespace {

// Loads `name` into `sprite` unless it is empty or already the stored one;
// false when nothing was done.
bool loadInto(Sprite* sprite, const std::string& name, Widget::TextureResType type, std::string& storedName,
              Widget::TextureResType& storedType)
{
    // The type is part of the match: the same name with another type loads again, while a repeat
    // of both is skipped.
    if (name.empty() || (name == storedName && type == storedType))
        return false;
    // Name and type are stored before the load and whatever its outcome, so repeating the same
    // request does not try again.
    storedName = name;
    storedType = type;
    loadWidgetTexture(sprite, name, type);
    return true;
}

} // namespace

// The state toggles from a touch release, so touches are switched on from construction.
CheckBox::CheckBox() { setTouchEnabled(true); }

CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create()
{
    return createWith<CheckBox>([](CheckBox* w) { return w->init(); });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType)
{
    return createWith<CheckBox>([&](CheckBox* w) {
        return w->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

Ref* CheckBox::createInstance() { return create(); }

bool CheckBox::init()
{
    if (!Widget::init())
        return false;
    // The field starts out true, so the first init enters here and hides the mark; a new box is
    // therefore unselected with its mark out of sight. No event is sent.
    if (_isSelected) {
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
    }
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                    const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                    TextureResType texType)
{
    // The qualified call runs this class's own init even when a subclass overrides it. The images
    // load only after it succeeds, because they need the sprites.
    if (!CheckBox::init())
        return false;
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void CheckBox::createRenderers()
{
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    addProtectedChild(_backGroundBoxRenderer, -1, -1);
    addProtectedChild(_backGroundSelectedBoxRenderer, -1, -1);
    addProtectedChild(_frontCrossRenderer, -1, -1);
    addProtectedChild(_backGroundBoxDisabledRenderer, -1, -1);
    addProtectedChild(_frontCrossDisabledRenderer, -1, -1);
}

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType)
{
    // An empty name leaves its look as it was, so one call can replace just some of the five
    // images.
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void CheckBox::loadTextureBackGround(const std::string& backGround, TextureResType texType)
{
    if (!loadInto(_backGroundBoxRenderer, backGround, texType, _backGroundFileName, _backGroundTexType))
        return;
    refreshDisplayedColorAndOpacity();
    // Only the plain background feeds the content size; the other four images are fitted to
    // whatever size results.
    updateContentSizeForRenderer(_backGroundBoxRenderer->getContentSize());
    // A new image can have other dimensions at an unchanged content size, so its scale has to be
    // worked out again.
    _backGroundBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundSelected(const std::string& backGroundSelected, TextureResType texType)
{
    if (!loadInto(_backGroundSelectedBoxRenderer, backGroundSelected, texType, _backGroundSelectedFileName,
                  _backGroundSelectedTexType))
        return;
    refreshDisplayedColorAndOpacity();
    _backGroundSelectedBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCross(const std::string& cross, TextureResType texType)
{
    if (!loadInto(_frontCrossRenderer, cross, texType, _frontCrossFileName, _frontCrossTexType))
        return;
    refreshDisplayedColorAndOpacity();
    _frontCrossRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& backGroundDisabled, TextureResType texType)
{
    if (!loadInto(_backGroundBoxDisabledRenderer, backGroundDisabled, texType, _backGroundDisabledFileName,
                  _backGroundDisabledTexType))
        return;
    refreshDisplayedColorAndOpacity();
    _backGroundBoxDisabledRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, TextureResType texType)
{
    if (!loadInto(_frontCrossDisabledRenderer, frontCrossDisabled, texType, _frontCrossDisabledFileName,
                  _frontCrossDisabledTexType))
        return;
    refreshDisplayedColorAndOpacity();
    _frontCrossDisabledRendererAdaptDirty = true;
}

void CheckBox::setSelected(bool selected)
{
    if (selected == _isSelected)
        return;
    _isSelected = selected;
    _frontCrossRenderer->setVisible(selected);
}

void CheckBox::addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

void CheckBox::reportTouchReleased()
{
    // The touch and click callbacks may remove the box; the toggle after
    // them still runs on a live object.
    RefHold keep(this);
    // The base goes first, so its callbacks still see the old state, and the toggle starts from
    // whatever they leave. If one calls setSelected(true) on an unselected box, the code below
    // turns it off again and reports UNSELECTED.
    Widget::reportTouchReleased();
    if (_isSelected) {
        // State and mark change before the dispatch, so a listener that calls isSelected gets the
        // new value.
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
        dispatchSelectChangedEvent(false);
    } else {
        _isSelected = true;
        _frontCrossRenderer->setVisible(true);
        dispatchSelectChangedEvent(true);
    }
}

void CheckBox::dispatchSelectChangedEvent(bool selected)
{
    // The general widget callback receives this as an int: 0 for SELECTED, 1 for UNSELECTED.
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    RefHold keep(this);
    // Copies: a callback may replace or clear itself.
    if (ccCheckBoxCallback callback = _checkBoxEventCallback)
        callback(this, type);
    // Copied only after the first callback has returned, so a replacement made there already
    // applies to this event.
    if (ccWidgetEventCallback callback = _ccEventCallback)
        callback(this, static_cast<int>(type));
}

void CheckBox::showNormalState()
{
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    // Brings back the mark that showDisabledState hid. An unselected box needs no hiding here,
    // since the code that clears _isSelected also hides the mark.
    if (_isSelected)
        _frontCrossRenderer->setVisible(true);
    _frontCrossDisabledRenderer->setVisible(false);
}

void CheckBox::showPressedState()
{
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(true);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
}

void CheckBox::showDisabledState()
{
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(true);
    // The normal mark gives way to the disabled one, which appears only on a selected box; the
    // normal and pressed looks hide it again.
    _frontCrossRenderer->setVisible(false);
    if (_isSelected)
        _frontCrossDisabledRenderer->setVisible(true);
}

std::string CheckBox::getDescription() const { return "CheckBox"; }

Node* CheckBox::getVirtualRenderer() { return _backGroundBoxRenderer; }

// The unscaled image size of the background, the same value its loader passes on as content size.
Size CheckBox::getVirtualRendererSize() const { return _backGroundBoxRenderer->getContentSize(); }

void CheckBox::onSizeChanged()
{
    // The sprites are only marked here; several size changes before the next adaptRenderers cost
    // one refit.
    Widget::onSizeChanged();
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

void CheckBox::adaptRenderers()
{
    struct Due {
        bool* flag;
        Sprite* renderer;
    };
    // Pairs each flag's address with its sprite so that the loop can clear the member itself. All
    // flags start true, so the first pass fits all five.
    const Due due[] = {
        {&_backGroundBoxRendererAdaptDirty, _backGroundBoxRenderer},
        {&_backGroundSelectedBoxRendererAdaptDirty, _backGroundSelectedBoxRenderer},
        {&_frontCrossRendererAdaptDirty, _frontCrossRenderer},
        {&_backGroundBoxDisabledRendererAdaptDirty, _backGroundBoxDisabledRenderer},
        {&_frontCrossDisabledRendererAdaptDirty, _frontCrossDisabledRenderer},
    };
    for (const Due& d : due) {
        if (*d.flag) {
            fitRenderer(d.renderer);
            *d.flag = false;
        }
    }
}

void CheckBox::fitRenderer(Sprite* renderer)
{
    const Size& size = _contentSize;
    if (isIgnoreContentAdaptWithSize()) {
        renderer->setScale(1.0f);
    } else {
        const Size& textureSize = renderer->getContentSize();
        // A sprite without an image has a zero side, which would divide by zero below. It keeps
        // scale 1 and its position; loading an image later marks it again.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            renderer->setScale(1.0f);
            return;
        }
        // Each axis scales on its own, so proportions may change: a 50 by 50 image in a 100 by 50
        // box gets scales 2 and 1.
        renderer->setScaleX(size.width / textureSize.width);
        renderer->setScaleY(size.height / textureSize.height);
    }
    renderer->setPosition(size.width / 2.0f, size.height / 2.0f);
}

Widget* CheckBox::createCloneInstance() { return CheckBox::create(); }

void CheckBox::copyClassProperties(Widget* widget)
{
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (!model)
        return;
    // Names empty in the model are skipped by the loaders, so this box keeps its own image there.
    loadTextureBackGround(model->_backGroundFileName, model->_backGroundTexType);
    loadTextureBackGroundSelected(model->_backGroundSelectedFileName, model->_backGroundSelectedTexType);
    loadTextureFrontCross(model->_frontCrossFileName, model->_frontCrossTexType);
    loadTextureBackGroundDisabled(model->_backGroundDisabledFileName, model->_backGroundDisabledTexType);
    loadTextureFrontCrossDisabled(model->_frontCrossDisabledFileName, model->_frontCrossDisabledTexType);
    // Copying the state raises no event, and the model's callbacks are taken over only afterwards.
    setSelected(model->_isSelected);
    _checkBoxEventCallback = model->_checkBoxEventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

} // namespace cc::ui

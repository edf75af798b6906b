/*
 * Joins a widget in the scene graph to a platform text field that does the editing. Initialisation
 * builds the widget first, then the implementation, then the background; from then on the setters
 * and node overrides update the widget's own state and pass the change on. The text and the
 * colours live in the implementation alone, while placeholder, fonts and length limit are also
 * kept here. A finished touch opens the keyboard, leaving the stage closes it, and the keyboard
 * notifications shift the view by a height remembered between showing and hiding.
 */
#include "ui/EditBox.h"

#include "base/ScriptSupport.h"
#include "ui/Scale9Sprite.h"
#include "ui/platform/EditBoxImpl.h"

namespace cc::ui {

EditBox::EditBox() = default;

EditBox::~EditBox()
{
    // The implementation ends an edit in progress without reporting it: the
    // box is no longer there to report from.
    delete _editBoxImpl;
    _editBoxImpl = nullptr;
    unregisterScriptEditBoxHandler();
}

EditBox* EditBox::create(const Size& size, const std::string& normal9SpriteBg, TextureResType texType)
{
    // The same string is a sprite-frame name for PLIST and an image path otherwise.
    Scale9Sprite* background = texType == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(normal9SpriteBg)
                                                                : Scale9Sprite::create(normal9SpriteBg);
    return create(size, background);
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite)
{
    return createWith<EditBox>([&](EditBox* box) { return box->initWithSizeAndBackgroundSprite(size, normalSprite); });
}

Ref* EditBox::createInstance()
{
    // The cast names the sprite overload outright; initialisation then swaps the null for an empty
    // nine-slice.
    return create(Size::ZERO, static_cast<Scale9Sprite*>(nullptr));
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg)
{
    // The widget's init already reaches the overrides below, before the
    // implementation exists: each checks for it.
    if (!Widget::init())
        return false;

    _editBoxImpl = createEditBoxImpl(this);
    if (!_editBoxImpl || !_editBoxImpl->initWithSize(size))
        return false;
    _editBoxImpl->setInputMode(int(InputMode::ANY));

    // A background that could not be loaded is an empty nine-slice, so the
    // box still works (and draws nothing behind the text).
    _backgroundSprite = normal9SpriteBg ? normal9SpriteBg : Scale9Sprite::create();
    if (!_backgroundSprite)
        return false;
    // Must follow the creation of the implementation, so that size and position reach both halves
    // through the overrides.
    setContentSize(size);
    setPosition(Vec2(0, 0));

    // Centred by hand for the first time: a content size of 200 by 40 gives (100, 20). Later size
    // changes go through adaptRenderers.
    _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    _backgroundSprite->setContentSize(size);
    addProtectedChild(_backgroundSprite);

    setTouchEnabled(true);
    // Captures a bare this: the listener belongs to the box, and a counted reference would make
    // the box keep itself alive.
    addTouchEventListener([this](Ref* sender, TouchEventType type) { touchDownAction(sender, type); });
    return true;
}

// ---- text ----

void EditBox::setText(const char* text)
{
    if (text && _editBoxImpl)
        _editBoxImpl->setText(text);
}

const char* EditBox::getText() const
{
    if (_editBoxImpl) {
        // A null from the implementation becomes "", so callers can use the result unchecked. The
        // pointer is passed through uncopied; copy the text to keep it across later edits.
        if (const char* text = _editBoxImpl->getText())
            return text;
    }
    return "";
}

void EditBox::setPlaceHolder(const char* text)
{
    // Null leaves the earlier placeholder in place, whereas the font setters turn a null name into
    // an empty one.
    if (!text)
        return;
    _placeHolder = text;
    if (_editBoxImpl)
        _editBoxImpl->setPlaceHolder(text);
}

// ---- fonts and colours ----

void EditBox::setFont(const char* fontName, int fontSize)
{
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    if (_editBoxImpl)
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

void EditBox::setFontName(const char* fontName)
{
    _fontName = fontName ? fontName : "";
    // A size of -1 means not set yet. setFontName("Arial") on a new box only stores the name;
    // setFontSize(24) then sends "Arial" and 24 together.
    if (_editBoxImpl && _fontSize != -1)
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

void EditBox::setFontSize(int fontSize)
{
    _fontSize = fontSize;
    if (_editBoxImpl && !_fontName.empty())
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

void EditBox::setFontColor(const Color3B& color)
{
    if (_editBoxImpl)
        _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    if (_editBoxImpl)
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName)
{
    _placeholderFontName = fontName ? fontName : "";
    // The same waiting rule as for the text font, but on its own pair of fields: setting one font
    // never completes the other.
    if (_editBoxImpl && _placeholderFontSize != -1)
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
}

void EditBox::setPlaceholderFontSize(int fontSize)
{
    _placeholderFontSize = fontSize;
    if (_editBoxImpl && !_placeholderFontName.empty())
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    if (_editBoxImpl)
        _editBoxImpl->setPlaceholderFontColor(color);
}

// ---- keyboard settings ----

void EditBox::setInputMode(InputMode inputMode)
{
    // The enum crosses as a plain number, NUMERIC as 2 for instance, so renumbering it changes
    // what the implementation is told.
    if (_editBoxImpl)
        _editBoxImpl->setInputMode(int(inputMode));
}

void EditBox::setInputFlag(InputFlag inputFlag)
{
    if (_editBoxImpl)
        _editBoxImpl->setInputFlag(int(inputFlag));
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    if (_editBoxImpl)
        _editBoxImpl->setReturnType(int(returnType));
}

void EditBox::setMaxLength(int maxLength)
{
    _maxLength = maxLength;
    if (_editBoxImpl)
        _editBoxImpl->setMaxLength(maxLength);
}

// ---- script handler ----

void EditBox::registerScriptEditBoxHandler(int handler)
{
    // The old handler goes first; once its number is overwritten nothing here could remove it from
    // the engine.
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    // Zero stands for no handler, which lets the destructor call this after an explicit
    // unregister.
    if (_scriptEditBoxHandler == 0)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine())
        engine->removeScriptHandler(_scriptEditBoxHandler);
    _scriptEditBoxHandler = 0;
}

void EditBox::touchDownAction(Ref*, TouchEventType controlEvent)
{
    if (controlEvent == TouchEventType::ENDED && _editBoxImpl)
        _editBoxImpl->openKeyboard();
}

// ---- node overrides ----

void EditBox::setPosition(const Vec2& pos)
{
    Widget::setPosition(pos);
    if (_editBoxImpl)
        _editBoxImpl->setPosition(pos);
}

void EditBox::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (_editBoxImpl)
        _editBoxImpl->setVisible(visible);
}

void EditBox::setContentSize(const Size& size)
{
    Widget::setContentSize(size);
    // Only marked here, because this override can run before the background sprite exists;
    // adaptRenderers does the resizing.
    _backgroundSizeDirty = true;
    if (_editBoxImpl)
        _editBoxImpl->setContentSize(size);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl)
        _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Widget::visit(renderer, parentTransform, parentFlags);
    if (_editBoxImpl)
        _editBoxImpl->visit();
}

void EditBox::adaptRenderers()
{
    if (_backgroundSizeDirty && _backgroundSprite) {
        _backgroundSprite->setContentSize(_contentSize);
        _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    }
    _backgroundSizeDirty = false;
}

void EditBox::onEnter()
{
    // A JavaScript box offers the event to its script first. If that call returns true, the base
    // enter, the implementation's enter and the position timer are all skipped.
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventExtended(this, kNodeOnEnter))
        return;
    Widget::onEnter();
    if (_editBoxImpl)
        _editBoxImpl->onEnter();
    schedule(CC_SCHEDULE_SELECTOR(EditBox::updatePosition), 0.1f);
}

void EditBox::onExit()
{
    Widget::onExit();
    if (_editBoxImpl)
        _editBoxImpl->closeKeyboard();
}

void EditBox::updatePosition(float dt)
{
    // Holds a reference for the length of the call, so the box survives even if something run by
    // the implementation drops the last other one.
    RefHold hold(this);
    if (_editBoxImpl)
        _editBoxImpl->updatePosition(dt);
}

// ---- keyboard notifications ----

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    Rect rect(0, 0, _contentSize.width, _contentSize.height);
    rect = RectApplyAffineTransform(rect, getNodeToWorldAffineTransform());
    // Lowers the rectangle by 4 to leave a small gap above the keyboard. With the box's bottom at
    // 100 and the keyboard's top at 300, the bottom counts as 96 and the view moves by 300 - 96 =
    // 204.
    rect.origin.y -= 4;
    if (rect.intersectsRect(info.end)) {
        _adjustHeight = info.end.getMaxY() - rect.getMinY();
        if (_editBoxImpl)
            _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
    }
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo&) {}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    // The opposite of the move made on showing: a remembered 204 is sent as -204.
    if (_editBoxImpl)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo&) {}

} // namespace cc::ui

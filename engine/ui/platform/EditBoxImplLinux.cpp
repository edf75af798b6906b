/*
 * Ties one HostTextField and three labels together so that an edit box shows its text both idle
 * and while edited. initWithSize must succeed before the setters run, as most use the field and
 * the labels unchecked. The field holds the text: setText writes it there, and the labels are
 * filled from getText. openKeyboard shows the field, the delegate methods track the edit in
 * _editState and queue script events, and onEndEditing brings the idle labels back. Design sizes
 * become field sizes by multiplying by the view's scale and dividing by its content scale factor.
 */
#include "ui/platform/EditBoxImplLinux.h"

#include "2d/text/Label.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"
#include "director/Director.h"
#include "math/NumberRange.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "linux/SystemFont.h"
#include "ui/EditBox.h"

#include <algorithm>
#include <new>

namespace cc::ui {

namespace {

EditBoxImplFactory s_factory = nullptr;

// A float size for an unsigned parameter: negative and NaN sizes are 0.
unsigned int toUnsigned(float value)
{
    // Written as a negation so that NaN, which fails every comparison, also ends up here.
    if (!(value > 0))
        return 0;
    // The float literal rounds to 4294967296, one more than an unsigned int holds. Converting a
    // value that large would be undefined, so it is capped; each float below it converts by
    // dropping the fraction.
    if (value >= 4294967295.0f)
        return 4294967295u;
    return unsigned(value);
}

} // namespace

EditBoxImpl* createEditBoxImpl(EditBox* editBox)
{
    // A factory that is set wins even if it returns null; there is no fallback to the host's
    // implementation.
    if (s_factory)
        return s_factory(editBox);
    return new (std::nothrow) EditBoxImplLinux(editBox);
}

// The factory is shared by the whole process and read once per new edit box, so boxes that already
// exist keep the implementation they have.
void setEditBoxImplFactory(EditBoxImplFactory factory)
{
    s_factory = factory;
}

const char* const EditBoxImplLinux::SYSTEM_FONT_NAME = "DejaVu Sans";

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox)
    : EditBoxImpl(editBox)
{
}

EditBoxImplLinux::~EditBoxImplLinux()
{
    // The field is null when initWithSize was never called or could not allocate it.
    if (_systemControl) {
        // Silent: the box is being destroyed, nothing may report from it.
        // The field resigns while it is still ours, so a view moved for the
        // keyboard moves back.
        _systemControl->setDelegate(nullptr);
        _systemControl->removeFromSuperview();
        _systemControl.reset();
    }
    // The labels are retained apart from the box's children, so that
    // removing the box's children does not free them under us.
    for (Label* label : {_label, _labelPlaceHolder, _labelEditing}) {
        // The labels are still null when initWithSize did not get as far as initInactiveLabels.
        if (label)
            label->release();
    }
}

GLView* EditBoxImplLinux::glView()
{
    return Director::getInstance()->getOpenGLView();
}

// Null when there is no GL view or when it is not a GLViewImpl, so callers check the result before
// they use it.
HostView* EditBoxImplLinux::hostView()
{
    auto* impl = dynamic_cast<GLViewImpl*>(glView());
    return impl ? impl->getHostView() : nullptr;
}

bool EditBoxImplLinux::initWithSize(const Size& size)
{
    GLView* view = glView();
    // Without a GL view the three factors are 1 and the field gets the design size. With scales of
    // 3 and a content factor of 2, a 200 x 40 box gets a 300 x 60 field.
    float sx = view ? view->getScaleX() : 1.0f;
    float sy = view ? view->getScaleY() : 1.0f;
    float c = view ? view->getContentScaleFactor() : 1.0f;
    Rect frame(0, 0, size.width * sx / c, size.height * sy / c);
    _systemControl.reset(new (std::nothrow) HostTextField(frame));
    if (!_systemControl)
        return false;
    _systemControl->setTextColor(Color4F(1, 1, 1, 1));
    // The font takes two thirds of the field's height, so a field 60 high starts with size 40.
    _systemControl->setFont(SYSTEM_FONT_NAME, frame.size.height * 2 / 3);
    // Hidden also stands for "idle": refreshIdleLabels changes the labels only while the field is
    // hidden.
    _systemControl->setHidden(true);
    _systemControl->setReturnKeyType(HostTextField::RETURN_DEFAULT);
    _systemControl->setTextInset(sx * 5 / c);
    _systemControl->setDelegate(this);

    // The labels must exist before setContentSize, which positions all three without a null check.
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplLinux::initInactiveLabels(const Size& size)
{
    // Taken as a copy, since setFont below changes the font of the same field the name came from.
    const std::string fontName = _systemControl->getFontName();

    _label = Label::create();
    _label->retain();
    _label->setAnchorPoint(Vec2(0, 0.5f));
    _label->setColor(Color3B::WHITE);
    // The text label starts hidden and the placeholder visible, which matches a field without
    // text.
    _label->setVisible(false);
    _editBox->addChild(_label, 9999);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->retain();
    _labelPlaceHolder->setAnchorPoint(Vec2(0, 0.5f));
    _labelPlaceHolder->setColor(Color3B(166, 166, 166));
    _editBox->addChild(_labelPlaceHolder, 9999);

    // The field's own text, in its place while editing.
    _labelEditing = Label::create();
    _labelEditing->retain();
    _labelEditing->setAnchorPoint(Vec2(0, 0.5f));
    _labelEditing->setColor(Color3B::WHITE);
    _labelEditing->setVisible(false);
    _editBox->addChild(_labelEditing, 9999);

    // The box size may come from a file: judged before it becomes an int.
    const int fontSize = truncateSaturated<int>(double(size.height * 2 / 3));
    // Needs _label and _labelEditing to exist already, as setFont writes to both of them.
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

void EditBoxImplLinux::setFont(const char* fontName, int fontSize)
{
    GLView* view = glView();
    float sx = view ? view->getScaleX() : 1.0f;
    float c = view ? view->getContentScaleFactor() : 1.0f;
    std::string name = fontName ? fontName : "";
    SystemFont::FontFile file;
    // A null, empty or unknown font name falls back to the system font, so the field and its two
    // text labels share one name.
    if (name.empty() || !SystemFont::findFont(name, &file))
        name = SYSTEM_FONT_NAME;
    // The field is measured in host units and the labels in design units, so only the field's size
    // is scaled: size 40 with a scale of 1.5 and a content factor of 2 gives the field 30, while
    // the labels keep 40.
    _systemControl->setFont(name, float(fontSize) * sx / c);
    for (Label* label : {_label, _labelEditing}) {
        label->setSystemFontName(name);
        label->setSystemFontSize(float(fontSize));
    }
}

void EditBoxImplLinux::setFontColor(const Color3B& color)
{
    _systemControl->setTextColor(Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f));
    _label->setColor(color);
    _labelEditing->setColor(color);
}

void EditBoxImplLinux::setPlaceholderFont(const char* fontName, int fontSize)
{
    _labelPlaceHolder->setSystemFontName(fontName ? fontName : "");
    _labelPlaceHolder->setSystemFontSize(float(fontSize));
}

void EditBoxImplLinux::setPlaceholderFontColor(const Color3B& color)
{
    _labelPlaceHolder->setColor(color);
}

void EditBoxImplLinux::setInputMode(int inputMode)
{
    // Modes without a case below, 0 among them, select the default keyboard, so an earlier choice
    // does not linger.
    int type = HostTextField::KEYBOARD_DEFAULT;
    switch (inputMode) {
    case 1:
        type = HostTextField::KEYBOARD_EMAIL;
        break;
    case 2:
    case 5:
        type = HostTextField::KEYBOARD_DECIMAL_PAD;
        break;
    case 3:
        type = HostTextField::KEYBOARD_PHONE_PAD;
        break;
    case 4:
        type = HostTextField::KEYBOARD_URL;
        break;
    default:
        break;
    }
    _systemControl->setKeyboardType(type);
}

void EditBoxImplLinux::setInputFlag(int inputFlag)
{
    // Each flag changes one trait of the field and leaves the others alone, so calls with
    // different flags add up. Flags 2 to 4 share the capitalization trait, where the last call
    // wins; an unknown flag changes nothing.
    switch (inputFlag) {
    case 0:
        _systemControl->setSecureTextEntry(true);
        break;
    case 1:
        _systemControl->setAutocorrectionType(HostTextField::AUTOCORRECTION_NO);
        break;
    case 2:
        _systemControl->setAutocapitalizationType(HostTextField::AUTOCAPITALIZATION_WORDS);
        break;
    case 3:
        _systemControl->setAutocapitalizationType(HostTextField::AUTOCAPITALIZATION_SENTENCES);
        break;
    case 4:
        _systemControl->setAutocapitalizationType(HostTextField::AUTOCAPITALIZATION_ALL);
        break;
    default:
        break;
    }
}

void EditBoxImplLinux::setMaxLength(int maxLength)
{
    _maxTextLength = maxLength;
}

void EditBoxImplLinux::setReturnType(int returnType)
{
    // Starts from the default key, so an unlisted type replaces an earlier choice as well.
    int type = HostTextField::RETURN_DEFAULT;
    switch (returnType) {
    case 1:
        type = HostTextField::RETURN_DONE;
        break;
    case 2:
        type = HostTextField::RETURN_SEND;
        break;
    case 3:
        type = HostTextField::RETURN_SEARCH;
        break;
    case 4:
        type = HostTextField::RETURN_GO;
        break;
    default:
        break;
    }
    _systemControl->setReturnKeyType(type);
}

void EditBoxImplLinux::setText(const char* text)
{
    const std::string value = text ? text : "";
    // The field is written only when its text differs, so setting the same text again leaves it
    // untouched.
    if (_systemControl->getText() != value)
        _systemControl->setText(value);
    // Does nothing while the field is visible; during an edit showEditingText updates the third
    // label instead.
    refreshIdleLabels();
    if (_editState)
        showEditingText();
}

const char* EditBoxImplLinux::getText()
{
    std::u16string text = _systemControl->getText16();
    // remove shifts the kept characters forward and erase cuts the tail. It works on UTF-16, where
    // U+FFFC is a single unit.
    text.erase(std::remove(text.begin(), text.end(), u'\uFFFC'), text.end());
    _text.clear();
    StringUtils::UTF16ToUTF8(text, _text);
    // The pointer refers to _text and lasts only until the next getText call or the end of this
    // object. Callers that go on to other methods copy it into a string first.
    return _text.c_str();
}

void EditBoxImplLinux::setPlaceHolder(const char* placeHolder)
{
    const std::string text = placeHolder ? placeHolder : "";
    _systemControl->setPlaceholder(text);
    _labelPlaceHolder->setString(text);
}

void EditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance)
{
    // Only the box whose field is in the view moves it (and back).
    HostView* host = _systemControl ? _systemControl->getSuperview() : nullptr;
    // A negative distance passes even when _editState is already false, because
    // textFieldShouldEndEditing clears it before the view has to move back. Any other distance
    // needs an edit in progress in this box.
    if (host && (distance < 0 || _editState))
        host->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void EditBoxImplLinux::openKeyboard()
{
    // A second call during an edit would otherwise repeat the switch from labels to field.
    if (_systemControl->isFirstResponder())
        return;
    HostView* host = hostView();
    if (!host)
        return;
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(false);
    // The field is unhidden before it is asked to become first responder, so refreshIdleLabels
    // leaves the idle labels alone from here until onEndEditing hides it again.
    _systemControl->setHidden(false);
    _systemControl->addToView(host);
    if (!_systemControl->becomeFirstResponder()) {
        // Refused: back to the idle look.
        onEndEditing();
        return;
    }
    // The editing label becomes visible only if _editState is set, which
    // textFieldShouldBeginEditing does.
    showEditingText();
}

void EditBoxImplLinux::closeKeyboard()
{
    // Resigns while the field is still in the host view, as doAnimationWhenKeyboardMove finds the
    // view through the field's superview.
    _systemControl->resignFirstResponder();
    _systemControl->removeFromSuperview();
}

void EditBoxImplLinux::setPosition(const Vec2& pos)
{
    _position = pos;
    // The frame is computed from the box's own transform, not from pos, so the box has to be in
    // its new place before this call.
    adjustTextFieldPosition();
}

// The box's visibility is not applied to the field: openKeyboard shows it and onEndEditing hides
// it.
void EditBoxImplLinux::setVisible(bool)
{
}

void EditBoxImplLinux::setContentSize(const Size& size)
{
    _contentSize = size;
    // Labels are anchored at their left middle, so this centres them vertically, 5 units in from
    // the left edge. The text methods allow a width of the box less 10, which leaves 5 on the
    // right too.
    for (Label* label : {_label, _labelPlaceHolder, _labelEditing})
        label->setPosition(Vec2(5, size.height / 2));
    GLView* view = glView();
    float sx = view ? view->getScaleX() : 1.0f;
    float sy = view ? view->getScaleY() : 1.0f;
    float c = view ? view->getContentScaleFactor() : 1.0f;
    _systemControl->setSize(Size(size.width * sx / c, size.height * sy / c));
}

void EditBoxImplLinux::setAnchorPoint(const Vec2& anchorPoint)
{
    _anchorPoint = anchorPoint;
    setPosition(_position);
}

void EditBoxImplLinux::updatePosition(float)
{
    if (_systemControl)
        adjustTextFieldPosition();
}

void EditBoxImplLinux::visit()
{
}

void EditBoxImplLinux::onEnter()
{
    adjustTextFieldPosition();
    const char* text = getText();
    if (text)
        setInactiveText(text);
}

void EditBoxImplLinux::adjustTextFieldPosition()
{
    GLView* view = glView();
    if (!view)
        return;
    const Size size = _editBox->getContentSize();
    // The transform includes the box's parents. For a rotated box the result is the upright
    // rectangle around it, since the field's frame itself is not rotated.
    Rect rect = RectApplyAffineTransform(Rect(0, 0, size.width, size.height), _editBox->getNodeToWorldAffineTransform());
    // The world's y axis points up, so the top-left corner is the origin plus the height.
    const Vec2 designCoord(rect.origin.x, rect.origin.y + rect.size.height);
    const Rect& viewport = view->getViewPortRect();
    const float x = designCoord.x * view->getScaleX() + viewport.origin.x;
    const float y = designCoord.y * view->getScaleY() + viewport.origin.y;
    const float c = view->getContentScaleFactor();
    HostView* host = hostView();
    const float height = host ? float(host->getHeight()) : view->getFrameSize().height;
    // The host counts y from the top, hence the flip. With a scale of 2, a content factor of 1, no
    // viewport offset and a host 720 high, a 300 x 60 box at (100, 200) has its top-left corner at
    // (100, 260), scaled to (200, 520), and the field goes to (200, 200).
    _systemControl->setOrigin(Vec2(x / c, (height - y) / c));
}

std::string EditBoxImplLinux::shownText(const std::string& text) const
{
    if (!_systemControl->isSecureTextEntry())
        return text;
    std::string masked;
    // The circle takes three bytes in UTF-8, so one allocation holds the whole mask.
    masked.reserve(text.size() * 3);
    // Counts UTF-8 bytes, not characters: "a" gives one circle and "é", two bytes long, gives two.
    for (size_t i = 0; i < text.size(); ++i)
        masked += "\xE2\x97\x8F"; // U+25CF BLACK CIRCLE
    return masked;
}

void EditBoxImplLinux::setInactiveText(const char* text)
{
    _label->setString(shownText(text ? text : ""));
    const float maxWidth = _editBox->getContentSize().width - 10;
    const Size labelSize = _label->getContentSize();
    if (labelSize.width > maxWidth)
        _label->setDimensions(toUnsigned(maxWidth), toUnsigned(labelSize.height));
}

void EditBoxImplLinux::showEditingText()
{
    const std::string text = getText();
    _labelEditing->setString(shownText(text));
    // Clears the limits set for an earlier, longer text, so that the width read below is the
    // natural width of the new text.
    _labelEditing->setDimensions(0, 0);
    const float maxWidth = _editBox->getContentSize().width - 10;
    const Size labelSize = _labelEditing->getContentSize();
    if (labelSize.width > maxWidth)
        _labelEditing->setDimensions(toUnsigned(maxWidth), toUnsigned(labelSize.height));
    // The text is prepared even when no edit is running; the label just stays hidden then.
    _labelEditing->setVisible(_editState);
}

void EditBoxImplLinux::refreshIdleLabels()
{
    if (!_systemControl->isHidden())
        return;
    const std::string text = getText();
    setInactiveText(text.c_str());
    _label->setVisible(!text.empty());
    _labelPlaceHolder->setVisible(text.empty());
}

void EditBoxImplLinux::onEndEditing()
{
    // Must come first: from here on refreshIdleLabels treats the field as idle and may switch the
    // labels again.
    _systemControl->setHidden(true);
    _labelEditing->setVisible(false);
    const std::string text = getText();
    if (!text.empty()) {
        _label->setVisible(true);
        _labelPlaceHolder->setVisible(false);
        setInactiveText(text.c_str());
    } else {
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(true);
    }
}

void EditBoxImplLinux::queueScriptEvent(const char* eventName)
{
    // Without a handler nothing is queued, and the box is not retained for a tick.
    if (_editBox->getScriptEditBoxHandler() == 0)
        return;
    // A phone's field sends the event at once; here it waits for the next
    // tick, as a handler run inside the field's own input step could remove
    // the box under it. The queued call holds the box until it has run.
    _editBox->retain();
    // The deleter gives back the reference taken above once the last copy of the queued function
    // is gone, whether or not it sent anything.
    std::shared_ptr<EditBox> box(_editBox, [](EditBox* b) { b->release(); });
    // Copied into a string, so the queued call does not depend on the caller's pointer.
    std::string name = eventName;
    _editBox->getScheduler()->performFunctionInMainThread([box, name] {
        // Read again at delivery: the handler may have been removed or replaced since the event
        // was queued, and the current one counts.
        const int handler = box->getScriptEditBoxHandler();
        ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
        if (handler == 0 || !engine)
            return;
        CommonScriptData data(handler, name.c_str(), box.get());
        ScriptEvent event(kCommonEvent, &data);
        engine->sendEvent(&event);
    });
}

// ---- the field's delegate ----

bool EditBoxImplLinux::textFieldShouldBeginEditing(HostTextField*)
{
    // Set before anything else, since the keyboard move and the editing label both depend on it.
    _editState = true;
    HostView* host = hostView();
    if (host && host->isKeyboardShown()) {
        // The keyboard stays up for this box: its show notification is
        // posted again on the next tick, so this box moves the view too.
        _editBox->retain();
        std::shared_ptr<EditBox> box(_editBox, [](EditBox* b) { b->release(); });
        _editBox->getScheduler()->performFunctionInMainThread([box] {
            if (HostView* view = hostView())
                view->doAnimationWhenAnotherEditBeClicked();
        });
    }
    queueScriptEvent("began");
    return true;
}

bool EditBoxImplLinux::textFieldShouldChangeCharacters(HostTextField* field, size_t, size_t length,
                                                       const std::u16string& replacement)
{
    // A negative limit, the initial -1 included, means no limit.
    if (_maxTextLength < 0)
        return true;
    const size_t current = field->getText16().size();
    // Lengths are UTF-16 units, so a character outside the basic plane counts as two. With a limit
    // of 10 and 8 units present, replacing 2 by 4 gives 10 and is allowed; replacing 2 by 5 gives
    // 11 and is refused.
    return current - length + replacement.size() <= size_t(_maxTextLength);
}

void EditBoxImplLinux::textFieldTextChanged(HostTextField*)
{
    showEditingText();
    queueScriptEvent("changed");
}

bool EditBoxImplLinux::textFieldShouldReturn(HostTextField* field)
{
    if (field == _systemControl.get())
        field->resignFirstResponder();
    return false;
}

bool EditBoxImplLinux::textFieldShouldEndEditing(HostTextField*)
{
    // Holds a reference to the box until the method returns, so it outlives the steps below.
    RefHold hold(_editBox);
    _editState = false;
    refreshIdleLabels();
    // Both events are only queued, in this order; their handlers run after onEndEditing has put
    // the idle labels back.
    queueScriptEvent("ended");
    queueScriptEvent("return");
    onEndEditing();
    return true;
}

} // namespace cc::ui

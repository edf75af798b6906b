/*
 * Holds a callback and the enabled and selected flags for something that can be pressed, and adds
 * label-based forms of it. Activation runs the callback and then tells the script engine, if there
 * is one. The label form wraps a node as its child, zooms while selected and changes colour when
 * disabled; the atlas and font forms just build a label and hand it to initWithLabel. Whenever
 * text or font changes, the label's size is copied to the item, because Menu tests touches against
 * the item's content size.
 */
#include "2d/menus/MenuItem.h"

#include "2d/actions/ActionInterval.h"
#include "2d/text/Label.h"
#include "2d/text/LabelAtlas.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"

namespace cc {

// ---- MenuItem ----

MenuItem* MenuItem::create()
{
    return create(ccMenuCallback());
}

MenuItem* MenuItem::create(const ccMenuCallback& callback)
{
    return createWith<MenuItem>([&](MenuItem* item) { return item->initWithCallback(callback); });
}

bool MenuItem::initWithCallback(const ccMenuCallback& callback)
{
    // Menu's column and row layouts position items by their centres and so depend on this anchor.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

Rect MenuItem::rect() const
{
    const Vec2& p = getPosition();
    const Size& s = getContentSize();
    const Vec2& a = getAnchorPoint();
    // The rectangle is in the parent's coordinates and leaves out the item's scale. Position (100,
    // 50), size 40 by 20 and a middle anchor give a corner at (80, 40).
    return Rect(p.x - s.width * a.x, p.y - s.height * a.y, s.width, s.height);
}

void MenuItem::activate()
{
    if (!_enabled)
        return;
    // Held for the call: the callback or the script may remove this item
    // from its menu, which would otherwise free it under our feet.
    retain();
    if (_callback) {
        // A copy, so that the callback may replace itself.
        ccMenuCallback callback = _callback;
        callback(this);
    }
    // The enabled flag is not checked again, so the script event goes out even when the callback
    // has just disabled the item.
    if (_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            // The event and its data live on the stack and are valid only until sendEvent returns.
            BasicScriptData data(this);
            ScriptEvent event(kMenuClickedEvent, &data);
            engine->sendEvent(&event);
        }
    }
    release();
}

void MenuItem::selected()
{
    _selected = true;
}

void MenuItem::unselected()
{
    _selected = false;
}

void MenuItem::setEnabled(bool enabled)
{
    _enabled = enabled;
}

std::string MenuItem::getDescription() const
{
    return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

// ---- MenuItemLabel ----

MenuItemLabel* MenuItemLabel::create(Node* label)
{
    return create(label, ccMenuCallback());
}

MenuItemLabel* MenuItemLabel::create(Node* label, const ccMenuCallback& callback)
{
    return createWith<MenuItemLabel>([&](MenuItemLabel* item) { return item->initWithLabel(label, callback); });
}

MenuItemLabel::~MenuItemLabel()
{
    if (_label)
        _label->release();
}

bool MenuItemLabel::initWithLabel(Node* label, const ccMenuCallback& callback)
{
    // Runs first because it sets the enabled flag and the anchor that the rest of the item builds
    // on.
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label)
{
    if (label == _label)
        return;
    // The checks come before any change, so a refused label leaves the current label and size as
    // they were.
    if (label && label->getParent() && label->getParent() != this) {
        log("MenuItemLabel: the label belongs to another node");
        return;
    }
    // The item itself or one of its ancestors cannot be its label; held
    // here it would never be freed.
    for (Node* n = this; label && n; n = n->getParent()) {
        if (n == label) {
            log("MenuItemLabel: the label holds this item");
            return;
        }
    }
    if (label) {
        // With its anchor in the corner, an unscaled label at position zero covers exactly the
        // item's content rectangle, which is the area that reacts to touches.
        label->setAnchorPoint(Vec2::ZERO);
        setContentSize(label->getContentSize());
        addChild(label);
        // A reference of the item's own, besides the one it has as parent. It keeps _label valid
        // if the label is removed as a child, and is given up on replacement or in the destructor.
        label->retain();
    }
    if (_label) {
        removeChild(_label, true);
        _label->release();
    }
    _label = label;
}

void MenuItemLabel::setString(const std::string& text)
{
    // Without a label, or with a node that carries no text, the cast gives null and the call does
    // nothing.
    auto* textLabel = dynamic_cast<LabelProtocol*>(_label);
    if (!textLabel)
        return;
    textLabel->setString(text);
    setContentSize(_label->getContentSize());
}

void MenuItemLabel::activate()
{
    if (!_enabled)
        return;
    // The actions stop before the scale is set, otherwise a running zoom would overwrite it. The
    // callback therefore sees the item at its base scale. Actions other than the zoom are stopped
    // too.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected()
{
    if (!_enabled)
        return;
    MenuItem::selected();
    // A zoom still running belongs to an earlier selection: the base scale
    // recorded then is the one to return to.
    if (Action* zoom = getActionByTag(ZOOM_ACTION_TAG))
        stopAction(zoom);
    else
        _originalScale = getScale();
    // From a base scale of 2 the target is 2.4. If the item is selected again while zooming out at
    // 2.2, the base is still 2 and the target still 2.4, so repeated presses do not make it grow.
    Action* zoomIn = ScaleTo::create(0.1f, _originalScale * 1.2f);
    zoomIn->setTag(ZOOM_ACTION_TAG);
    runAction(zoomIn);
}

void MenuItemLabel::unselected()
{
    if (!_enabled)
        return;
    MenuItem::unselected();
    // The zoom in has to go first, or two actions would set the scale at the same time. The new
    // action gets the same tag so that selected() can find it.
    stopActionByTag(ZOOM_ACTION_TAG);
    Action* zoomOut = ScaleTo::create(0.1f, _originalScale);
    zoomOut->setTag(ZOOM_ACTION_TAG);
    runAction(zoomOut);
}

void MenuItemLabel::setEnabled(bool enabled)
{
    // The colours are swapped only on a real change. Disabling twice would otherwise save the
    // disabled colour as the backup, and the original would be lost.
    if (_enabled != enabled) {
        if (!enabled) {
            _colorBackup = getColor();
            setColor(_disabledColor);
        } else {
            setColor(_colorBackup);
        }
    }
    // Last, because the comparison above needs the old value of _enabled.
    MenuItem::setEnabled(enabled);
}

// ---- MenuItemAtlasFont ----

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap,
                                             const ccMenuCallback& callback)
{
    return createWith<MenuItemAtlasFont>([&](MenuItemAtlasFont* item) {
        return item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, callback);
    });
}

bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const ccMenuCallback& callback)
{
    LabelAtlas* label = LabelAtlas::create(value, charMapFile, itemWidth, itemHeight, startCharMap);
    // A label that could not be made fails the init, so no item without its text is set up.
    return label && initWithLabel(label, callback);
}

// ---- MenuItemFont ----

namespace {
// A static inside a function is created on first use, so the default is ready even for code that
// runs during static initialisation. The setters write through the returned reference.
int& menuFontDefaultSize()
{
    static int size = 32;
    return size;
}
std::string& menuFontDefaultName()
{
    static std::string name = "Marker Felt";
    return name;
}
} // namespace

void MenuItemFont::setFontSize(int size)
{
    menuFontDefaultSize() = size;
}

int MenuItemFont::getFontSize()
{
    return menuFontDefaultSize();
}

void MenuItemFont::setFontName(const std::string& name)
{
    menuFontDefaultName() = name;
}

const std::string& MenuItemFont::getFontName()
{
    return menuFontDefaultName();
}

MenuItemFont* MenuItemFont::create(const std::string& value)
{
    return create(value, ccMenuCallback());
}

MenuItemFont* MenuItemFont::create(const std::string& value, const ccMenuCallback& callback)
{
    return createWith<MenuItemFont>([&](MenuItemFont* item) { return item->initWithString(value, callback); });
}

bool MenuItemFont::initWithString(const std::string& value, const ccMenuCallback& callback)
{
    // The defaults are copied when the item is set up. Changing them later affects only items made
    // afterwards; an existing item is changed through setFontSizeObj and setFontNameObj.
    _fontName = menuFontDefaultName();
    _fontSize = menuFontDefaultSize();
    Label* label = Label::createWithSystemFont(value, _fontName, float(_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    return label && initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int size)
{
    _fontSize = size;
    // setLabel may have put another kind of node here; then only the stored size changes.
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(float(size));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name)
{
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontName(name);
        // A new font changes the extent of the text, so the touch area is updated with it.
        setContentSize(label->getContentSize());
    }
}

} // namespace cc

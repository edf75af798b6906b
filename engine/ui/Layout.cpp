/*
 * A container that arranges its child widgets and draws an optional colour or gradient and an
 * image behind them. Changes to children, type or size only mark the arrangement dirty; visit
 * brings the renderers and then the arrangement up to date before it draws, directly or through a
 * stencil or scissor clip. Background settings are stored whether or not the node that shows them
 * exists, and are applied when it is made. These nodes are protected children, with the colour
 * beneath the image, while the clipping stencil is held by reference and is entered and left by
 * hand.
 */
#include "ui/Layout.h"

#include "2d/drawnodes/DrawNode.h"
#include "2d/Layer.h"
#include "ui/LayoutManager.h"
#include "ui/LayoutParameter.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetTextures.h"

namespace cc::ui {

Layout::Layout() = default;

Layout::~Layout()
{
    // Gives up the layout's own reference; the stencil may never have been made.
    if (_clippingStencil)
        _clippingStencil->release();
}

Layout* Layout::create()
{
    return createWith<Layout>([](Layout* layout) { return layout->init(); });
}

Ref* Layout::createInstance()
{
    return Layout::create();
}

bool Layout::init()
{
    if (!Widget::init())
        return false;
    // A layout's size is set from outside, not taken from a texture, so adapting to content is
    // switched off before the size is given.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The default choice of the child that receives focus. It captures this without a reference,
    // as the callback is stored in the layout itself.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

// ---- children ----

void Layout::addChild(Node* child)
{
    // Fills in the child's own order and tag and ends in the overload with a tag, where the real
    // work is done. Null gets neutral values, so it reaches the base class without being
    // dereferenced here.
    addChild(child, child ? child->getLocalZOrder() : 0, child ? child->getTag() : Node::INVALID_TAG);
}

void Layout::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child ? child->getTag() : Node::INVALID_TAG);
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    // The parameter is supplied before the child is attached. Plain nodes fail the cast and are
    // added without one, as does a null child.
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    // Repeated from the overload with a tag, because a named child takes a separate path through
    // the base class.
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    // Told before the removal, while the child is still attached and alive; removing it may
    // release the last reference. Nodes of other parents are not reported.
    if (_childLeaving && child && child->getParent() == this)
        _childLeaving(child);
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_childLeaving) {
        // A copy: the callback may release what it is told of.
        const Vector<Node*> leaving = getChildren();
        for (Node* child : leaving)
            _childLeaving(child);
    }
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    if (!child)
        return;
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        // The cast fails for a missing parameter as well as for one of the wrong kind, and both
        // are replaced. A fitting one is kept, so changing from VERTICAL to HORIZONTAL preserves
        // each child's settings, while changing to RELATIVE gives it a fresh parameter.
        if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    default:
        break;
    }
}

// ---- layout ----

void Layout::setLayoutType(Type type)
{
    // Set before the loop, since supplying a parameter depends on the new type.
    _layoutType = type;
    for (Node* child : _children)
        if (auto* widget = dynamic_cast<Widget*>(child))
            supplyTheLayoutParameterLackToChild(widget);
    _doLayoutDirty = true;
}

LayoutManager* Layout::newLayoutManager()
{
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        // No manager for the remaining types: doLayout then leaves the children where they were
        // placed.
        return nullptr;
    }
}

Size Layout::getLayoutAreaSize() const
{
    return _contentSize;
}

Vector<Node*>& Layout::getLaidOutChildren()
{
    // The live child list, not a copy: a caller that reorders it reorders the layout's own
    // children.
    return _children;
}

void Layout::doLayout()
{
    if (!_doLayoutDirty)
        return;
    // Sorted first, so the manager meets the children in their drawing order.
    sortAllChildren();
    if (LayoutManager* manager = newLayoutManager())
        manager->doLayout(this);
    // Cleared last, so marks set while the manager moves and resizes things don't cause another
    // pass on the next visit.
    _doLayoutDirty = false;
}

void Layout::forceDoLayout()
{
    // doLayout returns at once when nothing is marked, so the request has to come first.
    requestDoLayout();
    doLayout();
}

// ---- life cycle and size ----

void Layout::onEnter()
{
    Widget::onEnter();
    // Unless the layout's own enter handler took it out of the scene again,
    // or moved it and so entered the stencil already.
    if (_running && _clippingStencil && !_clippingStencil->isRunning())
        _clippingStencil->onEnter();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    // The check keeps a stencil that was never entered, or has already been left, from being
    // exited again.
    if (_clippingStencil && _clippingStencil->isRunning())
        _clippingStencil->onExit();
}

void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    // Each background part may be missing here. A plain image is only centred again and keeps its
    // own size, whereas a nine-sliced one is also stretched: at 300 by 200 it sits at (150, 100)
    // and fills the area.
    if (_backGroundImage) {
        _backGroundImage->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
        if (_backGroundScale9Enabled)
            _backGroundImage->setPreferredSize(_contentSize);
    }
    if (_colorRender)
        _colorRender->setContentSize(_contentSize);
    if (_gradientRender)
        _gradientRender->setContentSize(_contentSize);
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden layout does no work at all; its marks stay set until the first visit after it is
    // shown.
    if (!_visible)
        return;
    // Renderers first, then the arrangement, and both before drawing, so changes made since the
    // last frame show in this one.
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        // Goes straight to ProtectedNode, since the renderers have been adapted above.
        ProtectedNode::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (_clippingType) {
    case ClippingType::STENCIL:
        stencilClippingVisit(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::SCISSOR:
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        break;
    default:
        break;
    }
}

// ---- background colour ----

void Layout::setBackGroundColorType(BackGroundColorType type)
{
    if (_colorType == type)
        return;
    // Takes down the node of the old type before the new type is stored. The pointers are cleared
    // along with it, because the colour setters use them to tell whether there is something to
    // update.
    switch (_colorType) {
    case BackGroundColorType::NONE:
        if (_colorRender) {
            removeProtectedChild(_colorRender, true);
            _colorRender = nullptr;
        }
        if (_gradientRender) {
            removeProtectedChild(_gradientRender, true);
            _gradientRender = nullptr;
        }
        break;
    case BackGroundColorType::SOLID:
        if (_colorRender) {
            removeProtectedChild(_colorRender, true);
            _colorRender = nullptr;
        }
        break;
    case BackGroundColorType::GRADIENT:
        if (_gradientRender) {
            removeProtectedChild(_gradientRender, true);
            _gradientRender = nullptr;
        }
        break;
    default:
        break;
    }
    _colorType = type;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        // Built from the stored values, so a colour or opacity chosen while another type was
        // active takes effect now.
        _colorRender = LayerColor::create();
        _colorRender->setContentSize(_contentSize);
        _colorRender->setOpacity(_colorOpacity);
        _colorRender->setColor(_color);
        // Order -2 keeps the colour below the background image, which is added at -1.
        addProtectedChild(_colorRender, -2, -1);
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setOpacity(_colorOpacity);
        _gradientRender->setStartColor(_startColor);
        _gradientRender->setEndColor(_endColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, -2, -1);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const Color3B& color)
{
    // The single colour and the gradient's two are separate fields, so changing type back and
    // forth loses neither.
    _color = color;
    if (_colorRender)
        _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor)
{
    _startColor = startColor;
    _endColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity)
{
    // One opacity serves both types: 128 set on a solid background also applies to a gradient
    // chosen afterwards.
    _colorOpacity = opacity;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        if (_colorRender)
            _colorRender->setOpacity(opacity);
        break;
    case BackGroundColorType::GRADIENT:
        if (_gradientRender)
            _gradientRender->setOpacity(opacity);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector)
{
    // Kept even without a gradient, and read when one is created.
    _alongVector = vector;
    if (_gradientRender)
        _gradientRender->setVector(vector);
}

// ---- background image ----

void Layout::addBackGroundImage()
{
    // Starts as an empty plain sprite at the layout's centre; the callers apply the slicing flag
    // and the texture.
    _backGroundImage = Scale9Sprite::create();
    _backGroundImage->setScale9Enabled(false);
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType)
{
    // Returns before a sprite is made, so an empty name neither creates a background nor clears
    // the present one; removeBackGroundImage does the clearing.
    if (fileName.empty())
        return;
    if (!_backGroundImage) {
        addBackGroundImage();
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    loadWidgetTexture(_backGroundImage, fileName, texType);
    // Stretched after loading, since a new texture can bring its own size with it.
    if (_backGroundScale9Enabled)
        _backGroundImage->setPreferredSize(_contentSize);
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    // Applied on each load, because the sprite may be new and the tint may have been set before it
    // existed.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::removeBackGroundImage()
{
    if (!_backGroundImage)
        return;
    removeProtectedChild(_backGroundImage, true);
    // The other setters test this pointer. Slicing flag, insets, tint and opacity are kept for the
    // next image; only the name and the recorded size are reset.
    _backGroundImage = nullptr;
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (_backGroundScale9Enabled == enabled)
        return;
    _backGroundScale9Enabled = enabled;
    if (!_backGroundImage) {
        addBackGroundImage();
        // While no image has been chosen the name is empty and this returns at once, leaving a
        // blank sprite that still takes the flag and insets below.
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    // Passes on insets stored while slicing was off; when switching off it merely stores the same
    // value again.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage)
        _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color)
{
    _backGroundImageColor = color;
    if (_backGroundImage)
        _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity)
{
    _backGroundImageOpacity = opacity;
    if (_backGroundImage)
        _backGroundImage->setOpacity(opacity);
}

// ---- clone ----

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

void Layout::copyClassProperties(Widget* widget)
{
    // A model of another kind leaves the clone with its defaults.
    auto* layout = dynamic_cast<Layout*>(widget);
    if (!layout)
        return;
    // Set before the image so that the image is loaded with the right slicing. If the flag already
    // matches, the call does nothing and no blank sprite is made.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    // Creates the background node first; the calls that follow store each value and update
    // whichever node exists.
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_color);
    setBackGroundColor(layout->_startColor, layout->_endColor);
    setBackGroundColorOpacity(layout->_colorOpacity);
    setBackGroundColorVector(layout->_alongVector);
    // Goes through the setter rather than the field, so that children the clone already has get
    // fitting parameters and the arrangement is marked dirty.
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
    _isInterceptTouch = layout->_isInterceptTouch;
}

} // namespace cc::ui

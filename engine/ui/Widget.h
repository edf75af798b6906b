#pragma once
// The base of every UI widget: a protected node (subclasses keep their
// renderers as protected children) with
// - a size model: a custom size, the renderer's natural size, or a share of
//   the parent's size;
// - a position model: absolute or a share of the parent's size;
// - bright, highlighted and enabled states with press-state hooks where
//   subclasses swap their looks;
// - touch handling: a one-by-one touch listener while touch is enabled, hit
//   testing against the widget and the clipping layouts above it, touch
//   phases passed up to parent widgets, touch and click callbacks;
// - keyboard focus, one focused widget in the process, and D-pad navigation;
// - one layout parameter per layout kind for the layout managers;
// - flipping by the sign of the node's scale, editor tags and callbacks, and
//   a clone protocol that subclasses extend.

#include "2d/ProtectedNode.h"
#include "base/Map.h"
#include "base/Types.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "ui/LayoutParameter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cc {
class Event;
class EventListenerTouchOneByOne;
class Renderer;
class Touch;
} // namespace cc

namespace cc::ui {

class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection : int32_t {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3,
    };

    enum class PositionType : int32_t {
        ABSOLUTE = 0,
        PERCENT = 1,
    };

    enum class SizeType : int32_t {
        ABSOLUTE = 0,
        PERCENT = 1,
    };

    enum class TouchEventType : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELED = 3,
    };

    // Where an image-bearing widget takes its image from.
    enum class TextureResType : int32_t {
        LOCAL = 0, // an image file
        PLIST = 1, // a frame name in the sprite-frame cache
    };

    enum class BrightStyle : int32_t {
        NONE = -1,
        NORMAL = 0,
        HIGHLIGHT = 1,
    };

    typedef std::function<void(Ref*, TouchEventType)> ccWidgetTouchCallback;
    typedef std::function<void(Ref*)> ccWidgetClickCallback;
    typedef std::function<void(Ref*, int)> ccWidgetEventCallback;

    // Turns D-pad key releases into focus moves; one per process, made and
    // deleted by enableDpadNavigation.
    class FocusNavigationController;

    static Widget* create();
    // The object-factory creator.
    static Ref* createInstance();

    Widget();
    ~Widget() override;

    // ---- Node overrides ----
    std::string getDescription() const override;
    // The node keeps the sign of a flip in its scale; these report and take
    // the unsigned user scale.
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    // Also records the position as a share of a running widget parent's size.
    void setPosition(const Vec2& position) override;
    using ProtectedNode::setPosition;
    // Also stores the size as the custom size and refreshes the children.
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ProtectedNode::visit;
    bool init() override;

    // ---- widget operations ----
    // Stores the flag only: the look does not change.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }

    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // The editor event callback; subclasses call it with their event codes.
    virtual void addCCSEventListener(const ccWidgetEventCallback& callback);

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }

    virtual void setSize(const Size& size);
    virtual void setSizePercent(const Vec2& percent);
    virtual Size getLayoutSize();

    // True when the world point lies in (0, 0, content size) in node space,
    // edges included.
    virtual bool hitTest(const Vec2& pt);

    virtual bool onTouchBegan(Touch* touch, Event* unusedEvent);
    virtual void onTouchMoved(Touch* touch, Event* unusedEvent);
    virtual void onTouchEnded(Touch* touch, Event* unusedEvent);
    virtual void onTouchCancelled(Touch* touch, Event* unusedEvent);

    // The stored parameter of the current kind, or null.
    LayoutParameter* getLayoutParameter() const override;

    virtual void ignoreContentAdaptWithSize(bool ignore);

    // The node that draws the widget (the widget itself here) and its
    // natural size (the content size here).
    virtual Node* getVirtualRenderer();
    virtual Size getVirtualRendererSize() const;

    // The widget that gets the focus when it moves from `current` in
    // `direction`; layouts search their children.
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);

    // A touch phase of a descendant; the base passes it on to the parent
    // widget. Containers take over drags here.
    virtual void handleDescendantTouch(TouchEventType event, Widget* sender, Touch* touch);

    // ---- accessors ----
    bool isBright() const { return _bright; }
    void setBright(bool bright);
    void setBrightStyle(BrightStyle style);
    bool isHighlighted() const { return _highlight; }
    void setHighlighted(bool highlight);

    SizeType getSizeType() const { return _sizeType; }
    // Takes effect at the next updateSizeAndPosition.
    void setSizeType(SizeType type) { _sizeType = type; }
    PositionType getPositionType() const { return _positionType; }
    // Takes effect at the next updateSizeAndPosition.
    void setPositionType(PositionType type) { _positionType = type; }
    const Size& getCustomSize() const { return _customSize; }
    const Vec2& getSizePercent() const { return _sizePercent; }
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionPercent(const Vec2& percent);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    // Forwarded to the touch listener; lost when there is none.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;

    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }

    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }

    // True when every clipping layout up the chain of widget parents
    // contains the world point.
    bool isClippingParentContainsPoint(const Vec2& pt);

    // ---- size and position ----
    // With the parent's content size; does nothing without a parent.
    void updateSizeAndPosition();
    // With the given size as the parent's size.
    void updateSizeAndPosition(const Size& parentSize);
    // The anchor point in world space.
    Vec2 getWorldPosition() const;
    float getLeftBoundary() const;
    float getRightBoundary() const;
    float getBottomBoundary() const;
    float getTopBoundary() const;

    // The parent node when it is a widget, else null.
    Widget* getParentWidget();

    // ---- layout parameters ----
    // Stored under the parameter's kind, which becomes the current kind.
    // Null is ignored.
    void setLayoutParameter(LayoutParameter* parameter);

    // ---- clone ----
    // A new widget of the same class with this widget's properties and clones
    // of its widget children (autoreleased).
    Widget* clone();

    // ---- focus ----
    bool isFocused() const { return _focused; }
    void setFocused(bool focused);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    // Moves the focus to this widget.
    void requestFocus();

    // The widget holding the focus in the process, or null (not retained).
    static Widget* getCurrentFocusedWidget();
    // Carries out a focus move from `widgetLoseFocus` to `widgetGetFocus`:
    // the gaining widget's focus-changed callback, the losing one's, then an
    // EventFocus through the director's event dispatcher.
    static void dispatchFocusChange(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    // Switches D-pad navigation on (making the controller) or off (deleting
    // it).
    static void enableDpadNavigation(bool enable);

    // Called on both widgets of a focus move with (losing, gaining); init
    // binds it to onFocusChange.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // Lets the program choose the next focused widget for a direction; null
    // leaves the choice to the built-in search.
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

protected:
    // ---- hooks for subclasses ----
    // Refreshes the widget children's sizes and positions.
    virtual void onSizeChanged();
    virtual void createRenderers();
    virtual void showNormalState();
    virtual void showPressedState();
    virtual void showDisabledState();
    virtual void reportTouchReleased();
    virtual void reportTouchCancelled();
    // Refits renderers before drawing.
    virtual void adaptRenderers();

    virtual Widget* createCloneInstance();
    virtual void copyClassProperties(Widget* model);
    virtual void cloneChildWidgets(Widget* model);
    void copyProperties(Widget* model);

    // Sets the content size from the renderer's size or the custom size, as
    // the size flags say; image-bearing subclasses call it after loading.
    void updateContentSizeForRenderer(const Size& rendererSize);
    // Re-applies the colour and opacity so that protected renderers made
    // later take the displayed values.
    void refreshDisplayedColorAndOpacity();

    // The default focus-changed callback: moves the focused flag and the
    // process-wide focused widget from `widgetLostFocus` to `widgetGetFocus`.
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;

    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;

    int _actionTag = 0;

    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;

    bool _hit = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;

    bool _flippedX = false;
    bool _flippedY = false;

    Map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;

    bool _focused = false;
    bool _focusEnabled = true;

    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    ccWidgetEventCallback _ccEventCallback;

    std::string _callbackType;
    std::string _callbackName;

    static Widget* _focusedWidget;
    static FocusNavigationController* _focusNavigationController;

private:
    // The parent's content size for percent arithmetic: a widget parent's or
    // a plain parent's; false without a parent.
    bool parentSizeForPercent(Size& parentSize) const;
    // True when the widget and every ancestor can take a touch: the widget
    // visible and enabled, ancestor widgets enabled, ancestor nodes visible.
    bool isAncestorsEnabledAndVisible() const;
    // Run by the destructor: clears the process-wide focused widget and the
    // navigation controller's first focused widget when they are this one;
    // losing the focused widget also ends D-pad navigation.
    void forgetFocusReferences();
};

} // namespace cc::ui

#pragma once
// A layout that shows a clipped window onto a larger inner container. Every
// child given to the view goes into the inner container; drags move the
// container along the view's direction, limited by its edges (or, with bounce
// on, by a third of the view past them). On release the container may coast
// with inertia, and a container pulled past an edge springs back in 0.2 s.
// Code can scroll to an edge, a corner or a percentage over a time (slowing
// uniformly or at constant speed), or jump there at once. Progress is
// reported as numbered scroll events; every report, per-frame update and
// touch step holds the view, so a handler may remove it.

#include "ui/Layout.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cc::ui {

class ScrollView : public Layout {
public:
    enum class Direction : int32_t {
        NONE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        BOTH = 3,
    };

    enum class EventType : int32_t {
        REACHED_TOP = 0,
        REACHED_BOTTOM = 1,
        REACHED_LEFT = 2,
        REACHED_RIGHT = 3,
        SCROLL_STEP = 4,
        BOUNCED_TOP = 5,
        BOUNCED_BOTTOM = 6,
        BOUNCED_LEFT = 7,
        BOUNCED_RIGHT = 8,
    };

    typedef std::function<void(Ref*, EventType)> ccScrollViewCallback;

    ScrollView();
    ~ScrollView() override;

    static ScrollView* create();
    // The object factory's maker ("ScrollView"): create().
    static Ref* createInstance();

    // ---- Node operations; the child API works on the inner container ----
    std::string getDescription() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    // Advances the automatic scroll, then the bounce-back, then the press's
    // slide time.
    void update(float dt) override;
    bool init() override;

    // ---- Widget operations ----
    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    void onTouchMoved(Touch* touch, Event* unusedEvent) override;
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    void onTouchCancelled(Touch* touch, Event* unusedEvent) override;
    // Linear layouts let the inner container choose.
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Takes over a descendant's touch once it travels past the child-focus
    // cancel offset; not passed further up.
    void handleDescendantTouch(TouchEventType event, Widget* sender, Touch* touch) override;

    // ---- Layout operations (on the inner container) ----
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    // The inner container lays out the children; this only clears the flag.
    void doLayout() override;

    // ---- scroll view ----
    // Stored only; the next scroll step uses it.
    virtual void setDirection(Direction dir);
    Direction getDirection() const { return _direction; }

    Layout* getInnerContainer() const { return _innerContainer; }
    // Never smaller than the view; keeps the top edge (and, when it fits,
    // the right edge) in place, then clamps the container into the view.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    // Replaces the event callback.
    virtual void addEventListener(const ccScrollViewCallback& callback);

    // ---- automatic scrolling over `time` seconds; `attenuated` slows
    // uniformly to zero, otherwise constant speed to the exact destination.
    // A time of zero or less jumps to the destination at once. Corner and
    // both-direction forms need the BOTH direction.
    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    // Percent 0 shows the top (left) of the content, 100 the bottom (right).
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);

    // ---- jumps: the container moves at once, nothing is reported ----
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    // Motion state, for derived views and tests.
    bool isAutoScrolling() const { return _autoScroll; }
    bool isBouncing() const { return _bouncing; }
    bool isPressed() const { return _isPressed; }

protected:
    // ---- Widget operations ----
    void onSizeChanged() override;
    void createRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;

    // ---- steps derived views may change ----
    // Moves the container by (dx, dy) along the direction, cut at the limits
    // (the bounce boundaries when bounce is on); reports SCROLL_STEP first
    // and REACHED_* for each cut. False when a limit stopped the move.
    virtual bool scrollContentBy(float dx, float dy);
    // The release's inertia: a bounce-back when an edge is pulled in,
    // otherwise a slowing automatic scroll at the flick's speed.
    virtual void startCoasting();
    // Press: stops the automatic scroll and the bounce-back, starts timing
    // the slide. Move: scrolls by the touch's last step in node space.
    // Release: inertia, then the press ends.
    virtual void processPress();
    virtual void processMove(Touch* touch);
    virtual void processRelease();

    // ---- motion steps ----
    // Reports the event to the callback, then the editor callback, holding
    // the view meanwhile.
    void reportEvent(EventType event);
    // Whether an edge is inside the view; starts a bounce-back when bounce
    // is on and one is.
    bool checkNeedBounce();
    void bounceFrame(float dt);
    // A bounce step against the plain boundaries; false when it arrived.
    bool bounceBy(float dx, float dy);
    void stopBounce();
    void startAutoScrollToDestination(const Vec2& destination, float time, bool attenuated);
    void autoScrollFrame(float dt);
    // Shortens (dx, dy) to land on the destination; true when it is reached.
    bool checkDestination(float& dx, float& dy);
    void stopAutoScroll();
    void jumpToDestination(const Vec2& destination);

    // Edges the content must cover and how far bounce lets a drag pull them.
    void updateBoundaries();

    Layout* _innerContainer = nullptr;

    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDir;

    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;

    float _bounceTopBoundary = 0.0f;
    float _bounceBottomBoundary = 0.0f;
    float _bounceLeftBoundary = 0.0f;
    float _bounceRightBoundary = 0.0f;

    bool _autoScroll = false;
    float _autoScrollAddUpTime = 0.0f;
    float _autoScrollOriginalSpeed = 0.0f;
    float _autoScrollAcceleration = -1000.0f;
    bool _isAutoScrollSpeedAttenuated = false;
    bool _needCheckAutoScrollDestination = false;
    Vec2 _autoScrollDestination;

    bool _isPressed = false;
    float _slidTime = 0.0f;

    float _childFocusCancelOffset = 5.0f;

    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;

    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDir;
    float _bounceOriginalSpeed = 0.0f;

    bool _inertiaScrollEnabled = true;

    ccScrollViewCallback _eventCallback;
};

} // namespace cc::ui

#pragma once
// The layer-based scroll view: a rectangle of a given view size onto a
// container node that may be larger. One finger drags the container, two
// fingers pinch to zoom it, a released drag coasts to a stop, and a
// bounceable container pulled past its range springs back. Drawing is cut to
// the view rectangle with the scissor test. Offset changes and zooms are
// reported to an optional delegate.
//
// The view keeps its container alive (a reference of its own besides the
// child one), so removing every child does not free it.

#include "2d/actions/ActionTween.h"
#include "2d/Layer.h"
#include "renderer/CustomCommand.h"

#include <string>
#include <vector>

namespace cc {
class EventListenerTouchOneByOne;
class Renderer;
class Touch;
class Event;
} // namespace cc

namespace cc::extension {

class ScrollView;

// Told of every offset change and every zoom; not owned by the view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) { (void)view; }
    virtual void scrollViewDidZoom(ScrollView* view) { (void)view; }
};

class ScrollView : public Layer, public ActionTweenDelegate {
public:
    enum class Direction : int32_t {
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    // Null when initialisation fails. A null container gets a Layer.
    static ScrollView* create(Size size, Node* container = nullptr);
    // A 200 x 200 view.
    static ScrollView* create();

    ScrollView();
    ~ScrollView() override;

    // A 200 x 200 view with a Layer container.
    bool init() override;
    // Touch on, bounceable, clipping, direction BOTH, zoom limits 1 and 1.
    virtual bool initWithViewSize(Size size, Node* container = nullptr);

    // Sets the offset, clamped to the range unless bounceable; animated
    // means a 0.15 s move.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    // A move of dt seconds, reporting every frame; not clamped.
    void setContentOffsetInDuration(Vec2 offset, float dt);

    // Keeps the zoom centre (the pinch midpoint, else the view's centre)
    // fixed on screen. A scale that is not finite changes nothing.
    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float dt);
    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }

    // (view size - container size * scale) and (0, 0).
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();
    // The range a bounceable drag may reach: 20 % of the view beyond.
    void updateInset();

    // Whether the node's bounding box meets the visible part of the container.
    bool isNodeVisible(Node* node);
    // True when every ancestor is visible.
    bool hasVisibleParents() const;

    // Pause: the container, then its children; resume the other way round.
    using Node::pause;
    using Node::resume;
    void pause(Ref* sender);
    void resume(Ref* sender);

    // Enabled means a touch listener exists; disabling drops the touches.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const;
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }

    // Stores the view size and makes it the view's own content size.
    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);

    Node* getContainer();
    // Null is ignored. Every child is removed and the node becomes the
    // only one.
    void setContainer(Node* container);

    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }

    ScrollViewDelegate* getDelegate() { return _delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }

    // The touches held (at most three), for the table view and tests.
    const std::vector<Touch*>& getTouches() const { return _touches; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The container's size; setting also recomputes the insets. Nothing
    // without a container.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;

    void updateTweenAction(float value, const std::string& key) override;

    bool isClippingToBounds() { return _clippingToBounds; }
    void setClippingToBounds(bool clippingToBounds) { _clippingToBounds = clippingToBounds; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    // Every child but the container goes into the container.
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;

    // Drops the touches held: a view that leaves the scene mid-drag
    // accepts touches again when it comes back.
    void onExit() override;

protected:
    // Springs back into the offset range (animated: 0.15 s).
    void relocateContainer(bool animated);
    // The coast, every frame after a moved drag ends.
    void deaccelerateScrolling(float dt);
    // Reports the animated offset every frame.
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);
    // The view rectangle in world coordinates.
    Rect getViewRect();
    void onBeforeDraw();
    void onAfterDraw();
    // Calls the delegate; the view stays alive through the call.
    void reportScroll();
    void reportZoom();
    void dropTouch(Touch* touch);

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    // Retained.
    Node* _container = nullptr;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0;
    std::vector<Touch*> _touches;
    Size _viewSize;
    float _minScale = 0;
    float _maxScale = 0;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

} // namespace cc::extension

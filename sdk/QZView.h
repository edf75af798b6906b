#pragma once
// The small view model the SDK places its banner with: a frame in points,
// autoresizing flags, a superview and subviews. View controllers own one
// root view. The main screen's bounds come from the engine's GL view unless
// set. Main thread only.

#include "math/Geometry.h"

#include <memory>
#include <vector>

namespace qz {

class QZView : public std::enable_shared_from_this<QZView> {
public:
    // Autoresizing flags.
    enum : unsigned {
        FLEXIBLE_LEFT_MARGIN = 1 << 0,
        FLEXIBLE_WIDTH = 1 << 1,
        FLEXIBLE_RIGHT_MARGIN = 1 << 2,
        FLEXIBLE_TOP_MARGIN = 1 << 3,
        FLEXIBLE_HEIGHT = 1 << 4,
        FLEXIBLE_BOTTOM_MARGIN = 1 << 5,
    };

    explicit QZView(const cc::Rect& frame = cc::Rect());
    virtual ~QZView() = default;

    const cc::Rect& frame() const { return _frame; }
    void setFrame(const cc::Rect& frame) { _frame = frame; }
    cc::Vec2 center() const;
    void setCenter(const cc::Vec2& center);
    unsigned autoresizingMask() const { return _autoresizing; }
    void setAutoresizingMask(unsigned mask) { _autoresizing = mask; }

    // Moves the view under this one (out of its former superview first).
    void addSubview(const std::shared_ptr<QZView>& view);
    void removeFromSuperview();
    std::shared_ptr<QZView> superview() const { return _superview.lock(); }
    const std::vector<std::shared_ptr<QZView>>& subviews() const { return _subviews; }

    static cc::Rect mainScreenBounds();
    // Sets the bounds mainScreenBounds answers; a zero size goes back to the
    // GL view's frame.
    static void setMainScreenBounds(const cc::Rect& bounds);

private:
    cc::Rect _frame;
    unsigned _autoresizing = 0;
    std::weak_ptr<QZView> _superview;
    std::vector<std::shared_ptr<QZView>> _subviews;
};

class QZViewController {
public:
    QZViewController();
    virtual ~QZViewController() = default;
    const std::shared_ptr<QZView>& view() const { return _view; }

    // Whether the root view has been loaded (true from construction) and
    // whether the controller is on its way off screen.
    bool isViewLoaded() const { return _viewLoaded; }
    void setViewLoaded(bool loaded) { _viewLoaded = loaded; }
    bool isBeingDismissed() const { return _beingDismissed; }
    void setBeingDismissed(bool dismissed) { _beingDismissed = dismissed; }

    // A controller an ad can be presented from: present, its view loaded,
    // not being dismissed.
    static bool isUsable(const std::shared_ptr<QZViewController>& controller)
    {
        return controller && controller->_view && controller->_viewLoaded && !controller->_beingDismissed;
    }

private:
    std::shared_ptr<QZView> _view;
    bool _viewLoaded = true;
    bool _beingDismissed = false;
};

} // namespace qz

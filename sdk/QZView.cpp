/*
 * Keeps a tree of rectangles in which a parent owns its subviews and a child refers back weakly,
 * so the two don't keep each other alive. Screen bounds come from the set value, then the GL view,
 * then an empty rectangle.
 */
#include "sdk/QZView.h"

#include "director/Director.h"
#include "platform/GLView.h"

#include <algorithm>

namespace qz {

namespace {
cc::Rect s_screenBounds;
} // namespace

QZView::QZView(const cc::Rect& frame)
    : _frame(frame)
{
}

cc::Vec2 QZView::center() const
{
    return cc::Vec2(_frame.origin.x + _frame.size.width / 2, _frame.origin.y + _frame.size.height / 2);
}

void QZView::setCenter(const cc::Vec2& center)
{
    _frame.origin = cc::Vec2(center.x - _frame.size.width / 2, center.y - _frame.size.height / 2);
}

void QZView::addSubview(const std::shared_ptr<QZView>& view)
{
    if (!view || view.get() == this)
        return;
    // The argument may be a reference into the old parent's list, which the removal below erases;
    // this copy keeps the view alive.
    std::shared_ptr<QZView> keep = view;
    keep->removeFromSuperview();
    keep->_superview = weak_from_this();
    _subviews.push_back(keep);
}

void QZView::removeFromSuperview()
{
    std::shared_ptr<QZView> parent = _superview.lock();
    _superview.reset();
    if (!parent)
        return;
    auto& list = parent->_subviews;
    // May release the last reference to this view, so no member is touched afterwards.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const std::shared_ptr<QZView>& v) { return v.get() == this; }),
               list.end());
}

cc::Rect QZView::mainScreenBounds()
{
    if (s_screenBounds.size.width > 0 && s_screenBounds.size.height > 0)
        return s_screenBounds;
    if (cc::GLView* view = cc::Director::getInstance()->getOpenGLView()) {
        cc::Size size = view->getFrameSize();
        return cc::Rect(0, 0, size.width, size.height);
    }
    return cc::Rect();
}

void QZView::setMainScreenBounds(const cc::Rect& bounds)
{
    s_screenBounds = bounds;
}

// The bounds are read once; changing them later doesn't resize this root view.
QZViewController::QZViewController()
    : _view(std::make_shared<QZView>(QZView::mainScreenBounds()))
{
}

} // namespace qz

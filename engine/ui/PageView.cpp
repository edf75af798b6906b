#include "ui/PageView.h"

#include "base/ScriptSupport.h"
#include "base/Touch.h"

#include <cmath>

namespace cc::ui {

namespace {

// A glide to a page takes this long, whatever its length.
constexpr float kGlideSeconds = 0.2f;

} // namespace

PageView::PageView()
{
    setTouchEnabled(true);
}

PageView::~PageView() = default;

PageView* PageView::create()
{
    return createWith<PageView>([](PageView* view) { return view->init(); });
}

Ref* PageView::createInstance()
{
    return PageView::create();
}

bool PageView::init()
{
    if (!Layout::init())
        return false;
    setClippingEnabled(true);
    // A page that leaves the view by any path (its removeFromParent, the
    // view's removeAllChildren) leaves the pages too: the view would
    // otherwise keep moving, returning and cloning a page it no longer holds.
    setChildLeavingCallback([this](Node* child) { forgetPage(child); });
    return true;
}

void PageView::forgetPage(Node* child)
{
    auto* page = dynamic_cast<Layout*>(child);
    if (!page || !_pages.contains(page))
        return;
    // The boundary pages are not owned: a page freed here must not be moved
    // by a drag or glide before the next layout pass names new ones.
    if (page == _leftBoundaryChild)
        _leftBoundaryChild = nullptr;
    if (page == _rightBoundaryChild)
        _rightBoundaryChild = nullptr;
    _pages.eraseObject(page);
    _doLayoutDirty = true;
}

std::string PageView::getDescription() const
{
    return "PageView";
}

void PageView::onEnter()
{
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventExtended(this, kNodeOnEnter))
        return;
    Layout::onEnter();
    scheduleUpdate();
}

void PageView::setLayoutType(Type) {}

Layout::Type PageView::getLayoutType() const
{
    return Type::ABSOLUTE;
}

void PageView::onSizeChanged()
{
    Layout::onSizeChanged();
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

// ---- pages ----

void PageView::addWidgetToPage(Widget* widget, ssize_t pageIndex, bool forceCreate)
{
    if (!widget || pageIndex < 0)
        return;
    if (pageIndex < _pages.size()) {
        _pages.at(pageIndex)->addChild(widget);
        return;
    }
    if (!forceCreate)
        return;
    Layout* page = Layout::create();
    if (!page)
        return;
    page->setContentSize(_contentSize);
    page->addChild(widget);
    addPage(page);
}

void PageView::addPage(Layout* page)
{
    if (!page || _pages.contains(page))
        return;
    addChild(page);
    // A page the node tree refused (one with another parent, or an ancestor
    // of the view) is not listed: the row would move a node it does not hold.
    if (page->getParent() != this)
        return;
    _pages.pushBack(page);
    _doLayoutDirty = true;
}

void PageView::insertPage(Layout* page, int index)
{
    if (!page || index < 0 || _pages.contains(page))
        return;
    if (index >= _pages.size()) {
        addPage(page);
        return;
    }
    addChild(page);
    if (page->getParent() != this)
        return;
    _pages.insert(index, page);
    _doLayoutDirty = true;
}

void PageView::removePage(Layout* page)
{
    if (!page)
        return;
    // The view's word of the leaving child forgets the page.
    removeChild(page, true);
}

void PageView::removePageAtIndex(ssize_t index)
{
    if (index < 0 || index >= _pages.size())
        return;
    removePage(_pages.at(index));
}

void PageView::removeAllPages()
{
    _leftBoundaryChild = nullptr;
    _rightBoundaryChild = nullptr;
    // Emptied first, so the view's word of each leaving page finds nothing
    // to look through; the copy holds the pages until they are removed.
    const Vector<Layout*> pages = _pages;
    _pages.clear();
    for (Layout* page : pages)
        removeChild(page, true);
    _doLayoutDirty = true;
}

Layout* PageView::getPage(ssize_t index)
{
    if (index < 0 || index >= _pages.size())
        return nullptr;
    return _pages.at(index);
}

// ---- layout ----

void PageView::doLayout()
{
    if (!_doLayoutDirty)
        return;
    const ssize_t count = _pages.size();
    if (count == 0) {
        _curPageIdx = 0;
    } else {
        if (_curPageIdx >= count)
            _curPageIdx = count - 1;
        const float width = _contentSize.width;
        for (ssize_t i = 0; i < count; ++i)
            _pages.at(i)->setPosition(Vec2(float(i - _curPageIdx) * width, 0.0f));
    }
    for (Layout* page : _pages)
        page->setContentSize(_contentSize);
    _leftBoundaryChild = count > 0 ? _pages.front() : nullptr;
    _rightBoundaryChild = count > 0 ? _pages.back() : nullptr;
    _doLayoutDirty = false;
}

// ---- glide ----

void PageView::scrollToPage(ssize_t index)
{
    if (index < 0 || index >= _pages.size())
        return;
    _curPageIdx = index;
    const float x = _pages.at(index)->getPosition().x;
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(x) / kGlideSeconds;
    _autoScrollDirection = x < 0 ? 1 : 0;
    _isAutoScrolling = true;
}

void PageView::update(float dt)
{
    RefHold hold(this);
    if (!_isAutoScrolling)
        return;
    const float step = _autoScrollSpeed * dt;
    if (_autoScrollDirection == 1) {
        if (_autoScrollDistance - step > 0.0f) {
            _autoScrollDistance -= step;
            movePagesBy(step);
            return;
        }
    } else if (_autoScrollDistance + step < 0.0f) {
        _autoScrollDistance += step;
        movePagesBy(-step);
        return;
    }
    movePagesBy(_autoScrollDistance);
    _autoScrollDistance = 0.0f;
    _isAutoScrolling = false;
    pageTurnedEvent();
}

void PageView::pageTurnedEvent()
{
    RefHold hold(this);
    // Copies: a callback may replace itself.
    if (ccPageViewCallback callback = _eventCallback)
        callback(this, EventType::PAGE_TURNED);
    if (ccWidgetEventCallback callback = _ccEventCallback)
        callback(this, int(EventType::PAGE_TURNED));
}

bool PageView::movePagesBy(float offset)
{
    if (_pages.empty() || !_leftBoundaryChild || !_rightBoundaryChild)
        return false;
    float realOffset = offset;
    bool whole = true;
    if (_touchMoveDirection == 1) {
        const float edge = _leftBoundaryChild->getLeftBoundary();
        if (edge + offset >= _leftBoundary) {
            realOffset = _leftBoundary - edge;
            whole = false;
        }
    } else if (_touchMoveDirection == 0) {
        const float edge = _rightBoundaryChild->getRightBoundary();
        if (edge + offset <= _rightBoundary) {
            realOffset = _rightBoundary - edge;
            whole = false;
        }
    }
    for (Layout* page : _pages) {
        const Vec2& at = page->getPosition();
        page->setPosition(Vec2(at.x + realOffset, at.y));
    }
    return whole;
}

void PageView::setCustomScrollThreshold(float threshold)
{
    _customScrollThreshold = threshold;
    setUsingCustomScrollThreshold(true);
}

// ---- touches ----

void PageView::processMove(Touch* touch)
{
    // In the view's own space, where the pages are placed: a scaled view
    // moves its row by the finger's distance over its scale (the plain step
    // takes the world distance, so the row ran ahead of or behind the finger).
    const float offset =
        convertToNodeSpace(touch->getLocation()).x - convertToNodeSpace(touch->getPreviousLocation()).x;
    if (offset < 0.0f)
        _touchMoveDirection = 0;
    else if (offset > 0.0f)
        _touchMoveDirection = 1;
    movePagesBy(offset);
}

void PageView::processRelease()
{
    const ssize_t count = _pages.size();
    if (count == 0 || _curPageIdx < 0 || _curPageIdx >= count)
        return;
    const float x = _pages.at(_curPageIdx)->getPosition().x;
    if (!_usingCustomScrollThreshold)
        _customScrollThreshold = _contentSize.width / 2.0f;
    const float threshold = _customScrollThreshold;
    if (x <= -threshold) {
        if (_curPageIdx >= count - 1)
            movePagesBy(-x);
        else
            scrollToPage(_curPageIdx + 1);
    } else if (x >= threshold) {
        if (_curPageIdx <= 0)
            movePagesBy(-x);
        else
            scrollToPage(_curPageIdx - 1);
    } else {
        scrollToPage(_curPageIdx);
    }
}

void PageView::onTouchMoved(Touch* touch, Event* unusedEvent)
{
    RefHold hold(this);
    Widget::onTouchMoved(touch, unusedEvent);
    if (!_isInterceptTouch)
        processMove(touch);
}

void PageView::onTouchEnded(Touch* touch, Event* unusedEvent)
{
    RefHold hold(this);
    Widget::onTouchEnded(touch, unusedEvent);
    if (!_isInterceptTouch)
        processRelease();
    _isInterceptTouch = false;
}

void PageView::onTouchCancelled(Touch* touch, Event* unusedEvent)
{
    RefHold hold(this);
    Widget::onTouchCancelled(touch, unusedEvent);
    if (!_isInterceptTouch)
        processRelease();
    _isInterceptTouch = false;
}

void PageView::handleDescendantTouch(TouchEventType event, Widget* sender, Touch* touch)
{
    RefHold hold(this);
    switch (event) {
    case TouchEventType::BEGAN:
        _touchBeganPosition = touch->getLocation();
        _isInterceptTouch = true;
        break;
    case TouchEventType::MOVED:
        _touchMovePosition = touch->getLocation();
        if (std::fabs(sender->getTouchBeganPosition().x - _touchMovePosition.x) > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            processMove(touch);
        }
        break;
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = touch->getLocation();
        processRelease();
        if (sender->isSwallowTouches())
            _isInterceptTouch = false;
        break;
    }
}

// ---- clone ----

Widget* PageView::createCloneInstance()
{
    return PageView::create();
}

void PageView::copyClassProperties(Widget* model)
{
    auto* view = dynamic_cast<PageView*>(model);
    if (!view)
        return;
    Layout::copyClassProperties(model);
    _eventCallback = view->_eventCallback;
    _ccEventCallback = view->_ccEventCallback;
    _usingCustomScrollThreshold = view->_usingCustomScrollThreshold;
    _customScrollThreshold = view->_customScrollThreshold;
}

void PageView::cloneChildWidgets(Widget* model)
{
    auto* view = dynamic_cast<PageView*>(model);
    if (!view)
        return;
    // A copy: cloning must not see pages added meanwhile.
    const Vector<Layout*> pages = view->_pages;
    for (Layout* page : pages) {
        if (auto* copy = dynamic_cast<Layout*>(page->clone()))
            addPage(copy);
    }
}

} // namespace cc::ui

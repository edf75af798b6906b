#pragma once
// A layout showing one of a row of equally sized pages at a time. Pages are
// layouts placed side by side, each the size of the view; a horizontal drag
// moves the whole row (never the first page right of the view's left edge,
// nor the last left of its right edge), and on release the view glides in
// 0.2 s to the next page, the previous one or back to the current one, then
// reports that a page turn happened. No inner container, no vertical
// movement, no inertia, no bounce.

#include "base/Vector.h"
#include "ui/Layout.h"

#include <cstdint>
#include <functional>

namespace cc::ui {

class PageView : public Layout {
public:
    enum class EventType : int32_t {
        PAGE_TURNED = 0,
    };
    typedef std::function<void(Ref*, EventType)> ccPageViewCallback;

    PageView();
    ~PageView() override;

    static PageView* create();
    // The object factory's creator ("PageView").
    static Ref* createInstance();

    // ---- Node operations ----
    std::string getDescription() const override;
    void onEnter() override;
    // Runs a glide; reports the turn in the frame it ends.
    void update(float dt) override;
    bool init() override;

    // ---- Widget operations ----
    void onTouchMoved(Touch* touch, Event* unusedEvent) override;
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    void onTouchCancelled(Touch* touch, Event* unusedEvent) override;
    void handleDescendantTouch(TouchEventType event, Widget* sender, Touch* touch) override;

    // ---- Layout operations: a page view is always absolute ----
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    // Places and sizes the pages when the layout is dirty.
    void doLayout() override;

    // ---- pages ----
    // Adds the widget to the page at `pageIndex`; without that page and with
    // forceCreate, appends a new page of the view's size holding it.
    void addWidgetToPage(Widget* widget, ssize_t pageIndex, bool forceCreate);
    // Null, present and parented pages are ignored.
    void addPage(Layout* page);
    // A negative index is ignored; one at or past the end appends.
    void insertPage(Layout* page, int index);
    void removePage(Layout* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    Vector<Layout*>& getPages() { return _pages; }
    // Null when the index names no page.
    Layout* getPage(ssize_t index);

    // Makes `index` current and glides to it; an index naming no page is
    // ignored.
    void scrollToPage(ssize_t index);
    ssize_t getCurPageIndex() const { return _curPageIdx; }

    // The distance a released page must have moved to turn; half the view
    // width unless a custom one is in use.
    void setCustomScrollThreshold(float threshold);
    float getCustomScrollThreshold() const { return _customScrollThreshold; }
    void setUsingCustomScrollThreshold(bool flag) { _usingCustomScrollThreshold = flag; }
    bool isUsingCustomScrollThreshold() const { return _usingCustomScrollThreshold; }

    // Replaces the page-turned callback.
    void addEventListener(const ccPageViewCallback& callback) { _eventCallback = callback; }

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;

    // Moves every page by `offset` along x, stopping the row at its ends;
    // true when the whole offset was applied.
    virtual bool movePagesBy(float offset);
    // A drag step of the touch.
    virtual void processMove(Touch* touch);
    // Decides where the released row goes.
    virtual void processRelease();

    // Reports a page turn to the callbacks.
    void pageTurnedEvent();
    // Drops a child that leaves the view from the pages.
    void forgetPage(Node* child);

    bool _isAutoScrolling = false;
    float _autoScrollDistance = 0.0f;
    float _autoScrollSpeed = 0.0f;
    int32_t _autoScrollDirection = 0; // 0 left, 1 right
    ssize_t _curPageIdx = 0;
    Vector<Layout*> _pages;
    int32_t _touchMoveDirection = 0; // 0 left, 1 right
    // The first and last pages of the last layout pass; not owned, cleared
    // when they are removed.
    Layout* _leftBoundaryChild = nullptr;
    Layout* _rightBoundaryChild = nullptr;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _customScrollThreshold = 0.0f;
    bool _usingCustomScrollThreshold = false;
    float _childFocusCancelOffset = 5.0f;
    ccPageViewCallback _eventCallback;
};

} // namespace cc::ui

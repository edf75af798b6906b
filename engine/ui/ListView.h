#pragma once
// A scroll view whose inner container lays its items out in one line,
// vertically or horizontally, with a fixed gap between them. The list keeps
// its own ordered items, can clone a model widget to make new ones, sizes the
// inner container to the items and reports which item a touch pressed.
// Changes made during a frame are applied together at the next layout pass.

#include "base/Vector.h"
#include "ui/ScrollView.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cc::ui {

class ListView : public ScrollView {
public:
    // How items are placed across the list; the first three for vertical
    // lists, the last three for horizontal ones.
    enum class Gravity : int32_t {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };

    enum class EventType : int32_t {
        ITEM_PRESS_BEGAN = 0, // a touch began on an item
        ITEM_PRESS_ENDED = 1, // that touch ended with the widget still highlighted
    };

    typedef std::function<void(Ref*, EventType)> ccListViewCallback;

    ListView();
    ~ListView() override;

    static ListView* create();
    // The object factory's creator ("ListView").
    static Ref* createInstance();

    // ---- Node operations: widgets added become items ----
    std::string getDescription() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    bool init() override;

    // ---- Widget and Layout operations ----
    // Records the pressed item and reports presses of still-highlighted
    // widgets.
    void handleDescendantTouch(TouchEventType event, Widget* sender, Touch* touch) override;
    // Refreshes the items when asked to.
    void doLayout() override;

    // ---- scroll view ----
    // Vertical and horizontal also set the line's layout type; none and both
    // are ignored.
    void setDirection(Direction dir) override;

    // ---- items ----
    // The widget cloned by the default-item operations; null is ignored.
    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(ssize_t index);
    // Null and parented widgets are ignored.
    void pushBackCustomItem(Widget* item);
    // A negative index is ignored; one past the end appends.
    void insertCustomItem(Widget* item, ssize_t index);
    void removeItem(ssize_t index);
    void removeLastItem();
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    // -1 for null or a widget that is not an item.
    ssize_t getIndex(Widget* item) const;

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }

    void requestRefreshView() { _refreshViewDirty = true; }
    bool isRefreshViewRequested() const { return _refreshViewDirty; }
    // Orders the items, gives each its gap and gravity and sizes the inner
    // container, at once.
    void refreshView();

    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }

    // Replaces the selection callback; scroll events keep the scroll view's.
    using ScrollView::addEventListener;
    void addEventListener(const ccListViewCallback& callback) { _listViewEventCallback = callback; }

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;

    // Gives the item a linear layout parameter with the list's gap and
    // gravity.
    void remedyLayoutParameter(Widget* item);
    void updateInnerContainerSize();
    void selectedItemEvent(TouchEventType event);

    Widget* _model = nullptr;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0.0f;
    ssize_t _curSelectedIndex = 0;
    bool _refreshViewDirty = true;
    ccListViewCallback _listViewEventCallback;

private:
    // Appends a widget the inner container took (it had no parent before).
    void listIfAdded(Node* child, bool hadParent);
};

} // namespace cc::ui

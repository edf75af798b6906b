#pragma once
// A full-screen layer of menu items that tracks one touch at a time,
// highlights the item under the finger and activates it when the finger is
// lifted over it; it also lays its items out in a column, a row or a grid.
// The menu's origin sits at the centre of the window.

#include "2d/Layer.h"
#include "base/Value.h"
#include "base/Vector.h"

namespace cc {

class MenuItem;

class Menu : public Layer {
public:
    enum class MenuState {
        IDLE = 0,
        // A touch is being tracked.
        TRACKING = 1,
    };

    static Menu* create();
    // The items in order, ended by a null.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& items);
    static Menu* createWithItem(MenuItem* item);

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // Both forget the selected item when it goes.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onExit() override;

    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // rows[k] items in row k, spread across the window's width. Children
    // past the rows given are left where they are.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // columns[k] items in column k.
    void alignItemsInRowsWithArray(const ValueVector& columns);

    MenuState getState() const { return _state; }
    // The item under the tracked touch (not retained), or null.
    MenuItem* getSelectedItem() const { return _selectedItem; }

    std::string getDescription() const override;

    Menu() = default;

protected:
    // The topmost visible, enabled item whose rectangle holds the touch.
    MenuItem* getItemForTouch(Touch* touch);

    bool _enabled = false;
    MenuState _state = MenuState::IDLE;
    MenuItem* _selectedItem = nullptr;
};

} // namespace cc

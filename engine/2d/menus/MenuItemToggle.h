#pragma once
// A menu item that holds a list of sub-items, shows one of them and steps to
// the next on every activation.

#include "2d/menus/MenuItem.h"
#include "base/Vector.h"

#include <cstdint>

namespace cc {

class MenuItemToggle : public MenuItem {
public:
    // Tag of the shown sub-item among the toggle's children.
    static constexpr int CURRENT_ITEM_TAG = static_cast<int>(0xc0c05001u);
    // The index before any sub-item was shown.
    static constexpr unsigned int NO_INDEX = 0xFFFFFFFFu;

    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    // Shows the first of the items.
    static MenuItemToggle* createWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items);

    bool initWithItem(MenuItem* item);

    // The shown item does not change; the toggle itself is never taken.
    void addSubItem(MenuItem* item);
    void setSubItems(const Vector<MenuItem*>& items);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }

    // Shows the sub-item at `index`; an index past the sub-items, or a
    // sub-item of another parent or holding this toggle, is refused with a
    // log line.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // Null when the index names no sub-item.
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    MenuItemToggle() = default;
    ~MenuItemToggle() override;

protected:
    unsigned int _selectedIndex = NO_INDEX;
    Vector<MenuItem*> _subItems;
};

} // namespace cc

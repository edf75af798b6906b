/*
 * Keeps a retained list of sub-items of which the one on show is also a child, found by its tag.
 * Activation steps the index, swaps the child and then runs the callback, while selection is
 * passed on to the shown sub-item and the enabled state to the whole list. The list and the child
 * can differ after the list is replaced, so code here checks the parent or the tag instead of
 * relying on the index alone.
 */
#include "2d/menus/MenuItemToggle.h"

#include "base/Log.h"

namespace cc {

MenuItemToggle* MenuItemToggle::create()
{
    return create(nullptr);
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item)
{
    return createWith<MenuItemToggle>([&](MenuItemToggle* toggle) { return toggle->initWithItem(item); });
}

MenuItemToggle* MenuItemToggle::createWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items)
{
    MenuItemToggle* toggle = create();
    if (!toggle)
        return nullptr;
    toggle->setCallback(callback);
    toggle->setSubItems(items);
    // The toggle was created without items, so its index is still NO_INDEX and 0 is not mistaken
    // for the item already shown.
    toggle->setSelectedIndex(0);
    return toggle;
}

// Sub-items not on show are no children of the toggle and were taken out without clean-up, so
// their actions and schedules are stopped here.
MenuItemToggle::~MenuItemToggle()
{
    for (MenuItem* item : _subItems)
        item->cleanup();
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    initWithCallback(ccMenuCallback());
    if (item)
        _subItems.pushBack(item);
    // Must come before setSelectedIndex(0), which does nothing when the index is already 0.
    _selectedIndex = NO_INDEX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// An item added to an empty toggle is not shown until an index is set or the toggle is activated.
void MenuItemToggle::addSubItem(MenuItem* item)
{
    // The toggle holding itself would never be freed.
    if (item == this) {
        log("MenuItemToggle: a toggle cannot be its own sub-item");
        return;
    }
    if (item)
        _subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items)
{
    if (!items.contains(this)) {
        _subItems = items;
        return;
    }
    log("MenuItemToggle: a toggle cannot be its own sub-item");
    Vector<MenuItem*> others;
    for (MenuItem* item : items)
        if (item != this)
            others.pushBack(item);
    _subItems = others;
}

// The checks come before the shown child is removed, so a refused index leaves both child and
// index as they were. On an empty list the call returns without a log line.
void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == _selectedIndex || _subItems.empty())
        return;
    if (index >= static_cast<size_t>(_subItems.size())) {
        log("MenuItemToggle: index %u is past the %zu sub-items", index, size_t(_subItems.size()));
        return;
    }
    MenuItem* item = _subItems.at(ssize_t(index));
    if (item->getParent() && item->getParent() != this) {
        log("MenuItemToggle: sub-item %u belongs to another node", index);
        return;
    }
    // The walk starts at the toggle itself and goes up to the root, because adding an ancestor as
    // a child would close a loop in the node tree.
    for (Node* n = this; n; n = n->getParent()) {
        if (n == item) {
            log("MenuItemToggle: sub-item %u holds this toggle", index);
            return;
        }
    }
    // Taken out without clean-up: a sub-item keeps its actions and schedules
    // while another one is shown.
    if (Node* current = getChildByTag(CURRENT_ITEM_TAG))
        removeChild(current, false);
    _selectedIndex = index;
    addChild(item, 0, CURRENT_ITEM_TAG);
    const Size& s = item->getContentSize();
    setContentSize(s);
    // Places the sub-item's anchor point in the middle of the toggle: a 40 by 20 item goes to (20,
    // 10).
    item->setPosition(s.width / 2, s.height / 2);
}

MenuItem* MenuItemToggle::getSelectedItem() const
{
    // NO_INDEX lies past the end of the list, so it gives null without a test of its own.
    return _selectedIndex < static_cast<size_t>(_subItems.size()) ? _subItems.at(ssize_t(_selectedIndex)) : nullptr;
}

void MenuItemToggle::activate()
{
    // Steps before the callback runs, so the callback reads the new index. With three items, 2
    // goes to (2 + 1) % 3 = 0; from NO_INDEX the unsigned sum wraps to 0 and the first item is
    // shown. If the next item is refused, the index stays and the callback still runs.
    if (_enabled && !_subItems.empty())
        setSelectedIndex((_selectedIndex + 1) % static_cast<unsigned int>(_subItems.size()));
    MenuItem::activate();
}

// Only a sub-item shown as this toggle's child follows: after setSubItems
// the index may name one that is not, even a toggle holding this one, which
// would pass the call back here without end.
void MenuItemToggle::selected()
{
    MenuItem::selected();
    MenuItem* item = getSelectedItem();
    if (item && item->getParent() == this)
        item->selected();
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    MenuItem* item = getSelectedItem();
    if (item && item->getParent() == this)
        item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    if (_enabled == enabled)
        return;
    _enabled = enabled;
    // Hidden sub-items are told too, so that one shown later already has the toggle's state.
    for (MenuItem* item : _subItems)
        item->setEnabled(enabled);
}

} // namespace cc

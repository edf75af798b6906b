// The menu and menu-item classes of the core module: one row per Lua
// method, and the hand-written functions (creators taking several forms or
// any number of items, the tap handler, the grid alignments) as rows of the
// same classes.

#include "lua/bindings/cc/LuaCoreMenuRows.h"

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "lua/LuaBinderRecords.h"
#include "lua/ScriptHandlerMgr.h"

#include "2d/menus/Menu.h"
#include "2d/menus/MenuItem.h"
#include "2d/menus/MenuItemSprite.h"
#include "2d/menus/MenuItemToggle.h"
#include "2d/SpriteFrame.h"

#include <string>
#include <vector>

namespace cc {
namespace lua {

namespace {

using HT = ScriptHandlerMgr::HandlerType;

// ---- cc.MenuItem ----

// Replaces the item's tap handler (the old function is released); a value
// that is not a function leaves it without one.
void menuItemRegisterTap(MenuItem* self, AnyFunction f)
{
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, f.handler, HT::MENU_ITEM_TAP);
}
void menuItemUnregisterTap(MenuItem* self) { ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, HT::MENU_ITEM_TAP); }

const MethodRow kMenuItemRows[] = {
    row<SINGLE>("setEnabled", M<&MenuItem::setEnabled>{}),
    row<SINGLE>("activate", M<&MenuItem::activate>{}),
    row<SINGLE>("isEnabled", M<&MenuItem::isEnabled>{}),
    row<SINGLE>("selected", M<&MenuItem::selected>{}),
    row<SINGLE>("isSelected", M<&MenuItem::isSelected>{}),
    row<SINGLE>("unselected", M<&MenuItem::unselected>{}),
    row<SINGLE>("rect", M<&MenuItem::rect>{}),
};
const MethodRow kMenuItemHandRows[] = {
    row<SINGLE, 1>("registerScriptTapHandler", F<menuItemRegisterTap>{}).withCount(text::COUNT_A).withSelf(text::INVALID_SELF),
    row<SINGLE, 0>("unregisterScriptTapHandler", F<menuItemUnregisterTap>{}).withCount(text::COUNT_A).withSelf(text::INVALID_SELF),
};

// ---- cc.MenuItemLabel ----

// nil takes the label away.
void menuItemLabelSetLabel(MenuItemLabel* self, Opt<Node*> label) { self->setLabel(label); }
// A nil label gives an item without one.
MenuItemLabel* menuItemLabelCreate(Opt<Node*> label) { return MenuItemLabel::create(label); }

const MethodRow kMenuItemLabelRows[] = {
    row<SINGLE>("getDisabledColor", M<&MenuItemLabel::getDisabledColor>{}),
    row<SINGLE>("setString", M<&MenuItemLabel::setString>{}),
    row<SINGLE>("setLabel", F<menuItemLabelSetLabel>{}),
    row<SINGLE>("setDisabledColor", M<&MenuItemLabel::setDisabledColor>{}),
    row<SINGLE>("getLabel", M<&MenuItemLabel::getLabel>{}),
};
const MethodRow kMenuItemLabelHandRows[] = {
    row<SINGLE, 1>("create", S<menuItemLabelCreate>{}).withCount(text::COUNT_A),
};

// ---- cc.MenuItemFont ----

MenuItemFont* menuItemFontCreate(AnyText text) { return MenuItemFont::create(std::string(text.text.data, text.text.size)); }

const MethodRow kMenuItemFontRows[] = {
    row<SINGLE>("getFontSizeObj", M<&MenuItemFont::getFontSizeObj>{}),
    row<SINGLE>("getFontNameObj", M<&MenuItemFont::getFontNameObj>{}),
    row<SINGLE>("setFontSizeObj", M<&MenuItemFont::setFontSizeObj>{}),
    row<SINGLE>("setFontNameObj", M<&MenuItemFont::setFontNameObj>{}),
    row<SINGLE>("setFontName", S<&MenuItemFont::setFontName>{}),
    row<SINGLE>("getFontSize", S<&MenuItemFont::getFontSize>{}),
    row<SINGLE>("getFontName", S<&MenuItemFont::getFontName>{}),
    row<SINGLE>("setFontSize", S<&MenuItemFont::setFontSize>{}),
};
const MethodRow kMenuItemFontHandRows[] = {
    row<SINGLE, 1>("create", S<menuItemFontCreate>{}).withCount(text::COUNT_A),
};

// ---- cc.MenuItemSprite ----

// The normal image sizes the item and must be a node; the selected and
// disabled images may be taken away with nil.
void menuItemSpriteSetSelected(MenuItemSprite* self, Opt<Node*> image) { self->setSelectedImage(image); }
void menuItemSpriteSetDisabled(MenuItemSprite* self, Opt<Node*> image) { self->setDisabledImage(image); }

MenuItemSprite* menuItemSpriteCreate2(Opt<Node*> normal, Opt<Node*> selected) { return MenuItemSprite::create(normal, selected); }
MenuItemSprite* menuItemSpriteCreate3(Opt<Node*> normal, Opt<Node*> selected, Opt<Node*> disabled)
{
    return MenuItemSprite::create(normal, selected, disabled);
}

const MethodRow kMenuItemSpriteRows[] = {
    row<SINGLE>("setEnabled", M<&MenuItemSprite::setEnabled>{}),
    row<SINGLE>("selected", M<&MenuItemSprite::selected>{}),
    row<SINGLE>("setNormalImage", M<&MenuItemSprite::setNormalImage>{}),
    row<SINGLE>("setDisabledImage", F<menuItemSpriteSetDisabled>{}),
    row<SINGLE>("setSelectedImage", F<menuItemSpriteSetSelected>{}),
    row<SINGLE>("getDisabledImage", M<&MenuItemSprite::getDisabledImage>{}),
    row<SINGLE>("getSelectedImage", M<&MenuItemSprite::getSelectedImage>{}),
    row<SINGLE>("getNormalImage", M<&MenuItemSprite::getNormalImage>{}),
    row<SINGLE>("unselected", M<&MenuItemSprite::unselected>{}),
};
const MethodRow kMenuItemSpriteHandRows[] = {
    row<SINGLE, 3>("create", S<menuItemSpriteCreate2>{}, S<menuItemSpriteCreate3>{}).withCount(text::COUNT_A),
};

// ---- cc.MenuItemImage ----

// The frames must be sprite frames (nil is refused by the reader).
MenuItemImage* menuItemImageCreate0() { return MenuItemImage::create(); }
MenuItemImage* menuItemImageCreate2(AnyText normal, AnyText selected)
{
    return MenuItemImage::create(std::string(normal.text.data, normal.text.size), std::string(selected.text.data, selected.text.size));
}
MenuItemImage* menuItemImageCreate3(AnyText normal, AnyText selected, AnyText disabled)
{
    return MenuItemImage::create(std::string(normal.text.data, normal.text.size), std::string(selected.text.data, selected.text.size),
                                 std::string(disabled.text.data, disabled.text.size));
}

const MethodRow kMenuItemImageRows[] = {
    row<SINGLE>("setDisabledSpriteFrame", M<&MenuItemImage::setDisabledSpriteFrame>{}),
    row<SINGLE>("setSelectedSpriteFrame", M<&MenuItemImage::setSelectedSpriteFrame>{}),
    row<SINGLE>("setNormalSpriteFrame", M<&MenuItemImage::setNormalSpriteFrame>{}),
};
const MethodRow kMenuItemImageHandRows[] = {
    row<SINGLE, 0>("create", S<menuItemImageCreate0>{}, S<menuItemImageCreate2>{}, S<menuItemImageCreate3>{}).withCount(text::COUNT_A),
};

// ---- cc.MenuItemToggle ----

// An index past the sub-items is refused with the row's argument text.
Checked<> menuItemToggleSetSelectedIndex(MenuItemToggle* self, unsigned int index)
{
    if (size_t(index) >= size_t(self->getSubItems().size()))
        return refuse(2, "an index below the number of sub-items");
    self->setSelectedIndex(index);
    return {};
}

// The items that are arguments (nil, destroyed items and values that hold no object
// skipped), the first of them shown. Any engine object is usually added; one that is no
// menu item would be used as one, so it is refused.
using ToggleItems = Rest<Opt<MenuItem*>, 1>;
MenuItemToggle* menuItemToggleCreate(ToggleItems items)
{
    MenuItemToggle* toggle = MenuItemToggle::create();
    if (!toggle)
        return nullptr;
    for (MenuItem* item : items.values)
        if (item)
            toggle->addSubItem(item);
    toggle->setSelectedIndex(0);
    return toggle;
}

const MethodRow kMenuItemToggleRows[] = {
    row<SINGLE>("setSubItems", M<&MenuItemToggle::setSubItems>{}),
    row<SINGLE>("getSelectedIndex", M<&MenuItemToggle::getSelectedIndex>{}),
    row<SINGLE>("addSubItem", M<&MenuItemToggle::addSubItem>{}),
    row<SINGLE>("getSelectedItem", M<&MenuItemToggle::getSelectedItem>{}),
    row<SINGLE>("setSelectedIndex", F<menuItemToggleSetSelectedIndex>{}),
};
const MethodRow kMenuItemToggleHandRows[] = {
    row<SINGLE, 1>("create", S<menuItemToggleCreate>{}).withCount(text::COUNT_A),
};

// ---- cc.Menu ----

// No argument: an empty menu; else the items that are arguments, in order (nil,
// destroyed items and values that hold no object skipped). Any engine object is usually
// taken; one that is no menu item would be used as one, so it is refused.
using MenuItems = Rest<Opt<MenuItem*>, 0>;
Menu* menuCreate(MenuItems items)
{
    Vector<MenuItem*> list;
    for (MenuItem* item : items.values)
        if (item)
            list.pushBack(item);
    return Menu::createWithArray(list);
}

// The counts of a grid alignment: numbers, strings, booleans and tables as
// values; other arguments are skipped.
using GridCounts = Rest<Value, 1>;
ValueVector gridCounts(const GridCounts& counts)
{
    ValueVector values;
    for (const Value& v : counts.values)
        if (!v.isNull())
            values.push_back(v);
    return values;
}
void menuAlignItemsInRows(Menu* self, GridCounts counts) { self->alignItemsInRowsWithArray(gridCounts(counts)); }
void menuAlignItemsInColumns(Menu* self, GridCounts counts) { self->alignItemsInColumnsWithArray(gridCounts(counts)); }

const MethodRow kMenuRows[] = {
    row<SINGLE>("setEnabled", M<&Menu::setEnabled>{}),
    row<SINGLE>("alignItemsVertically", M<&Menu::alignItemsVertically>{}),
    row<SINGLE>("isEnabled", M<&Menu::isEnabled>{}),
    row<SINGLE>("alignItemsHorizontally", M<&Menu::alignItemsHorizontally>{}),
    row<SINGLE>("alignItemsHorizontallyWithPadding", M<&Menu::alignItemsHorizontallyWithPadding>{}),
    row<SINGLE>("alignItemsVerticallyWithPadding", M<&Menu::alignItemsVerticallyWithPadding>{}),
};
const MethodRow kMenuHandRows[] = {
    // Only a call without even the class table has a wrong count.
    row<SINGLE, 0>("create", S<menuCreate>{}).withCount(customText("create wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE, 1>("alignItemsInRows", F<menuAlignItemsInRows>{})
        .withCount(customText("'alignItemsInRows' has wrong number of arguments in tolua_cc_Menu_alignItemsInRows: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
    row<SINGLE, 1>("alignItemsInColumns", F<menuAlignItemsInColumns>{})
        .withCount(customText("'alignItemsInColumns' has wrong number of arguments in tolua_cc_Menu_alignItemsInColumns: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
};

} // namespace

void declareMenuClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<MenuItem>("cc.Node", kMenuItemRows).withHandRows(kMenuItemHandRows));
    out.push_back(declareClass<MenuItemLabel>("cc.MenuItem", kMenuItemLabelRows).withHandRows(kMenuItemLabelHandRows));
    out.push_back(declareClass<MenuItemAtlasFont>("cc.MenuItemLabel"));
    out.push_back(declareClass<MenuItemFont>("cc.MenuItemLabel", kMenuItemFontRows).withHandRows(kMenuItemFontHandRows));
    out.push_back(declareClass<MenuItemSprite>("cc.MenuItem", kMenuItemSpriteRows).withHandRows(kMenuItemSpriteHandRows));
    out.push_back(declareClass<MenuItemImage>("cc.MenuItemSprite", kMenuItemImageRows).withHandRows(kMenuItemImageHandRows));
    out.push_back(declareClass<MenuItemToggle>("cc.MenuItem", kMenuItemToggleRows).withHandRows(kMenuItemToggleHandRows));
    out.push_back(declareClass<Menu>("cc.Layer", kMenuRows).withHandRows(kMenuHandRows));
}

} // namespace lua
} // namespace cc

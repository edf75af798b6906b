// The hand-written functions of the extension classes: Lua functions as
// control-event handlers, the scroll and table views' Lua delegate and data
// source and the table view's factory.
//
// The Lua delegate and data source hold nothing of their own: every answer
// comes from the handlers recorded against the view that asks. So each is
// one object for the whole process, which every view given one from Lua
// points to; no view's user object or lifetime can free it under another
// view, and nothing is read back from the view's user object.

#include "lua/bindings/extension/LuaExtensionRows.h"

#include "lua/LuaEngine.h"
#include "lua/ScriptHandlerMgr.h"
#include "lua/tolua_fix.h"

#include "base/ScriptSupport.h"
#include "ui/extension/Control.h"
#include "ui/extension/ScrollView.h"
#include "ui/extension/TableView.h"
#include "ui/extension/TableViewCell.h"

#include <cstdint>

namespace cc {

using namespace lua;
using extension::Control;
using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;
using HT = ScriptHandlerMgr::HandlerType;

namespace {

// The handler kind `base` + n (n from the script, any 32-bit value).
HT kindAt(int base, int32_t n) { return HT(int32_t(uint32_t(base) + uint32_t(n))); }

LuaStack* luaStack()
{
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// Calls the object's handler of `kind` with the objects pushed by `push`
// (which returns how many it pushed).
template <class Push>
void callHandler(void* object, HT kind, Push&& push)
{
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(object, kind);
    LuaStack* stack = handler ? luaStack() : nullptr;
    if (!stack)
        return;
    int args = push(stack);
    stack->executeFunctionByHandler(handler, args);
}

// ---- the plain scroll view's delegate: kinds 21 and 22, called with "" ----

class LuaScrollViewDelegate : public Ref, public extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView* view) override { notify(view, HT::SCROLL_VIEW_SCROLLED); }
    void scrollViewDidZoom(ScrollView* view) override { notify(view, HT::SCROLL_VIEW_ZOOMED); }

private:
    static void notify(ScrollView* view, HT kind)
    {
        if (!view)
            return;
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(view, kind);
        ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
        if (!handler || !engine)
            return;
        CommonScriptData data(handler, "");
        ScriptEvent event(kCommonEvent, &data);
        engine->sendEvent(&event);
    }
};

// ---- the table view's delegate: kinds 21 to 26 ----

class LuaTableViewDelegate : public Ref, public extension::TableViewDelegate {
public:
    void scrollViewDidScroll(ScrollView* view) override { notifyView(view, HT::SCROLL_VIEW_SCROLLED); }
    void scrollViewDidZoom(ScrollView* view) override { notifyView(view, HT::SCROLL_VIEW_ZOOMED); }
    void tableCellTapped(TableView* table, TableViewCell* cell) override { notifyCell(table, cell, HT::TABLE_CELL_TOUCH); }
    void tableCellPressed(TableView* table, TableViewCell* cell) override
    {
        notifyCell(table, cell, HT::TABLE_CELL_HIGHLIGHTED);
    }
    void tableCellUnpressed(TableView* table, TableViewCell* cell) override
    {
        notifyCell(table, cell, HT::TABLE_CELL_UNHIGHLIGHTED);
    }
    void tableCellRecycled(TableView* table, TableViewCell* cell) override
    {
        notifyCell(table, cell, HT::TABLE_CELL_RECYCLE);
    }

private:
    static void notifyView(ScrollView* view, HT kind)
    {
        if (!view)
            return;
        callHandler(view, kind, [view](LuaStack* stack) {
            stack->pushObject(view, "cc.TableView");
            return 1;
        });
    }
    static void notifyCell(TableView* table, TableViewCell* cell, HT kind)
    {
        if (!table || !cell)
            return;
        callHandler(table, kind, [table, cell](LuaStack* stack) {
            stack->pushObject(table, "cc.TableView");
            stack->pushObject(cell, "cc.TableViewCell");
            return 2;
        });
    }
};

// ---- the table view's data source: kinds 27 to 29 ----

// A result read as a number: 0 when it is not one.
lua_Number numberAt(lua_State* L, int index) { return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0; }

class LuaTableViewDataSource : public Ref, public extension::TableViewDataSource {
public:
    // The handler returns the height first, then the width.
    Size tableCellSizeForIndex(TableView* table, int64_t idx) override
    {
        Size size;
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!table || !engine || !ScriptHandlerMgr::getInstance()->getObjectHandler(table, HT::TABLE_CELL_SIZE))
            return Size::ZERO;
        int64_t index = idx;
        BasicScriptData data(table, &index);
        engine->handleEventWithResults(HT::TABLE_CELL_SIZE, &data, 2, [&size](lua_State* L, int) {
            size.width = float(numberAt(L, -1));
            lua_pop(L, 1);
            size.height = float(numberAt(L, -1));
            lua_pop(L, 1);
        });
        return size;
    }

    // Anything but a live cell (nil, a sprite, a number) is no cell.
    TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) override
    {
        TableViewCell* cell = nullptr;
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!table || !engine || !ScriptHandlerMgr::getInstance()->getObjectHandler(table, HT::TABLE_CELL_FOR_INDEX))
            return nullptr;
        int64_t index = idx;
        BasicScriptData data(table, &index);
        engine->handleEventWithResults(HT::TABLE_CELL_FOR_INDEX, &data, 1, [&cell](lua_State* L, int) {
            cell = static_cast<TableViewCell*>(liveObjectOf(L, -1, LuaTypeOf<TableViewCell>::name));
            lua_pop(L, 1);
        });
        return cell;
    }

    int64_t numberOfCellsInTableView(TableView* table) override
    {
        int64_t count = 0;
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!table || !engine || !ScriptHandlerMgr::getInstance()->getObjectHandler(table, HT::TABLE_CELL_COUNT))
            return 0;
        // The count kind carries no index; the payload only has to be set.
        int64_t unused = 0;
        BasicScriptData data(table, &unused);
        engine->handleEventWithResults(HT::TABLE_CELL_COUNT, &data, 1, [&count](lua_State* L, int) {
            count = luaNumberToInt64(numberAt(L, -1));
            lua_pop(L, 1);
        });
        return count;
    }
};

// The delegates and the data source hold no state, so one of each serves
// every view. Usually each view gets its own, kept alive as the view's user
// object (a dictionary for a table view); a script that replaced the user
// object would then leave the view calling a freed delegate.
LuaScrollViewDelegate& scrollViewDelegate()
{
    static LuaScrollViewDelegate s;
    return s;
}
LuaTableViewDelegate& tableViewDelegate()
{
    static LuaTableViewDelegate s;
    return s;
}
LuaTableViewDataSource& tableViewDataSource()
{
    static LuaTableViewDataSource s;
    return s;
}

// ---- cc.Control ----

// One handler id for every bit 0 to 8 of the mask; higher bits are ignored.
void controlRegisterEventHandler(Control* self, AnyFunction function, OrZero<int32_t> mask)
{
    for (int i = 0; i < Control::kEventBits; ++i)
        if (int32_t(mask) & (1 << i))
            ScriptHandlerMgr::getInstance()->registerScriptHandler(self, function.handler, kindAt(int(HT::CONTROL_DOWN), i));
}

// Only the lowest of bits 0 to 8 is looked at.
void controlUnregisterEventHandler(Control* self, OrZero<int32_t> mask)
{
    for (int i = 0; i < Control::kEventBits; ++i) {
        if (int32_t(mask) & (1 << i)) {
            ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, kindAt(int(HT::CONTROL_DOWN), i));
            return;
        }
    }
}

// ---- cc.ScrollView and cc.TableView ----

void viewRegisterScriptHandler(ScrollView* self, AnyFunction function, OrZero<int32_t> n)
{
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, function.handler, kindAt(int(HT::SCROLL_VIEW_SCROLLED), n));
}
void viewUnregisterScriptHandler(ScrollView* self, OrZero<int32_t> n)
{
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, kindAt(int(HT::SCROLL_VIEW_SCROLLED), n));
}

void scrollViewSetDelegate(ScrollView* self) { self->setDelegate(&scrollViewDelegate()); }
void tableViewSetDelegate(TableView* self) { self->setDelegate(&tableViewDelegate()); }
void tableViewSetDataSource(TableView* self) { self->setDataSource(&tableViewDataSource()); }

// The size reads loosely (not a table: zero); a container that is not a
// live node is none. The table starts with the cells its data source gives
// before any handler is set: none.
TableView* tableViewCreateIn(OrDefault<Size> size, OrNull<Node*> container)
{
    TableView* table = TableView::create(&tableViewDataSource(), size, container);
    if (table)
        table->reloadData();
    return table;
}
TableView* tableViewCreate(OrDefault<Size> size) { return tableViewCreateIn(size, OrNull<Node*>{nullptr}); }

} // namespace

namespace lua {

const MethodRow kControlHandRows[2] = {
    row<SINGLE>("registerControlEventHandler", F<controlRegisterEventHandler>{})
        .withCount(customText("%s function of Control has wrong number of arguments: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
    row<SINGLE>("unregisterControlEventHandler", F<controlUnregisterEventHandler>{})
        .withCount(customText("%s function of Control  has wrong number of arguments: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
};

const MethodRow kScrollViewHandRows[3] = {
    row<SINGLE>("setDelegate", F<scrollViewSetDelegate>{})
        .withCount(customText("'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
    row<SINGLE>("registerScriptHandler", F<viewRegisterScriptHandler>{})
        .withCount(customText("%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
    row<SINGLE>("unregisterScriptHandler", F<viewUnregisterScriptHandler>{})
        .withCount(customText("%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
};

const MethodRow kTableViewHandRows[5] = {
    row<SINGLE>("setDelegate", F<tableViewSetDelegate>{})
        .withCount(customText("'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
    row<SINGLE>("setDataSource", F<tableViewSetDataSource>{})
        .withCount(customText("'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n"))
        .withSelf(text::INVALID_SELF),
    row<DEFAULTS>("create", S<tableViewCreate>{}, S<tableViewCreateIn>{})
        .withCount(customText("'create' function of TableView wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE>("registerScriptHandler", F<viewRegisterScriptHandler>{}).withCount(text::COUNT_A).withSelf(text::INVALID_SELF),
    row<SINGLE>("unregisterScriptHandler", F<viewUnregisterScriptHandler>{}).withCount(text::COUNT_A).withSelf(text::INVALID_SELF),
};

} // namespace lua

} // namespace cc

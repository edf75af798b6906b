// The extension scroll view, the table view and the table's cell in `cc`.

#include "lua/bindings/extension/LuaExtensionRows.h"

#include "base/EventTouch.h"
#include "ui/extension/ScrollView.h"
#include "ui/extension/TableView.h"
#include "ui/extension/TableViewCell.h"

#include <new>

namespace cc {

using namespace lua;
using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;

namespace {

// ---- cc.ScrollView ----

// A container of nil is none (the view keeps its own, or makes one).
bool scrollViewInit1(ScrollView* self, const Size& size) { return self->initWithViewSize(size); }
// The one- and two-argument forms need a function each, because a default argument is not part of
// a C++ function's type and a binding sees only the type. The DEFAULTS row below lists both:
// initWithViewSize(size) reaches the first, initWithViewSize(size, node) this one.
bool scrollViewInit2(ScrollView* self, const Size& size, Opt<Node*> container) { return self->initWithViewSize(size, container); }
// Wrapped only for the Opt parameter, which lets nil through as a null container; a plain member
// row would use the parameter type of the C++ method instead.
void scrollViewSetContainer(ScrollView* self, Opt<Node*> container) { self->setContainer(container); }
// Leaves the flag out of the call, so the C++ class decides what a missing one means and no second
// copy of that choice lives here.
void scrollViewSetOffset1(ScrollView* self, const Vec2& offset) { self->setContentOffset(offset); }
void scrollViewSetOffset2(ScrollView* self, const Vec2& offset, bool animated) { self->setContentOffset(offset, animated); }
// The sender is not looked at.
void scrollViewPause(ScrollView* self, Opt<Ref*> sender) { self->pause(sender); }
// Same shape as pause: the wrapper exists so that a nil sender is accepted and passed on.
void scrollViewResume(ScrollView* self, Opt<Ref*> sender) { self->resume(sender); }
// setZoomScale is overloaded, so its bare address is ambiguous. The declared pointer type picks
// one overload, and constexpr lets the result serve as the template argument of M below.
constexpr void (ScrollView::*scrollViewZoom1)(float) = &ScrollView::setZoomScale;
constexpr void (ScrollView::*scrollViewZoom2)(float, bool) = &ScrollView::setZoomScale;
// As with the initialisers, one wrapper per argument count; Opt lets a script pass nil for the
// container.
ScrollView* scrollViewCreate2(const Size& size, Opt<Node*> container) { return ScrollView::create(size, container); }
ScrollView* scrollViewCreate1(const Size& size) { return ScrollView::create(size); }
// Selects the overload that takes no parameters at all; a version with defaulted parameters would
// not match this pointer type.
constexpr ScrollView* (*scrollViewCreate0)() = &ScrollView::create;

// M binds a member function directly, F a free function whose first parameter is the view, and S a
// static function without a view. When a method needs a looser argument or a shorter form, add a
// wrapper above and use F or S. The rows for setDelegate and the script handlers are not in this
// table: they are hand-written and joined to it in declareViewClasses.
const MethodRow kScrollViewRows[] = {
    constructorRow<ScrollView>("cc.ScrollView:ScrollView", "lua_cc_extension_ScrollView_constructor"),
    row<SINGLE>("isClippingToBounds", M<&ScrollView::isClippingToBounds>{}),
    row<SINGLE>("setContainer", F<scrollViewSetContainer>{}),
    row<SINGLE>("onTouchEnded", M<&ScrollView::onTouchEnded>{}),
    row<SINGLE>("setContentOffsetInDuration", M<&ScrollView::setContentOffsetInDuration>{}),
    row<SINGLE>("setZoomScaleInDuration", M<&ScrollView::setZoomScaleInDuration>{}),
    row<SINGLE>("updateTweenAction", M<&ScrollView::updateTweenAction>{}),
    row<SINGLE>("setMaxScale", M<&ScrollView::setMaxScale>{}),
    row<SINGLE>("hasVisibleParents", M<&ScrollView::hasVisibleParents>{}),
    row<SINGLE>("getDirection", M<&ScrollView::getDirection>{}),
    row<SINGLE>("getContainer", M<&ScrollView::getContainer>{}),
    row<SINGLE>("setMinScale", M<&ScrollView::setMinScale>{}),
    row<SINGLE>("getZoomScale", M<&ScrollView::getZoomScale>{}),
    row<SINGLE>("updateInset", M<&ScrollView::updateInset>{}),
    row<DEFAULTS>("initWithViewSize", F<scrollViewInit1>{}, F<scrollViewInit2>{}),
    row<SINGLE>("pause", F<scrollViewPause>{}),
    row<SINGLE>("setDirection", M<&ScrollView::setDirection>{}),
    row<SINGLE>("init", M<&ScrollView::init>{}),
    row<DEFAULTS>("setContentOffset", F<scrollViewSetOffset1>{}, F<scrollViewSetOffset2>{}),
    row<SINGLE>("isDragging", M<&ScrollView::isDragging>{}),
    row<SINGLE>("isTouchEnabled", M<&ScrollView::isTouchEnabled>{}),
    row<SINGLE>("isBounceable", M<&ScrollView::isBounceable>{}),
    row<SINGLE>("setTouchEnabled", M<&ScrollView::setTouchEnabled>{}),
    row<SINGLE>("onTouchMoved", M<&ScrollView::onTouchMoved>{}),
    row<SINGLE>("getContentOffset", M<&ScrollView::getContentOffset>{}),
    row<SINGLE>("resume", F<scrollViewResume>{}),
    row<SINGLE>("setClippingToBounds", M<&ScrollView::setClippingToBounds>{}),
    row<SINGLE>("setViewSize", M<&ScrollView::setViewSize>{}),
    row<SINGLE>("onTouchCancelled", M<&ScrollView::onTouchCancelled>{}),
    row<SINGLE>("getViewSize", M<&ScrollView::getViewSize>{}),
    row<SINGLE>("maxContainerOffset", M<&ScrollView::maxContainerOffset>{}),
    row<SINGLE>("setBounceable", M<&ScrollView::setBounceable>{}),
    row<SINGLE>("onTouchBegan", M<&ScrollView::onTouchBegan>{}),
    row<SINGLE>("isTouchMoved", M<&ScrollView::isTouchMoved>{}),
    row<SINGLE>("isNodeVisible", M<&ScrollView::isNodeVisible>{}),
    row<SINGLE>("minContainerOffset", M<&ScrollView::minContainerOffset>{}),
    row<OVERLOADED, 1>("setZoomScale", M<scrollViewZoom1>{}, M<scrollViewZoom2>{}),
    row<OVERLOADED_BARE, 1>("create", S<scrollViewCreate2>{}, S<scrollViewCreate1>{}, S<scrollViewCreate0>{}),
};

// ---- cc.TableViewCell ----

// The cell has no initialiser of its own in Lua, so `new` runs the node's
// plain init as well (null when it fails).
const MethodRow kTableViewCellRows[] = {
    initConstructorRow<TableViewCell>("cc.TableViewCell:TableViewCell", "lua_cc_extension_TableViewCell_constructor"),
    row<SINGLE>("reset", M<&TableViewCell::reset>{}),
    row<SINGLE>("getIdx", M<&TableViewCell::getIdx>{}),
    row<SINGLE>("setIdx", M<&TableViewCell::setIdx>{}),
    row<SINGLE>("create", S<&TableViewCell::create>{}),
};

// ---- cc.TableView ----

bool tableViewInit1(TableView* self, const Size& size) { return self->initWithViewSize(size); }
// Not shared with the scroll view's wrapper: the call through a TableView pointer starts its
// lookup in TableView, so a version declared there is found whether or not the method is virtual.
bool tableViewInit2(TableView* self, const Size& size, Opt<Node*> container) { return self->initWithViewSize(size, container); }

// Holds just what the table adds or redefines; offsets, zoom and the rest come from the base
// cc.ScrollView. There is no create row here because the hand-written one makes the table with the
// Lua data source.
const MethodRow kTableViewRows[] = {
    constructorRow<TableView>("cc.TableView:TableView", "lua_cc_extension_TableView_constructor"),
    row<SINGLE>("updateCellAtIndex", M<&TableView::updateCellAtIndex>{}),
    row<SINGLE>("setVerticalFillOrder", M<&TableView::setVerticalFillOrder>{}),
    row<SINGLE>("_updateContentSize", M<&TableView::_updateContentSize>{}),
    row<SINGLE>("getVerticalFillOrder", M<&TableView::getVerticalFillOrder>{}),
    row<SINGLE>("removeCellAtIndex", M<&TableView::removeCellAtIndex>{}),
    row<DEFAULTS>("initWithViewSize", F<tableViewInit1>{}, F<tableViewInit2>{}),
    row<SINGLE>("scrollViewDidScroll", M<&TableView::scrollViewDidScroll>{}),
    row<SINGLE>("reloadData", M<&TableView::reloadData>{}),
    row<SINGLE>("scrollViewDidZoom", M<&TableView::scrollViewDidZoom>{}),
    row<SINGLE>("insertCellAtIndex", M<&TableView::insertCellAtIndex>{}),
    row<SINGLE>("cellAtIndex", M<&TableView::cellAtIndex>{}),
    row<SINGLE>("dequeueCell", M<&TableView::dequeueCell>{}),
};

} // namespace

namespace lua {

void declareViewClasses(std::vector<ClassDecl>& out)
{
    // Based on cc.Node, not on a view: a cell has no delegate or handlers of its own, and its
    // events are looked up on the table.
    out.push_back(declareClass<TableViewCell>("cc.Node", kTableViewCellRows).withWord("extension"));
    out.push_back(declareClass<ScrollView>("cc.Layer", kScrollViewRows).withHandRows(kScrollViewHandRows).withWord("extension"));
    // The table needs its own setDelegate row. Without it a script would reach the one inherited
    // from cc.ScrollView, whose delegate reports scrolling and zooming but no cell events. The
    // handler rows reuse the scroll view's functions, so the script's number counts from the same
    // base: 0 is scrolled, 1 is zoomed.
    out.push_back(declareClass<TableView>("cc.ScrollView", kTableViewRows).withHandRows(kTableViewHandRows).withWord("extension"));
}

} // namespace lua

} // namespace cc

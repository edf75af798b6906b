// The containers of `ccui`: the scroll, list and page views, the three box
// layouts and the tree utilities, one row per Lua function.

#include "lua/bindings/ui/LuaUiRows.h"

#include "ui/Boxes.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/UIHelper.h"

namespace cc::lua {

namespace {

using namespace ui;

// ---- ccui.ScrollView ----

// The view calls the Lua function with (view, event 0 to 8); a new function
// replaces (and releases) the old. The view's own addEventListener is
// virtual: a list view's scroll events come the same way.
void scrollViewAddEventListener(ScrollView* self, ScriptFunction f)
{
    // The Lua function is moved, not copied, into the callback object, which becomes its holder.
    // The conversion to ccScrollViewCallback happens before the call, so the setter for scroll
    // events is the one chosen.
    self->addEventListener(ScrollView::ccScrollViewCallback(UiEventCallback<ScrollView::EventType>{std::move(f)}));
}

// These rows also serve ccui.ListView, which is declared with ccui.ScrollView as its base.
// Removing or renaming one changes the list view's functions too, except for a name that its own
// rows define again.
const MethodRow kScrollViewRows[] = {
    initConstructorRow<ScrollView>("ccui.ScrollView:ScrollView", "lua_cc_ui_ScrollView_constructor"),
    row<SINGLE>("create", S<&ScrollView::create>{}),
    row<SINGLE>("createInstance", S<&ScrollView::createInstance>{}),
    row<SINGLE>("scrollToTop", M<&ScrollView::scrollToTop>{}),
    row<SINGLE>("scrollToBottom", M<&ScrollView::scrollToBottom>{}),
    row<SINGLE>("scrollToLeft", M<&ScrollView::scrollToLeft>{}),
    row<SINGLE>("scrollToRight", M<&ScrollView::scrollToRight>{}),
    row<SINGLE>("scrollToTopLeft", M<&ScrollView::scrollToTopLeft>{}),
    row<SINGLE>("scrollToTopRight", M<&ScrollView::scrollToTopRight>{}),
    row<SINGLE>("scrollToBottomLeft", M<&ScrollView::scrollToBottomLeft>{}),
    row<SINGLE>("scrollToBottomRight", M<&ScrollView::scrollToBottomRight>{}),
    row<SINGLE>("scrollToPercentVertical", M<&ScrollView::scrollToPercentVertical>{}),
    row<SINGLE>("scrollToPercentHorizontal", M<&ScrollView::scrollToPercentHorizontal>{}),
    row<SINGLE>("scrollToPercentBothDirection", M<&ScrollView::scrollToPercentBothDirection>{}),
    row<SINGLE>("jumpToTop", M<&ScrollView::jumpToTop>{}),
    row<SINGLE>("jumpToBottom", M<&ScrollView::jumpToBottom>{}),
    row<SINGLE>("jumpToLeft", M<&ScrollView::jumpToLeft>{}),
    row<SINGLE>("jumpToRight", M<&ScrollView::jumpToRight>{}),
    row<SINGLE>("jumpToTopLeft", M<&ScrollView::jumpToTopLeft>{}),
    row<SINGLE>("jumpToTopRight", M<&ScrollView::jumpToTopRight>{}),
    row<SINGLE>("jumpToBottomLeft", M<&ScrollView::jumpToBottomLeft>{}),
    row<SINGLE>("jumpToBottomRight", M<&ScrollView::jumpToBottomRight>{}),
    row<SINGLE>("jumpToPercentVertical", M<&ScrollView::jumpToPercentVertical>{}),
    row<SINGLE>("jumpToPercentHorizontal", M<&ScrollView::jumpToPercentHorizontal>{}),
    row<SINGLE>("jumpToPercentBothDirection", M<&ScrollView::jumpToPercentBothDirection>{}),
    row<SINGLE>("setDirection", M<&ScrollView::setDirection>{}),
    row<SINGLE>("getDirection", M<&ScrollView::getDirection>{}),
    row<SINGLE>("setInnerContainerSize", M<&ScrollView::setInnerContainerSize>{}),
    row<SINGLE>("getInnerContainerSize", M<&ScrollView::getInnerContainerSize>{}),
    row<SINGLE>("getInnerContainer", M<&ScrollView::getInnerContainer>{}),
    row<SINGLE>("setBounceEnabled", M<&ScrollView::setBounceEnabled>{}),
    row<SINGLE>("isBounceEnabled", M<&ScrollView::isBounceEnabled>{}),
    row<SINGLE>("setInertiaScrollEnabled", M<&ScrollView::setInertiaScrollEnabled>{}),
    row<SINGLE>("isInertiaScrollEnabled", M<&ScrollView::isInertiaScrollEnabled>{}),
    row<SINGLE>("addEventListener", F<scrollViewAddEventListener>{})
        .withCount(listenerCountText("'addEventListener' function of ScrollView has wrong number of arguments: %d, was expecting %d\n")),
};

// ---- ccui.ListView ----

// Item events: (list, 0 selection started, 1 selection ended).
void listViewAddEventListener(ListView* self, ScriptFunction f)
{
    // The conversion to ccListViewCallback matters: a list view can be given scroll callbacks
    // under the same method name, and the callback type is what selects item events here.
    self->addEventListener(ListView::ccListViewCallback(UiEventCallback<ListView::EventType>{std::move(f)}));
}
// Handing the list over as a ScrollView* selects the scroll-event setter. A script that wants both
// kinds of event therefore calls both functions, and must not mix up their numbers: event 1 from
// this one is a scroll event, while event 1 from addEventListener is a selection that ended.
void listViewAddScrollViewEventListener(ListView* self, ScriptFunction f) { scrollViewAddEventListener(self, std::move(f)); }
// Null and foreign items are ignored by the list.
void listViewPushBackCustomItem(ListView* self, Opt<Widget*> item) { self->pushBackCustomItem(item); }
// Lua passes the item first and the index second. The index is signed and goes to the list
// unchanged, so what happens outside the range is up to insertCustomItem.
void listViewInsertCustomItem(ListView* self, Opt<Widget*> item, ssize_t index) { self->insertCustomItem(item, index); }
void listViewSetItemModel(ListView* self, Opt<Widget*> model) { self->setItemModel(model); }
// No offset is added for Lua's habit of counting from one: the index is the list's own, and
// listViewInsertCustomItem takes its index in the same way, so a result from here can be passed
// there as it is.
ssize_t listViewGetIndex(ListView* self, Opt<Widget*> item) { return self->getIndex(item); }
// Returns the Vector by value, so what goes to Lua is built from a copy, and adding to or removing
// from the result leaves the list itself unchanged.
Vector<Widget*> listViewGetItems(ListView* self) { return self->getItems(); }
// The list's own layout (the container's, overridden).
void listViewDoLayout(ListView* self) { self->doLayout(); }

// Only what the list adds or changes stands here; scrolling, direction and bounce come from the
// ScrollView rows through the base class. addEventListener is defined again on purpose: on a list
// it sets the listener for item events, and the inherited meaning is kept under the name
// addScrollViewEventListener.
const MethodRow kListViewRows[] = {
    initConstructorRow<ListView>("ccui.ListView:ListView", "lua_cc_ui_ListView_constructor"),
    row<SINGLE>("create", S<&ListView::create>{}),
    row<SINGLE>("createInstance", S<&ListView::createInstance>{}),
    row<SINGLE>("pushBackDefaultItem", M<&ListView::pushBackDefaultItem>{}),
    row<SINGLE>("removeLastItem", M<&ListView::removeLastItem>{}),
    row<SINGLE>("removeAllItems", M<&ListView::removeAllItems>{}),
    row<SINGLE>("requestRefreshView", M<&ListView::requestRefreshView>{}),
    row<SINGLE>("refreshView", M<&ListView::refreshView>{}),
    row<SINGLE>("doLayout", F<listViewDoLayout>{}),
    row<SINGLE>("insertDefaultItem", M<&ListView::insertDefaultItem>{}),
    row<SINGLE>("removeItem", M<&ListView::removeItem>{}),
    row<SINGLE>("getItem", M<&ListView::getItem>{}),
    row<SINGLE>("pushBackCustomItem", F<listViewPushBackCustomItem>{}),
    row<SINGLE>("insertCustomItem", F<listViewInsertCustomItem>{}),
    row<SINGLE>("setItemModel", F<listViewSetItemModel>{}),
    row<SINGLE>("getItems", F<listViewGetItems>{}),
    row<SINGLE>("getIndex", F<listViewGetIndex>{}),
    row<SINGLE>("getCurSelectedIndex", M<&ListView::getCurSelectedIndex>{}),
    row<SINGLE>("setGravity", M<&ListView::setGravity>{}),
    row<SINGLE>("setItemsMargin", M<&ListView::setItemsMargin>{}),
    row<SINGLE>("getItemsMargin", M<&ListView::getItemsMargin>{}),
    row<SINGLE>("addEventListener", F<listViewAddEventListener>{})
        .withCount(listenerCountText("'addEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE>("addScrollViewEventListener", F<listViewAddScrollViewEventListener>{})
        .withCount(listenerCountText(
            "'addScrollViewEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n")),
};

// ---- ccui.PageView ----

// Page events: (page view, 0 page turned).
void pageViewAddEventListener(PageView* self, ScriptFunction f)
{
    // No conversion is spelled out here, unlike in the scroll and list views: the callback object
    // converts by itself to the parameter type of the page view's setter.
    self->addEventListener(UiEventCallback<PageView::EventType>{std::move(f)});
}
// A nil page or widget changes nothing.
void pageViewAddPage(PageView* self, Opt<Layout*> page) { self->addPage(page); }
void pageViewRemovePage(PageView* self, Opt<Layout*> page) { self->removePage(page); }
// The page comes before the index, and as with list items the index is passed on without a shift
// or a range check.
void pageViewInsertPage(PageView* self, Opt<Layout*> page, int index) { self->insertPage(page, index); }
// The three arguments are the widget, the page's index and the force flag, in that order:
// addWidgetToPage(widget, 2, true) addresses index 2, not the second page of a count from one.
void pageViewAddWidgetToPage(PageView* self, Opt<Widget*> widget, ssize_t page, bool force) { self->addWidgetToPage(widget, page, force); }
// A copy, as with the list's items: changing the returned collection does not add or remove pages.
Vector<Layout*> pageViewGetPages(PageView* self) { return self->getPages(); }

// PageView is declared on ccui.Layout, not on ccui.ScrollView, so none of the scroll view's rows
// reach it. Whatever paging function a script needs has to be listed here, as scrollToPage is.
const MethodRow kPageViewRows[] = {
    initConstructorRow<PageView>("ccui.PageView:PageView", "lua_cc_ui_PageView_constructor"),
    row<SINGLE>("create", S<&PageView::create>{}),
    row<SINGLE>("createInstance", S<&PageView::createInstance>{}),
    row<SINGLE>("addPage", F<pageViewAddPage>{}),
    row<SINGLE>("removePage", F<pageViewRemovePage>{}),
    row<SINGLE>("insertPage", F<pageViewInsertPage>{}),
    row<SINGLE>("removeAllPages", M<&PageView::removeAllPages>{}),
    row<SINGLE>("addWidgetToPage", F<pageViewAddWidgetToPage>{}),
    row<SINGLE>("removePageAtIndex", M<&PageView::removePageAtIndex>{}),
    row<SINGLE>("scrollToPage", M<&PageView::scrollToPage>{}),
    row<SINGLE>("getPage", M<&PageView::getPage>{}),
    row<SINGLE>("getPages", F<pageViewGetPages>{}),
    row<SINGLE>("getCurPageIndex", M<&PageView::getCurPageIndex>{}),
    row<SINGLE>("setCustomScrollThreshold", M<&PageView::setCustomScrollThreshold>{}),
    row<SINGLE>("getCustomScrollThreshold", M<&PageView::getCustomScrollThreshold>{}),
    row<SINGLE>("setUsingCustomScrollThreshold", M<&PageView::setUsingCustomScrollThreshold>{}),
    row<SINGLE>("isUsingCustomScrollThreshold", M<&PageView::isUsingCustomScrollThreshold>{}),
    row<SINGLE>("addEventListener", F<pageViewAddEventListener>{})
        .withCount(listenerCountText("'addEventListener' function of PageView has wrong number of arguments: %d, was expecting %d\n")),
};

// ---- the boxes ----

template <class Box>
struct BoxRows {
    // create is overloaded, so its bare name is ambiguous as a template argument. The declared
    // pointer type picks the overload, and constexpr lets the pointer be used inside S<...>. For
    // HBox this one is HBox::create().
    static constexpr Box* (*create0)() = &Box::create;
    // The form that takes a size. A Box type used with this template must offer both forms with
    // exactly these signatures, or the rows below do not compile.
    static constexpr Box* (*create1)(const Size&) = &Box::create;
};

// The two forms differ in their count: ccui.HBox:create() reaches create0, and a call with one
// size reaches create1.
const MethodRow kHBoxRows[] = {
    initConstructorRow<HBox>("ccui.HBox:HBox", "lua_cc_ui_HBox_constructor"),
    row<OVERLOADED_BARE, 0>("create", S<BoxRows<HBox>::create0>{}, S<BoxRows<HBox>::create1>{}),
};
// The boxes have separate tables because the constructor row carries the class's own names in its
// texts; when a table is copied for a new box, the type and both texts have to change together.
const MethodRow kVBoxRows[] = {
    initConstructorRow<VBox>("ccui.VBox:VBox", "lua_cc_ui_VBox_constructor"),
    row<OVERLOADED_BARE, 0>("create", S<BoxRows<VBox>::create0>{}, S<BoxRows<VBox>::create1>{}),
};
const MethodRow kRelativeBoxRows[] = {
    initConstructorRow<RelativeBox>("ccui.RelativeBox:RelativeBox", "lua_cc_ui_RelativeBox_constructor"),
    row<OVERLOADED_BARE, 0>("create", S<BoxRows<RelativeBox>::create0>{}, S<BoxRows<RelativeBox>::create1>{}),
};

// ---- ccui.Helper ----

// A nil root finds nothing; the tree to lay out must be a live node.
Widget* helperSeekByTag(Opt<Widget*> root, int tag) { return Helper::seekWidgetByTag(root, tag); }
// Opt turns a nil root into null, which is how a search on a missing tree ends with no widget
// rather than an argument error.
Widget* helperSeekByName(Opt<Widget*> root, const std::string& name) { return Helper::seekWidgetByName(root, name); }
// Searches by action tag, which is a different number from the tag helperSeekByTag looks for. The
// two wrappers have the same signature, so swapping them would compile without complaint.
Widget* helperSeekByActionTag(Opt<Widget*> root, int tag) { return Helper::seekActionWidgetByActionTag(root, tag); }
// Fixes both positions as unsigned 32-bit numbers, whatever integer width Helper itself uses, so
// neither can carry a negative value. The second number is a length, not an end position: start 2
// and length 3 ask for three units from position 2.
std::string helperSubString(const std::string& text, uint32_t start, uint32_t length)
{
    return Helper::getSubStringOfUTF8String(text, start, length);
}

// Every row is an S row, since these functions work without an object, and there is no constructor
// row. The three searches go through wrappers to accept a nil root; doLayout is bound directly, so
// its node has to be a real one.
const MethodRow kHelperRows[] = {
    row<SINGLE>("seekWidgetByTag", S<helperSeekByTag>{}),
    row<SINGLE>("seekWidgetByName", S<helperSeekByName>{}),
    row<SINGLE>("seekActionWidgetByActionTag", S<helperSeekByActionTag>{}),
    row<SINGLE>("getSubStringOfUTF8String", S<helperSubString>{}),
    row<SINGLE>("changeLayoutSystemActiveState", S<&Helper::changeLayoutSystemActiveState>{}),
    row<SINGLE>("doLayout", S<&Helper::doLayout>{}),
};

} // namespace

// Appends to the caller's list and leaves what is already in it alone, so several families can
// fill the same list in turn.
void declareUiContainerClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<RelativeBox>("ccui.Layout", kRelativeBoxRows));
    out.push_back(declareClass<VBox>("ccui.Layout", kVBoxRows));
    out.push_back(declareClass<ScrollView>("ccui.Layout", kScrollViewRows));
    // Names ccui.ScrollView as its base, which is declared just above; keep the base ahead of the
    // list view when reordering these lines.
    out.push_back(declareClass<ListView>("ccui.ScrollView", kListViewRows));
    out.push_back(declareClass<HBox>("ccui.Layout", kHBoxRows));
    out.push_back(declareClass<PageView>("ccui.Layout", kPageViewRows));
    out.push_back(declareClass<Helper>("", kHelperRows));
}

} // namespace cc::lua

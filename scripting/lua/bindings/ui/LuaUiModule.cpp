#include "lua/bindings/ui/LuaUiModule.h"

#include "lua/bindings/ui/LuaUiRows.h"

#include "base/EventListenerFocus.h"
#include "lua/LuaStack.h"
#include "ui/Widget.h"

namespace cc {

using namespace lua;

namespace {

// The classes in the order they are declared: every class after its base,
// since a class copies its base's supertype records when declared.
const char* const kUiClassOrder[] = {
    "ccui.Widget",          "ccui.Layout",         "ccui.RelativeBox",     "ccui.CheckBox",
    "ccui.TextAtlas",       "ccui.TextBMFont",     "ccui.LoadingBar",      "ccui.TextField",
    "ccui.Scale9Sprite",    "ccui.VBox",           "ccui.RichElement",     "ccui.RichElementCustomNode",
    "ccui.Slider",          "ccui.ScrollView",     "ccui.ListView",        "ccui.Button",
    "ccui.LayoutParameter", "ccui.LinearLayoutParameter", "ccui.ImageView", "ccui.HBox",
    "ccui.RichElementText", "ccui.PageView",       "ccui.Helper",          "ccui.EditBox",
    "ccui.Text",            "ccui.RichText",       "ccui.RichElementImage", "ccui.RelativeLayoutParameter",
};

LuaRegisterHook s_videoHook = nullptr;

// ---- the focus listener's Lua functions ----

// Calls the Lua function with (widget losing the focus, widget gaining it),
// each nil or the widget as its own class.
struct FocusLuaCallback {
    ScriptFunction function;
    void operator()(ui::Widget* losing, ui::Widget* gaining) const { function(losing, gaining); }
};

EventListenerFocus* focusCreate() { return EventListenerFocus::create(); }
// A new function replaces (and releases) the listener's earlier one.
void focusRegisterScriptHandler(EventListenerFocus* self, ScriptFunction f) { self->onFocusChanged = FocusLuaCallback{std::move(f)}; }
// A new listener with the source's Lua function under an id of its own;
// nothing else of the source is copied.
EventListenerFocus* focusClone(EventListenerFocus* self)
{
    EventListenerFocus* copy = EventListenerFocus::create();
    if (!copy)
        return nullptr;
    if (const auto* callback = self->onFocusChanged.target<FocusLuaCallback>())
        copy->onFocusChanged = *callback;
    return copy;
}

const MethodRow kFocusListenerRows[] = {
    row<SINGLE>("create", S<focusCreate>{}).withCount(text::COUNT_A),
    row<SINGLE>("registerScriptHandler", F<focusRegisterScriptHandler>{})
        .withCount(text::COUNT_A)
        .named(nullptr, "tolua_cc_EventListenerFocus_registerScriptHandler"),
    row<SINGLE>("clone", F<focusClone>{}).withCount(text::COUNT_A),
};

} // namespace

std::vector<ClassDecl> uiClassDecls()
{
    std::vector<ClassDecl> decls;
    declareUiWidgetClasses(decls);
    declareUiContainerClasses(decls);
    declareUiTextClasses(decls);
    declareUiSpriteClasses(decls);
    return decls;
}

std::vector<const char*> uiClassOrder() { return std::vector<const char*>(std::begin(kUiClassOrder), std::end(kUiClassOrder)); }

int registerUiBindings(lua_State* L)
{
    registerModule(L, "ccui", uiClassDecls(), uiClassOrder());
    return 1;
}

void setLuaVideoBindingsHook(LuaRegisterHook hook) { s_videoHook = hook; }

int registerLuaUiModule(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "_G");
    if (lua_istable(L, -1)) {
        registerUiBindings(L);
        if (s_videoHook)
            s_videoHook(L);
        if (isClassRegistered(L, "cc.EventListenerFocus"))
            registerModule(L, "cc", {extendClass("cc.EventListenerFocus", kFocusListenerRows)});
    }
    lua_pop(L, 1);
    return 1;
}

void addLuaUiModule()
{
    static bool added = false;
    if (!added) {
        added = true;
        addOptionalLuaModule(LUA_MODULE_UI, "ui", registerLuaUiModule);
    }
}

} // namespace cc

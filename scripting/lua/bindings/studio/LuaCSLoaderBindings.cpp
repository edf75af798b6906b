// cc.CSLoader: the node-file loader, and its hand-written createTimeline.

#include "lua/bindings/studio/LuaStudioModule.h"
#include "lua/bindings/studio/LuaStudioTypes.h"

#include "lua/bindings/cc/LuaCoreBindings.h"

#include "2d/Node.h"
#include "ui/Widget.h"

namespace cc {

using namespace lua;
using ccs::timeline::ActionTimeline;

namespace {

// A sender (a ccui.Widget, a class of the UI module): nil and a destroyed
// widget read as null.
struct CsloaderSender {
    ui::Widget* widget;
};

} // namespace

namespace lua {
template <>
struct Arg<CsloaderSender> {
    using Store = ui::Widget*;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = nullptr;
        if (lua_isnil(L, lo))
            return true;
        bool destroyed = false;
        out = static_cast<ui::Widget*>(liveObjectOf(L, lo, "ccui.Widget", &destroyed));
        return out || destroyed;
    }
    static CsloaderSender get(const Store& s) { return CsloaderSender{s}; }
};
} // namespace lua

namespace {

// A nil (or destroyed) sender or handler binds nothing: false.
bool csloaderBindCallback(CSLoader* self, const std::string& name, const std::string& type, CsloaderSender sender,
                          Opt<Node*> handler)
{
    return self->bindCallback(name, type, sender.widget, handler);
}

// The loader is not reference counted: `new` hands it to Lua, which deletes
// it when its userdata is collected (collectOwned below).
const MethodRow kCSLoaderRows[] = {
    constructorRow<CSLoader>("cc.CSLoader:CSLoader", "lua_cc_csloader_CSLoader_constructor"),
    row<SINGLE>("setJsonPath", M<&CSLoader::setJsonPath>{}),
    row<SINGLE>("createNodeFromJson", M<&CSLoader::createNodeFromJson>{}),
    row<SINGLE>("createNodeWithFlatBuffersFile", M<&CSLoader::createNodeWithFlatBuffersFile>{}),
    row<SINGLE>("loadNodeWithFile", M<&CSLoader::loadNodeWithFile>{}),
    row<SINGLE>("bindCallback", F<csloaderBindCallback>{}),
    row<SINGLE>("purge", M<&CSLoader::purge>{}),
    row<SINGLE>("init", M<&CSLoader::init>{}),
    row<SINGLE>("loadNodeWithContent", M<&CSLoader::loadNodeWithContent>{}),
    row<SINGLE>("isRecordJsonPath", M<&CSLoader::isRecordJsonPath>{}),
    row<SINGLE>("getJsonPath", M<&CSLoader::getJsonPath>{}),
    row<SINGLE>("setRecordJsonPath", M<&CSLoader::setRecordJsonPath>{}),
    row<SINGLE>("createNodeWithFlatBuffersForSimulator", M<&CSLoader::createNodeWithFlatBuffersForSimulator>{}),
    row<SINGLE>("destroyInstance", S<&CSLoader::destroyInstance>{}),
    row<SINGLE>("createNode", S<&CSLoader::createNode>{}),
    row<SINGLE>("getInstance", S<&CSLoader::getInstance>{}),
};

ActionTimeline* csloaderCreateTimeline(const std::string& file) { return CSLoader::createTimeline(file); }

// A file name that is not text returns nothing and raises nothing.
const MethodRow kCSLoaderManualRows[] = {
    row<SINGLE>("createTimeline", S<csloaderCreateTimeline>{}).withArgs(text::SILENT),
};

} // namespace

int registerCsloaderBindings(lua_State* L)
{
    registerModule(
        L, "cc",
        {declareClass<CSLoader>("", kCSLoaderRows).withWord("csloader").withCollector(collectOwned<CSLoader>)});
    return 1;
}

int registerCsloaderManualBindings(lua_State* L)
{
    if (isClassRegistered(L, "cc.CSLoader"))
        registerModule(L, "cc", {extendClass("cc.CSLoader", kCSLoaderManualRows).withWord("csloader")});
    return 0;
}

} // namespace cc

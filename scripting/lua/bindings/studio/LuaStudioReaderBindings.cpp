// The module `ccs`: the editor readers and the timeline cache.
//
// The scene reader and the timeline cache are not reference counted: they
// reach Lua through the native-object registry, and their destructors
// announce their end, so a value held across destroyInstance reads as a
// destroyed object instead of pointing at freed memory.

#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/studio/LuaStudioTypes.h"

#include "2d/Node.h"
#include "ui/Widget.h"

#include <string>

namespace cc {
namespace studio_lua {

// A widget result, pushed as its most-derived registered class and as
// "ccui.Widget" when its class has no Lua type.
struct ReaderWidget {
    ui::Widget* widget;
};

} // namespace studio_lua

namespace lua {
template <> struct Push<studio_lua::ReaderWidget> {
    static void push(lua_State* L, const studio_lua::ReaderWidget& w) { object_to_luaval(L, "ccui.Widget", w.widget); }
};
} // namespace lua

namespace studio_lua {

using namespace lua;
using ccs::AttachComponentType;
using ccs::GUIReader;
using ccs::SceneReader;
using ccs::timeline::ActionTimelineCache;

namespace {

// ---- ccs.GUIReader ----

ReaderWidget guiWidgetFromJsonFile(GUIReader* self, const char* file) { return {self->widgetFromJsonFile(file)}; }
ReaderWidget guiWidgetFromBinaryFile(GUIReader* self, const char* file) { return {self->widgetFromBinaryFile(file)}; }

const MethodRow kGUIReaderRows[] = {
    row<SINGLE>("setFilePath", M<&GUIReader::setFilePath>{}),
    row<SINGLE>("widgetFromJsonFile", F<guiWidgetFromJsonFile>{}),
    row<SINGLE>("getFilePath", M<&GUIReader::getFilePath>{}),
    row<SINGLE>("widgetFromBinaryFile", F<guiWidgetFromBinaryFile>{}),
    row<SINGLE>("getVersionInteger", M<&GUIReader::getVersionInteger>{}),
    row<SINGLE>("destroyInstance", S<&GUIReader::destroyInstance>{}),
    row<SINGLE>("getInstance", S<&GUIReader::getInstance>{}),
};

// ---- ccs.SceneReader ----

// The argument is not read: no per-object callback remains set.
void sceneSetTarget(SceneReader* self, AnyValue) { self->setTarget({}); }
Node* sceneCreateNode(SceneReader* self, const std::string& file) { return self->createNodeWithSceneFile(file); }
Node* sceneCreateNodeAttached(SceneReader* self, const std::string& file, AttachComponentType type)
{
    return self->createNodeWithSceneFile(file, type);
}

const MethodRow kSceneReaderRows[] = {
    row<SINGLE>("setTarget", F<sceneSetTarget>{}),
    row<DEFAULTS>("createNodeWithSceneFile", F<sceneCreateNode>{}, F<sceneCreateNodeAttached>{}),
    row<SINGLE>("getAttachComponentType", M<&SceneReader::getAttachComponentType>{}),
    row<SINGLE>("getNodeByTag", M<&SceneReader::getNodeByTag>{}),
    row<SINGLE>("destroyInstance", S<&SceneReader::destroyInstance>{}),
    row<SINGLE>("sceneReaderVersion", S<&SceneReader::sceneReaderVersion>{}),
    row<SINGLE>("getInstance", S<&SceneReader::getInstance>{}),
};

// ---- ccs.ActionTimelineCache ----

const MethodRow kActionTimelineCacheRows[] = {
    row<SINGLE>("createActionFromJson", M<&ActionTimelineCache::createActionFromJson>{}),
    row<SINGLE>("createActionWithFlatBuffersFile", M<&ActionTimelineCache::createActionWithFlatBuffersFile>{}),
    row<SINGLE>("loadAnimationActionWithFlatBuffersFile",
                M<&ActionTimelineCache::loadAnimationActionWithFlatBuffersFile>{}),
    row<SINGLE>("purge", M<&ActionTimelineCache::purge>{}),
    row<SINGLE>("init", M<&ActionTimelineCache::init>{}),
    row<SINGLE>("loadAnimationActionWithFile", M<&ActionTimelineCache::loadAnimationActionWithFile>{}),
    row<SINGLE>("loadAnimationActionWithContent", M<&ActionTimelineCache::loadAnimationActionWithContent>{}),
    row<SINGLE>("removeAction", M<&ActionTimelineCache::removeAction>{}),
    row<SINGLE>("createActionWithFlatBuffersForSimulator",
                M<&ActionTimelineCache::createActionWithFlatBuffersForSimulator>{}),
    row<SINGLE>("destroyInstance", S<&ActionTimelineCache::destroyInstance>{}),
    row<SINGLE>("createAction", S<&ActionTimelineCache::createAction>{}),
};

} // namespace

std::vector<ClassDecl> readerClasses()
{
    return {
        declareClass<GUIReader>("cc.Ref", kGUIReaderRows),
        declareClass<SceneReader>("", kSceneReaderRows),
        declareClass<ActionTimelineCache>("", kActionTimelineCacheRows),
    };
}

} // namespace studio_lua
} // namespace cc

/*
 * Creates the skeleton node that scripts use and turns its animation events into calls of Lua
 * functions. The native listeners set by registerSpineEventHandler end in
 * callSkeletonEventHandler, which packs the event into one table and runs the handler with it. The
 * destructor drops the node's handlers.
 */
#include "lua/bindings/spine/LuaSkeletonAnimation.h"

#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/LuaValue.h"
#include "lua/ScriptHandlerMgr.h"
#include "spine/runtime/Animation.h"
#include "spine/runtime/AnimationState.h"
#include "spine/runtime/SkeletonData.h"

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                           const std::string& atlasFile, float scale)
{
    return cc::createWith<LuaSkeletonAnimation>(
        [&](LuaSkeletonAnimation* n) { return n->initWithFile(skeletonDataFile, atlasFile, scale); });
}

LuaSkeletonAnimation::~LuaSkeletonAnimation()
{
    // Handlers are filed under the node's address; entries left behind could be taken for those of
    // a later node at that address.
    cc::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<void*>(this));
}

namespace cc {

namespace {
const char* const kEventTypeNames[] = {"start", "end", "complete", "event"};
} // namespace

void callSkeletonEventHandler(spine::SkeletonAnimation* node, int handler, int type, int trackIndex, int loopCount,
                              const spine::Event* event)
{
    // The range check also guards the index into kEventTypeNames.
    if (!node || handler == 0 || type < 0 || type > 3)
        return;
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !stack->getLuaState())
        return;

    std::string animation;
    // A track may have no current entry, or an entry no animation; the name then stays empty.
    if (spine::TrackEntry* entry = node->getCurrent(trackIndex))
        if (entry->animation)
            animation = entry->animation->name;

    LuaValueDict table;
    table["type"] = LuaValue::stringValue(kEventTypeNames[type]);
    table["trackIndex"] = LuaValue::intValue(trackIndex);
    table["animation"] = LuaValue::stringValue(animation);
    table["loopCount"] = LuaValue::intValue(loopCount);
    if (event) {
        LuaValueDict data;
        data["name"] = LuaValue::stringValue(event->data.name);
        data["intValue"] = LuaValue::intValue(event->intValue);
        data["floatValue"] = LuaValue::floatValue(event->floatValue);
        // The key is set even when the event has no text, so a handler reads "" and not nil.
        data["stringValue"] = LuaValue::stringValue(event->hasStringValue ? event->stringValue : std::string());
        table["eventData"] = LuaValue::dictValue(data);
    }
    stack->pushLuaValueDict(table);
    // The 1 is the argument count: the table just pushed.
    stack->executeFunctionByHandler(handler, 1);
}

} // namespace cc

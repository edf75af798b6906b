#pragma once
// The skeleton animation that scripts create: its Lua handlers go with it.

#include "spine/SkeletonAnimation.h"

#include <string>

namespace spine {
class Event;
}

class LuaSkeletonAnimation : public spine::SkeletonAnimation {
public:
    // Null (with a log line) when either file does not load. Autoreleased.
    static LuaSkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                float scale = 1);
    ~LuaSkeletonAnimation() override;
};

namespace cc {

// Calls the Lua handler `handler` with the event's table: "type",
// "trackIndex", "animation" (the animation on that track, "" for none),
// "loopCount" and, for a user event, "eventData".
void callSkeletonEventHandler(spine::SkeletonAnimation* node, int handler, int type, int trackIndex, int loopCount,
                              const spine::Event* event);

} // namespace cc
